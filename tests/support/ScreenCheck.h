// Reads a laid-out screen as a player would and names what reads wrong: a
// text that the layout gives a key and that draws empty, an unfilled "%N" or
// a "NOT_FOUND" in a shown text, a button that draws a bare frame with
// neither picture nor caption. Only shown objects count (the object and all
// its parents visible). Also writes frames to a folder for the gallery.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "framework/core/StringTable.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutSpine.h"
#include "framework/ui/engLayoutText.h"

namespace testsupport {

// The text as drawn: its runs after the arguments went in.
inline std::wstring DrawnText(const engLayoutText& text) {
    std::wstring all;
    for (const engLayoutText::Run& run : text.GetRuns()) all += run.text;
    return all;
}

inline bool IsBlank(const std::wstring& text) {
    for (wchar_t c : text)
        if (!std::iswspace(static_cast<wint_t>(c))) return false;
    return true;
}

// "%" followed by a digit, or the loader's word for a missing text.
inline bool HasUnfilledMark(const std::wstring& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == L'%' && text[i + 1] >= L'0' && text[i + 1] <= L'9') return true;
    return text.find(L"NOT_FOUND") != std::wstring::npos;
}

inline bool IsShown(const engLayoutObject* object) {
    for (const engLayoutObject* o = object; o; o = o->GetParent())
        if (!o->GetFlag(engLayoutObject::FLAG_VISIBLE)) return false;
    return true;
}

// The button's own pictures are only the plain button frame (or none).
inline bool DrawsBareFrame(engLayoutButton& button) {
    bool frame = false;
    for (int i = 0; i < button.GetImageCount(); ++i) {
        const std::string& name = button.GetImageName(i);
        if (name.empty()) continue;
        if (name.rfind("gfx/ui/base/button", 0) != 0) return false;
        frame = true;
    }
    return frame;
}

// A shown descendant that puts something on the frame.
inline bool HasContent(engLayoutObject& object) {
    for (int i = 0; i < object.GetChildCount(); ++i) {
        engLayoutObject* child = object.GetChild(i);
        if (!child || !child->GetFlag(engLayoutObject::FLAG_VISIBLE)) continue;
        if (auto* text = dynamic_cast<engLayoutText*>(child)) {
            if (!IsBlank(DrawnText(*text))) return true;
        } else if (dynamic_cast<engLayoutSpine*>(child)) {
            return true;
        } else if (auto* image = dynamic_cast<engLayoutImageHolder*>(child)) {
            if (image->GetImageCount() > 0 && !image->GetImageName(0).empty()) return true;
        }
        if (HasContent(*child)) return true;
    }
    return false;
}

// drawnByCode: buttons whose picture the dialog draws itself (a skeleton
// over them), not the layout.
inline void CheckObject(engLayoutObject& object, const std::string& screen, const std::vector<std::string>& drawnByCode,
                        std::vector<std::string>& faults) {
    if (!object.GetFlag(engLayoutObject::FLAG_VISIBLE)) return;
    const std::string where = screen + " \"" + object.GetName() + "\": ";
    if (auto* text = dynamic_cast<engLayoutText*>(&object)) {
        const std::wstring drawn = DrawnText(*text);
        const int key = text->GetStringId();
        const std::wstring source = key >= 0 ? StringTable::Instance()->GetText(key) : std::wstring();
        if (key >= 0 && source.empty())
            faults.push_back(where + "its text key " + std::to_string(key) + " holds no text");
        else if (HasUnfilledMark(drawn))
            faults.push_back(where + "shows \"" + Narrow(drawn) + "\"");
        // A caption of its own (no "%N" for code to fill) that draws nothing.
        else if (key >= 0 && source.find(L'%') == std::wstring::npos && !IsBlank(source) && IsBlank(drawn))
            faults.push_back(where + "draws empty");
    }
    if (auto* button = dynamic_cast<engLayoutButton*>(&object))
        if (DrawsBareFrame(*button) && !HasContent(*button) &&
            std::find(drawnByCode.begin(), drawnByCode.end(), object.GetName()) == drawnByCode.end())
            faults.push_back(where + "a button with neither picture nor caption");
    for (int i = 0; i < object.GetChildCount(); ++i)
        if (engLayoutObject* child = object.GetChild(i)) CheckObject(*child, screen, drawnByCode, faults);
}

// Every fault of the shown part of the layout, one line each.
inline std::vector<std::string> CheckScreen(engLayout* layout, const std::string& screen,
                                            const std::vector<std::string>& drawnByCode = {}) {
    std::vector<std::string> faults;
    if (!layout) {
        faults.push_back(screen + ": no layout");
        return faults;
    }
    for (int i = 0; i < layout->GetChildCount(); ++i)
        if (engLayoutObject* child = layout->GetChild(i)) CheckObject(*child, screen, drawnByCode, faults);
    return faults;
}

inline std::string Lines(const std::vector<std::string>& faults) {
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    return all;
}

// With TOLVANE_GALLERY_DIR set, a frame read back (bottom row first, four
// bytes a pixel) goes to that folder as "<name>.ppm".
inline void WriteGalleryFrame(const std::string& name, const std::vector<uint8_t>& pixels, int width, int height) {
    const char* folder = std::getenv("TOLVANE_GALLERY_DIR");
    if (!folder || !*folder || width <= 0 || height <= 0 ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return;
    const std::string path = std::string(folder) + "/" + name + ".ppm";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
                row[static_cast<size_t>(x) * 3 + k] = pixels[(static_cast<size_t>(y) * width + x) * 4 + k];
        std::fwrite(row.data(), 1, row.size(), file);
    }
    std::fclose(file);
}

}  // namespace testsupport
