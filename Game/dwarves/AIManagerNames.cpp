// The task board's list of dwarf names.
#include <utility>

#include "dwarves/AIManager.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "framework/core/engTextFile.h"

// Reads the dwarf names one per line, with spaces trimmed and blank lines kept, into a local list
// that replaces the old names only after the whole file is read, so a failed open leaves them
// intact.
void AIManager::LoadNames(const std::string& path) {
    engTextFile file(path.c_str(), engFile::MODE_MEMORY);
    if (!file.IsOpen()) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_WARNING, "names: " + path + " not read; the names stay as they were"));
        return;
    }
    std::vector<std::string> read;
    std::string line;
    while (!file.IsEof()) {
        file.ReadLine(line, -1);
        TrimChar(line, ' ');
        read.push_back(line);
    }
    names = std::move(read);
}
