/*
 * Edits a sign's text in the layout's "text" field, with a copy that follows the field's value
 * events. Enter or Escape only sets resultOverride; the next Update then returns it instead of
 * running the base update, and OnButton returns it as well.
 */
#include "ui/SignDialog.h"

#include "framework/core/SharedNames.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutRequest.h"

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;

bool IsTextValue(const engLayoutRequest& event) {
    return event.kind == engLayoutRequest::KIND_VALUE && event.IsFrom("text");
}

}  // namespace

SignDialog::SignDialog(SignEntity* sign_) : Dialog(true, "extra_dialBlue"), sign(sign_) {}

void SignDialog::Open() {
    if (sign) text = sign->GetText();
    if (layout) {
        layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "text", TaggedValue::FromWideString(text));
        layout->SetFocusByVar("text");
    }
    // An answer left from an earlier opening would end the dialog at its first Update.
    resultOverride = 0;
    Dialog::Open();
}

int SignDialog::OnButton(const engLayoutRequest& event) {
    if (resultOverride != 0) return resultOverride;
    if (IsTextValue(event)) event.value.ToWideString(text);
    return 0;
}

int SignDialog::Update(float dt) {
    if (resultOverride == 0) return Dialog::Update(dt);
    // Characters typed in the frame of the key are still queued: the text
    // takes them before it is read.
    if (layout)
        for (int i = 0; i < layout->GetEventCount(); ++i)
            if (const engLayoutRequest* event = layout->GetEvent(i); event && IsTextValue(*event))
                event->value.ToWideString(text);
    return resultOverride;
}

void SignDialog::OnKey(int key, bool down) {
    if (down && key == kKeyEnter) resultOverride = static_cast<int32_t>(HASH_OK);
    if (down && key == kKeyEscape) resultOverride = static_cast<int32_t>(HASH_CANCEL);
    // The base gets the key in any case, Enter and Escape included.
    Dialog::OnKey(key, down);
}
