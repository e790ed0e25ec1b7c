#include "ui/shell/shell_rules.h"

#include <gtest/gtest.h>

using namespace noonstride;

TEST(ShellRules, WideLayoutStartsAt1080)
{
    EXPECT_FALSE(isWideLayout(1079));
    EXPECT_FALSE(isWideLayout(1079.9));
    EXPECT_TRUE(isWideLayout(1080));
    EXPECT_TRUE(isWideLayout(2400));
}

TEST(ShellRules, ProviderLabel)
{
    struct Case
    {
        const char *provider;
        const char *key;
        const char *label;
    };
    const Case cases[] = {
        {"yahoo", "key", "Yahoo"},
        // A proxy alone does not make the label say Yahoo: only the key counts.
        {"yahoo", "", "Mock Search"},
        {"Mock", "key", "Yahoo"},
        {"mock", "key", "Mock Search"},
        {"", "key", "Yahoo"},
        {"", "", "Mock Search"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(providerLabel(c.provider, c.key), QString(c.label)) << c.provider << "/" << c.key;
}

TEST(ShellRules, UserLabelFallsBackToEmail)
{
    EXPECT_EQ(userLabel("a@example.com", "Aiko"), "Aiko");
    EXPECT_EQ(userLabel("a@example.com", ""), "a@example.com");
    EXPECT_EQ(userLabel("a@example.com", QString()), "a@example.com");
}
