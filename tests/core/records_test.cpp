#include "records/place.h"

#include <gtest/gtest.h>

using namespace noonstride;

TEST(PlaceJson, Smoke)
{
    EXPECT_EQ(Place::fromJson(Place({.id = "a", .provider = "p", .providerPlaceId = "x", .name = "n"}).toJson()).id(),
              QStringLiteral("a"));
}
