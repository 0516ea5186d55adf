/*
 * Shows the save slots and lets the player load, start, rename or delete one. Rows are drawn from
 * the headers and damage marks held by GameSaves, so the slots are refreshed there before the list
 * is redrawn after a possible change on disk. A row's value event sets selectedSlot, which the
 * buttons then act on. The flags newGameMode, renaming and deleteConfirmation decide which parts
 * of the layout show; handlers change a flag first and redraw afterwards. When another dialog
 * takes over, this one is hidden and OnActivate brings it back.
 */
#include "ui/SelectSlotDialog.h"

#include <vector>

#include "IEngine.h"
#include "data/LevelConfig.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/SharedNames.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"
#include "framework/ui/DeviceClass.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutRequest.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/GameSaves.h"
#include "session/ProfileAccess.h"

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr float kPhoneScale = 0.9f;

void Log(uint32_t level, const std::string& text) { engLog::Instance()->Write(engLog::Message(level, text)); }

// Also turns away -1, the value of selectedSlot while no row is chosen.
bool IsSlot(int slot) { return slot >= 0 && slot < GameSaves::SLOT_COUNT; }

// A press let go over its object, which the pointer still rests on.
bool IsReleaseOver(const engLayoutRequest& event, const char* var) {
    return event.IsUnclick() && event.IsFrom(var) && event.sender && event.sender->IsHovered();
}

std::wstring Wide(const std::string& utf8) { return TextConverter::Instance()->Utf8ToWide(utf8.c_str()); }
std::string Utf8(const std::wstring& text) { return TextConverter::Instance()->WideToUtf8(text.c_str()); }

// The row itself must not be null; a row without the named child is left as it is.
void ShowChild(engLayoutObject* row, const char* var, bool visible) {
    if (engLayoutObject* object = row->FindByVar(var)) object->SetFlag(engLayoutObject::FLAG_VISIBLE, visible);
}

void SetChildText(engLayoutObject* row, const char* var, const std::string& text) {
    if (engLayoutObject* object = row->FindByVar(var))
        object->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue::FromWideString(Wide(text)));
}

// "3. Base [02:05]" for a titled slot; the title is put in last, so that a
// "%2" typed into it stays as it is.
std::string TitleText(int slot, const GameSaveHeader& header) {
    // Slots count from 0 in the code and from 1 on screen.
    const std::string number = IntToString(slot + 1);
    if (!header.title.empty())
        return number + ". " + Utf8(header.title) + " [" + header.GetHoursText() + ":" + header.GetMinutesText() + "]";
    // An untitled slot takes its whole text from the localization, and the three calls fill in
    // slot number, hours and minutes in that order.
    std::string text = LocalizeUtf8(header.singleLevel ? "CustomSlot" : "CompaignSlot");
    FormatArg(text, number);
    FormatArg(text, header.GetHoursText());
    FormatArg(text, header.GetMinutesText());
    return text;
}

// Null means an index out of range or a slot without a header. That alone does not make a slot
// empty, so callers also ask IsDamaged. The pointer is borrowed from the reference GameSaves
// holds.
GameSaveHeader* SlotHeader(int slot) {
    return IsSlot(slot) ? GameSaves::Instance()->slots[slot].Get() : nullptr;
}

bool IsDamaged(int slot) { return GameSaves::Instance()->IsDamaged(slot); }

int Result(uint32_t hash) { return static_cast<int>(hash); }

}  // namespace

SelectSlotDialog::SelectSlotDialog() : Dialog(true, "choose_game") {
    // The scale needs the layout, so it is set after the base constructor has run.
    if (layout && g_DeviceClass.UsesPhoneLayouts()) layout->SetScale(kPhoneScale);
}

// RefreshList shows what GameSaves holds, so the slots are refreshed first.
void SelectSlotDialog::Open() {
    GameSaves::Instance()->Refresh();
    Dialog::Open();
    RefreshList();
}

