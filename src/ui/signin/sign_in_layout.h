#pragma once

#include <QObject>

namespace noonstride {

// How the sign-in screen shares its width between the hero panel and the sign-in card.
struct SignInLayoutData
{
    Q_GADGET
    Q_PROPERTY(double heroWidth MEMBER heroWidth CONSTANT)
    Q_PROPERTY(double cardWidth MEMBER cardWidth CONSTANT)
    Q_PROPERTY(double spacing MEMBER spacing CONSTANT)
    Q_PROPERTY(bool stacked READ stacked CONSTANT)

public:
    // The content never grows wider than this, however wide the window.
    static constexpr double maxContentWidth = 960;
    // Below this content width the panel stands above the card.
    static constexpr double wideFromWidth = 760;

    double heroWidth = 0;
    double cardWidth = 0;
    // Horizontal gap between panel and card when they share a row.
    double spacing = 0;

    bool stacked() const { return spacing == 0; }

    // `width` is the content area's width; values beyond maxContentWidth count as maxContentWidth.
    static SignInLayoutData fromWidth(double width);

    bool operator==(const SignInLayoutData &) const = default;
};

} // namespace noonstride
