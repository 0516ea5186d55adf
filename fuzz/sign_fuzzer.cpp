// A sign's save record (its text as UTF-8 before version 163, as the save's
// wide string from it, the two mark numbers, then the object base) or a
// dragon egg's (time left, hatched flag, then the object base), the input's
// first byte choosing which, under the version its second and third bytes
// choose; what loads is written again and must load to the same fields.
// The sign then takes the rest of the input as a new text, which it must cut
// to what a save holds; the egg runs a few frames on a level that leaves no
// room for a dragon, its stage always one of three.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzLevel.h"
#include "data/Item.h"
#include "framework/core/engFile.h"
#include "framework/ui/engLayout.h"
#include "objects/DragonEgg.h"
#include "objects/SignEntity.h"
#include "ui/LayoutHintInGameObj.h"
#include "world/World.h"

namespace {

bool SameSign(const SignEntity& a, const SignEntity& b) {
    return a.text == b.text && a.useCount == b.useCount && a.othersUseCount == b.othersUseCount && a.id == b.id &&
           a.cell == b.cell;
}

bool SameEgg(const DragonEgg& a, const DragonEgg& b) {
    return std::memcmp(&a.hatchTimeLeft, &b.hatchTimeLeft, sizeof a.hatchTimeLeft) == 0 && a.hatched == b.hatched &&
           a.id == b.id && a.cell == b.cell;
}

// The units the save's wide string takes for the text.
size_t SavedUnits(const std::wstring& text) {
    size_t units = 0;
    for (wchar_t c : text) units += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
    return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewSmallLevel();
    static engLayout* layout = new engLayout();
    static const Ref<Item> type(new Item());
    if (size < 3) return 0;
    CurrentWorld = level;
    SaveVersion = fuzzsupport::ChosenVersion(data + 1);
    fuzzsupport::PutInput(L"saves/sign.sav", data + 3, size - 3);

    if (data[0] % 2 == 0) {
        const Ref<SignEntity> sign = fuzzsupport::LoadWriteReload<SignEntity>(
            L"saves/sign.sav", [] { return new SignEntity(type.Get()); }, SameSign);
        if (!sign) return 0;
        if (SavedUnits(sign->GetText()) > SignEntity::MAX_TEXT_UNITS) std::abort();
        Ref<LayoutHintInGameObj> hints(new LayoutHintInGameObj(layout, ""));
        sign->hint = hints;
        std::wstring typed;
        for (size_t i = 3; i + 1 < size; i += 2) typed.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
        sign->SetText(typed + typed + typed);
        if (SavedUnits(sign->GetText()) > SignEntity::MAX_TEXT_UNITS) std::abort();
        if (hints->EntryAt(sign->cell) < 0) std::abort();
        for (int frame = 0; frame < 3; ++frame) sign->Update(0.5f);
        return 0;
    }

    const Ref<DragonEgg> egg = fuzzsupport::LoadWriteReload<DragonEgg>(
        L"saves/sign.sav", [] { return new DragonEgg(type.Get()); }, SameEgg);
    if (!egg) return 0;
    if (!std::isfinite(egg->hatchTimeLeft)) std::abort();
    const bool wasHatched = egg->hatched;
    for (int frame = 0; frame < 5; ++frame) {
        egg->Update(2.0f);
        const int stage = egg->CurrentStage();
        if (stage < 0 || stage > 2) std::abort();
    }
    // Twenty-four cells and no clan: no dragon may hatch, nothing falls.
    if (egg->hatched != wasHatched || !level->fallingBlocks.empty()) std::abort();
    return 0;
}
