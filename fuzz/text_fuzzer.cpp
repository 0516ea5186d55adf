// The string table and text files: the table loaded from the input, and the
// input read line by line as bytes and as UTF-16, from the engine and from
// memory.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "framework/core/StringTable.h"
#include "framework/core/engTextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::PutInput(L"lang/strings.csv", data, size);
    StringTable* table = StringTable::Instance();
    table->Load(StringTable::FILE_NAME);
    table->SelectLanguage("english");
    for (int row = 0; row < table->GetRowCount() && row < 64; ++row) table->GetText(row);

    for (int mode : {engFile::MODE_READ, engFile::MODE_MEMORY}) {
        engTextFile bytes(L"lang/strings.csv", mode);
        std::string line;
        while (bytes.IsOpen() && !bytes.IsEof()) bytes.ReadLine(line, 256);
        engTextFile units(L"lang/strings.csv", mode);
        std::wstring wide;
        while (units.IsOpen() && !units.IsEof()) units.ReadLineWide(wide, 256);
    }
    return 0;
}
