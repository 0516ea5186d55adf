/*
 * Holds a sign's text and passes it on to the layout label and the hint layer. Player text and
 * loaded text both go through SetText, which cuts it to the saved length before showing it. Save
 * and Load use the same field order, which has to stay matched.
 */
#include "objects/SignEntity.h"

#include "framework/core/StreamHelpers.h"
#include "framework/core/TaggedValue.h"
#include "framework/core/TextConverter.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutRequest.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "ui/FastPanelDialog.h"
#include "ui/LayoutHintInGameObj.h"

SignEntity::SignEntity(const Item* type) : ItemEntity(type) {
    drawLayer = RENDER_LAYER;
    lightTinted = false;
    hiddenWhenUnrevealed = 0;
    const Game* game = Game::PeekInstance();
    if (game && game->hud) hint = game->hud->objectHints;
}

SignEntity::~SignEntity() {
    // Hints are set and removed by cell, so this relies on the cell being the one SetText last
    // used.
    if (hint) hint->RemoveObjectHint(cell);
    hint.Reset();
}

std::wstring SignEntity::LabelOf(const std::wstring& value) {
    if (value.size() <= LABEL_LENGTH) return value;
    return value.substr(0, LABEL_LENGTH) + L"..";
}

std::wstring SignEntity::CutToSavedLength(const std::wstring& value) {
    size_t units = 0;
    size_t keep = 0;
    for (; keep < value.size(); ++keep) {
        const auto code = static_cast<uint32_t>(value[keep]);
        // A character past U+FFFF counts as two units. After 998 plain characters such a one would
        // make 1000, over the limit of 999, so the text ends at 998.
        const size_t width = code > 0xFFFF && code <= 0x10FFFF ? 2 : 1;
        if (units + width > MAX_TEXT_UNITS) break;
        units += width;
    }
    return value.substr(0, keep);
}

void SignEntity::SetText(const std::wstring& value) {
    text = CutToSavedLength(value);
    if (Precache())
        if (engLayout* own = layout.Get())
            own->ThrowRequest(engLayoutRequest::KIND_VALUE, "text", TaggedValue::FromWideString(LabelOf(text)));
    if (hint) hint->SetObjectHint(cell, text);
}

bool SignEntity::Save(engFile& stream) const {
    // A text put into the field directly is cut here too: the reader would
    // refuse a longer one.
    return WriteWideString(stream, CutToSavedLength(text)) && WriteInt32(stream, useCount) &&
           WriteInt32(stream, othersUseCount) && ItemEntity::Save(stream);
}

bool SignEntity::Load(engFile& stream) {
    std::wstring loaded;
    if (SaveVersion < WIDE_TEXT_FROM_VERSION) {
        std::string utf8;
        if (!ReadString(stream, utf8)) return false;
        loaded = TextConverter::Instance()->Utf8ToWide(utf8.c_str());
    } else if (!ReadWideString(stream, loaded)) {
        return false;
    }
    // The two numbers are read into locals, so a failed read leaves the sign's counts and text as
    // they were.
    int32_t order = useCount;
    int32_t value = othersUseCount;
    if (!ReadInt32(stream, &order) || !ReadInt32(stream, &value) || !ItemEntity::Load(stream)) return false;
    useCount = order;
    othersUseCount = value;
    // Applied after the object's own record, because SetText uses the object's cell and layout.
    SetText(loaded);
    return true;
}
