/*
 * Checks that seconds, calendar fields and date text convert into each other in the zone set
 * beforehand.
 */
#include <gtest/gtest.h>

#include "profile/LocalTime.h"

namespace {

class LocalTimeTest : public ::testing::Test {
protected:
    // A zone set by one test would otherwise carry over into the next.
    void TearDown() override { LocalTime::setTimeZone(""); }
};

constexpr long long kSeoulTenAm = 1768438800;  // 2026-01-15 10:00:00 in Seoul, 01:00 UTC

} // namespace

TEST_F(LocalTimeTest, CalendarFieldsAndBackInTheSetZone) {
    // In this notation the sign is what must be added to reach UTC, so -9 means nine hours ahead.
    LocalTime::setTimeZone("KST-9");
    std::tm fields = LocalTime::fields(kSeoulTenAm);
    EXPECT_EQ(fields.tm_year + 1900, 2026);
    EXPECT_EQ(fields.tm_mon + 1, 1);
    EXPECT_EQ(fields.tm_mday, 15);
    EXPECT_EQ(fields.tm_hour, 10);
    EXPECT_EQ(LocalTime::standardSeconds(fields), kSeoulTenAm);
    EXPECT_EQ(LocalTime::parseStandard("2026-01-15 10:00:00"), kSeoulTenAm);

    LocalTime::setTimeZone("UTC0");
    EXPECT_EQ(LocalTime::fields(kSeoulTenAm).tm_hour, 1);
}

TEST_F(LocalTimeTest, OnlyTheWholeDateAndTimeFormParses) {
    // A missing seconds part and trailing text are both refused.
    for (const char* text : {"2026-01-15 10:00", "2026-01-15 10:00:00x", "ten o'clock", ""})
        EXPECT_EQ(LocalTime::parseStandard(text), std::nullopt) << text;
}
