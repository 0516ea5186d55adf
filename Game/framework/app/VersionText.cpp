#include "framework/app/VersionText.h"

#include "framework/core/FileSystemHelper.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/TextHelpers.h"

std::string FormatVersionText() {
    std::string text = "%1.%2.%3%4";
    FormatArg(text, "1");
    FormatArg(text, "2");
    FormatArgThreeDigits(text, 5);
    FormatArg(text, "");
    return text;
}

bool WriteVersionFileWhenUnpacked(const std::string& text) {
    FileSystemHelper* files = FileSystemHelper::Instance();
    // A working tree without the main archive: tell the packer the version.
    if (files->FileExists("main.pak")) return false;
    return files->ReplaceFile(L"version.txt", text.data(), text.size());
}

const std::string& ReadVersionString() {
    // Never destroyed: the crash report may read it at any time.
    static std::string* const cached = new std::string();
    if (!cached->empty()) return *cached;
    *cached = FormatVersionText();
    WriteVersionFileWhenUnpacked(*cached);
    return *cached;
}

std::wstring GetVersionTextWide() {
    return TextConverter::Instance()->Utf8ToWide(ReadVersionString().c_str());
}
