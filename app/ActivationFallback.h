#pragma once
// The first activation of a window where the window system alone decides
// which window is active.
//
// Start-up fills the device list on the main window's first activation. On
// Wayland a client cannot activate its own window (activateWindow() is a
// request the compositor may ignore), and a compositor may map a new window
// without making it active: a compositor without a keyboard (a headless
// one), or one that keeps focus where it was. The first activation would
// then wait for the user's first click, with an empty list and no word.
// There, and only there, the window's first exposure on screen stands in for
// it; a real activation later finds the first one done.

#include <functional>

class QWidget;

namespace lydrano::windows::ActivationFallback {

// Call after window->show(). Where the platform lets a window activate
// itself, does nothing. Otherwise runs firstActivation once, queued, after
// the window was first exposed. firstActivation must itself ignore a call
// once the first activation has been handled.
void afterFirstExposure(QWidget* window, std::function<void()> firstActivation);

} // namespace lydrano::windows::ActivationFallback
