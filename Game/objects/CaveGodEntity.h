// The god of the caves. The altar calls it up at its cell; it waits for the
// offerings lying there, then rewards the colony (animals, precious
// resources and a spreading forest) or punishes it (quakes, earth turned to
// sand, blocks torn out beside it), and hides again. Its queue of animation
// tasks drives the visit; the named events of its skeleton do the deeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "creatures/AI_Task.h"
#include "framework/media/SpineAniWrapper.h"
#include "objects/ItemEntity.h"

class DynamicEntity;
class SpineAnimationEntity;

class CaveGodEntity : public ItemEntity, public AI_TaskManagerV2 {
public:
    // More offerings than this end the idle wait at once.
    static constexpr int OFFERINGS_TO_HURRY = 8;
    // The number of angry visits in a row after which the god stays away,
    // unless the type's "count" says otherwise (kept in 2..100).
    static constexpr int DEFAULT_ANGER_LIMIT = 2;
    // Back and front halves of the god around the creatures.
    static constexpr int BACK_LAYER = 5;
    static constexpr int FRONT_LAYER = 90;

    explicit CaveGodEntity(const Item* type);
    ~CaveGodEntity() override;

    bool Update(float dt) override;
    // Both halves; the draw passes ask for one each.
    void Render(const vec2<float>& scroll) override;
    void RenderPass(const vec2<float>& scroll, bool front);
    void DrawImages(const vec2<float>& scroll) override;
    // The visit decision once the god has arrived and is ready.
    void Think() override;
    void HandleMessage(const std::string& key, const EntityMessage& value) override;
    // "can_arrive": whether the angry visits in a row stay below the limit.
    EntityMessage QueryValue(const std::string& key) override;
    // arrived, sandRadius, forestRadius, angerCount, then the object's
    // record. A loaded god is hidden and waits to be called again.
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    // Comes up at the altar's cell and queues its arrival; nothing while it
    // is there or without an altar.
    void Spawn();
    // Acts on a skeleton event named by the type's event params.
    void OnSpineEvent(const std::string& event);
    // Animals and a heap of one precious resource at the gift bone.
    void GiveGifts();
    // The offerings lying at the god's cell.
    std::vector<DynamicEntity*> Offerings() const;
    // A named "param" text of the type; empty when absent.
    std::string Param(const char* name) const;
    // The god's animation over its skeleton; null without one.
    SpineAniWrapperMulti* Animation();

    uint8_t arrived = 0;
    uint8_t ready = 0;
    int32_t sandRadius = 3;
    int32_t forestRadius = 3;
    int32_t angerCount = 0;

private:
    // Shakes the game's view.
    void Shake(float amplitude);
    void PlaySound(const char* name);
    // The 7 x 7 cells on one side of the god, each dug twice.
    void Blow(int fromX, int toX);

    Ref<SpineAnimationEntity> spine;
    Ref<SpineAniWrapperMulti> animation;
    bool spineTried = false;
};