// Undoes the SetDrawing(false) that OnButton uses before it opens another dialog, and refreshes
// because the slots may have changed meanwhile.
void SelectSlotDialog::OnActivate() {
    SetDrawing(true);
    GameSaves::Instance()->Refresh();
    RefreshList();
    Dialog::OnActivate();
}

void SelectSlotDialog::SetDrawing(bool on) {
    if (layout) layout->SetFlag(engLayoutObject::FLAG_VISIBLE, on);
}

// ---- The list -----------------------------------------------------------------------

void SelectSlotDialog::RefreshList() {
    if (!layout) return;
    if (engLayoutObject* slots = layout->FindObject("slots")) {
        // Row i stands for slot i, the same numbering OnButton uses when a row is chosen.
        for (int i = 0; i < slots->GetChildCount(); ++i) {
            engLayoutObject* row = slots->GetChild(i);
            const GameSaveHeader* header = SlotHeader(i);
            // A damaged slot must not look empty, or a new game would be
            // started over the files it keeps.
            const bool damaged = IsDamaged(i);
            ShowChild(row, "empty", !header && !damaged);
            ShowChild(row, "title", header || damaged);
            // The description line, planet and tech mode, belongs to single-level saves; campaign
            // and damaged slots hide it.
            ShowChild(row, "desc", header && header->singleLevel);
            if (header) {
                SetChildText(row, "title", TitleText(i, *header));
                if (header->singleLevel) {
                    std::string desc = "%1, %2";
                    FormatArg(desc, LocalizeUtf8(header->GetPlanetText().c_str()));
                    FormatArg(desc, LocalizeUtf8(header->GetTechModeName().c_str()));
                    SetChildText(row, "desc", desc);
                }
            } else if (damaged) {
                std::string text = LocalizeUtf8(GameSaves::DAMAGED_SLOT_TEXT);
                SetChildText(row, "title", FormatArg(text, IntToString(i + 1)));
            }
        }
    }
    // The list is disabled while the mode choice or the delete question is open, so the selection
    // stays on the slot being asked about.
    layout->ThrowRequest(engLayoutRequest::KIND_ENABLED, "list", TaggedValue::FromBool(!newGameMode && !deleteConfirmation));
    layout->ThrowRequest(engLayoutRequest::KIND_VISIBLE, "mode", TaggedValue::FromBool(newGameMode));
    layout->ThrowRequest(engLayoutRequest::KIND_VISIBLE, "del_req", TaggedValue::FromBool(deleteConfirmation));
    RefreshButtons();
}

// Redraws the tools for the selected slot without touching the rows. While renaming, the rename
// and delete buttons give way to okay and cancel.
void SelectSlotDialog::RefreshButtons() {
    if (!layout) return;
    layout->ThrowRequest(engLayoutRequest::KIND_VISIBLE, "tools", TaggedValue::FromBool(selectedSlot != -1));
    layout->ThrowRequest(engLayoutRequest::KIND_VISIBLE, "rendel", TaggedValue::FromBool(!renaming));
    layout->ThrowRequest(engLayoutRequest::KIND_VISIBLE, "okcancel", TaggedValue::FromBool(renaming));
    // A damaged slot can only be deleted: it is neither played nor renamed.
    const bool damaged = IsDamaged(selectedSlot);
    // An empty slot can be played too: there "play" leads to the choice of game mode.
    layout->ThrowRequest(engLayoutRequest::KIND_ENABLED, "play", TaggedValue::FromBool(IsSlot(selectedSlot) && !damaged));
    if (!IsSlot(selectedSlot)) return;
    const GameSaveHeader* header = SlotHeader(selectedSlot);
    // Starts the edit from the present title, or from a localized default when there is none. Each
    // pass through here overwrites typedName, so RefreshButtons must not be called in answer to
    // typing.
    if (renaming && header) {
        typedName = header->title;
        if (typedName.empty()) typedName = LocalizeWide(header->singleLevel ? "Custom" : "Compaign");
        layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "input", TaggedValue::FromWideString(typedName));
        layout->SetFocusByVar("input");
        return;
    }
    // Renaming needs a header to change, while deleting is also open to a damaged slot.
    layout->ThrowRequest(engLayoutRequest::KIND_ENABLED, "ren", TaggedValue::FromBool(header != nullptr));
    layout->ThrowRequest(engLayoutRequest::KIND_ENABLED, "del", TaggedValue::FromBool(header || damaged));
}

