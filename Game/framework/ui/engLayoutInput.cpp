/*
 * Lets the player type a line of text and shows it with a blinking caret in place of the object's
 * own text. OnChar and OnKey edit input at caretIndex, then post the new value and call
 * UpdateText, which rebuilds the runs from it. The own text comes back once input is empty and the
 * focus is gone. Focus is given up through the layout, while OnFocus alone changes focused and
 * keeps the shared textInput count in step with it.
 */
#include "framework/ui/engLayoutInput.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "framework/core/DrawHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engXml.h"
#include "framework/media/engFont.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"

namespace {

constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

float Snapped(float value) { return std::floor(value + 0.5f); }

}  // namespace

engLayoutInput::engLayoutInput() {
    // Typed "<" stays a character.
    markup = false;
    flags |= (1u << FLAG_UPDATES) | (1u << FLAG_TRACKS_POINTER) | (1u << FLAG_TAKES_PRESS);
}

engLayoutInput::~engLayoutInput() {
    // The hooks of this class must run while it is still this class.
    Release();
    // OnFocus counted this object in textInput, so one destroyed while focused has to take itself
    // out again. There may be no instance at this point, hence the check.
    if (focused)
        if (engInput* state = engInput::PeekInstance()) --state->textInput;
}

// ---- Attributes ---------------------------------------------------------------------

void engLayoutInput::LoadFromXml(const engXmlNode& element) {
    engLayoutText::LoadFromXml(element);
    element.GetAttributeInt("type", type);
    element.GetAttributeInt("maxlen", maxLen);
    std::string caret;
    if (element.GetAttribute("caret", caret) && !caret.empty()) {
        caretImageName = caret;
        caretImage.SetFileName(caret);
    }
    element.GetAttributeVec2("offset", caretShift);
}

void engLayoutInput::SaveOwnAttributes(engXmlNode& element) {
    engLayoutText::SaveOwnAttributes(element);
    if (type != TYPE_ANY) element.SetAttributeInt("type", type);
    if (maxLen > 0) element.SetAttributeInt("maxlen", maxLen);
    if (!caretImageName.empty()) element.SetAttribute("caret", caretImageName);
    if (caretShift != vec2<float>()) element.SetAttributeVec2("offset", caretShift);
}

void engLayoutInput::CollectResources(std::vector<std::string>& names) {
    if (!caretImageName.empty()) names.push_back(caretImageName);
}

// ---- Setters ------------------------------------------------------------------------

void engLayoutInput::SetCaretImage(const char* path) {
    const std::string wanted = path ? path : "";
    if (wanted == caretImageName) return;
    caretImageName = wanted;
    caretImage.SetFileName(wanted);
    if (loaded && !wanted.empty()) caretImage.Load();
    UpdateCaretScale();
}

void engLayoutInput::SetType(int value) {
    type = value;
    // Drops what was typed, which might not pass the new filter. Nothing is posted.
    input.clear();
    UpdateText();
}

void engLayoutInput::SetMaxLen(int value) {
    maxLen = value;
    input.clear();
    UpdateText();
}

void engLayoutInput::SetCaretShift(const vec2<float>& value) {
    if (value == caretShift) return;
    caretShift = value;
    SetCaret(caretIndex);
}

void engLayoutInput::SetCaret(int index) {
    caretIndex = index;
    // Every caret move restarts the blink in the visible phase.
    blinkTimer = BLINK_SECONDS;
    caretVisible = true;
    float x = 0.0f;
    const int length = static_cast<int>(input.size());
    if (index > 0 && font) {
        const int whole = font->GetTextWidth(input.c_str());
        if (index >= length) {
            x = static_cast<float>(whole);
        } else {
            const std::wstring head = input.substr(0, static_cast<size_t>(index));
            const std::wstring tail = input.substr(static_cast<size_t>(index));
            // With a whole width of 100, a head of 42 and a tail of 60, the parts overlap by 2 and
            // the caret stands at 41. After a space it stays at the full head width.
            const int headWidth = font->GetTextWidth(head.c_str());
            // Halfway into the spacing the two characters around the caret share.
            x = input[static_cast<size_t>(index) - 1] == L' '
                    ? static_cast<float>(headWidth)
                    : static_cast<float>(headWidth -
                                         (headWidth + font->GetTextWidth(tail.c_str()) - whole) / 2);
        }
    }
    caretOffset = vec2<float>(x * world.GetScale().x * textScaleX, 0.0f);
}

void engLayoutInput::PostChanged() {
    PostEvent(engLayoutRequest::KIND_VALUE, TaggedValue::FromWideString(input));
}

void engLayoutInput::UpdateText() {
    if (!focused && input.empty()) {
        // What was typed is gone: the runs show the object's own text again.
        Rebuild();
        return;
    }
    // Rebuild works from text, so the typed string stands in for it during the call and the
    // object's own text is swapped back afterwards. Without the second swap the own text would be
    // lost once something is typed.
    std::wstring own;
    own.swap(text);
    text = input;
    Rebuild();
    text.swap(own);
}

