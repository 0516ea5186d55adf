/*
 * Fills one column per language from a semicolon-separated text: the first line names the columns
 * and each later line adds one row to all of them. Lookups go through a pointer into the column
 * list, so a load drops the selection and a language must be selected again before texts can be
 * read.
 */
#include "framework/core/StringTable.h"

#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLocal.h"
#include "framework/core/engTextFile.h"

StringTable::StringTable() {
    Load(FILE_NAME);
    SelectLanguage(engLocal::Instance()->language);
}

void StringTable::Load(const std::string& path) {
    columns.clear();
    // The pointer refers into the columns just cleared and would otherwise dangle, also on the
    // early return below.
    current = nullptr;
    // Read whole at open: the lines are then taken from memory byte by byte.
    engTextFile file;
    if (!file.OpenUtf8(path.c_str(), engFile::MODE_MEMORY)) return;

    std::string line;
    file.ReadLine(line, 0);
    std::vector<std::string> names;
    SplitStringSkipEmpty(line, ';', names, 0);
    for (std::string& name : names) {
        TrimChar(name, ' ');
        StringToLower(name);
        columns.push_back(StringColumn{name, {}});
    }

    TextConverter* converter = TextConverter::Instance();
    std::vector<std::string> parts;
    while (file.IsOpen() && !file.IsEof()) {
        file.ReadLine(line, 0);
        parts.clear();
        SplitString(line, ';', parts, 0, true);
        // Every column gets an entry for every line, which keeps row numbers aligned. With three
        // columns, a line of two parts leaves an empty text in the third; parts beyond the last
        // column are dropped.
        for (size_t i = 0; i < columns.size(); ++i) {
            columns[i].texts.push_back(
                i < parts.size() ? converter->Utf8ToWide(parts[i].c_str()) : std::wstring());
        }
    }
    file.Close();
}

void StringTable::SelectLanguage(const std::string& name) {
    current = nullptr;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (StringCompareNoCase(columns[i].language, name) == 0) {
            current = &columns[i];
            currentIndex = static_cast<int32_t>(i);
            return;
        }
    }
}

int StringTable::GetRowCount() const {
    return columns.empty() ? 0 : static_cast<int>(columns.front().texts.size());
}

const std::wstring& StringTable::GetText(int row) const {
    if (!current || row < 0 || row >= GetRowCount()) return EmptyWString();
    const std::wstring& text = current->texts[static_cast<size_t>(row)];
    // Row 0 is returned even when empty; only later rows fall back.
    if (row == 0 || !text.empty()) return text;
    return columns.front().texts[static_cast<size_t>(row)];
}

void StringTable::SetText(int row, const std::wstring& text) {
    if (!current || row < 0 || row >= GetRowCount()) return;
    current->texts[static_cast<size_t>(row)] = text;
}