// ---- Renaming -----------------------------------------------------------------------

void SelectSlotDialog::ApplyRename() {
    GameSaveHeader* header = SlotHeader(selectedSlot);
    if (!header) return;
    // Kept so that the title can be put back if writing fails.
    const std::wstring previous = header->title;
    // Set before saving, because SaveSlotHeader writes the header held by GameSaves. An empty name
    // is accepted, and TitleText then falls back to the localized title.
    header->title = typedName;
    typedName.clear();
    // A name that did not reach the disk is not shown either.
    if (!SaveSlotHeader(selectedSlot)) header->title = previous;
    renaming = false;
    RefreshList();
}

// The header is not changed until ApplyRename, so dropping the typed text is enough and the rows
// need no redraw.
void SelectSlotDialog::CancelRename() {
    renaming = false;
    typedName.clear();
    RefreshButtons();
}

// False when the slot has no header or the write fails; ApplyRename restores the old title on
// either.
bool SelectSlotDialog::SaveSlotHeader(int slot) {
    const GameSaveHeader* header = SlotHeader(slot);
    return header && Game::WriteSlotHeader(slot, *header);
}

// ---- Deleting -----------------------------------------------------------------------

void SelectSlotDialog::DeleteSelectedSlot() {
    if (!IsSlot(selectedSlot) || !g_Engine) return;
    const std::wstring folder = GameSaves::SlotFolder(selectedSlot);
    // With an empty folder the pattern would be a bare "*" and the names would lose their path, so
    // nothing is deleted then.
    if (folder.empty()) return;
    std::vector<std::wstring> names;
    // The pattern and the paths below are joined without a separator, so SlotFolder has to supply
    // the trailing one.
    FileSystemHelper::Instance()->ListFilesWide(names, folder + L"*");
    for (const std::wstring& name : names) {
        // Bare names of this folder only.
        if (name.empty() || name.find_first_of(L"/\\") != std::wstring::npos || name == L"." || name == L"..") continue;
        // A file that can't be deleted is logged and the loop goes on to the next.
        if (!g_Engine->DeleteFile(EngineNormalPath(folder + name).c_str()))
            Log(engLog::LEVEL_ERROR, "SelectSlotDialog: can't delete '" + Utf8(folder + name) + "'");
    }
    Log(engLog::LEVEL_PLAIN, "Save slot " + IntToString(selectedSlot + 1) + " deleted.");
    // Brings GameSaves in line with the files now on disk; the caller redraws the list.
    GameSaves::Instance()->Refresh();
}

// ---- Events -------------------------------------------------------------------------