void engLayoutInput::UpdateCaretScale() {
    if (!caretImage.IsValid() || !caretImage.IsLoaded()) return;
    const vec2<int>& picture = caretImage.GetSize();
    const int larger = std::max(picture.x, picture.y);
    if (larger <= 0) return;
    const float sx = textScaleX * world.GetScale().x;
    const float sy = textScaleY * world.GetScale().y;
    // The larger side of the picture is fitted to the smaller side of the object: a 16 by 32
    // picture in a 200 by 40 object at scale 1 gives 40 / 32 = 1.25 on both axes.
    const float s = std::min(size.x * sx, size.y * sy) / static_cast<float>(larger);
    caretScale = vec2<float>(s, s);
}

void engLayoutInput::OnLaidOut() {
    // caretOffset and caretScale both hold scaled values, so they are worked out again after a
    // layout.
    SetCaret(caretIndex);
    UpdateCaretScale();
}

// ---- Typing -------------------------------------------------------------------------

bool engLayoutInput::PassesFilter(wchar_t c) const {
    // Spaces pass with letters and alphanumerics but not with digits alone; an unknown type lets
    // nothing through.
    const bool space = c == L' ';
    switch (type) {
        case TYPE_ANY: return true;
        case TYPE_DIGITS: return std::iswdigit(static_cast<wint_t>(c)) != 0;
        case TYPE_ALPHANUMERIC:
            return space || std::iswdigit(static_cast<wint_t>(c)) != 0 ||
                   std::iswalpha(static_cast<wint_t>(c)) != 0;
        case TYPE_LETTERS: return space || std::iswalpha(static_cast<wint_t>(c)) != 0;
        default: return false;
    }
}

bool engLayoutInput::OnChar(int character) {
    const wchar_t c = static_cast<wchar_t>(character);
    if (c != L' ' && (!font || !font->HasGlyph(character))) return false;
    // A negative limit accepts nothing.
    if (maxLen != 0 && static_cast<int64_t>(input.size()) >= maxLen) return false;
    if (!PassesFilter(c)) return false;
    std::wstring copy = input;
    // Setting the type, the limit or a value can shorten input without moving caretIndex, and an
    // insert past the end would throw.
    const size_t at = static_cast<size_t>(std::clamp(caretIndex, 0, static_cast<int>(copy.size())));
    copy.insert(at, 1, c);
    // Tried on a copy, so a refused character leaves input alone. The text must stay narrower than
    // width: at 100, a text of exactly 100 is refused, and a width of 0 sets no limit.
    if (width > 0 && font &&
        !(static_cast<float>(font->GetTextWidth(copy.c_str())) * textScaleX < static_cast<float>(width)))
        return false;
    input = copy;
    // input is replaced first because SetCaret measures it.
    SetCaret(static_cast<int>(at) + 1);
    PostChanged();
    UpdateText();
    return true;
}

bool engLayoutInput::OnKey(int key, bool down) {
    if (!down) return false;
    const int length = static_cast<int>(input.size());
    switch (key) {
        case KEY_BACKSPACE:
            // Backspace at caret 2 of "abc" leaves "ac" with the caret at 1. The key counts as
            // handled even when there is nothing to erase.
            if (caretIndex > 0 && caretIndex <= length) {
                input.erase(static_cast<size_t>(caretIndex) - 1, 1);
                SetCaret(caretIndex - 1);
                PostChanged();
                UpdateText();
            }
            return true;
        case KEY_ENTER: ClearFocus(); return true;
        case KEY_END: SetCaret(length); return true;
        case KEY_HOME: SetCaret(0); return true;
        case KEY_LEFT:
            if (caretIndex > 0) SetCaret(caretIndex - 1);
            return true;
        case KEY_RIGHT:
            if (caretIndex < length) SetCaret(caretIndex + 1);
            return true;
        case KEY_DELETE:
            if (caretIndex >= 0 && caretIndex < length) {
                input.erase(static_cast<size_t>(caretIndex), 1);
                PostChanged();
                UpdateText();
            }
            return true;
        default: return false;
    }
}

// ---- Focus and pointer --------------------------------------------------------------

bool engLayoutInput::UsesEntryDevice() {
    // Device 1 is used only where device 0 is not available. The result is false without an
    // engine, which is why callers may use g_Engine after a true one.
    return g_Engine && !g_Engine->IsInputDeviceAvailable(0) && g_Engine->IsInputDeviceAvailable(1);
}

void engLayoutInput::ClearFocus() {
    if (layout) layout->SetFocus(nullptr);
}

