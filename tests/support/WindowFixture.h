#pragma once
// The program's two windows on the sim backend, started the way the program
// starts them (lydrano::windows::Application::createWindows), with virtual instruments plugged
// in before the first scan. Boxes are answered throughout (boxes()). A box,
// menu or dialog of Qt's that stays open for 20 s is closed and fails the
// test, so that a test waiting inside one (a click that returns when its box
// is answered) ends instead of hanging.
//
//   WindowFixture f;
//   QVERIFY(f.start({u"ZENOlite K41"_s}));
//   f.instrument(0).model().addressBlock()[0] = 'x';
//   f.ui().Adresse_lesen->click();

#include "tests/support/BoxAnswerer.h"

#include "app/FormLydranoAdresse.h"
#include "hid/HIDReader.h"
#include "hid/link/MessagePump.h"
#include "tests/support/VirtualTime.h"
#include "instrument/SimInstrument.h"
#include "ui_FormLydranoAdresse.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

#include <memory>
#include <optional>
#include <vector>

namespace lydrano::testing {

class WindowFixture {
public:
    // Waits run on virtual time (lydrano::testing::VirtualTime) unless the test
    // needs real time to pass, e.g. for a timer of the backend.
    enum class Time { Virtual, Real };
    explicit WindowFixture(Time time = Time::Virtual);
    ~WindowFixture(); // destroys the windows, then the instruments; resets the unit state

    // Plugs one instrument per product name (USB IDs of a supported
    // instrument), creates the windows and waits until the main window is
    // shown and has filled its device list. False when that does not happen.
    bool start(const QStringList& products);
    // The same with a backend of the caller's making, which lists `listed`
    // instruments.
    bool start(const std::function<std::unique_ptr<platform::SimBackend>()>& makeBackend, int listed);

    FormLydranoAdresse::TLydrano& window() { return *FormLydranoAdresse::Lydrano; }
    Ui::TLydrano& ui() { return *window().controls(); }
    HIDReader::THID_Unit& hid() { return *HIDReader::HID_Unit; }
    platform::SimBackend& backend() { return *backend_; }
    instrument::SimInstrument& instrument(int i) { return *instruments_.at(size_t(i)); }
    BoxAnswerer& boxes() { return boxes_; }

    // The five edit texts.
    QStringList edits();
    void setEdits(const QStringList& texts);

    // Payload bytes of the data reports the instrument received for command,
    // in order (7-byte report header dropped, h words each).
    std::vector<uint8_t> receivedPayload(int i, uint16_t command);

private:
    std::optional<testing::VirtualTime> time_;
    BoxAnswerer boxes_;
    QTimer modalBound_;
    QPointer<QWidget> modalSeen_; // the box, menu or dialog open at the last look
    QElapsedTimer modalSince_;    // since when it is open
    platform::SimBackend* backend_ = nullptr; // owned by the HID window's controller
    std::vector<std::unique_ptr<instrument::SimInstrument>> instruments_;
};

// Runs action once, from the event loop, as soon as condition holds (checked
// at every pass of the pump), so that a test can act in the middle of an
// operation that it started with a blocking click.
void whenever(std::function<bool()> condition, std::function<void()> action);

} // namespace lydrano::testing
