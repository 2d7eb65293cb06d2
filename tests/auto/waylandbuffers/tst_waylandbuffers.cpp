/*
 * Checks that declineOpenGl, on Linux, fills the buffer-integration variable where it is unset and
 * leaves a user's value alone, and that only the plugin's notices about the declined integration
 * are held back. One table-driven test asks the classifier isDeclineNotice directly. The other two
 * go through the environment and real log calls, with a recording handler installed before
 * declineOpenGl. Variable and handler belong to the whole process, so both tests set them first
 * and put Qt's default handler back last.
 */
#include "app/startup/WaylandBuffers.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QTest>

using lydrano::windows::WaylandBuffers::declineOpenGl;
using lydrano::windows::WaylandBuffers::isDeclineNotice;

Q_LOGGING_CATEGORY(waylandCategory, "qt.qpa.wayland")

namespace {

constexpr char Variable[] = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";

QStringList passedOn; // what reached the handler installed before declineOpenGl

void recordingHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    passedOn << message;
}

} // namespace

class tst_WaylandBuffers : public QObject {
    Q_OBJECT
private slots:
    void notices_data();
    void notices();
    void userChoiceIsKept();
    void declinedWhenUnset();
};

void tst_WaylandBuffers::notices_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("keptBack");
    const QByteArray wayland = "qt.qpa.wayland";
    const QString failed = QStringLiteral("Failed to load client buffer integration: \"none\"");
    const QString available = QStringLiteral("Available client buffer integrations: QList(\"wayland-egl\")");
    QTest::newRow("the failure to load the name given") << int(QtWarningMsg) << wayland << failed << true;
    QTest::newRow("the list of integrations") << int(QtWarningMsg) << wayland << available << true;
    // The name decides: only the failure to load "none" is expected, while a failure to load
    // "wayland-egl" must stay visible.
    QTest::newRow("another name failed to load")
        << int(QtWarningMsg) << wayland << QStringLiteral("Failed to load client buffer integration: \"wayland-egl\"") << false;
    QTest::newRow("another warning of the plugin")
        << int(QtWarningMsg) << wayland << QStringLiteral("Wayland does not support QWindow::requestActivate()") << false;
    QTest::newRow("the same text in another category") << int(QtWarningMsg) << QByteArray("default") << failed << false;
    QTest::newRow("the same text as a critical message") << int(QtCriticalMsg) << wayland << failed << false;
    // The category has to match exactly; a prefix comparison would wrongly hold this one back.
    QTest::newRow("a sub-category of the plugin") << int(QtWarningMsg) << QByteArray("qt.qpa.wayland.input") << failed << false;
}

void tst_WaylandBuffers::notices()
{
    QFETCH(int, type);
    QFETCH(QByteArray, category);
    QFETCH(QString, message);
    QFETCH(bool, keptBack);
    QCOMPARE(isDeclineNotice(QtMsgType(type), category.constData(), message), keptBack);
}

// A user who names an integration gets it, and every message of the plugin.
void tst_WaylandBuffers::userChoiceIsKept()
{
    qputenv(Variable, "wayland-egl");
    qInstallMessageHandler(recordingHandler);
    declineOpenGl();
    QCOMPARE(qgetenv(Variable), QByteArray("wayland-egl"));
    // Drops whatever was logged during declineOpenGl, so the count below is that of the one
    // warning.
    passedOn.clear();
    // QDebug adds the space and the quotes, which gives the very text the table marks as kept
    // back; here it must get through.
    qCWarning(waylandCategory) << "Failed to load client buffer integration:" << QStringLiteral("none");
    QCOMPARE(passedOn.size(), 1);
    qInstallMessageHandler(nullptr);
}

void tst_WaylandBuffers::declinedWhenUnset()
{
    // Needed because userChoiceIsKept, which runs earlier, leaves "wayland-egl" set.
    qunsetenv(Variable);
    qInstallMessageHandler(recordingHandler);
    declineOpenGl();
#ifdef Q_OS_LINUX
    QCOMPARE(qgetenv(Variable), QByteArray(lydrano::windows::WaylandBuffers::NoIntegration));
    passedOn.clear();
    // As the plugin words them (QDebug quotes the name and the list).
    qCWarning(waylandCategory) << "Failed to load client buffer integration:" << QStringLiteral("none");
    qCWarning(waylandCategory) << "Available client buffer integrations:" << QList<QString>{QStringLiteral("wayland-egl")};
    qCWarning(waylandCategory) << "Wayland does not support QWindow::requestActivate()";
    QCOMPARE(passedOn, QStringList{QStringLiteral("Wayland does not support QWindow::requestActivate()")});
#else
    QVERIFY(!qEnvironmentVariableIsSet(Variable));
#endif
    qInstallMessageHandler(nullptr);
}

// Without a GUI application no platform plugin is loaded, so its own messages cannot mix with
// those sent here.
QTEST_GUILESS_MAIN(tst_WaylandBuffers)
#include "tst_waylandbuffers.moc"
