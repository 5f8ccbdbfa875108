#pragma once

#include <QProxyStyle>

namespace vel::gui {

// The gap between a check box's or radio button's indicator and its caption as Windows
// leaves it (4 px rather than the 6 px of Qt's own styles): the fixed layout gives the
// captions no more room than that.
class CaptionStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

} // namespace vel::gui
