/*
 * A chest that opens instead of breaking and gives its contents once. A break only starts the
 * opening state; Update then waits for the skeleton's "prize" event, clears the stored flag and
 * hands out statistics, the biome prize and materials. Which of these happen depends on whether
 * the chest was opened on this side and whether the game is a network client.
 */
#include "objects/ChestEntity.h"

#include "data/BlockType.h"
#include "framework/media/SpineAnimationEntity.h"
#include "net/OnlineAchievements.h"
#include "net/NetworkHelper.h"
#include "objects/ItemLooks.h"
#include "session/Game.h"
#include "session/Render.h"
#include "world/World.h"

ChestEntity::ChestEntity(const Item* type) : ItemEntity(type), StateEntity(this) {
    ownSkeleton = true;
    AddStates(STATES, STATE_COUNT);
    // Set until the contents are given; saved with the object.
    storedFlag = 1;
}

ChestEntity::~ChestEntity() = default;

void ChestEntity::SetState(const HashStringBase<32>& state) {
    // Must come before the base call, which changes the current state compared here. An opening
    // that is set while sending is off doesn't count as this side's own.
    if (NetSendEnabled && current.hash != state.hash && state.hash == STATE_OPENING.hash) openedHere = true;
    StateEntity::SetState(state);
}

bool ChestEntity::OnBreak() {
    // A further break while it is opening or open doesn't start the opening again.
    if (!IsInState(STATE_OPENING) && !IsInState(STATE_OPEN)) SetState(STATE_OPENING);
    return false;
}

void ChestEntity::OnSignal(const std::string& key) {
    if (key == "dig") SetState(STATE_ON_ATTACK);
}

bool ChestEntity::Precache() {
    const bool before = graphicsReady_;
    if (graphicsReady_ || !item) return before;
    if (!item->Precache()) return false;
    graphicsReady_ = true;
    spine = MakeItemSpine(item.Get());
    if (spine && item->bits.Has(PROPERTY_SKIN)) {
        const std::string skin = item->FindValue(PROPERTY_SKIN).value.ToString();
        if (!skin.empty()) spine->SetSkin(skin);
    }
    // Gives the readiness from before the call, so the call that loads the graphics still returns
    // false and the next one true.
    return before;
}

bool ChestEntity::IsOnScreen() const { return Frustum::Instance()->IsPointVisible(position); }

bool ChestEntity::Update(float dt) {
    if (current.hash == 0) SetState(STATE_CLOSED);
    const bool alive = ItemEntity::Update(dt);
    if (spine) spine->Update(true, dt);
    Advance();
    if (!IsUnopened() || !IsInState(STATE_OPENING)) return alive;
    // Waits for the event only if there is a skeleton to send it and the chest is in view;
    // otherwise the contents come at once.
    if (spine && spine->currentEvent != "prize" && IsOnScreen()) return alive;

    // Cleared before anything is given, so later updates stop at the test above and nothing is
    // given twice.
    storedFlag = 0;
    const Game* game = Game::PeekInstance();
    const bool biome = game && game->IsBiomeLevel();
    if (openedHere && biome && item && item->bits.Has(PROPERTY_BOOST_CHEST)) {
        AddMatchStat(1, 1.0f);
        if (++boostChestsOpened >= BOOST_CHESTS_FOR_ACHIEVEMENT)
            OnlineAchievements::Unlock(ACHIEVEMENT_OVERBOOST, "ACH_OVERBOOST", false);
    }
    // The biome's main chest holds the match's prize, whichever side opened it.
    if (biome && item && item->bits.Has(PROPERTY_BIOME_MAIN_CHEST)) {
        if (openedHere) AddMatchStat(4, 50.0f);
        if (Game* running = Game::PeekInstance()) running->OnBiomeMainChestOpened(position);
    }
    // A client leaves the drop out; with no game at all the materials still fall.
    if (!game || !game->IsNetworkClient()) DropMaterials();
    return alive;
}

void ChestEntity::Render(const vec2<float>& scroll) {
    if (!visible) return;
    ItemEntity::Render(scroll);
    DrawItemSpine(spine.Get(), position + scroll);
}
