#include "hid/platform/hidapi/DeviceNode.h"

namespace hidplatform {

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

} // namespace hidplatform
