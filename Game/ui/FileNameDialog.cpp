#include "ui/FileNameDialog.h"

#include <algorithm>
#include <cmath>

#include "framework/core/SharedNames.h"
#include "framework/core/engLog.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutRequest.h"

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr const char* kNameField = "file_name";

bool IsNameValue(const engLayoutRequest& event) {
    return event.kind == engLayoutRequest::KIND_VALUE && event.IsFrom(kNameField);
}

void LogRefused(const std::wstring& name, const wchar_t* why) {
    engLog::Instance()->Write(
        engLog::Message(engLog::LEVEL_ERROR, L"File name \"" + name + L"\" refused: " + why));
}

}  // namespace

// ---- FileNameDialog --------------------------------------------------------------------

FileNameDialog::FileNameDialog() : Dialog(true, "ui_file_name") {}

FileNameDialog::~FileNameDialog() = default;

void FileNameDialog::Open() {
    Dialog::Open();
    if (layout) layout->SetFocusByVar(kNameField);
    keyResult = 0;
}

void FileNameDialog::SetName(const std::wstring& name_) {
    name = name_;
    if (layout) layout->ThrowRequest(engLayoutRequest::KIND_VALUE, kNameField, TaggedValue::FromWideString(name));
}

void FileNameDialog::AppendExtension() {
    const std::wstring suffix = L"." + extension;
    if (name.find(suffix) == std::wstring::npos) name += suffix;
}

bool FileNameDialog::IsNameAccepted() const {
    const wchar_t* why = nullptr;
    if (name.empty() || name == L"." + extension)
        why = L"no name before the extension";
    else if (name.find_first_of(L"/\\") != std::wstring::npos)
        why = L"it holds a path separator";
    else if (name.find(L"..") != std::wstring::npos)
        why = L"it holds \"..\"";
    else if (std::any_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x20 || c == 0x7f; }))
        why = L"it holds a control character";
    if (!why) return true;
    LogRefused(name, why);
    return false;
}

int FileNameDialog::OnButton(const engLayoutRequest& event) {
    if (keyResult != 0) return keyResult;
    if (IsNameValue(event)) {
        event.value.ToWideString(name);
        return 0;
    }
    if (event.IsFrom("ButtonOk") && event.IsClick()) {
        AppendExtension();
        return IsNameAccepted() ? static_cast<int>(HASH_OK) : 0;
    }
    if (event.IsFrom("ButtonCancel") && event.IsClick()) return static_cast<int>(HASH_CANCEL);
    return 0;
}

void FileNameDialog::OnKey(int key, bool down) {
    if (down && key == kKeyEnter) {
        // Letters typed in the frame of the key are still queued: the name
        // takes them before it is checked.
        if (layout)
            for (int i = 0; i < layout->GetEventCount(); ++i)
                if (const engLayoutRequest* event = layout->GetEvent(i); event && IsNameValue(*event))
                    event->value.ToWideString(name);
        AppendExtension();
        if (!IsNameAccepted()) {
            // Kept open: the key still reaches the field but answers nothing.
            if (handlesInput && layout) layout->Key(key, down);
            return;
        }
        keyResult = 1;
    }
    if (down && key == kKeyEscape) keyResult = -1;
    Dialog::OnKey(key, down);
}

// ---- WorldSizeDialog -------------------------------------------------------------------

WorldSizeDialog::WorldSizeDialog() : Dialog(true, "world_size") {
    if (layout) layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "size", TaggedValue(0.06f));
    ShowSize(width);
}

void WorldSizeDialog::ShowSize(int size) {
    if (layout) layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "size_text", TaggedValue(size));
}

void WorldSizeDialog::SetSize(int size) {
    // A level needs at least one cell.
    width = height = std::max(1, size);
    if (layout)
        layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "size",
                             TaggedValue(static_cast<float>(width) / static_cast<float>(maximum)));
    ShowSize(width);
}

int WorldSizeDialog::OnButton(const engLayoutRequest& event) {
    float value = 0.0f;
    if (event.kind == engLayoutRequest::KIND_VALUE && event.IsFrom("size") && event.value.ToFloat(value)) {
        // The left end of the slider would give an empty level.
        width = height = std::max(1, static_cast<int>(static_cast<float>(maximum) * value));
        ShowSize(width);
        return 0;
    }
    if (event.IsFrom("cancel") && event.IsClick()) return static_cast<int>(HASH_CANCEL);
    return 0;
}
