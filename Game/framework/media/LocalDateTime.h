// A local calendar date and time of day with the matching timestamp (seconds
// since 1970, the C library's time value). The first ten bytes have the
// layout of EngineDate and EngineTime, so the engine can fill them in place.
#pragma once

#include <cstdint>

class LocalDateTime {
public:
    // The moment of timestamp 0.
    LocalDateTime() { SetFromTimestamp(0); }

    // The fields from the local-time conversion of t; the timestamp is t.
    void SetFromTimestamp(int32_t t);
    // Recomputes the timestamp from the fields when they changed since.
    int32_t GetTimestamp();
    // Both timestamps brought up to date first.
    bool IsAtOrAfter(LocalDateTime& other);
    bool IsAtOrBefore(LocalDateTime& other);
    // The day of the week from year, month and day alone; the time zone and
    // the timestamp play no part.
    void UpdateWeekday();

    uint8_t month = 0;
    uint8_t pad = 0;
    uint16_t day = 0;
    uint16_t year = 0;
    uint8_t weekday = 0;
    uint8_t second = 0;
    uint8_t minute = 0;
    uint8_t hour = 0;
    // Set by whoever changes a field directly.
    bool dirty = false;
    int32_t timestamp = 0;
};
