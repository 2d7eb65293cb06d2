// The floor of the start-up figures: a minimal Qt Widgets window that waits
// 500 ms pumping events before it shows, as the program's main window does.

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(575, 509);
    window.setWindowTitle(QStringLiteral("floor"));
    QEventLoop wait;
    QTimer::singleShot(501, &wait, &QEventLoop::quit);
    wait.exec();
    window.show();
    return app.exec();
}
