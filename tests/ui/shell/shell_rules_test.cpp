/*
 * Checks three pure shell rules: the width at which the wide layout starts, the label naming the
 * place-search provider, and the user label falling back to the e-mail address.
 */
#include "ui/shell/shell_rules.h"

#include <gtest/gtest.h>

using namespace noonstride;

TEST(ShellRules, WideLayoutStartsAt1080)
{
    EXPECT_FALSE(isWideLayout(1079));
    // The threshold is compared as a real number, not a rounded one, so 1079.9 is still narrow.
    EXPECT_FALSE(isWideLayout(1079.9));
    EXPECT_TRUE(isWideLayout(1080));
    EXPECT_TRUE(isWideLayout(2400));
}

TEST(ShellRules, ProviderLabelNamesTheProviderInUse)
{
    EXPECT_EQ(providerLabel(true), QStringLiteral("Yahoo"));
    EXPECT_EQ(providerLabel(false), QStringLiteral("Mock Search"));
}

TEST(ShellRules, UserLabelFallsBackToEmail)
{
    EXPECT_EQ(userLabel("a@example.com", "Aiko"), "Aiko");
    // An empty display name and a null one both fall back to the e-mail address.
    EXPECT_EQ(userLabel("a@example.com", ""), "a@example.com");
    EXPECT_EQ(userLabel("a@example.com", QString()), "a@example.com");
}
