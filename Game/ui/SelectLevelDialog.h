// The world editor's level picker: the map files of one folder, seven to a
// page, each marked with the "ready" and "required" flags of its own level
// properties. It answers "ok" with a chosen file name, "new" or "cancel";
// it only peeks into each map's header and writes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/Dialog.h"

// One map file as the file search named it, extension included.
struct LevelListEntry {
    std::wstring name;
    bool ready = false;
    bool required = false;
};

class SelectLevelDialog : public Dialog {
public:
    static constexpr int ROWS_PER_PAGE = 7;

    SelectLevelDialog();
    ~SelectLevelDialog() override;

    // Lists the folder afresh and opens on the remembered page when it
    // still exists, else on the first.
    void Open() override;
    int OnButton(const engLayoutRequest& event) override;

    // Without a trailing separator.
    void SetFolder(const std::wstring& folder_) { folder = folder_; }
    std::wstring GetFolder() const { return folder; }
    // Valid after the result "ok".
    std::wstring GetSelectedName() const { return selectedName; }

    // The folder's "*.map" files in the file search's order, each header
    // read through a preview world; an unreadable one is listed unmarked.
    void FillList();
    // Row d of "list" shows entry page * 7 + d, whatever the row count.
    void ShowPage();

    std::vector<LevelListEntry> entries;
    int32_t page = 0;
    // An empty list still has one page.
    int32_t pageCount = 1;
    std::wstring selectedName;
    std::wstring folder;
    // 0 shows "new", 1 hides it, anything else leaves the layout's choice.
    int32_t newButtonMode = 0;

    // The page the list opens on next time, kept for the whole run.
    static int32_t rememberedPage;
};
