// The LAN back end's wire formats: discovery datagrams (a lobby search and
// the owners' answers) and the lobby messages on the connection between a
// member and the owner. Little-endian, field by field; every decoder checks
// each length against the bytes left and the format's bounds, and refuses
// the whole datagram or message on the first fault (trailing bytes too).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "online/LobbyFilters.h"
#include "online/OnlineService.h"

namespace online::lan {

inline constexpr size_t kMaxDatagram = 1400;
inline constexpr size_t kMaxKey = 64;
inline constexpr size_t kMaxValue = 256;
inline constexpr size_t kMaxName = 64;
inline constexpr size_t kMaxMembers = 16;
inline constexpr size_t kMaxDataEntries = 64;

// ---- Discovery --------------------------------------------------------------

struct DiscoveryQuery {
    uint32_t request = 0;
    LobbyId lobby = 0;  // 0: every lobby; else only that lobby's owner answers
};

struct DiscoveryAnswer {
    uint32_t request = 0;
    LobbyId lobby = 0;
    UserId owner = 0;
    uint16_t port = 0;  // the owner's connection port
    uint8_t members = 0;
    uint8_t maxMembers = 0;
    LobbyData data;
};

std::vector<uint8_t> EncodeQuery(const DiscoveryQuery& query);
std::optional<DiscoveryQuery> DecodeQuery(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeAnswer(const DiscoveryAnswer& answer);
std::optional<DiscoveryAnswer> DecodeAnswer(const uint8_t* data, size_t size);

// ---- Lobby messages ---------------------------------------------------------

enum class LobbyMsgKind : uint8_t {
    Hello = 1,         // member -> owner: who I am, which lobby
    Welcome = 2,       // owner -> member: the lobby as it is
    Refuse = 3,        // owner -> member: why not
    MemberJoined = 4,  // owner -> members
    MemberLeft = 5,    // owner -> members
    Data = 6,          // owner -> members: one key changed
    Message = 7,       // owner -> members: a lobby message and its sender
    Say = 8,           // member -> owner: a lobby message to pass on
};

struct MemberRecord {
    UserId id = 0;
    std::string name;
};

struct LobbyMsg {
    LobbyMsgKind kind = LobbyMsgKind::Hello;
    LobbyId lobby = 0;                // Hello, Welcome
    UserId user = 0;                  // Hello (claimed id), MemberJoined, MemberLeft, Message
    UserId owner = 0;                 // Welcome
    std::string name;                 // Hello, MemberJoined
    uint8_t maxMembers = 0;           // Welcome
    std::vector<MemberRecord> members;  // Welcome
    LobbyData data;                   // Welcome
    uint8_t code = 0;                 // Refuse: LobbyEnterResult; MemberLeft: MemberChange
    std::string key, value;           // Data
    std::vector<uint8_t> bytes;       // Message, Say
};

std::vector<uint8_t> EncodeLobbyMsg(const LobbyMsg& msg);
std::optional<LobbyMsg> DecodeLobbyMsg(const uint8_t* data, size_t size);

// A name cut to the wire's bound without splitting a UTF-8 sequence.
std::string BoundName(const std::string& name);

}  // namespace online::lan