int SelectSlotDialog::OnButton(const engLayoutRequest& event) {
    // Value events carry a row choice or typed text and are handled before the release test, which
    // applies to buttons.
    if (event.kind == engLayoutRequest::KIND_VALUE) {
        bool on = false;
        if (event.IsFrom("sc") && event.sender && event.value.ToBool(on)) {
            const int slot = event.sender->GetIndexInParent();
            // Choosing another row ends a rename in progress. Choosing the same row keeps it, but
            // RefreshButtons then resets the text to the stored title.
            if (slot != selectedSlot) renaming = false;
            selectedSlot = slot;
            // The chosen row stays marked when it is chosen again.
            event.sender->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue::FromBool(true));
            RefreshButtons();
        } else if (event.IsFrom("input")) {
            std::string text;
            // Held here until ApplyRename; the header and the rows do not follow the typing.
            if (event.value.ToString(text)) typedName = Wide(text);
        }
        return 0;
    }
    if (!event.IsUnclick() || !event.sender || !event.sender->IsHovered()) return 0;
    // May be null, so the branches that open a dialog through the game test it first.
    Game* game = Game::PeekInstance();
    if (IsReleaseOver(event, "play")) {
        if (!IsSlot(selectedSlot) || IsDamaged(selectedSlot)) return 0;
        GameSaveHeader* header = SlotHeader(selectedSlot);
        if (!header) {
            // An empty slot starts nothing yet: the mode panel opens, and its "compaign" and
            // "custom" buttons go on from there.
            newGameMode = true;
            RefreshList();
            return 0;
        }
        // Stored before the result is returned, because HASH_LOAD does not say which slot was
        // chosen.
        if (g_ProfileAccess.currentSlot) *g_ProfileAccess.currentSlot() = selectedSlot;
        // A single-level save is answered to the caller for loading; a campaign save goes on to
        // the level choice instead.
        if (header->singleLevel) return Result(HASH_LOAD);
        // The planet choice starts or continues this slot's campaign: the
        // header of the game behind the menu, perhaps another slot's, must
        // not lend it its progress and title.
        LevelConfig::Instance()->header = header;
        if (!game) return 0;
        SetDrawing(false);
        game->OpenChooseLevelDialog(false, -1);
    } else if (IsReleaseOver(event, "compaign")) {
        if (!IsSlot(selectedSlot) || IsDamaged(selectedSlot) || !game) return 0;
        // Cleared without a redraw, since the dialog is hidden next and OnActivate redraws it on
        // return.
        newGameMode = false;
        SetDrawing(false);
        GameSaveHeader* header = SlotHeader(selectedSlot);
        // An empty slot gets a new header, so the campaign does not begin with one left in
        // LevelConfig by another game. Both branches are spelled as Ref to give the conditional a
        // single type.
        LevelConfig::Instance()->header = header ? Ref<GameSaveHeader>(header) : Ref<GameSaveHeader>(new GameSaveHeader());
        game->OpenChooseLevelDialog(false, selectedSlot);
    } else if (IsReleaseOver(event, "custom")) {
        if (!IsSlot(selectedSlot) || IsDamaged(selectedSlot) || !game) return 0;
        newGameMode = false;
        SetDrawing(false);
        game->OpenCustomGameDialog(selectedSlot);
    } else if (IsReleaseOver(event, "close_mode")) {
        newGameMode = false;
        RefreshList();
    } else if (IsReleaseOver(event, "ren")) {
        renaming = selectedSlot != -1;
        RefreshButtons();
    } else if (IsReleaseOver(event, "okay")) {
        ApplyRename();
    } else if (IsReleaseOver(event, "canc")) {
        CancelRename();
    } else if (IsReleaseOver(event, "del")) {
        // Only opens the question; files are deleted on "del_yes".
        deleteConfirmation = true;
        RefreshList();
    } else if (IsReleaseOver(event, "del_yes")) {
        // An answer counts only while the question is open.
        if (!deleteConfirmation) return 0;
        DeleteSelectedSlot();
        // Cleared before the redraw, so that RefreshList enables the list again.
        deleteConfirmation = false;
        RefreshList();
    } else if (IsReleaseOver(event, "del_no")) {
        if (!deleteConfirmation) return 0;
        deleteConfirmation = false;
        RefreshList();
    }
    return 0;
}

// While a name is being typed the base class does not see the keys, so Enter and Escape finish or
// cancel the rename instead of reaching the dialog's own handling.
void SelectSlotDialog::OnKey(int key, bool down) {
    if (!renaming) {
        Dialog::OnKey(key, down);
        return;
    }
    if (down && key == kKeyEnter) ApplyRename();
    if (down && key == kKeyEscape) CancelRename();
    // The layout receives presses and releases alike for the text field, Enter and Escape
    // included.
    if (handlesInput && layout) layout->Key(key, down);
}
