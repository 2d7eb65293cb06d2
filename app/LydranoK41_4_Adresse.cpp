// Program entry: the address printout utility on the system's HID devices.

#include "app/Application.h"

int main(int argc, char** argv)
{
    return Application::runApplication(argc, argv, [] { return hidplatform::createSystemBackend(); });
}
