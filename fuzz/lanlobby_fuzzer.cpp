// The LAN back end's lobby messages between a member and the lobby's owner,
// whole packets of the lobby channel. What reads back is written again and
// must read back the same.
#include <cstdint>
#include <cstdlib>

#include "online/LanProtocol.h"

namespace {

bool Same(const online::lan::LobbyMsg& a, const online::lan::LobbyMsg& b) {
    if (a.members.size() != b.members.size()) return false;
    for (size_t i = 0; i < a.members.size(); ++i)
        if (a.members[i].id != b.members[i].id || a.members[i].name != b.members[i].name) return false;
    return a.kind == b.kind && a.lobby == b.lobby && a.user == b.user && a.owner == b.owner &&
           a.name == b.name && a.maxMembers == b.maxMembers && a.data == b.data && a.code == b.code &&
           a.key == b.key && a.value == b.value && a.bytes == b.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto msg = online::lan::DecodeLobbyMsg(data, size);
    if (!msg) return 0;
    std::vector<uint8_t> again = online::lan::EncodeLobbyMsg(*msg);
    auto back = online::lan::DecodeLobbyMsg(again.data(), again.size());
    if (!back || !Same(*msg, *back) || again.size() != size) std::abort();
    return 0;
}
