/*
 * Logs each refused message and keeps one shared note that a rule was broken, set by BreakNetRule
 * and cleared by TakeNetRuleBroken.
 */
#include "net/NetMessage.h"

#include "framework/core/engLog.h"

bool RefuseNetMessage(const char* kind, const std::string& why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, std::string(kind) + " refused: " + why));
    return false;
}

namespace {
// One flag serves all senders, so it must be taken after each message, before another sender's can
// set it.
bool ruleBroken = false;
}  // namespace

bool BreakNetRule(const char* kind, const std::string& why) {
    ruleBroken = true;
    return RefuseNetMessage(kind, why + "; the sender broke the rules");
}

bool TakeNetRuleBroken() {
    const bool broken = ruleBroken;
    ruleBroken = false;
    return broken;
}

bool NetMessageHasSize(const NetMessage& message, size_t size, const char* kind) {
    if (message.data && message.size >= size) return true;
    return RefuseNetMessage(kind, "short message of " + std::to_string(message.size) + " bytes");
}
