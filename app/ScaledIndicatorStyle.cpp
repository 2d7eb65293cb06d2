#include "app/ScaledIndicatorStyle.h"

#include <algorithm>
#include <cmath>

ScaledIndicatorStyle::ScaledIndicatorStyle() = default;

int ScaledIndicatorStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_RadioButtonLabelSpacing:
    case PM_CheckBoxLabelSpacing:
        return std::max(1, int(std::lround(base * factor_)));
    default:
        return base;
    }
}
