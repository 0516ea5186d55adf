// The interface through which world objects, creatures and lobbies receive
// keyed signals and messages and answer keyed queries. Keys are plain texts
// ("dig", "on_attack"); a class handles the keys it knows and ignores the
// rest.
#pragma once

#include <string>

#include "framework/core/EntityMessage.h"

class MsgExchange {
public:
    virtual ~MsgExchange() = default;

    // A signal is a message holding the integer 0.
    virtual void OnSignal(const std::string& key);
    virtual void HandleMessage(const std::string& key, const EntityMessage& value);
    // Nobody answering gives the empty message.
    virtual EntityMessage QueryValue(const std::string& key);
};
