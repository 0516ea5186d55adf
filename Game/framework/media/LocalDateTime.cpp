/*
 * Keeps calendar fields and a timestamp in step, converting in local time. SetFromTimestamp fills
 * the fields at once; the other direction waits for GetTimestamp, which recomputes only while
 * dirty is set, so code that writes a field must set dirty.
 */
#include "framework/media/LocalDateTime.h"

#include <ctime>

void LocalDateTime::SetFromTimestamp(int32_t t) {
    timestamp = t;
    dirty = false;
    const std::time_t value = static_cast<std::time_t>(t);
    std::tm local{};
    if (!localtime_r(&value, &local)) return;
    year = static_cast<uint16_t>(local.tm_year + 1900);
    month = static_cast<uint8_t>(local.tm_mon + 1);
    day = static_cast<uint16_t>(local.tm_mday);
    weekday = static_cast<uint8_t>(local.tm_wday);
    hour = static_cast<uint8_t>(local.tm_hour);
    minute = static_cast<uint8_t>(local.tm_min);
    second = static_cast<uint8_t>(local.tm_sec);
}

int32_t LocalDateTime::GetTimestamp() {
    if (dirty) {
        dirty = false;
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        // The library decides whether daylight saving applies.
        local.tm_isdst = -1;
        // mktime normalises only the temporary copy: 31 April gives the timestamp of 1 May, while
        // the fields still say 31 April.
        timestamp = static_cast<int32_t>(std::mktime(&local));
    }
    return timestamp;
}

bool LocalDateTime::IsAtOrAfter(LocalDateTime& other) {
    const int32_t own = GetTimestamp();
    return own >= other.GetTimestamp();
}

bool LocalDateTime::IsAtOrBefore(LocalDateTime& other) {
    const int32_t own = GetTimestamp();
    return own <= other.GetTimestamp();
}

void LocalDateTime::UpdateWeekday() {
    // Zeller-style count with March as the first month; 7000 keeps the sum
    // positive for any year the fields can hold.
    const int a = (14 - month) / 12;
    const int y = year - a;
    const int m = month + 12 * a - 2;
    // 0 is Sunday, as in tm_wday. For 1 January 1970, a = 1, y = 1969 and m = 11, so the sum is 1
    // + 1969 + 492 - 19 + 4 + 28 + 7000 = 9475, and 9475 % 7 = 4, a Thursday.
    weekday = static_cast<uint8_t>((day + y + y / 4 - y / 100 + y / 400 + (31 * m) / 12 + 7000) % 7);
}
