#pragma once
// The windows are drawn by the CPU into shared-memory buffers; nothing of
// the program uses OpenGL. On Wayland, Qt still sets up its EGL buffer
// integration for the first window, and that loads the system's OpenGL
// driver: with Mesa's software driver (or an LLVM-based one) libLLVM and the
// DRI driver, some 50 MiB of the process's memory (peak RSS of the window
// program under weston in the guest: 89 MiB with it, 35 MiB without) and a
// good part of the start. So it is declined, first thing in main, unless the
// user names an integration (QT_WAYLAND_CLIENT_BUFFER_INTEGRATION).
//
// Qt's Wayland plugin says on standard error that the integration named
// could not be loaded, and which there are; those two notices, and only
// they, are kept back: the program asks for it.
//
// declineOpenGl has one implementation per platform, chosen by CMake:
//   WaylandBuffers_linux.cpp  declines it
//   WaylandBuffers_other.cpp  nothing (no Wayland)

#include <QString>
#include <QtGlobal>

namespace lydrano::windows::WaylandBuffers {

// The name given to Qt for the integration: one that no plugin has, so the
// windows keep to shared-memory buffers.
inline constexpr char NoIntegration[] = "none";

void declineOpenGl();

// Whether a message is one of the two notices that declining it brings.
bool isDeclineNotice(QtMsgType type, const char* category, const QString& message);

} // namespace lydrano::windows::WaylandBuffers
