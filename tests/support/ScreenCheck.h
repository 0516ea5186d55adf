// Reads a laid-out screen as a player would and names what reads wrong: a
// text that the layout gives a key and that draws empty, an unfilled "%N" or
// a "NOT_FOUND" in a shown text, a button that draws a bare frame with
// neither picture nor caption, a widget that reaches out of its dialog's
// frame or lies over another dialog's buttons. Only shown objects count (the
// object and all its parents visible). Also writes frames to a folder for
// the gallery.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "framework/core/StringTable.h"
#include "framework/media/FloatRect.h"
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
    // A hint whose key holds no text shows an empty bubble.
    if (object.GetHintId() >= 0 && IsBlank(StringTable::Instance()->GetText(object.GetHintId())))
        faults.push_back(where + "its hint key " + std::to_string(object.GetHintId()) + " holds no text");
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

// The object's box on the screen, with its own and its parents' placement.
inline FloatRect BoxOf(engLayoutObject& object) { return object.GetOBB().GetBounds(); }

// What the object covers when drawn: a text's runs may run past its box (a
// caption longer than the box it is centred in).
inline FloatRect DrawnBoxOf(engLayoutObject& object) {
    FloatRect box = BoxOf(object);
    auto* text = dynamic_cast<engLayoutText*>(&object);
    if (!text) return box;
    const vec2<float> at = object.GetWorldPosition();
    float x0 = box.x, y0 = box.y, x1 = box.x + box.width, y1 = box.y + box.height;
    for (const engLayoutText::Run& run : text->GetRuns()) {
        if (IsBlank(run.text)) continue;
        x0 = std::min(x0, at.x + run.x);
        y0 = std::min(y0, at.y + run.y);
        x1 = std::max(x1, at.x + run.x + run.w);
        y1 = std::max(y1, at.y + run.y + run.h);
    }
    return FloatRect{x0, y0, x1 - x0, y1 - y0};
}

inline std::string BoxText(const FloatRect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.0f, %.0f)-(%.0f, %.0f)", r.x, r.y, r.x + r.width, r.y + r.height);
    return text;
}

// Within a pixel: boxes that touch neither overlap nor stick out.
inline bool Inside(const FloatRect& inner, const FloatRect& outer) {
    return inner.x >= outer.x - 1.0f && inner.y >= outer.y - 1.0f &&
           inner.x + inner.width <= outer.x + outer.width + 1.0f &&
           inner.y + inner.height <= outer.y + outer.height + 1.0f;
}
inline bool Overlap(const FloatRect& a, const FloatRect& b) {
    return a.x + 1.0f < b.x + b.width && b.x + 1.0f < a.x + a.width && a.y + 1.0f < b.y + b.height &&
           b.y + 1.0f < a.y + a.height;
}

// Calls visit for every shown object under `object` that draws something of
// its own (not a bare container), `object` included.
template <class Visit>
void ForEachShownDrawing(engLayoutObject& object, Visit visit) {
    if (!object.GetFlag(engLayoutObject::FLAG_VISIBLE)) return;
    if (object.GetFlag(engLayoutObject::FLAG_DRAWS_SELF) && object.GetSize().x > 0.0f && object.GetSize().y > 0.0f)
        visit(object);
    for (int i = 0; i < object.GetChildCount(); ++i)
        if (engLayoutObject* child = object.GetChild(i)) ForEachShownDrawing(*child, visit);
}

inline bool IsWithin(const engLayoutObject* object, const engLayoutObject* ancestor) {
    for (; object; object = object->GetParent())
        if (object == ancestor) return true;
    return false;
}

// A part of the layout that the dialog draws cut to the box of another
// object (a scrolled list behind its window).
struct Clip {
    const engLayoutObject* under = nullptr;
    engLayoutObject* box = nullptr;
};

// Every shown widget of the dialog lies within its frame: the frame's own
// children, and the other objects of the layout but those that enclose the
// frame whole (a dimmer over the screen behind it). A clipped widget counts
// only with what its clip lets through.
inline std::vector<std::string> CheckInsideFrame(engLayout* layout, const std::string& screen,
                                                 const std::string& frameName = "frame",
                                                 const std::vector<Clip>& clips = {}) {
    std::vector<std::string> faults;
    engLayoutObject* frame = layout ? layout->FindObject(frameName) : nullptr;
    if (!frame || !IsShown(frame)) {
        faults.push_back(screen + ": no shown \"" + frameName + "\"");
        return faults;
    }
    const FloatRect outer = BoxOf(*frame);
    const auto report = [&](const std::string& name, const FloatRect& box) {
        faults.push_back(screen + " \"" + name + "\": " + BoxText(box) + " reaches out of its frame " +
                         BoxText(outer));
    };
    for (const Clip& clip : clips)
        if (clip.box && !Inside(BoxOf(*clip.box), outer)) report(clip.box->GetName(), BoxOf(*clip.box));
    const auto check = [&](engLayoutObject& o) {
        if (&o == frame) return;
        FloatRect box = DrawnBoxOf(o);
        for (const Clip& clip : clips) {
            if (!clip.box || !IsWithin(&o, clip.under)) continue;
            const FloatRect cut = BoxOf(*clip.box);
            const float x0 = std::max(box.x, cut.x), y0 = std::max(box.y, cut.y);
            const float x1 = std::min(box.x + box.width, cut.x + cut.width);
            const float y1 = std::min(box.y + box.height, cut.y + cut.height);
            if (x1 <= x0 || y1 <= y0) return;
            box = FloatRect{x0, y0, x1 - x0, y1 - y0};
        }
        if (Inside(outer, box)) return;
        if (!Inside(box, outer)) report(o.GetName(), box);
    };
    for (int i = 0; i < layout->GetChildCount(); ++i)
        if (engLayoutObject* child = layout->GetChild(i)) ForEachShownDrawing(*child, check);
    return faults;
}

// A box of one screen that lies over a shown button of another's layout;
// the buttons under `own` belong to the box's screen.
inline void CheckClearOfButtons(const FloatRect& box, const std::string& what, engLayout* other,
                                const std::string& otherScreen, std::vector<std::string>& faults,
                                const engLayoutObject* own = nullptr) {
    if (!other) return;
    ForEachShownDrawing(*other, [&](engLayoutObject& o) {
        if (!dynamic_cast<engLayoutButton*>(&o) || !IsShown(&o) || (own && IsWithin(&o, own))) return;
        if (Overlap(box, BoxOf(o)))
            faults.push_back(what + " " + BoxText(box) + " lies over " + otherScreen + "'s button \"" + o.GetName() +
                             "\" " + BoxText(BoxOf(o)));
    });
}

inline std::string Lines(const std::vector<std::string>& faults) {
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    return all;
}

// A frame read back (bottom row first, four bytes a pixel) into the gallery.
inline void WriteGalleryFrame(const std::string& name, const std::vector<uint8_t>& pixels, int width, int height) {
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return;
    WriteGalleryPicture(name, width, height, [&](int x, int y) {
        const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
        return static_cast<uint32_t>(pixels[at]) << 16 | static_cast<uint32_t>(pixels[at + 1]) << 8 | pixels[at + 2];
    });
}

}  // namespace testsupport
