// The text entry of a sign: the sign's text in an input field with the
// keyboard focus. Enter answers "ok" and Escape "cancel" in the frame they
// come, whatever the layout still has queued; the Game then writes the text
// on the sign or removes it.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ReferenceCount.h"
#include "framework/ui/Dialog.h"
#include "objects/SignEntity.h"

class SignDialog : public Dialog {
public:
    // Without a sign the text starts empty.
    explicit SignDialog(SignEntity* sign_ = nullptr);

    // The sign's text in the field, which takes the keys.
    void Open() override;
    // Follows what is typed into "text".
    int OnButton(const engLayoutRequest& event) override;
    // The result of Enter or Escape at once, else the base update.
    int Update(float dt) override;
    // Enter "ok", Escape "cancel", even while input is off.
    void OnKey(int key, bool down) override;

    // What the player typed.
    std::wstring GetText() const { return text; }

    // Held so that it outlives the dialog even when the world lets it go.
    Ref<SignEntity> sign;
    // Name hash of "ok" or "cancel" from a key; 0 none.
    int32_t resultOverride = 0;
    std::wstring text;
};
