// The altar of the cave god. Once the clan is strong enough a shaman wakes
// it; it then fills over 40 to 60 minutes of game time in five stages, and
// resources laid on it as offerings speed it up and set the god's mood. Full,
// it calls the god, which reads the mood from the offerings. The stage shows
// in its animation, the mood ("angry", "neutral", "good") in its skin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "creatures/AI_Task.h"
#include "framework/media/SpineAniWrapper.h"
#include "objects/BattleEntity.h"
#include "session/EventsManager.h"

class DynamicEntity;
class SpineAnimationEntity;
class World;

// The resources laid on the altar at the cell (dropped objects in state 1)
// of the current World.
std::vector<DynamicEntity*> OfferingsAt(const vec2<int>& cell);
// The queued animation over the type's skeleton, made on the first asking;
// null without a skeleton. The cave god and its altar play theirs this way.
SpineAniWrapperMulti* LazyItemAnimation(Ref<SpineAnimationEntity>& spine, bool& tried,
                                        Ref<SpineAniWrapperMulti>& animation, Item* item);

class GodAltarEntity : public AI_TaskManagerV2, public BattleEntity {
public:
    static constexpr int KIND_ALTAR = 0x1000;
    static constexpr int MAX_OFFERINGS = 9;
    static constexpr int LAST_STAGE = 5;
    // The clan level from which the shaman comes.
    static constexpr int WAKE_LEVEL = 6;
    static constexpr int OFFERING_LAYER = 76;
    // Seconds an offering may take off the filling at most.
    static constexpr float MAX_BONUS = 120.0f;
    // The first filling and the later ones, in whole seconds.
    static constexpr int FIRST_DURATION_MIN = 2400;
    static constexpr int FIRST_DURATION_MAX = 3600;
    static constexpr int NEXT_DURATION_MIN = 1800;
    static constexpr int NEXT_DURATION_MAX = 3600;
    static constexpr float WATER_INTERVAL = 0.3f;
    // Without a "healt" of its type.
    static constexpr float DEFAULT_HEALTH = 300.0f;
    // The creature the first full altar introduces.
    static constexpr const char* NEW_CREATURE = "takmak";

    explicit GodAltarEntity(const Item* type);
    ~GodAltarEntity() override;

    bool Update(float dt) override;
    void Render(const vec2<float>& scroll) override;
    void Think() override;
    void HandleMessage(const std::string& key, const EntityMessage& value) override;
    // "chance" (a float) and "time_left" (seconds, a float).
    EntityMessage QueryValue(const std::string& key) override;
    int GetKind() override { return KIND_ALTAR; }
    // One cell.
    vec2<int> GetSize() override;
    // Its own fields, then the object's record. A completed altar loads
    // into a new cycle.
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    // Lays one unit of the resource on the altar; see the source.
    void AddOffering(int resource);
    // The god's chance of being pleased by what lies here.
    float Chance() const;
    std::vector<DynamicEntity*> Offerings() const;
    // The mood and the stage's animation.
    void ResetAppearance() override;
    // The skin by the chance.
    void RefreshMood();
    // The animation of the stage, or of the sleeping altar.
    void RefreshStageAnimation();
    // Whether the altar's centre is in the view.
    bool IsOnScreen() const override;
    // The skin a chance gives.
    static const char* MoodOf(float chance);
    SpineAniWrapperMulti* Animation();

    float waterTimer = 0.0f;
    float progress = 0.0f;
    float duration;
    uint8_t activated = 0;
    uint8_t firstCompletion = 1;
    int32_t stage = 0;
    int32_t lastStage = 0;
    uint8_t godRefused = 0;

private:
    // The first full altar: normal speed and the new creature's notice.
    void FirstCompletion();
    void LayOutOfferings(const std::vector<DynamicEntity*>& offerings) const;
    void BringIntoView();
    MsgExchange* God() const;

    Ref<SpineAnimationEntity> spine;
    Ref<SpineAniWrapperMulti> animation;
    bool spineTried = false;
};

// A creature met for the first time: no place, listed until the player
// opens it, which shows its page in the diary.
class NewCreatureEvent : public InfoEvent {
public:
    static constexpr int DIARY_PAGE = 1;

    NewCreatureEvent() : InfoEvent(INFO_EVENT_NEW_CREATURE, vec2<int>(0, 0)) {}
    bool IsActive() const override { return pending; }
    // Posts the diary notification once.
    void OnOpened() override;

    bool pending = true;
};
