/*
 * Checks how SignInLayoutData::fromWidth shares a width between the hero panel and the card. Below
 * 760 the layout is stacked: both take the full width and spacing is 0. From 760 they sit side by
 * side at 0.55 and 0.40 of the width, with spacing 28. For example, 900 gives 495 and 360. The
 * width used stops growing at 960, which gives 528 and 384.
 */
#include "ui/signin/sign_in_layout.h"

#include <gtest/gtest.h>

namespace noonstride {
namespace {

// The expected values are compared field by field, so spacing doubles as the stacked marker.
struct LayoutCase
{
    double width;
    SignInLayoutData expected;
};

void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << "width " << c.width;
}

class SignInLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(SignInLayoutTest, SharesTheWidthBetweenPanelAndCard)
{
    const LayoutCase &c = GetParam();
    // The 759.5 case shows that the switch happens at 760 itself and that the width is not rounded
    // first.
    const SignInLayoutData layout = SignInLayoutData::fromWidth(c.width);
    EXPECT_DOUBLE_EQ(layout.heroWidth, c.expected.heroWidth);
    EXPECT_DOUBLE_EQ(layout.cardWidth, c.expected.cardWidth);
    EXPECT_DOUBLE_EQ(layout.spacing, c.expected.spacing);
    // In every case here, stacked() holds exactly when spacing is zero, including width 0.
    EXPECT_EQ(layout.stacked(), c.expected.spacing == 0);
}

INSTANTIATE_TEST_SUITE_P(Widths, SignInLayoutTest,
                         ::testing::Values(
                             // Compact: the panel stands above the card, both at full width.
                             LayoutCase{320, {.heroWidth = 320, .cardWidth = 320, .spacing = 0}},
                             LayoutCase{759, {.heroWidth = 759, .cardWidth = 759, .spacing = 0}},
                             LayoutCase{759.5, {.heroWidth = 759.5, .cardWidth = 759.5, .spacing = 0}},
                             // Wide: side by side.
                             LayoutCase{760, {.heroWidth = 418, .cardWidth = 304, .spacing = 28}},
                             LayoutCase{900, {.heroWidth = 495, .cardWidth = 360, .spacing = 28}},
                             // The content stops growing at 960, however wide the window.
                             LayoutCase{960, {.heroWidth = 528, .cardWidth = 384, .spacing = 28}},
                             LayoutCase{1200, {.heroWidth = 528, .cardWidth = 384, .spacing = 28}},
                             LayoutCase{0, {.heroWidth = 0, .cardWidth = 0, .spacing = 0}}));

} // namespace
} // namespace noonstride
