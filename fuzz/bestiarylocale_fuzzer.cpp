// The bestiary's texts "data/beastiary_locale.csv": any bytes give a table
// whose keys are at most 31 characters and whose every row has a name.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/DiaryDialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BestiaryTexts table;
    ParseBestiaryLocale(std::string(reinterpret_cast<const char*>(data), size), table);
    for (const auto& [key, text] : table) {
        if (key.ToString().size() > 31) std::abort();
        if (text.name.empty()) std::abort();
        if (text.name.find(';') != std::string::npos || text.description.find(';') != std::string::npos) std::abort();
        if (text.name.find('\n') != std::string::npos || text.name.find('\r') != std::string::npos) std::abort();
    }
    return 0;
}
