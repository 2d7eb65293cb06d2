#pragma once
// What a user does to get access to the instruments on this platform: the
// text the main window shows under the names of the instruments it may not
// open, and the text lydrano-address prints for them. One text for both, so
// that the window and the tool never give different advice.

#include <QString>

namespace lydrano::link {

// The steps that give this user access to the instruments (on Linux the udev
// rule), or empty where there is nothing the user can do.
QString accessFixText();

} // namespace lydrano::link
