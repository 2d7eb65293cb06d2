// The floor of the start-up figures: a minimal Qt Widgets window, one line of
// text in the default font (Qt's own "hello world"), that waits 500 ms pumping
// events before it shows, as the program's main window does.
// With --blank the window draws nothing: not the floor, a point of reference
// for what drawing any text costs (fontconfig, FreeType, HarfBuzz, a font file).
// With --line-edit it holds a focused line edit instead of the text: the
// floor of the idle wake-ups, what a window with a blinking cursor costs.

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString option = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QWidget window;
    window.resize(575, 509);
    window.setWindowTitle(QStringLiteral("floor"));
    QLineEdit* edit = nullptr;
    if (option == QLatin1String("--line-edit")) {
        edit = new QLineEdit(&window);
        edit->move(16, 16);
    } else if (option != QLatin1String("--blank")) {
        (new QLabel(QStringLiteral("Tormel7_K41/USB_ZENOliteAdress V1.02"), &window))->move(16, 16);
    }
    QEventLoop wait;
    QTimer::singleShot(501, &wait, &QEventLoop::quit);
    wait.exec();
    window.show();
    if (edit) {
        window.activateWindow();
        edit->setFocus();
    }
    return app.exec();
}
