/*
 * Keeps hint texts bound to world cells and shows the one under the pointer. OnPointer turns the
 * screen point into a cell, finds the entry covering it and compares its index with current. A
 * different entry normally hides the hint and restarts timer, while the same one reacts to presses
 * and moves through ShowEntry. Update runs the timer down for a hint that is shown in timed mode.
 */
#include "ui/LayoutHintInGameObj.h"

#include "IEngine.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayoutObject.h"
#include "world/World.h"

namespace {

// Both edges are included: with rx 0, a width of 0 covers just the entry's own column and a width
// of 2 covers three.
bool Covers(const ObjectHintEntry& entry, const vec2<int>& cell) {
    return entry.x + entry.rx <= cell.x && cell.x <= entry.x + entry.rx + entry.rw && entry.y + entry.ry <= cell.y &&
           cell.y <= entry.y + entry.ry + entry.rh;
}

}  // namespace

LayoutHintInGameObj::LayoutHintInGameObj(engLayout* layout_, const std::string& prefix)
    : engLayoutHint(layout_, prefix, 0.3f, 0) {}

void LayoutHintInGameObj::SetObjectHint(const vec2<int>& cell, const std::wstring& text) {
    const int none[4] = {0, 0, 0, 0};
    SetObjectHintRect(cell, none, text);
}

void LayoutHintInGameObj::SetObjectHintRect(const vec2<int>& cell, const int rect[4], const std::wstring& text) {
    for (ObjectHintEntry& entry : entries) {
        // The cell alone identifies an entry, so a repeated call replaces the text and keeps the
        // first rectangle.
        if (entry.x != cell.x || entry.y != cell.y) continue;
        entry.text = text;
        return;
    }
    ObjectHintEntry entry;
    entry.x = cell.x;
    entry.y = cell.y;
    entry.text = text;
    entry.rx = rect[0];
    entry.ry = rect[1];
    entry.rw = rect[2];
    entry.rh = rect[3];
    entries.push_back(entry);
}

void LayoutHintInGameObj::RemoveObjectHint(const vec2<int>& cell) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].x != cell.x || entries[i].y != cell.y) continue;
        // Order is not kept: the last entry takes the place.
        entries[i] = entries.back();
        entries.pop_back();
        // current is an index into entries: with three entries and current 2, one removal leaves
        // size 2, and current becomes -1 instead of pointing past the end.
        if (current >= static_cast<int32_t>(entries.size())) current = -1;
        return;
    }
}

void LayoutHintInGameObj::ShowEntry(int index) {
    if (disabled || index < 0 || index >= static_cast<int>(entries.size())) return;
    current = index;
    if (placement != PLACE_AT_OBJECT && placement != PLACE_AT_POINTER) return;
    const vec2<int>& pointer = engInput::Instance()->pointer;
    ShowAt(vec2<float>(static_cast<float>(pointer.x), static_cast<float>(pointer.y)),
           entries[static_cast<size_t>(index)].text);
}

int LayoutHintInGameObj::EntryAt(const vec2<int>& cell) const {
    // Where rectangles overlap, the entry with the lowest index wins.
    for (size_t i = 0; i < entries.size(); ++i)
        if (Covers(entries[i], cell)) return static_cast<int>(i);
    return -1;
}

void LayoutHintInGameObj::OnPointer(int kind, int x, int y) {
    const World* world = CurrentWorld;
    if (!world) return;
    const int n = EntryAt(world->ScreenToCellPoint(vec2<float>(static_cast<float>(x), static_cast<float>(y))));
    if (n == current) {
        // This also covers a pointer that stays off all entries, where both indices are -1.
        if (current == -1 || keepMode == KEEP_NEVER) {
            Hide();
            timer = delay;
            return;
        }
        switch (kind) {
            case IEngine::MOUSE_LEFT_DOWN:
            case IEngine::MOUSE_LEFT_DOUBLE:
                if (trigger == TRIGGER_PRESS) {
                    timer = delay;
                    ShowEntry(current);
                } else if (trigger == TRIGGER_REST_OR_PRESS) {
                    timer = 0.0f;
                }
                break;
            case IEngine::MOUSE_MOVE:
            case IEngine::MOUSE_DRAG:
                if (placement == PLACE_AT_POINTER) ShowEntry(current);
                break;
            default:
                break;
        }
        return;
    }
    if (shown && keepMode == KEEP_OVER_HINT && hintObject &&
        hintObject->GetOBB().Contains(vec2<float>(static_cast<float>(x), static_cast<float>(y))))
        return;
    if (shown && keepMode == KEEP_TIMED) {
        // A timed hint ignores moves to other cells; only a left press on another entry replaces
        // it, at once.
        if (n != -1 && kind == IEngine::MOUSE_LEFT_DOWN) {
            Hide();
            timer = delay;
            current = n;
            ShowEntry(n);
        }
        return;
    }
    Hide();
    current = n;
    timer = delay;
}

// The base keys its countdown to a layout object; here it is an entry's.
void LayoutHintInGameObj::Update(float dt) {
    if (current < 0 || !shown || keepMode != KEEP_TIMED) return;
    timer -= dt;
    if (timer <= 0.0f) Hide();
}
