/*
 * Splits the sign-in content width between hero panel and card, stacking both full-width below
 * 760.
 */
#include "ui/signin/sign_in_layout.h"

#include <algorithm>

namespace noonstride {

SignInLayoutData SignInLayoutData::fromWidth(double width)
{
    const double content = std::clamp(width, 0.0, maxContentWidth);
    if (content < wideFromWidth) {
        return SignInLayoutData{.heroWidth = content, .cardWidth = content, .spacing = 0};
    }
    // For example, width 1200 clamps to 960: hero 528, card 384, gap 28.
    return SignInLayoutData{
        .heroWidth = std::min(0.55 * content, 560.0),
        .cardWidth = std::min(0.4 * content, 420.0),
        .spacing = 28,
    };
}

} // namespace noonstride
