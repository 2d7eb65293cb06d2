// Both windows as at program start over a sim backend, for the main
// window's tests: the boxes answered as a user would, the first showing
// watched, instruments and another HID device to plug in.

#pragma once

#include "app/Application.h"
#include "app/ElasticForm.h"
#include "app/FormLydranoAdresse.h"
#include "app/GroupBoxStyle.h"
#include "app/LayoutPalette.h"
#include "app/Pictures.h"
#include "hid/HIDReader.h"
#include "hid/link/MessagePump.h"
#include "tests/support/VirtualTime.h"
#include "instrument/SimInstrument.h"
#include "app/UnopenedText.h"
#include "hid/platform/sim/SimBackend.h"
#include "ui_FormLydranoAdresse.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <optional>
#include <thread>

using namespace lydrano::testing;

using namespace FormLydranoAdresse;
using HIDReader::HID_Unit;
using lydrano::platform::SimBackend;
using lydrano::platform::SimDevice;
using lydrano::platform::SimDeviceDescription;

namespace startedwindows {

inline const QString NoDevice = QStringLiteral("No connected device found!");
inline const QString UsbError = QStringLiteral("USB Error");

inline QString startTitle()
{
    return QStringLiteral("Tormel7_K41/USB_ZENOliteAdress V1.02    ");
}

// A supported instrument (a ZENOlite id); the display name is the product
// text, plus " (Serial=...)" when a serial number is given.
inline SimDeviceDescription instrumentIdentity(const QString& product, const QString& serial = {})
{
    return {.vendorId = 0x152A, .productId = 0x83F0, .product = product, .serial = serial};
}

inline SimDeviceDescription otherHidDevice()
{
    return {.vendorId = 0x046D, .productId = 0xC077, .product = QStringLiteral("USB Optical Mouse")};
}

// Answers the device-error boxes as a user would. A box runs its own event
// loop, out of reach of QTRY_*, so a timer looks for it among the top-level
// widgets, notes its text and what the main window showed, and presses OK.
class ErrorBoxAnswerer : public QObject {
public:
    struct Seen {
        QString text;
        QMessageBox::Icon icon;
        QString mainTitle;
        int listedDevices;
        bool mainVisible;
        QStringList buttons;
        bool selectable;
    };
    QList<Seen> seen;

    ErrorBoxAnswerer()
    {
        connect(&timer_, &QTimer::timeout, this, &ErrorBoxAnswerer::look);
        timer_.start(20);
    }
    QStringList texts() const
    {
        QStringList t;
        for (const Seen& s : seen)
            t << s.text;
        return t;
    }

private:
    void look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || box->windowTitle() != QStringLiteral("Fehler"))
                continue;
            QStringList buttons;
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            seen.push_back({box->text(), box->icon(), Lydrano ? Lydrano->windowTitle() : QString(),
                            Lydrano ? Lydrano->controls()->ListBox1->count() : -1, Lydrano && Lydrano->isVisible(),
                            buttons, bool(box->textInteractionFlags() & Qt::TextSelectableByMouse)});
            if (!box->buttons().isEmpty())
                box->buttons().first()->click();
        }
    }
    QTimer timer_;
};

// Notes when the main window first became visible and what it showed then,
// and what the HID window had found when the showing began (the first call
// queued to the main window is the event loop's showing, FormShow first).
class FirstShowWatcher : public QObject {
public:
    explicit FirstShowWatcher(QWidget* w) { w->installEventFilter(this); clock.start(); }
    QElapsedTimer clock;
    qint64 shownAfterMs = -1;
    QString title;
    int listedDevices = -1;
    std::optional<QStringList> matchingWhenShowingBegan;
    QStringList matchingWhenShown;
    qint64 showingBeganAfterMs = -1;
    std::optional<bool> controlsWhenShowingBegan;
    qint64 controlsMadeAfterMs = -1; // the first child added

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MetaCall && !matchingWhenShowingBegan) {
            matchingWhenShowingBegan = HID_Unit->MatchingDevices;
            showingBeganAfterMs = clock.elapsed();
            controlsWhenShowingBegan = Lydrano->findChild<QWidget*>() != nullptr;
        }
        if (e->type() == QEvent::ChildAdded && controlsMadeAfterMs < 0)
            controlsMadeAfterMs = clock.elapsed();
        if (e->type() == QEvent::Show && shownAfterMs < 0) {
            shownAfterMs = clock.elapsed();
            title = Lydrano->windowTitle();
            listedDevices = Lydrano->controls()->ListBox1->count();
            matchingWhenShown = HID_Unit->MatchingDevices;
        }
        return false;
    }
};

enum class Time { Virtual, Real };

// Both windows as at program start, over a sim backend with the given
// devices already plugged in. The program's waits run on virtual time
// (lydrano::testing::VirtualTime) unless the test measures them.
class Windows {
public:
    explicit Windows(const QList<SimDeviceDescription>& devices = {}, Time time = Time::Virtual)
    {
        if (time == Time::Virtual)
            virtualTime.emplace();
        auto backend = std::make_unique<SimBackend>();
        sim = backend.get();
        // Present at start, as the system's devices are: no arrival reported.
        sim->setAutoReport(false);
        for (const SimDeviceDescription& d : devices)
            plugged.push_back(sim->plug(d));
        sim->setAutoReport(true);
        lydrano::windows::Application::createWindows([&backend] { return std::unique_ptr<lydrano::platform::Backend>(std::move(backend)); });
        watcher = std::make_unique<FirstShowWatcher>(Lydrano);
    }
    ~Windows()
    {
        watcher.reset();
        lydrano::windows::Application::destroyWindows();
        resetUnitState();
    }

    // The start-up is over: shown, active, first activation handled.
    bool started() const { return Lydrano->isVisible() && !FirstActivation && Lydrano->isActiveWindow(); }

    Ui::TLydrano* ui() const { return Lydrano->controls(); }
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < ui()->ListBox1->count(); ++i)
            names << ui()->ListBox1->item(i)->text();
        return names;
    }
    int selectedRow() const
    {
        const auto rows = ui()->ListBox1->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -1;
    }
    // A click of the user on a row of the device list.
    void clickRow(int row) const
    {
        QListWidget* list = ui()->ListBox1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    // A click on the window's own background (the white panel, below the status label).
    void clickBackground() const
    {
        QWidget* panel = ui()->Paneltext;
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->width() / 4, panel->height() * 85 / 100));
    }
    // A key press delivered like a real one: to the widget with the focus.
    static void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Lydrano;
        QTest::keyClick(target, key, modifiers);
    }

    std::optional<lydrano::testing::VirtualTime> virtualTime; // outlives the windows
    SimBackend* sim = nullptr; // owned by the HID window's controller
    QList<std::shared_ptr<SimDevice>> plugged;
    std::unique_ptr<FirstShowWatcher> watcher;
};

constexpr int Timeout = 15000;

} // namespace startedwindows
