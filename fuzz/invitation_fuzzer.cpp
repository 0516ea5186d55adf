// The invitation on the command line: the input is cut at each zero byte
// into the program's arguments. A lobby read must be the one its own text
// names again; a refusal names no lobby.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "online/OnlineService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[i]);
    }
    const online::ConnectLobbyArgument read = online::ParseConnectLobbyArguments(arguments);
    if (read.lobby != 0 && !read.error.empty()) std::abort();
    if (read.error.size() > 200) std::abort();
    if (read.lobby != 0 &&
        online::ParseConnectLobbyArguments({online::ConnectLobbyText(read.lobby)}).lobby != read.lobby)
        std::abort();
    return 0;
}
