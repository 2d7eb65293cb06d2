#include "app/ScaledIndicatorStyle.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace lydrano::windows {

ScaledIndicatorStyle::ScaledIndicatorStyle() = default;

int ScaledIndicatorStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
    case PM_IndicatorWidth:
    case PM_IndicatorHeight: {
        // Grown, an indicator keeps a pixel free above and below it within
        // its button, whose height is rounded on its own: else its bottom
        // would be cut off.
        const int scaled = std::max(1, int(std::lround(base * factor_)));
        if (widget == nullptr || scaled <= base)
            return scaled;
        return std::min(scaled, std::max(base, widget->height() - 2));
    }
    case PM_RadioButtonLabelSpacing:
    case PM_CheckBoxLabelSpacing:
        return std::max(1, int(std::lround(base * factor_)));
    default:
        return base;
    }
}

} // namespace lydrano::windows
