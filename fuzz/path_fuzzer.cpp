// A creature's saved path: the first byte picks the save-format version it
// is read under, the rest is the record. What loads under the current
// version is written again and must load to the same points.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "creatures/PathContainer.h"
#include "framework/core/engMemoryFile.h"
#include "session/GameSaveHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const int32_t versions[] = {72, 73, 74, 112, 113, 169, 170, SAVE_FORMAT_VERSION};
    SaveVersion = versions[data[0] % (sizeof(versions) / sizeof(versions[0]))];
    engMemoryFile in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    PathContainer path;
    if (!path.Load(in) || SaveVersion != SAVE_FORMAT_VERSION) return 0;
    engMemoryFile out;
    path.Save(out);
    engMemoryFile back(out.Bytes());
    PathContainer again;
    if (!again.Load(back) || again.points.size() != path.points.size()) std::abort();
    for (size_t i = 0; i < path.points.size(); ++i)
        if (again.points[i]->Cell() != path.points[i]->Cell() ||
            again.points[i]->moveFlags != path.points[i]->moveFlags)
            std::abort();
    return 0;
}
