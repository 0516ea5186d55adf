// Rest: an idle dwarf low on health goes to sleep, makes sure of a bed in a
// valid house first, and says what it lacks when it finds none.
#include <string>

#include "data/BlockType.h"
#include "data/Config.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/StringHelpers.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "session/Messager.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"

namespace {

// The five countdowns: the one that spaces the looks for a drink.
constexpr int CONSUME_TIMER = 3;
// Wish kinds, in the order the parameters load them.
constexpr int WISH_NOBED = 1;
constexpr int WISH_NEED_HOME = 7;
constexpr int MESSAGE_CATEGORY_DWARF = 64;
constexpr float SPEECH_SECONDS = 3.0f;

House* HouseOfBed(const BedReservation& reservation) {
    const auto* item = dynamic_cast<const HouseItem*>(reservation.bed.Get());
    return item ? item->house.Get() : nullptr;
}

bool AnyValidHouse(const World* world) {
    if (!world || !world->houses) return false;
    for (const Ref<House>& house : world->houses->houses)
        if (house && house->valid) return true;
    return false;
}

bool AnyHouse(const World* world) { return world && world->houses && !world->houses->houses.empty(); }

void PostDwarfMessage(const Worker& w, const char* text) {
    std::string line = text;
    FormatArg(line, w.AI::GetName());
    Messager::Instance()->AddMessage(-1, line, MESSAGE_CATEGORY_DWARF);
}

}  // namespace

void Worker::Say(const std::string& text, float seconds) {
    Helper* helper = Helper::PeekInstance();
    if (!helper) return;
    if (speechHint >= 0) helper->HideHint(speechHint);
    speechHint = -1;
    Frustum* frustum = Frustum::PeekInstance();
    if (!frustum || !frustum->IsCellVisible(cell)) return;
    HintRequest request;
    Game* game = Game::PeekInstance();
    request.layout = game && game->hud ? game->hud->GetLayout() : nullptr;
    request.position = position;
    request.anchor = HelpItem::ANCHOR_WORLD;
    request.name = "Speech";
    request.text = text;
    speechHint = helper->ShowHint(request, seconds);
}

void Worker::UpdateIdleNeeds(float dt) {
    (void)dt;
    if (state != AIAction::None) return;
    if ((job == AIAction::None || job == AIAction::FollowOther) && health < restHealth) {
        // The sleep request itself waits out both rest delays and a timed
        // action with a kind.
        RequestSleep(false);
        if (!bed) AddWish(wishKinds[AnyHouse(world) ? WISH_NOBED : WISH_NEED_HOME].Get(), false, false, -1);
    }
    if (state == AIAction::None && job == AIAction::None && GetSpeedFactor() == 1.0f) SeekConsumable();
}

void Worker::SeekConsumable() {
    if (directControl || timers[CONSUME_TIMER] > 0.0f) return;
    timers[CONSUME_TIMER] = Config::Instance()->doagaintime;
    DynamicEntity* drink = FindBeerOnTable();
    foodTarget = drink;
    if (!drink) return;
    SetJob(AIAction::UseTrolley);
    SetState(AIAction::None);
    StartJob();
}

bool Worker::GoSleep() {
    if (bed && !bed->bed) bed.Reset();
    if (!bed) {
        AIManager* board = AIManager::PeekInstance();
        if (board) bed = board->FindFreeBed();
    }
    House* house = bed ? HouseOfBed(*bed) : nullptr;
    if (bed) {
        // The house's verdict and rate as they are now.
        bed->houseValid = house && house->valid ? 1 : 0;
        bed->healRate = house ? house->comfortRate : 0.0f;
    }
    if (bed && bed->bed && bed->houseValid) return true;
    if (!bed && AnyValidHouse(world)) {
        PostDwarfMessage(*this, "%1: Can`t go sleep: No free bed for me.");
        Say(LocalizeUtf8("SpeechNoBed"), SPEECH_SECONDS);
        return false;
    }
    ClearWishes(true);
    AddWish(wishKinds[WISH_NEED_HOME].Get(), false, false, -1);
    PostDwarfMessage(*this, "%1: Can`t go sleep: No valid house.");
    return false;
}
