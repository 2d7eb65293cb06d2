// Header files on disk and on a stream: what is read (a regular file up to
// the bound, what a link points to) and what is refused without reading it
// all or waiting (a device, a FIFO, a folder, a longer file, an endless
// stream); and saves that either write the whole file or leave the old one
// as it was (a refused line, a full disk, a missing folder).

#include "address/HeaderFileIo.h"
#include "tests/support/FileSizeLimit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#endif

using namespace lydrano::testing;

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A stream of zero bytes that does not end before `end` bytes, counting
// what was taken from it: standard input from /dev/zero. Its end reads as
// -1, as a closed pipe's does.
class ZeroStream : public QIODevice {
public:
    explicit ZeroStream(qint64 end) : end_(end) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 taken() const { return taken_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, end_ - taken_);
        if (n <= 0)
            return -1;
        std::fill_n(data, n, '\0');
        taken_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 end_;
    qint64 taken_ = 0;
};

const QStringList Lines{u"Q V T GmbH"_s, u"Lindenweg 27"_s, u"31608 Tannwiesen"_s, QString(), u"www.qvt.de"_s};
const QByteArray LinesFile = "Q V T GmbH\nLindenweg 27\n31608 Tannwiesen\n\nwww.qvt.de\n"_ba;

} // namespace

class TestHeaderFileIo : public QObject {
    Q_OBJECT
private slots:
    void init();
    void readFile_data();
    void readFile();
    void readStream_data();
    void readStream();
    void readStreamFails();
    void save_data();
    void save();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestHeaderFileIo::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestHeaderFileIo::readFile_data()
{
    QTest::addColumn<QString>("kind"); // what stands at the path
    QTest::addColumn<QByteArray>("content"); // of a file; what is read when accepted
    QTest::addColumn<QString>("reason");     // empty: accepted

    const QByteArray full(lydrano::address::HeaderFileIo::MaxBytes, 'x');
    QTest::newRow("header file") << "file" << LinesFile << "";
    QTest::newRow("empty file") << "file" << QByteArray() << "";
    QTest::newRow("a file of the bound, read whole") << "file" << full << "";
    QTest::newRow("one byte past the bound") << "file" << full + 'x' << "longer than a header can be";
    QTest::newRow("a megabyte") << "file" << QByteArray(1 << 20, '\n') << "longer than a header can be";
#ifdef Q_OS_UNIX
    QTest::newRow("symbolic link to a header file") << "link" << LinesFile << "";
    QTest::newRow("endless device, /dev/zero") << "/dev/zero" << QByteArray() << "not a regular file";
    QTest::newRow("empty device, /dev/null") << "/dev/null" << QByteArray() << "not a regular file";
    QTest::newRow("FIFO without a writer") << "fifo" << QByteArray() << "not a regular file";
#endif
    QTest::newRow("folder") << "folder" << QByteArray() << "not a regular file";
    // The system's own text ("No such file or directory" on Linux).
    QTemporaryDir empty;
    QFile missing(empty.filePath(u"header.txt"_s));
    QVERIFY(!missing.open(QIODevice::ReadOnly));
    QTest::newRow("nothing there") << "none" << QByteArray() << missing.errorString();
}

void TestHeaderFileIo::readFile()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QString path = dir_->filePath(u"header.txt"_s);
    if (kind == u"file") {
        QVERIFY(writeFile(path, content));
    } else if (kind == u"link") {
        QVERIFY(writeFile(dir_->filePath(u"target.txt"_s), content));
        QVERIFY(QFile::link(dir_->filePath(u"target.txt"_s), path));
#ifdef Q_OS_UNIX
    } else if (kind == u"fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    } else if (kind == u"folder") {
        QVERIFY(QDir(dir_->path()).mkdir(u"header.txt"_s));
    } else if (kind.startsWith(u'/')) {
        path = kind;
    }
    const auto read = lydrano::address::HeaderFileIo::read(path);
    if (reason.isEmpty()) {
        if (const auto* error = std::get_if<QString>(&read))
            QFAIL(qPrintable(*error));
        QCOMPARE(std::get<QByteArray>(read), content);
    } else {
        QVERIFY(std::holds_alternative<QString>(read));
        QCOMPARE(std::get<QString>(read), u"cannot read "_s + path + u": "_s + reason);
    }
}

void TestHeaderFileIo::readStream_data()
{
    QTest::addColumn<qint64>("end"); // bytes the stream holds
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << qint64(0) << true;
    QTest::newRow("a header's worth") << qint64(373) << true;
    QTest::newRow("the bound") << qint64(lydrano::address::HeaderFileIo::MaxBytes) << true;
    QTest::newRow("one byte past the bound") << qint64(lydrano::address::HeaderFileIo::MaxBytes + 1) << false;
    QTest::newRow("a gigabyte, as from /dev/zero") << (qint64(1) << 30) << false;
}

