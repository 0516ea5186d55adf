// The weather's network messages: a field change (kind 14) and a downfall
// result (kind 15) from the host, and a client's rain spell (kind 20). Each
// has a 4-byte head whose first byte is the kind; a received message must
// have its exact size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/vec2.h"
#include "net/NetMessage.h"
#include "world/nature/Weather.h"

constexpr uint8_t MSG_WEATHER_EVENT = 14;
constexpr uint8_t MSG_WEATHER_STATE = 15;
constexpr uint8_t MSG_WEATHER_REQUEST = 20;
constexpr size_t WEATHER_EVENT_SIZE = 24;
constexpr size_t WEATHER_STATE_SIZE = 16;
constexpr size_t WEATHER_REQUEST_SIZE = 12;

std::vector<uint8_t> WriteWeatherEvent(const WeatherFieldRecord& record);
std::vector<uint8_t> WriteWeatherState(const WeatherCellRecord& record);
std::vector<uint8_t> WriteWeatherRequest(const vec2<int>& position);

// The records as they stand in a message; false, with a log line, for a
// message of another size or kind.
bool ReadWeatherEvent(const NetMessage& message, WeatherFieldRecord& record);
bool ReadWeatherState(const NetMessage& message, WeatherCellRecord& record);

// Kinds 14 and 15 are taken only from the host, kind 20 only by the host;
// fromHost and toHost come from the transport. False with a log line when
// refused.
bool ReceiveWeatherEvent(const NetMessage& message, bool fromHost);
bool ReceiveWeatherState(const NetMessage& message, bool fromHost);
bool ReceiveWeatherRequest(const NetMessage& message, bool toHost);
