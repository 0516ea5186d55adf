/*
 * Decides when, where and with what text a tooltip object shows. OnPointer looks up the hinted
 * object under the pointer and makes it current, Update counts timer down and calls Show, and Show
 * picks the text and place for ShowAt, which fills, sizes and positions the tooltip. The shown
 * flag tells waiting from showing. The timer serves both phases: as the wait before showing and,
 * with KEEP_TIMED, as the time left on screen. Showing after a rest therefore needs both OnPointer
 * and Update to be called.
 */
#include "framework/ui/engLayoutHint.h"

#include <typeinfo>

#include "framework/app/engGameApp.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"

namespace {

void Log(uint32_t level, const std::string& text) {
    engLog::Instance()->Write(engLog::Message(level, text));
}

float ScreenWidth() {
    return g_App ? static_cast<float>(g_App->GetScreenSize()[0]) : 0.0f;
}

}  // namespace

engLayoutHint::engLayoutHint(engLayout* owner, const std::string& varPrefix, float delaySeconds,
                             int triggerMode)
    : layout(owner), trigger(triggerMode), delay(delaySeconds) {
    // Each early return leaves hintObject null, and ShowAt then shows nothing. A non-null
    // hintObject also proves that layout is set, which RegisterHints relies on.
    if (!layout) {
        Log(engLog::LEVEL_ERROR, "engLayoutHint::engLayoutHint() Bad layout pointer");
        return;
    }
    hintObject = layout->FindObject(varPrefix + "Hint");
    if (!hintObject) {
        Log(engLog::LEVEL_WARNING, "engLayoutHint::engLayoutHint() Can't find '" + varPrefix +
                                       "Hint' object in layout '" + layout->GetName() + "'");
        return;
    }
    hintObject->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    textObject = layout->FindObject(varPrefix + "HintText");
    targetObject = layout->FindObject(varPrefix + "HintTarget");
}

// Taken from the dynamic type, so a derived class gets its own value without overriding this.
const void* engLayoutHint::GetClassId() const { return &typeid(*this); }

// ---- Entries ------------------------------------------------------------------------

engLayoutHint::Entry* engLayoutHint::FindEntry(engLayoutObject* object) {
    for (Entry& entry : entries)
        if (entry.object == object) return &entry;
    return nullptr;
}

const engLayoutHint::Entry* engLayoutHint::FindEntry(engLayoutObject* object) const {
    for (const Entry& entry : entries)
        if (entry.object == object) return &entry;
    return nullptr;
}

void engLayoutHint::RegisterHints() {
    if (!hintObject) return;
    layout->ForEachObject(
        [](engLayoutObject* object, void* user) {
            auto* self = static_cast<engLayoutHint*>(user);
            // An object already listed is skipped, so calling this again adds no duplicate and
            // keeps the texts and arguments set by code.
            if (!object->GetHintText().empty() && !self->FindEntry(object))
                self->entries.push_back(Entry{object, {}, {}});
            return true;
        },
        this);
}

std::wstring engLayoutHint::TextFor(engLayoutObject* object) const {
    const Entry* entry = FindEntry(object);
    if (!entry) return object->GetHintText();
    // An entry made only for arguments has no text, so the object's own text serves as the
    // pattern: "Costs %1" with argument 1 set to "50" gives "Costs 50".
    std::wstring text = entry->text.empty() ? object->GetHintText() : entry->text;
    for (const auto& [index, argument] : entry->arguments)
        WStringReplaceAll(text, L"%" + std::to_wstring(index), argument);
    return text;
}

void engLayoutHint::SetText(engLayoutObject* object, const std::wstring& text) {
    if (!object) return;
    if (text.empty()) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].object != object) continue;
            // The arguments go with the entry, and FindHinted no longer finds the object until it
            // is listed again.
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    } else {
        Entry* entry = FindEntry(object);
        if (!entry) {
            entries.push_back(Entry{object, {}, {}});
            entry = &entries.back();
        }
        entry->text = text;
    }
    // Showing again lets a visible tooltip take the new text and size at once.
    if (shown && current == object) Show(object);
}

void engLayoutHint::SetTextByVar(const std::string& var, const std::wstring& text) {
    if (layout) SetText(layout->FindObject(var), text);
}

void engLayoutHint::SetTextArg(engLayoutObject* object, uint8_t index, const std::wstring& text) {
    if (!object) return;
    Entry* entry = FindEntry(object);
    if (text.empty()) {
        // Only the argument goes; the entry stays, so the object remains hinted.
        if (entry) entry->arguments.erase(index);
    } else {
        if (!entry) {
            entries.push_back(Entry{object, {}, {}});
            entry = &entries.back();
        }
        entry->arguments[index] = text;
    }
    if (current == object) Show(object);
}

void engLayoutHint::SetTextArgByVar(const std::string& var, uint8_t index,
                                    const std::wstring& text) {
    if (layout) SetTextArg(layout->FindObject(var), index, text);
}

// ---- Showing ------------------------------------------------------------------------

void engLayoutHint::Show(engLayoutObject* object) {
    if (disabled || !object) return;
    current = object;
    const std::wstring text = TextFor(object);
    OnShow(object);
    if (placement == PLACE_AT_OBJECT) {
        ShowAt(object->GetWorldPosition(), text);
    } else if (placement == PLACE_AT_POINTER) {
        const vec2<int>& pointer = engInput::Instance()->pointer;
        ShowAt(vec2<float>(static_cast<float>(pointer.x), static_cast<float>(pointer.y)), text);
    }
}

