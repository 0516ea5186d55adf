// Local date and time from a timestamp and back, in fixed time zones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "framework/media/LocalDateTime.h"

namespace {

// TZ belongs to the whole process and outlives the test, so each test here picks its zone before
// it converts. tzset makes the C library take up the new value. The sign in a zone string counts
// west: EST5 is five hours behind UTC, JST-9 nine ahead.
void UseTimeZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
}

TEST(LocalDateTime, FieldsFollowTheLocalTimeZone) {
    struct Case {
        const char* zone;
        int32_t t;
        int year, month, day, weekday, hour, minute, second;
    };
    // Months and days count from 1, weekdays from Sunday as 0. Timestamp 0 is a Thursday, 4, in
    // UTC; five hours earlier it is still Wednesday, 3, at 19:00.
    const Case cases[] = {
        {"UTC0", 0, 1970, 1, 1, 4, 0, 0, 0},
        {"EST5", 0, 1969, 12, 31, 3, 19, 0, 0},  // west of UTC: the day before
        {"UTC0", 1700000000, 2023, 11, 14, 2, 22, 13, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        UseTimeZone(c.zone);
        LocalDateTime d;
        d.SetFromTimestamp(c.t);
        EXPECT_EQ(d.year, c.year);
        EXPECT_EQ(d.month, c.month);
        EXPECT_EQ(d.day, c.day);
        EXPECT_EQ(d.weekday, c.weekday);
        EXPECT_EQ(d.hour, c.hour);
        EXPECT_EQ(d.minute, c.minute);
        EXPECT_EQ(d.second, c.second);
        EXPECT_FALSE(d.dirty);
        EXPECT_EQ(d.GetTimestamp(), c.t);
    }
}

TEST(LocalDateTime, ChangedFieldsGiveANewTimestamp) {
    UseTimeZone("UTC0");
    LocalDateTime d;
    d.SetFromTimestamp(1700000000);
    d.day = 15;
    // The fields are plain data, so a change has to be flagged by hand; GetTimestamp then
    // recomputes from the fields and clears the flag. One day on adds 86400 seconds.
    d.dirty = true;
    EXPECT_EQ(d.GetTimestamp(), 1700000000 + 86400);
    EXPECT_FALSE(d.dirty);

    // 31 February is normalised by the library into March.
    d.year = 2023;
    d.month = 2;
    d.day = 31;
    d.hour = d.minute = d.second = 0;
    d.dirty = true;
    LocalDateTime march3;
    march3.year = 2023;
    march3.month = 3;
    march3.day = 3;
    march3.hour = march3.minute = march3.second = 0;
    march3.dirty = true;
    EXPECT_EQ(d.GetTimestamp(), march3.GetTimestamp());
}

}  // namespace

TEST(LocalDateTime, WeekdayFromTheDateAlone) {
    struct Case {
        int year, month, day, weekday;
    };
    const Case cases[] = {
        {2000, 1, 1, 6},   // Saturday
        {2016, 2, 29, 1},  // leap day, Monday
        {2016, 3, 1, 2},
        {1969, 12, 31, 3},
        {2024, 12, 25, 3},
    };
    // The zone must not matter: the same answers east and west of UTC.
    for (const char* zone : {"UTC0", "EST5", "JST-9"}) {
        UseTimeZone(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + std::to_string(c.year) + "-" + std::to_string(c.month) +
                         "-" + std::to_string(c.day));
            LocalDateTime d;
            d.SetFromTimestamp(1700000000);
            d.year = static_cast<uint16_t>(c.year);
            d.month = static_cast<uint8_t>(c.month);
            d.day = static_cast<uint16_t>(c.day);
            // Works from year, month and day alone and touches neither the dirty flag nor the
            // timestamp, which keeps the value set above though the date is now another.
            d.UpdateWeekday();
            EXPECT_EQ(d.weekday, c.weekday);
            EXPECT_FALSE(d.dirty);
            EXPECT_EQ(d.timestamp, 1700000000);
        }
    }
}

TEST(LocalDateTime, ComparisonsBringBothTimestampsUpToDate) {
    UseTimeZone("UTC0");
    LocalDateTime a;
    a.SetFromTimestamp(1700000000);
    LocalDateTime b;
    b.SetFromTimestamp(1700000000);
    EXPECT_TRUE(a.IsAtOrAfter(a));
    EXPECT_TRUE(a.IsAtOrBefore(a));
    EXPECT_TRUE(a.IsAtOrAfter(b));
    EXPECT_TRUE(a.IsAtOrBefore(b));

    // A changed field of the other value counts although its stored
    // timestamp is stale.
    b.day = static_cast<uint16_t>(b.day + 1);
    b.dirty = true;
    // The comparison refreshes its argument too: b still stores the same timestamp as a, but its
    // day is one later. Refreshing clears b's flag.
    EXPECT_FALSE(a.IsAtOrAfter(b));
    EXPECT_FALSE(b.dirty);
    EXPECT_TRUE(a.IsAtOrBefore(b));
    // a now lies a year after its old date and b only a day, so the order turns round.
    a.year = static_cast<uint16_t>(a.year + 1);
    a.dirty = true;
    EXPECT_TRUE(a.IsAtOrAfter(b));
    EXPECT_FALSE(a.IsAtOrBefore(b));
}