void engLayoutInput::OnFocus(bool gained) {
    // A repeated notice must not count twice in textInput.
    if (gained == (focused != 0)) return;
    focused = gained ? 1 : 0;
    engInput::Instance()->textInput += gained ? 1 : -1;
    if (gained) {
        SetCaret(static_cast<int>(input.size()));
        // Makes the next OnUpdate refresh the text once more.
        refreshPending = true;
    } else if (input.empty()) {
        Rebuild();
    }
    UpdateText();
    Layout();
    if (UsesEntryDevice()) {
        if (gained)
            g_Engine->OpenInputDevice(1);
        else
            g_Engine->CloseInputDevice(1);
    }
}

void engLayoutInput::OnButton(int button, bool down) {
    if (button != 0 || !down) return;
    // The caret goes to the end wherever the press lands.
    SetCaret(static_cast<int>(input.size()));
    PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("click"));
}

// ---- Frame --------------------------------------------------------------------------

void engLayoutInput::OnUpdate(float dt) {
    if (refreshPending) {
        refreshPending = false;
        UpdateText();
    }
    // A timer that lands exactly on 0 must still flip, or the caret would stop blinking.
    if (blinkTimer >= 0.0f) {
        // The timer restarts at the full period, so a long frame flips the caret just once.
        blinkTimer -= dt;
        if (blinkTimer < 0.0f) {
            blinkTimer = BLINK_SECONDS;
            caretVisible = !caretVisible;
        }
    }
    // The player closed the on-screen keyboard.
    if (focused && UsesEntryDevice() && !g_Engine->IsInputDeviceOpen(1)) ClearFocus();
}

bool engLayoutInput::OnLoad() {
    if (!caretImageName.empty()) caretImage.Load();
    UpdateCaretScale();
    return engLayoutText::OnLoad();
}

bool engLayoutInput::OnUnload() {
    caretImage.Unload();
    return true;
}

bool engLayoutInput::OnRequest(const engLayoutRequest& request) {
    if (request.kind != engLayoutRequest::KIND_VALUE) return false;
    std::wstring value;
    // A value that converts to text replaces the input whole, without OnChar's checks; otherwise
    // the request is a question and the current input is posted.
    if (request.value.ToWideString(value)) {
        // Set by code: nothing is posted.
        input = value;
        Rebuild();
        UpdateText();
        Layout();
        if (focused) SetCaret(static_cast<int>(input.size()));
    } else {
        PostChanged();
    }
    return true;
}

// ---- Drawing ------------------------------------------------------------------------

void engLayoutInput::OnDraw() {
    // The same condition as in UpdateText: in this state the runs hold the object's own text,
    // which the base class draws.
    if (!focused && input.empty()) {
        engLayoutText::OnDraw();
        return;
    }
    if (runs.empty() || !font) return;
    const vec2<float> p = world.GetPosition();
    // Only the first run's place is used; the input is then drawn as one line from there.
    const vec2<float> origin(Snapped(p.x + runs[0].x), Snapped(p.y + runs[0].y));
    const float angle = world.GetAngle();
    const vec2<float>& ws = world.GetScale();
    const vec2<float> scale(ws.x * textScaleX, ws.y * textScaleY);
    if (effectType == EFFECT_SHADOW) {
        ApplyDrawColor(TBaseColor<int>(0, 0, 0, std::clamp(effectValue, 0, 255)));
        // Turns the shadow's shift with the text: (2, 2) at text scale 1 becomes (2, -2) for an
        // angle of 90.
        const float turn = (360.0f - angle) * kRadiansPerDegree;
        const float dx = 2.0f * textScaleX;
        const float dy = 2.0f * textScaleY;
        const vec2<float> shift(dx * std::cos(turn) - dy * std::sin(turn),
                                dx * std::sin(turn) + dy * std::cos(turn));
        font->DrawTransformed(origin + shift, input.c_str(), angle, scale);
    }
    // The shadow left its black as the draw colour.
    ApplyDrawColor();
    font->DrawTransformed(origin, input.c_str(), angle, scale);
    if (!focused || !caretVisible || !g_Engine) return;
    const int caretAlpha = std::clamp(static_cast<int>(alpha * 255.0f), 0, 255);
    vec2<float> point = origin + caretOffset;
    const float lineHeight = static_cast<float>(font->GetLineHeight());
    if (caretImage.IsValid()) {
        // The picture is placed half a line height further down, while the plain line drawn
        // without one starts at the point itself.
        point.x += caretShift.x * scale.x;
        point.y += caretShift.y * scale.y + lineHeight * scale.y / 2;
        g_Engine->SetColor(255, 255, 255, caretAlpha);
        caretImage.DrawRotatedScaled(point, 0.0f, caretScale, 0);
    } else {
        g_Engine->SetColor(0, 0, 0, caretAlpha);
        DrawHelper::Instance()->DrawLine(
            point, vec2<float>(point.x, point.y + lineHeight * GetOBB().GetAxisY().y));
    }
}
