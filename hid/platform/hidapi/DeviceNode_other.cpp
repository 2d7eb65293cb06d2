// Where the system tells nothing about a device node beyond what hidapi
// gives (Windows and the rest): every listed node is ready, and there is
// no descriptor or instance of the system's.

#include "hid/platform/hidapi/HidapiPlatform.h"

namespace lydrano::platform {

bool deviceNodeReady(const std::string&)
{
    return true;
}

std::vector<uint8_t> nodeReportDescriptor(const std::string&)
{
    return {};
}

std::string nodeInstance(const std::string&)
{
    return {};
}

} // namespace lydrano::platform