// No more than one byte past the bound is taken from the stream.
void TestHeaderFileIo::readStream()
{
    QFETCH(qint64, end);
    QFETCH(bool, accepted);
    ZeroStream in(end);
    const auto read = lydrano::address::HeaderFileIo::read(in, u"-"_s);
    QVERIFY(in.taken() <= lydrano::address::HeaderFileIo::MaxBytes + 1);
    if (accepted) {
        QVERIFY(std::holds_alternative<QByteArray>(read));
        QCOMPARE(std::get<QByteArray>(read), QByteArray(end, '\0'));
    } else {
        QVERIFY(std::holds_alternative<QString>(read));
        QCOMPARE(std::get<QString>(read), u"cannot read -: longer than a header can be"_s);
    }
}

// Standard input that cannot be read, a folder (`< /tmp`): the QFile on it
// says why.
void TestHeaderFileIo::readStreamFails()
{
#ifndef Q_OS_UNIX
    QSKIP("a folder opens as a file descriptor on POSIX only");
#else
    const int fd = ::open(QFile::encodeName(dir_->path()).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    QFile in;
    QVERIFY(in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const auto read = lydrano::address::HeaderFileIo::read(in, u"-"_s);
    QVERIFY(std::holds_alternative<QString>(read));
    QCOMPARE(std::get<QString>(read), u"cannot read -: Is a directory"_s);
#endif
}

void TestHeaderFileIo::save_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("target");     // in the test's folder, beside old.txt
    QTest::addColumn<int>("sizeLimit");      // bytes a file may grow to during the save; 0: none
    QTest::addColumn<QByteArray>("expected"); // the target's content afterwards
    QTest::addColumn<QString>("message");     // %1: the path; empty: saved
    QTest::addColumn<bool>("lineRefused");

    const QByteArray old = "old header\n\n\n\n\n"_ba;
    QTest::newRow("new file") << Lines << u"new.txt"_s << 0 << LinesFile << "" << false;
    QTest::newRow("replaces the old file") << Lines << u"old.txt"_s << 0 << LinesFile << "" << false;
    QTest::newRow("line break in a line, old file kept")
        << QStringList{u"a"_s, u"b\nc"_s} << u"old.txt"_s << 0 << old
        << "%1 not saved: line 2, column 2: control character U+000A" << true;
    QTest::newRow("disk full, old file kept") << Lines << u"old.txt"_s << 4 << old
                                              << "cannot write %1: File too large" << false;
    QTest::newRow("disk full, no file made") << Lines << u"new.txt"_s << 4 << "(missing)"_ba
                                             << "cannot write %1: File too large" << false;
    // The system's own text ("No such file or directory" on Linux).
    QTemporaryDir empty;
    QFile missing(empty.filePath(u"no folder/new.txt"_s));
    QVERIFY(!missing.open(QIODevice::WriteOnly));
    QTest::newRow("folder missing") << Lines << u"no folder/new.txt"_s << 0 << "(missing)"_ba
                                    << u"cannot write %1: "_s + missing.errorString() << false;
}

void TestHeaderFileIo::save()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, target);
    QFETCH(int, sizeLimit);
    QFETCH(QString, message);
    QVERIFY(writeFile(dir_->filePath(u"old.txt"_s), "old header\n\n\n\n\n"_ba));
    const QString path = dir_->filePath(target);
    std::optional<lydrano::address::HeaderFileIo::SaveRefusal> refusal;
    if (sizeLimit > 0) {
        if (!FileSizeLimit::supported)
            QSKIP("no limit on the size of a file a process writes on this platform (a full disk)");
        FileSizeLimit limit{sizeLimit};
        QVERIFY(limit.active());
        refusal = lydrano::address::HeaderFileIo::save(path, texts);
    } else {
        refusal = lydrano::address::HeaderFileIo::save(path, texts);
    }
    QTEST(contentOf(path), "expected");
    if (message.isEmpty()) {
        if (refusal)
            QFAIL(qPrintable(refusal->message));
    } else {
        QVERIFY(refusal);
        QCOMPARE(refusal->message, message.arg(path));
        QTEST(refusal->lineRefused, "lineRefused");
    }
    // No temporary file is left beside the target.
    const QStringList names = QDir(dir_->path()).entryList(QDir::Files);
    QVERIFY2(names.size() == (target == u"new.txt" && message.isEmpty() ? 2 : 1), qPrintable(names.join(u", "_s)));
}

QTEST_APPLESS_MAIN(TestHeaderFileIo)
#include "tst_headerfileio.moc"
