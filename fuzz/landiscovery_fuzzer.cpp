// The LAN back end's discovery datagrams: a lobby search and an owner's
// answer, as they come off the discovery sockets. The first byte picks the
// reader; what reads back is written again and must read back the same.
#include <cstdint>
#include <cstdlib>

#include "online/LanProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t* body = data + 1;
    const size_t left = size - 1;
    if (data[0] & 1) {
        auto answer = online::lan::DecodeAnswer(body, left);
        if (!answer) return 0;
        std::vector<uint8_t> again = online::lan::EncodeAnswer(*answer);
        auto back = online::lan::DecodeAnswer(again.data(), again.size());
        if (!back || back->lobby != answer->lobby || back->owner != answer->owner ||
            back->port != answer->port || back->members != answer->members ||
            back->maxMembers != answer->maxMembers || back->data != answer->data || again.size() != left)
            std::abort();
    } else {
        auto query = online::lan::DecodeQuery(body, left);
        if (!query) return 0;
        std::vector<uint8_t> again = online::lan::EncodeQuery(*query);
        if (again.size() != left || !std::equal(again.begin(), again.end(), body)) std::abort();
    }
    return 0;
}
