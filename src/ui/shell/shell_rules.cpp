#include "shell_rules.h"

#include "ui/signin/sign_in_layout.h"

namespace noonstride {

bool isWideLayout(double width)
{
    return width >= wideLayoutMinWidth;
}

QString providerLabel(const QString &placeSearchProvider, const QString &yahooApiKey)
{
    // Deliberately its own rule, not the search provider choice: a proxy alone still reads "Mock Search".
    if (placeSearchProvider != QLatin1String("mock") && !yahooApiKey.isEmpty())
        return QStringLiteral("Yahoo");
    return QStringLiteral("Mock Search");
}

QString userLabel(const QString &email, const QString &displayName)
{
    return displayName.isEmpty() ? email : displayName;
}

QVariantMap ShellRules::signInLayout(double width) const
{
    const SignInLayoutData layout = SignInLayoutData::fromWidth(width);
    return {{QStringLiteral("heroWidth"), layout.heroWidth},
            {QStringLiteral("cardWidth"), layout.cardWidth},
            {QStringLiteral("spacing"), layout.spacing},
            {QStringLiteral("stacked"), layout.stacked()}};
}

} // namespace noonstride
