/*
 * Turns pointer events, requests and loaded attributes into a pointer state, from which OnDraw
 * picks the picture. A plain button moves between normal, hover and pressed and posts click and
 * unclick on the way. On a checkable one LOOK_PRESSED stands for checked, so hovering leaves that
 * look alone. Start-up is spread out: LoadFromXml sets the look, OnLoad starts the effect and
 * OnInit announces the state. The checkbox keeps this behaviour but draws itself differently.
 */
#include "framework/ui/engLayoutButton.h"

#include "framework/app/engGameApp.h"
#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"

namespace {

// Phones and tablets have no pointer resting over a button.
bool IsMobileDevice() { return g_App && g_App->IsMobile(); }

const vec2<float> kNoOffset;

}  // namespace

engLayoutButton::engLayoutButton() : engLayoutImageHolder(4, 2) {
    effectBefore = 1;
    SetSize(50.0f, 50.0f);
}

// ---- Attributes ---------------------------------------------------------------------

void engLayoutButton::LoadFromXml(const engXmlNode& element) {
    engLayoutImageHolder::LoadFromXml(element);
    element.GetAttributeBool("checkable", checkable);
    element.GetAttributeBool("checked", checked);
    element.GetAttribute("value", value);
    element.GetAttributeBool("pixelMask", pixelMask);
    // Sets the look directly instead of calling SetChecked, so loading plays no sound and sends no
    // events.
    if (checkable && checked) pointerState = LOOK_PRESSED;
}

void engLayoutButton::SaveOwnAttributes(engXmlNode& element) {
    engLayoutImageHolder::SaveOwnAttributes(element);
    if (checkable) element.SetAttributeInt("checkable", 1);
    if (checked) element.SetAttributeInt("checked", 1);
    if (pixelMask) element.SetAttributeInt("pixelMask", 1);
    if (!value.empty()) element.SetAttribute("value", value);
}

// ---- Life ---------------------------------------------------------------------------

bool engLayoutButton::OnInit() {
    if (checkable) {
        // The parent hears only of a button that starts checked, while the event below is posted
        // for either state.
        if (parent && checked) TellParent();
        PostCheckState();
    }
    return true;
}

bool engLayoutButton::OnLoad() {
    if (!engLayoutImageHolder::OnLoad()) return false;
    if (checkable && checked) StartEffect();
    return true;
}

// ---- Checked state ------------------------------------------------------------------

void engLayoutButton::PostCheckState() {
    PostEvent(engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(checked),
              value.empty() ? nullptr : value.c_str());
}

void engLayoutButton::TellParent() {
    if (parent)
        parent->PassChildEvent(this, engLayoutRequest::KIND_VALUE, value.c_str(),
                               TaggedValue::FromBool(checked));
}

void engLayoutButton::ShowCheckedState() {
    if (checked) {
        pointerState = LOOK_PRESSED;
        StartEffect();
    } else {
        pointerState = hovered ? LOOK_HOVER : LOOK_NORMAL;
        StopEffect(0);
    }
}

void engLayoutButton::SetCheckable(bool on) {
    if (on == checkable) return;
    // Unchecking must come before the flag is cleared: once checkable is false, SetChecked returns
    // early and would leave the pressed look and the effect on, with nobody told.
    if (!on && checked) SetChecked(false);
    checkable = on;
}

void engLayoutButton::SetChecked(bool on) {
    if (on == checked) return;
    checked = on;
    // A button that is not checkable just remembers the flag, without look, sound or events.
    if (!checkable) return;
    PlaySound(SOUND_PRESS);
    // The new state and look are in place before anyone is told, so a parent that queries the
    // button from its hook sees the new state.
    ShowCheckedState();
    TellParent();
    PostCheckState();
}

bool engLayoutButton::OnRequest(const engLayoutRequest& request) {
    if (!checkable) return false;
    if (request.kind == engLayoutRequest::KIND_VALUE) {
        bool on = false;
        if (request.value.ToBool(on)) {
            // Silently: no sound, no events.
            checked = on;
            ShowCheckedState();
            return true;
        }
        if (request.value.kind == TaggedValue::KIND_EMPTY) {
            PostCheckState();
            return true;
        }
        return false;
    }
    if (request.kind == engLayoutRequest::KIND_VALUE + 1) {
        // A radio group names its member; a button is never unchecked here.
        if (StringCompareNoCase(request.name.c_str(), value) == 0) SetChecked(true);
        return true;
    }
    return false;
}

