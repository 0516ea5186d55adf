// Range checks of numbers read from a save, each refusal a log line.
#pragma once

#include <cstdint>

// A saved number that play later adds to, multiplies or looks up with:
// false and an error line naming the reader and the field when it lies
// outside [low, high] (the float one also when it is not finite), so that a
// damaged save is refused before it runs.
bool SavedInRange(const char* reader, const char* field, int64_t value, int64_t low, int64_t high);
bool SavedFiniteInRange(const char* reader, const char* field, float value, float low, float high);
