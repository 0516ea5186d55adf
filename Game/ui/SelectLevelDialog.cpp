/*
 * Lists the map files of a folder in pages and lets the user pick one. Opening reads the folder
 * into entries, works out the page count, restores the remembered page if it fits and then fills
 * the layout rows. Button events either turn the page and redraw, or end in a result hash for the
 * caller. Drawing and picking use the same page and row arithmetic, so a click finds the entry its
 * row shows.
 */
#include "ui/SelectLevelDialog.h"

#include "data/TaggedValueMap.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/SharedNames.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "world/World.h"

// Shared by the dialog's instances and not tied to a folder, so Open checks it against the current
// page count.
int32_t SelectLevelDialog::rememberedPage = 0;

namespace {

// Only a stored boolean counts; an integer 1 is no mark.
bool IsTrueFlag(const TaggedValueMap& properties, const char* key) {
    const EntityMessage& value = properties.Get(HashStringBase<32>(key));
    // The kind is tested first, so GetBool is asked only of a value that holds a boolean.
    return value.kind == EntityMessage::KIND_BOOL && value.GetBool();
}

// Accepts null, so ShowPage can pass the result of FindByVar straight in and a row may lack one of
// the marks.
void Send(engLayoutObject* object, int kind, const TaggedValue& value) {
    if (object) object->ApplyRequest(engLayoutRequest(nullptr, kind, "", value));
}

}  // namespace

SelectLevelDialog::SelectLevelDialog() : Dialog(true, "ui_levels_list") {}

SelectLevelDialog::~SelectLevelDialog() = default;

// FillList must run before the remembered page is tested, since it sets pageCount. A remembered
// page 3 in a folder with two pages opens on page 0.
void SelectLevelDialog::Open() {
    page = 0;
    FillList();
    if (rememberedPage >= 0 && rememberedPage < pageCount) page = rememberedPage;
    ShowPage();
    Dialog::Open();
}

// Rebuilds entries and pageCount but neither changes page nor redraws, so a caller has to settle
// the page and call ShowPage. One preview world serves the whole folder, and the flags are copied
// out before the next map is loaded into it.
void SelectLevelDialog::FillList() {
    Ref<World> preview(new World());
    preview->ResetView();
    preview->showGrid = 0;
    preview->gameMode = 0;
    entries.clear();
    // Joined by concatenation: a folder holding "%2" must not be substituted.
    std::vector<std::wstring> names;
    FileSystemHelper::Instance()->ListFilesWide(names, folder + L"/*.map");
    for (const std::wstring& name : names) {
        LevelListEntry entry;
        entry.name = name;
        const std::wstring path = folder + L"/" + name;
        // On failure the entry keeps its default false flags and is still listed.
        if (preview->LoadMapFilePreview(path)) {
            entry.ready = IsTrueFlag(preview->levelProperties, "ready");
            entry.required = IsTrueFlag(preview->levelProperties, "required");
        } else {
            std::string line = "SelectLevelDialog::FillList() can't read the header of '%1'";
            FormatArg(line, TextConverter::Instance()->WideToUtf8(path.c_str()));
            engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, line));
        }
        entries.push_back(entry);
    }
    // Rounds up: 7 entries give 6 / 7 + 1 = 1 page and 8 give 7 / 7 + 1 = 2. The cast to a signed
    // type matters for an empty list, where -1 / 7 is 0 and one page remains.
    pageCount = (static_cast<int32_t>(entries.size()) - 1) / ROWS_PER_PAGE + 1;
}

void SelectLevelDialog::ShowPage() {
    if (!layout) return;
    if (engLayoutObject* list = layout->FindObject("list")) {
        for (int d = 0; d < list->GetChildCount(); ++d) {
            engLayoutObject* row = list->GetChild(d);
            if (!row) continue;
            // Page 2, row 3 is entry 2 * 7 + 3 = 17; with 16 entries that row is hidden.
            const int64_t i = static_cast<int64_t>(page) * ROWS_PER_PAGE + d;
            const LevelListEntry* entry =
                i >= 0 && i < static_cast<int64_t>(entries.size()) ? &entries[static_cast<size_t>(i)] : nullptr;
            // A row without a file would be a blank button that does nothing.
            Send(row, engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(entry != nullptr));
            Send(row->FindByVar("tex"), engLayoutRequest::KIND_VALUE,
                 TaggedValue::FromWideString(entry ? entry->name : std::wstring()));
            Send(row->FindByVar("ready"), engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(entry && entry->ready));
            Send(row->FindByVar("required"), engLayoutRequest::KIND_VISIBLE,
                 TaggedValue::FromBool(entry && entry->required));
        }
    }
    if (newButtonMode == 0 || newButtonMode == 1)
        layout->ThrowRequest(engLayoutRequest::KIND_VISIBLE, "new", TaggedValue::FromBool(newButtonMode == 0));
    // "up" is hidden on the first page and "down" on the last; with two pages, page 1 gives 2 == 1
    // + 1 and hides "down".
    layout->ThrowRequest(engLayoutRequest::KIND_VISIBLE, "up", TaggedValue::FromBool(page != 0));
    layout->ThrowRequest(engLayoutRequest::KIND_VISIBLE, "down", TaggedValue::FromBool(pageCount != page + 1));
}

// A nonzero return is the dialog's answer; 0 covers page turns and ignored events.
int SelectLevelDialog::OnButton(const engLayoutRequest& event) {
    if (!event.IsUnclick() || !event.sender || !event.sender->IsHovered()) return 0;
    if (event.IsFrom("up") || event.IsFrom("down")) {
        if (event.IsFrom("up") && page > 0) --page;
        // Both steps are bounded here as well, so page stays in range whatever the buttons show.
        if (event.IsFrom("down") && page < pageCount - 1) ++page;
        rememberedPage = page;
        ShowPage();
        return 0;
    }
    if (event.IsFrom("new")) return static_cast<int>(HASH_NEW);
    if (event.IsFrom("cancel")) return static_cast<int>(HASH_CANCEL);
    if (event.IsFrom("item")) {
        // The sender's place in its parent serves as the row number from ShowPage: row 2 on page 1
        // is entry 9. A row past the last entry is ignored and selectedName keeps its value.
        const int64_t i = static_cast<int64_t>(page) * ROWS_PER_PAGE + event.sender->GetIndexInParent();
        if (event.sender->GetIndexInParent() < 0 || i < 0 || i >= static_cast<int64_t>(entries.size())) return 0;
        selectedName = entries[static_cast<size_t>(i)].name;
        return static_cast<int>(HASH_OK);
    }
    return 0;
}
