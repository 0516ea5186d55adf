/*
 * Default message handling: a signal is forwarded to HandleMessage, which ignores it unless a
 * subclass overrides it.
 */
#include "framework/core/MsgExchange.h"

void MsgExchange::OnSignal(const std::string& key) { HandleMessage(key, EntityMessage::FromInt(0)); }

void MsgExchange::HandleMessage(const std::string&, const EntityMessage&) {}

EntityMessage MsgExchange::QueryValue(const std::string&) { return EntityMessage(); }
