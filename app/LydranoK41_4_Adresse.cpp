// Program entry: the address printout utility on the system's HID devices.

#include "app/Application.h"

int main(int argc, char** argv)
{
    return lydrano::windows::Application::runApplication(argc, argv, [] { return lydrano::platform::createSystemBackend(); });
}
