#pragma once
// A style that draws the check and radio indicators (and the gap between
// indicator and text) at a factor of their usual size, so that they grow and
// shrink with a scaled window's text. Everything else is the base style's.
//
//   factor 1.0: the base style's 13 px radio indicator; factor 2.0: 26 px
//
// Set it on the buttons with QWidget::setStyle (it does not pass to child
// widgets); one instance serves any number of buttons. It does not own them.

#include <QProxyStyle>

namespace lydrano::windows {

class ScaledIndicatorStyle : public QProxyStyle {
    Q_OBJECT
public:
    ScaledIndicatorStyle(); // on the application's default style

    double factor() const { return factor_; }
    void setFactor(double factor) { factor_ = factor; }

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

private:
    double factor_ = 1.0;
};

} // namespace lydrano::windows
