// The ids of the dialog buttons the tests press, as the int a click carries,
// and the keys that press them.
#pragma once

#include "framework/core/SharedNames.h"

namespace buttonid {

constexpr int OK = static_cast<int>(HASH_OK);
constexpr int CANCEL = static_cast<int>(HASH_CANCEL);
constexpr int NO = static_cast<int>(HASH_NO);
constexpr int RETRY = static_cast<int>(HASH_RETRY);
constexpr int NEW = static_cast<int>(HASH_NEW);
constexpr int START = static_cast<int>(HASH_START);
constexpr int OPTIONS = static_cast<int>(HASH_OPTIONS);

constexpr int ENTER = 13;
constexpr int ESCAPE = 27;

}  // namespace buttonid
