#include "hid/link/DeviceDisplayName.h"

#include "common/Ansi1252.h"

namespace {

// Device texts become names as 8-bit text in the program's code page,
// Windows-1252: a character it cannot hold reads '?', as it would on the PC.
//   u"Gerät" -> u"Gerät"     u"Ω-Meter" -> u"?-Meter"
QString toCodePageText(const QString& text)
{
    return Ansi1252::toUnicode(Ansi1252::fromUnicode(text));
}

// At least four hex digits, zero-padded, A to F in upper case: 0x45B -> "045B".
QString hex4(uint16_t value)
{
    return QString::number(value, 16).toUpper().rightJustified(4, u'0');
}

} // namespace

QString deviceDisplayName(uint16_t vendorId, uint16_t productId, const QString& product, const QString& serial)
{
    QString name = !product.isEmpty()
        ? toCodePageText(product)
        : QStringLiteral("Device VID=%1 PID=%2").arg(hex4(vendorId), hex4(productId));
    if (!serial.isEmpty())
        name += QStringLiteral(" (Serial=%1)").arg(toCodePageText(serial));
    return name;
}

QString unopenedItemText(const QString& name, hidplatform::OpenFailure failure)
{
    return name
           + (failure == hidplatform::OpenFailure::AccessDenied ? QStringLiteral(" [cannot open: permission denied]")
                                                                : QStringLiteral(" [cannot open]"));
}