// ---- Pointer ------------------------------------------------------------------------

void engLayoutButton::OnHover(bool inside) {
    if (checkable) {
        if (inside) {
            // Only the normal look turns into hover; a checked button keeps its pressed look,
            // though the hover sound still plays.
            if (pointerState == LOOK_NORMAL) pointerState = LOOK_HOVER;
            PlaySound(SOUND_HOVER);
        } else if (pointerState == LOOK_HOVER) {
            pointerState = LOOK_NORMAL;
        }
        return;
    }
    if (inside) {
        pointerState = LOOK_HOVER;
        PlaySound(SOUND_HOVER);
        StartEffect();
        return;
    }
    // Leaving while pressed ends the press, so the "click" already posted gets its "unclick".
    if (pointerState == LOOK_PRESSED) PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("unclick"));
    pointerState = LOOK_NORMAL;
    StopEffect(10);
}

void engLayoutButton::OnPointerMove(int /*x*/, int /*y*/) {
    // Handles a plain button still shown as pressed although the pointer is no longer over it.
    // Checkable buttons are skipped because their pressed look means checked.
    if (checkable || pointerState != LOOK_PRESSED || hovered) return;
    pointerState = LOOK_HOVER;
    PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("unclick"));
}

void engLayoutButton::OnButton(int button, bool down) {
    if (button != 0) return;
    if (checkable) {
        // Toggles on the press; the release does nothing.
        if (down) SetChecked(!checked);
        return;
    }
    if (down) {
        if (pointerState == LOOK_PRESSED) return;
        pointerState = LOOK_PRESSED;
        PlaySound(SOUND_PRESS);
        PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("click"));
    } else if (pointerState != LOOK_HOVER) {
        pointerState = LOOK_HOVER;
        PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("unclick"));
    }
}

// ---- Drawing ------------------------------------------------------------------------

void engLayoutButton::DrawHoverLook() {
    // On a mobile device the hover picture is not even tried.
    if (IsMobileDevice() || !DrawImage(IMAGE_HOVER, kNoOffset)) DrawImage(IMAGE_NORMAL, kNoOffset);
}

void engLayoutButton::OnDraw() {
    if (effectBefore) DrawEffect();
    // Set after the effect, so the pictures get the button's own colour whatever the effect drew
    // with.
    ApplyDrawColor();
    // A disabled button without its own picture shows its look.
    if (GetFlag(FLAG_ENABLED) || !DrawImage(IMAGE_DISABLED, kNoOffset)) {
        switch (pointerState) {
            case LOOK_HOVER: DrawHoverLook(); break;
            case LOOK_PRESSED:
                // Without a pressed picture the button falls back to its hover look under the
                // pointer, else to the normal picture.
                if (!DrawImage(IMAGE_PRESSED, kNoOffset)) {
                    if (hovered)
                        DrawHoverLook();
                    else
                        DrawImage(IMAGE_NORMAL, kNoOffset);
                }
                break;
            default: DrawImage(IMAGE_NORMAL, kNoOffset); break;
        }
    }
    if (!effectBefore) DrawEffect();
}

// ---- engLayoutCheckbox --------------------------------------------------------------

engLayoutCheckbox::engLayoutCheckbox() { checkable = true; }

// Ignores the argument, so a call cannot turn the box into a plain button.
void engLayoutCheckbox::SetCheckable(bool /*value*/) { checkable = true; }

void engLayoutCheckbox::OnDraw() {
    if (effectBefore) DrawEffect();
    ApplyDrawColor();
    // A checked box has LOOK_PRESSED, so it is drawn with the hover look even when the pointer is
    // elsewhere.
    if (pointerState == LOOK_NORMAL)
        DrawImage(IMAGE_NORMAL, kNoOffset);
    else
        DrawHoverLook();
    if (!effectBefore) {
        DrawEffect();
        // Repeated because the effect was drawn after the first call and the mark still needs the
        // box's colour.
        ApplyDrawColor();
    }
    // The mark goes over everything.
    if (checked) DrawImage(IMAGE_PRESSED, kNoOffset);
}
