// The agent's tuning values from its creature description, its map icon,
// its sounds and its animations.
#include <memory>
#include <string>
#include <utility>

#include "creatures/AI.h"
#include "creatures/AIDescription.h"
#include "data/ParamReaders.h"
#include "data/XmlLoader.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "session/Sounds.h"
#include "session/Sprite.h"
#include "world/World.h"

void AI::LoadParams(engXmlNode& element) {
    element = XmlLoader::Instance()->GetCreatureNode(name);
    if (!element) return;
    const std::shared_ptr<const AIDescription> description = DescribeAI(element);
    const AIDescription& d = *description;

    height = d.ParamInt("height", 0);
    width = d.ParamInt("width", 0);
    drawScale = d.ParamFloat("scale", 0.0f);
    // None: the body's height in cells.
    if (drawScale == 0.0f) drawScale = static_cast<float>(height) / static_cast<float>(CellSize());
    capacity = d.ParamInt("capacity", 0);
    fallHeight = d.ParamInt("fall_height", 100);
    walkSpeed = d.ParamInt("walk_speed", 0);
    climbSpeed = d.ParamInt("climbs_speed", 0);
    ladderClimbSpeed = d.ParamInt("climbs_ladder_speed", climbSpeed);
    maxHealth = d.ParamFloat("healt", 0.0f);
    satiety = d.ParamInt("satiety", 0);
    if (satiety < 0) satiety = 0;
    health = maxHealth;
    food = 0.8f * static_cast<float>(satiety);
    radius = d.ParamInt("radius", 0);
    shotTime = d.ParamFloat("shot_time", 1.3f);
    drowningTime = d.ParamFloat("water_die_time", 30.0f);
    // Present at all sets it, whatever its value.
    useJumpBegin = d.Param("use_jump_begin") ? 1 : 0;

    if (!d.mapIcon.empty()) markerSource = description;

    // The slots are ordered die, scary, extreme fall, attack, ambient, step,
    // battle, dig; the description lists the names apart.
    static const int kSlots[kAISoundCount] = {SOUND_AMBIENT, SOUND_EXTREME_FALL, SOUND_SCARY,  SOUND_DIE,
                                              SOUND_ATTACK,  SOUND_STEP,         SOUND_BATTLE, SOUND_DIG};
    Sounds* bank = Sounds::Instance();
    for (size_t i = 0; i < kAISoundCount; ++i)
        sounds[kSlots[i]] = bank->CreateInstance(bank->GetSound(d.soundNames[i]));

    FillAnimationNames();
    if (loadAnimations) {
        LoadAnimations(element);
        // Decided here, once, so that a save can carry the choices.
        LoadAnimationSlots(element);
    }

    box.SetSize(static_cast<float>(width), 0.65f * static_cast<float>(height));
}

Sprite* AI::Marker() {
    if (markerSource) {
        const std::shared_ptr<const AIDescription> source = std::move(markerSource);
        marker = new Sprite();
        if (!marker->SetImageFile(source->mapIcon) || !marker->Load()) marker.Reset();
    }
    return marker.Get();
}
