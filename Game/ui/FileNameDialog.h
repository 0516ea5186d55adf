// Two small dialogs of the level editor. FileNameDialog asks for the name a
// level is saved under, always with the "map" extension, and carries the
// folder the editor chose. WorldSizeDialog picks the square size of a new
// level, or a new size of the current one, with a slider.
#pragma once

#include <string>

#include "framework/ui/Dialog.h"

class FileNameDialog : public Dialog {
public:
    FileNameDialog();
    ~FileNameDialog() override;

    // The focus goes to "file_name"; a key answer of an earlier opening is forgotten.
    void Open() override;
    // Follows what is typed; "ButtonOk" answers "ok" with the extension added,
    // "ButtonCancel" "cancel". Once a key answered, every event gets that answer.
    int OnButton(const engLayoutRequest& event) override;
    // Enter adds the extension and answers "ok", Escape "cancel".
    void OnKey(int key, bool down) override;

    // Stored and shown in the field.
    void SetName(const std::wstring& name_);
    std::wstring GetName() const { return name; }
    // Only carried for the editor.
    void SetFolder(const std::wstring& folder_) { folder = folder_; }
    std::wstring GetFolder() const { return folder; }
    // The folder followed by the name, joined as they are: a folder holding
    // '%' is never read as a pattern.
    std::wstring GetPath() const { return folder + name; }
    // ".map" is added unless the name holds it somewhere already.
    void AppendExtension();
    // False, with a line in the log, for a name that would leave the folder,
    // holds a control character or is nothing but the extension.
    bool IsNameAccepted() const;

    // 1 after Enter, -1 after Escape, 0 until then.
    int keyResult = 0;

private:
    std::wstring name;
    std::wstring folder;
    std::wstring extension = L"map";
};

class WorldSizeDialog : public Dialog {
public:
    WorldSizeDialog();

    // The slider sets the size; "cancel" answers "cancel", "ok" the base rules.
    int OnButton(const engLayoutRequest& event) override;
    // Taken as the current size and shown.
    void SetSize(int size);

    int width = 30;
    int height = 30;
    // The size at the slider's right end.
    int maximum = 500;
    // Set by the opener: 0 a new level, 1 a size change.
    int mode = 0;

private:
    void ShowSize(int size);
};
