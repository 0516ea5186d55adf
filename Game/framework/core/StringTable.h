// Numbered texts with one column per language, from the semicolon-separated
// "lang/strings.csv". Layout texts and hints refer to them by row. The first
// column is the fallback for empty texts of the selected one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

struct StringColumn {
    // Header text, blanks trimmed, lower-cased.
    std::string language;
    // One per data row; every column holds the same count.
    std::vector<std::wstring> texts;
};

class StringTable : public ReferenceCount, public IInstance<StringTable> {
public:
    static constexpr const char* FILE_NAME = "lang/strings.csv";

    // Loads FILE_NAME, then selects the column of engLocal's language.
    StringTable();
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // Replaces every column; a file that does not open leaves none. No
    // column is selected afterwards.
    void Load(const std::string& path);
    // The first column of that name, letter case ignored; none when no
    // column matches (currentIndex then keeps its old value).
    void SelectLanguage(const std::string& name);
    // "" without a selected column or for a row out of range. An empty text
    // of a row above 0 falls back to the first column's text.
    const std::wstring& GetText(int row) const;
    // In memory only; ignored without a selected column or out of range.
    void SetText(int row, const std::wstring& text);
    int GetRowCount() const;

    std::vector<StringColumn> columns;
    StringColumn* current = nullptr;
    int32_t currentIndex = -1;
};
