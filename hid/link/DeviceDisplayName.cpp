#include "hid/link/DeviceDisplayName.h"

#include "common/Ansi1252.h"

namespace lydrano::link {

namespace {

// Device texts become names as 8-bit text in the program's code page,
// Windows-1252: a character it cannot hold reads '?', as it would on the PC.
//   u"Gerät" -> u"Gerät"     u"Ω-Meter" -> u"?-Meter"
QString toCodePageText(const QString& text)
{
    return common::Ansi1252::toUnicode(common::Ansi1252::fromUnicode(text));
}

} // namespace

QString hexWord(uint16_t value)
{
    return QString::number(value, 16).toUpper().rightJustified(4, u'0');
}

QString deviceDisplayName(uint16_t vendorId, uint16_t productId, const QString& product, const QString& serial)
{
    QString name = !product.isEmpty()
        ? toCodePageText(product)
        : QStringLiteral("Device VID=%1 PID=%2").arg(hexWord(vendorId), hexWord(productId));
    if (!serial.isEmpty())
        name += QStringLiteral(" (Serial=%1)").arg(toCodePageText(serial));
    return name;
}

QString deviceDisplayName(const platform::DeviceInfo& info)
{
    return deviceDisplayName(info.vendorId, info.productId, info.product, info.serial);
}

QString unopenedItemText(const QString& name, platform::OpenFailure failure)
{
    return name
           + (failure == platform::OpenFailure::AccessDenied ? QStringLiteral(" [cannot open: permission denied]")
                                                                : QStringLiteral(" [cannot open]"));
}

} // namespace lydrano::link
