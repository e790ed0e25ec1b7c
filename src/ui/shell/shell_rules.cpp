#include "shell_rules.h"

#include "ui/signin/sign_in_layout.h"

namespace noonstride {

bool isWideLayout(double width)
{
    return width >= wideLayoutMinWidth;
}

QString providerLabel(bool usesYahooSearch)
{
    // The provider the searches really use: with the proxy, Yahoo needs no key on this machine.
    return usesYahooSearch ? QStringLiteral("Yahoo") : QStringLiteral("Mock Search");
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
