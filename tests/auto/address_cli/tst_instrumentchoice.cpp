// Which instrument a --device value picks: exact name, serial or node first,
// then VID:PID, then a part of the display name in any case; the instruments
// it picks, in list order.

#include "tools/lydrano-address/InstrumentChoice.h"
#include "tests/support/FakeLink.h"

#include <QTest>

using namespace lydrano::testing;

using namespace lydrano::address_tool;

// Runs InstrumentChoice::matching against named rigs and checks which device nodes come back.
// matching_data() fills a table of rig name, selector and expected nodes; Qt Test then calls
// matching() once per row, which builds the rig, lists its instruments and compares the nodes of
// the chosen ones. The rows pin the precedence between the rules as well as the rules themselves.
// usbId() checks the VID:PID text form separately, with fixed numbers.
class TestInstrumentChoice : public QObject {
    Q_OBJECT
private slots:
    void matching_data();
    void matching();
    void usbId();
};

void TestInstrumentChoice::matching_data()
{
    QTest::addColumn<QString>("rig");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QStringList>("nodes");

    // three: ZENOlite K41 (Serial=0815) 152a:83f1 at hidraw3,
    //        Tormel7 (Serial=A0042) 152a:83f0 at hidraw4, Tormel7 152a:83f0 at hidraw5
    const QStringList none, h3{"/dev/hidraw3"}, h4{"/dev/hidraw4"}, h5{"/dev/hidraw5"}, h45{"/dev/hidraw4", "/dev/hidraw5"};
    QTest::newRow("exact display name") << "three" << "ZENOlite K41 (Serial=0815)" << h3;
    // "Tormel7" is also a part of "Tormel7 (Serial=A0042)" at hidraw4, so getting hidraw5 alone
    // shows that an exact hit ends the search before name parts are tried.
    QTest::newRow("exact name wins over a name it is part of") << "three" << "Tormel7" << h5;
    QTest::newRow("exact name shared by two") << "twins" << "Tormel7" << h45;
    QTest::newRow("serial") << "three" << "A0042" << h4;
    QTest::newRow("node") << "three" << "/dev/hidraw5" << h5;
    QTest::newRow("VID:PID") << "three" << "152a:83f1" << h3;
    QTest::newRow("VID:PID in capitals") << "three" << "152A:83F1" << h3;
    QTest::newRow("VID:PID of two") << "three" << "152a:83f0" << h45;
    QTest::newRow("VID:PID nobody has") << "three" << "045b:2000" << none;
    // The text sits inside 152a:83f1, but IDs are not matched by part and no display name contains
    // it.
    QTest::newRow("VID:PID with three digits is a name part") << "three" << "52a:83f1" << none;
    QTest::newRow("part of the name") << "three" << "ZENOlite" << h3;
    QTest::newRow("part of the name in another case") << "three" << "zenolite k41" << h3;
    // No name equals "tormel7", so the name-part rule decides and takes both, where "Tormel7"
    // above gets hidraw5 alone.
    QTest::newRow("exact match is case-sensitive, the part is not") << "three" << "tormel7" << h45;
    QTest::newRow("part with the serial in the name") << "three" << "serial=a0042" << h4;
    QTest::newRow("part shared by two") << "three" << "Tormel" << h45;
    QTest::newRow("part of a node is no match") << "three" << "hidraw3" << none;
    QTest::newRow("nothing alike") << "three" << "Gerät" << none;

    // windows: ZENOlite (Serial=0042) at \\?\hid#vid_152a&pid_83f0#...,
    //          Tormel7 (Serial=A\B) at \\?\hid#vid_152a&pid_83f1#...
    const QString zeno = QStringLiteral("\\\\?\\hid#vid_152a&pid_83f0#0&0042&0&0#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    const QString tormel = QStringLiteral("\\\\?\\hid#vid_152a&pid_83f1#0&0043&0&0#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    QTest::newRow("Windows node as the system gives it") << "windows" << zeno << QStringList{zeno};
    // The node's start \\?\hid becomes \\\\?\\hid in the selector, while the expected node keeps
    // its single form.
    QTest::newRow("Windows node as list writes it (backslashes doubled)")
        << "windows" << QString(zeno).replace(u'\\', QStringLiteral("\\\\")) << QStringList{zeno};
    QTest::newRow("serial with a backslash as list writes it") << "windows" << "A\\\\B" << QStringList{tormel};
    // Only the leading pair shrinks: \\?\hid becomes \?\hid, which equals neither the node nor its
    // doubled form.
    QTest::newRow("a node with its backslashes halved is no match")
        << "windows" << QString(zeno).replace(QStringLiteral("\\\\"), QStringLiteral("\\")) << none;
    QTest::newRow("nothing connected") << "none" << "ZENOlite" << none;
    // Every name contains the empty string, so a bare substring test would pick all three here.
    QTest::newRow("empty selector picks none") << "three" << "" << none;
}

void TestInstrumentChoice::matching()
{
    QFETCH(QString, rig);
    QFETCH(QString, selector);
    QStringList nodes;
    for (const InstrumentEntry& i : lydrano::address_tool::InstrumentChoice::matching(makeRig(rig).list(), selector))
        nodes.append(i.node);
    // Comparing lists also checks order: hidraw5 before hidraw4 would fail the rows that expect
    // both.
    QTEST(nodes, "nodes");
}

void TestInstrumentChoice::usbId()
{
    QCOMPARE(lydrano::address_tool::InstrumentChoice::usbId(0x045B, 0x2000), QStringLiteral("045b:2000"));
    QCOMPARE(lydrano::address_tool::InstrumentChoice::usbId(0x152A, 0x83F1), QStringLiteral("152a:83f1"));
    // Leading zeros are kept: 1 and 0 give 0001:0000, not 1:0.
    QCOMPARE(lydrano::address_tool::InstrumentChoice::usbId(0x0001, 0x0000), QStringLiteral("0001:0000"));
}

QTEST_APPLESS_MAIN(TestInstrumentChoice)
#include "tst_instrumentchoice.moc"
