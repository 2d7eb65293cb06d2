// The program as it runs (lydrano::windows::Application::runApplication, the system backend),
// with one addition for the benchmark: commands on standard input, so that
// the figures can be taken on any Qt platform, Wayland and offscreen
// included, where no outside tool can click a button. Standard input is
// watched by a socket notifier, which wakes the process only when a command
// comes.
//
//   listed           prints "listed N": the instruments in the device list
//   select NAME      makes NAME the chosen instrument (as a click on it in
//                    the list does); prints "selected"
//   read             clicks "Device => PC" with the mouse; when the read has ended, prints
//                    "read_ms W cpu_ms C status TEXT": its wall time and the
//                    CPU time of the whole process over it
//   edit NAME        clicks with the mouse into the main window's line edit
//                    NAME, as a user does who goes on typing after a read
//                    (a transfer leaves the focus with the window itself, where
//                    no cursor blinks); prints "edit 1" when the edit is then
//                    its window's focus widget, "edit 0" when not (where the
//                    compositor does not activate the window, headless
//                    weston, the focus sits there all the same, and no
//                    cursor blinks, as in the floor's window)
//
// Run under whatever platform QT_QPA_PLATFORM names.

#include "app/Application.h"
#include "app/FormLydranoAdresse.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <class Widget>
Widget* mainWindowChild(const char* name)
{
    return FormLydranoAdresse::Lydrano ? FormLydranoAdresse::Lydrano->findChild<Widget*>(QLatin1String(name)) : nullptr;
}

void read()
{
    QPushButton* button = mainWindowChild<QPushButton>("Adresse_lesen");
    QLabel* status = mainWindowChild<QLabel>("Status");
    if (!button || !status) {
        std::printf("read_ms -1\n");
        return;
    }
    QElapsedTimer wall;
    const double cpu0 = processCpuMs();
    wall.start();
    // A mouse click as a user gives it: the button takes the focus on the
    // press (and the read hands it to the window when it disables the
    // button); the handler runs inside the release, so this returns when
    // the read has ended.
    QTest::mouseClick(button, Qt::LeftButton);
    const double ms = double(wall.nsecsElapsed()) / 1e6;
    std::printf("read_ms %.2f cpu_ms %.2f status %s\n", ms, processCpuMs() - cpu0,
                qPrintable(status->text().trimmed()));
}

void clickIntoEdit(const std::string& name)
{
    QLineEdit* edit = mainWindowChild<QLineEdit>(name.c_str());
    if (edit)
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    std::printf("edit %d\n", edit && edit->window()->focusWidget() == edit ? 1 : 0);
}

void handle(const std::string& line)
{
    if (line == "listed") {
        const QListWidget* list = mainWindowChild<QListWidget>("ListBox1");
        std::printf("listed %d\n", list ? list->count() : -1);
    } else if (line.rfind("select ", 0) == 0) {
        FormLydranoAdresse::SelectedDevice = QString::fromStdString(line.substr(7));
        std::printf("selected\n");
    } else if (line.rfind("edit ", 0) == 0) {
        clickIntoEdit(line.substr(5));
    } else if (line == "read") {
        read();
    } else {
        std::printf("unknown\n");
    }
    std::fflush(stdout);
}

void watchCommands()
{
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        static std::string pending;
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            notifier->setEnabled(false); // the benchmark went away
            QApplication::quit();
            return;
        }
        pending.append(buf, size_t(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            handle(line);
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    return lydrano::windows::Application::runApplication(argc, argv, [] {
        watchCommands();
        return lydrano::platform::createSystemBackend();
    });
}
