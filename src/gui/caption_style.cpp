/*
 * Replaces two spacing metrics with a fixed gap and leaves every other metric to the wrapped
 * style.
 */
#include "gui/caption_style.h"

namespace vel::gui {
namespace {

constexpr int kIndicatorCaptionGap = 4;

} // namespace

int CaptionStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                              const QWidget* widget) const
{
    // The option and widget are not consulted, so the gap is the same for each control.
    if (metric == PM_CheckBoxLabelSpacing || metric == PM_RadioButtonLabelSpacing)
        return kIndicatorCaptionGap;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

} // namespace vel::gui
