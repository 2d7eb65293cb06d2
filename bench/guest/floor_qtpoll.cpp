// The Qt floor of the busy wait: a minimal Qt program on the platform under
// test (one window with one line of text) that sends data report 0 of a read
// and then polls the instrument from a 20 ms timer, one fetch per timeout,
// until it is no longer busy. What any Qt program that waits this way pays on
// that platform; the program's busy wait is held against it.
//
//   floor_qtpoll PATH   prints "polls N"

#include "bench/guest/RawRead.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2 || hid_init() != 0)
        return 2;
    hid_device* device = hid_open_path(argv[1]);
    if (!device) {
        std::fprintf(stderr, "floor_qtpoll: cannot open %s\n", argv[1]);
        return 1;
    }
    QWidget window;
    window.resize(575, 509);
    window.setWindowTitle(QStringLiteral("floor"));
    (new QLabel(QStringLiteral("Tormel7_K41/USB_ZENOliteAdress V1.02"), &window))->move(16, 16);
    window.show();

    const lydrano::bench::RawRead::Out data = lydrano::bench::RawRead::readReport(0);
    hid_write(device, data.data(), data.size());
    lydrano::bench::RawRead::In in;
    int polls = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        lydrano::bench::RawRead::fetch(device, in);
        ++polls;
        if (!lydrano::bench::RawRead::busy(in))
            QApplication::quit();
    });
    timer.start(20);
    const int rc = app.exec();
    std::printf("polls %d\n", polls);
    hid_close(device);
    hid_exit();
    return rc;
}