void engLayoutHint::ShowAt(const vec2<float>& point, const std::wstring& text) {
    if (disabled) return;
    Hide();
    if (!hintObject) return;
    shown = true;
    hintObject->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
    if (textObject) textObject->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue::FromWideString(text));
    // The tooltip's size follows its new text.
    hintObject->Update(0.0f);
    const vec2<float>& s = hintObject->GetScale();
    const float w = s.x * hintObject->GetSize().x;
    vec2<float> p = point;
    if (targetObject) {
        // The tooltip's centre is shifted so that the anchor, not the centre, falls on the point.
        const vec2<float>& anchor = targetObject->GetPosition();
        p.x -= s.x * anchor.x;
        p.y -= s.y * anchor.y;
    }
    // Sideways, and at the top: a tooltip over the screen's top edge (the
    // panel's upper bar) goes below its point instead. It may hang below
    // the screen's bottom edge.
    const float screenWidth = ScreenWidth();
    // The limits apply to the centre: for a width of 200 on a screen of 800, x 50 becomes 100 and
    // x 750 becomes 700. The right edge is checked last and wins if the tooltip is wider than the
    // screen.
    if (p.x - w / 2 < 0.0f) p.x = w / 2;
    if (p.x + w / 2 > screenWidth) p.x = screenWidth - w / 2;
    const float h = s.y * hintObject->GetSize().y;
    // Mirrors the offset about the point: point.y 30 with an anchor offset of 40 gives p.y -10,
    // and with a height of 60 the top would be at -40, so p.y becomes 30 + 40 = 70.
    if (p.y - h / 2 < 0.0f) p.y = point.y + (point.y - p.y);
    // The limits above work in screen coordinates, so the layout's position is subtracted only
    // after them.
    if (engLayout* owner = hintObject->GetLayout()) p = p - owner->GetPosition();
    hintObject->SetPosition(p);
    hintObject->Update(0.0f);
    hintObject->OnPointer(IEngine::MOUSE_MOVE, engInput::Instance()->pointer);
}

// Leaves current and timer as they are, so the caller decides what is waited for next.
void engLayoutHint::Hide() {
    if (!shown || !hintObject) return;
    hintObject->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    shown = false;
}

void engLayoutHint::SetDisabled(bool value) {
    if (value == disabled) return;
    Hide();
    disabled = value;
}

// ---- Frame and pointer --------------------------------------------------------------

void engLayoutHint::Update(float dt) {
    if (!current) return;
    if (shown) {
        if (keepMode == KEEP_TIMED) {
            timer -= dt;
            if (timer <= 0.0f) Hide();
        }
        return;
    }
    // An object hidden before its hint showed takes the pending hint along.
    if (!current->GetFlag(engLayoutObject::FLAG_VISIBLE)) {
        current = nullptr;
        timer = 0.0f;
        return;
    }
    timer -= dt;
    // A timer of exactly 0, as OnPointer sets it for TRIGGER_REST_OR_PRESS, passes at the next
    // positive dt. It is refilled before Show so that KEEP_TIMED starts with the full delay.
    if (timer < 0.0f) {
        timer = delay;
        if (trigger != TRIGGER_PRESS) Show(current);
    }
}

// Entries hold plain pointers that are followed here, so an object must be dropped with an empty
// SetText before it is deleted.
engLayoutObject* engLayoutHint::FindHinted(int x, int y) const {
    const vec2<float> point(static_cast<float>(x), static_cast<float>(y));
    for (const Entry& entry : entries) {
        engLayoutObject* object = entry.object;
        if (!object->GetFlag(engLayoutObject::FLAG_VISIBLE)) continue;
        engLayoutObject* up = object->GetParent();
        // The object's own flag says nothing of its parents, so a visible object in a hidden
        // branch is left out here.
        if (up && !up->IsVisibleInTree()) continue;
        if (object->GetOBB().Contains(point)) return object;
    }
    return nullptr;
}

void engLayoutHint::OnPointer(int kind, int x, int y) {
    engLayoutObject* found = FindHinted(x, y);
    if (found == current) {
        // With nothing under the pointer, or with KEEP_NEVER, each event restarts the wait, so the
        // pointer must keep still for the whole delay. In the other modes moving within the object
        // does not restart it.
        if (!current || keepMode == KEEP_NEVER) {
            Hide();
            timer = delay;
            return;
        }
        switch (kind) {
            case IEngine::MOUSE_LEFT_DOWN:
            case IEngine::MOUSE_LEFT_DOUBLE:
                if (trigger == TRIGGER_PRESS) {
                    timer = delay;
                    Show(current);
                } else if (trigger == TRIGGER_REST_OR_PRESS) {
                    timer = 0.0f;
                }
                break;
            case IEngine::MOUSE_MOVE:
            case IEngine::MOUSE_DRAG:
                // Showing again moves the tooltip along with the pointer.
                if (placement == PLACE_AT_POINTER && shown) Show(current);
                break;
            default: break;
        }
        return;
    }
    if (shown && keepMode == KEEP_OVER_HINT && hintObject &&
        hintObject->GetOBB().Contains(vec2<float>(static_cast<float>(x), static_cast<float>(y))))
        return;
    // While the time runs, leaving the object changes nothing; a left press on another hinted
    // object switches to it at once with a full delay.
    if (shown && keepMode == KEEP_TIMED) {
        if (found && kind == IEngine::MOUSE_LEFT_DOWN) {
            Hide();
            timer = delay;
            current = found;
            Show(found);
        }
        return;
    }
    // Also reached with found null, which clears current and ends the wait.
    Hide();
    current = found;
    timer = delay;
}
