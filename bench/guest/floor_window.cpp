// The floor of the start-up figures: a minimal Qt Widgets window that waits
// 500 ms pumping events before it shows, as the program's main window does.
// With --text it also shows one line of text in the default font: not the
// floor, a second point of reference for how much of the program's figures
// drawing text alone costs (fontconfig, FreeType, HarfBuzz, a font file).

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(575, 509);
    window.setWindowTitle(QStringLiteral("floor"));
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--text"))
        (new QLabel(QStringLiteral("Tormel7_K41/USB_ZENOliteAdress V1.02"), &window))->move(16, 16);
    QEventLoop wait;
    QTimer::singleShot(501, &wait, &QEventLoop::quit);
    wait.exec();
    window.show();
    return app.exec();
}
