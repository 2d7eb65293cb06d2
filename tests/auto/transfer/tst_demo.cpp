// The demo's backend in the real windows: its instrument is listed as a
// ZENOlite, its sample header reads centred, and written back with "Center"
// it is stored exactly as it was.

#include "DemoInstrument.h"
#include "WindowFixture.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_Demo : public QObject {
    Q_OBJECT
private slots:
    void sampleHeaderRoundTrip();
};

void tst_Demo::sampleHeaderRoundTrip()
{
    std::unique_ptr<instrument::SimInstrument> zenolite;
    {
        WindowFixture f;
        QVERIFY(f.start([&] { return Demo::makeBackend(zenolite); }, 1));
        QCOMPARE(FormLydranoAdresse::SelectedDevice, u"ZENOlite K41"_s);

        f.ui().Adresse_lesen->click();
        QCOMPARE(f.ui().Status->text(), u" OK "_s);
        QCOMPARE(f.edits(), (QStringList{u"  Autohaus M\u00FCller GmbH"_s, u"     Hauptstra\u00DFe 12"_s,
                                        u"   12345 Musterstadt"_s, u"   Tel. 01234/56789-0"_s,
                                        u"  www.mueller-auto.de"_s}));

        zenolite->model().addressBlock() = {};
        f.ui().Zentriert->setChecked(true);
        f.ui().Adresse_schreiben->click();
        QCOMPARE(f.ui().Status->text(), u" OK "_s);
        QCOMPARE(zenolite->model().addressBlock(), Demo::sampleHeader());
        QVERIFY(f.boxes().boxes().isEmpty());
    }
}

QTEST_MAIN(tst_Demo)
#include "tst_demo.moc"
