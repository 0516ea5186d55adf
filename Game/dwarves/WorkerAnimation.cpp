// The dwarf's animation choice each frame: from its state, job, weapon,
// speed and surroundings; its footsteps, the soul rising from its body and
// the tool shown in its hand.
#include <cmath>
#include <vector>

#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAniWrapper.h"
#include "framework/media/SpineAnimationEntity.h"
#include "session/Sounds.h"
#include "skeleton/Skeleton.h"
#include "world/World.h"

namespace {

// These numbers are shared by hand with other code: WorkerClimb.cpp tests slots 55 to 58 by value,
// and the range checks below (40 to 49, 60 to 65, 86 to 89, 94 to 96) rely on related slots lying
// side by side. Renumbering one means going through all of those.
enum : int {
    ANI_STOP = 2, ANI_CLIMB = 4, ANI_ACTION = 8, ANI_DIES_END = 14, ANI_IDLE = 16, ANI_IDLE1 = 17, ANI_IDLE2 = 18,
    ANI_BOW = 23, ANI_ESCAPE = 24, ANI_RUN = 25, ANI_CRAFT = 28, ANI_RODAD_SHORT = 29, ANI_SWIM = 30,
    ANI_RODAD_BACK = 31, ANI_RODAD_BACK2 = 32, ANI_RODAD_BACK3 = 33, ANI_DANCE = 34, ANI_DANCE1 = 35,
    ANI_PLEASURE = 36, ANI_WALK_CARRY = 40, ANI_WALK_HAPPY = 41, ANI_WALK_SAD = 42, ANI_WALK_PISTOL = 43,
    ANI_WALK_RIFLE = 44, ANI_RUN_ATTACK_PISTOL = 45, ANI_RUN_ATTACK_RIFLE = 46, ANI_ESCAPE_PISTOL = 47,
    ANI_ESCAPE_RIFLE = 48, ANI_RUN_ATTACK = 49, ANI_WATER_GATHER = 50, ANI_SITTING = 51, ANI_MAGIC_ATTACK = 52,
    ANI_ROCK_CLIMB = 53, ANI_ROCK_CLIMB_DOWN = 54, ANI_ROCK_CLIMB_END = 55, ANI_ROCK_CLIMB_DOWN_END = 56,
    ANI_CLIMB_END = 57, ANI_CLIMB_DOWN_END = 58, ANI_ATTACK_PISTOL = 60, ANI_ATTACK_RIFLE = 63, ANI_IDLE_PISTOL = 70,
    ANI_IDLE_RIFLE = 71, ANI_DIALOG = 72, ANI_DIALOG5 = 77, ANI_SLIDE_OFF = 81, ANI_ROCK_CLIMB_FALL_OFF = 82,
    ANI_CLIMB_FALL_OFF = 83, ANI_ROCK_CLIMB_IDLE = 84, ANI_CLIMB_IDLE = 85, ANI_ATTACK_SPEAR = 86,
    ANI_ATTACK_MACE = 87, ANI_ATTACK_SWORD = 88, ANI_ATTACK_DAGGER = 89, ANI_DIG_UP = 90, ANI_DIG = 91,
    ANI_DIG_DOWN = 92, ANI_CUT = 93, ANI_BOW_HEAVY = 94, ANI_BOW_UP = 95, ANI_BOW_DOWN = 96, ANI_CATCHING = 97,
};

// Slots 40 to 49 cover the plain, armed and attacking gaits; 1, 24 and 25 lie outside that block
// and are named singly.
bool IsWalkingSlot(int slot) { return slot == 1 || slot == ANI_ESCAPE || slot == ANI_RUN || (slot >= 40 && slot <= 49); }

// Both ends are included.
bool Between(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

// Picks the animation by strict precedence: death, riding, hanging at an edge, sliding off,
// talking, then the general choice. The first case that applies wins, and the base class step,
// footsteps, soul and tool follow, because they read the slot chosen here.
void Worker::OnAnimationEvent(float dt) {
    // Play: set, and set again once a one-shot has run out.
    bool chosen = true;
    if (state == AIAction::Dead) {
        if (animationIndex == ANI_DIES_END && HasAnimation(ANI_DIES_END)) {
            // Started once in each mode, not again every frame.
            IAnimation* end = AnimationAt(ANI_DIES_END);
            if (landed) {
                // The looping test swaps the loop played in the air for the one-shot as soon as
                // the body lands; once that one-shot runs, neither test holds and it is left
                // alone.
                if (!end->IsActive() || end->IsLooping()) StartAnimation(false);
            } else if (end->GetEvent() == "fall" && !end->IsLooping()) {
                // While the body is still in the air, the animation's own "fall" event is the
                // moment to change to the loop, which lasts until landing.
                StartAnimation(true);
            }
        } else if (animationIndex > 39) {
            // A walk, attack or climb pose above 39 must not stay on a dead body. Lower slots are
            // left as they are.
            SetAnimationIndex(ANI_STOP);
        }
        chosen = false;
    } else if (lift || trolley) {
        // A rider keeps the pose of its ride.
        chosen = false;
    } else if (edgeFlags[1]) {
        if (animationIndex != ANI_CLIMB_IDLE) PlayAnimation(ANI_CLIMB_IDLE, true);
    } else if (edgeFlags[2]) {
        if (animationIndex != ANI_ROCK_CLIMB_IDLE) PlayAnimation(ANI_ROCK_CLIMB_IDLE, true);
    } else if (edgeFlags[0] && state != AIAction::Climb && state != AIAction::Fall) {
        // The slide is a one-shot. A dwarf without that animation gives a null slide below and
        // goes straight to falling, so it cannot hang here.
        if (animationIndex != ANI_SLIDE_OFF) PlayAnimation(ANI_SLIDE_OFF, false);
        IAnimation* slide = AnimationAt(ANI_SLIDE_OFF);
        if (!slide || slide->GetEvent() == "fall" || slide->IsFinished()) {
            // The flag is cleared before the state changes; left set, the Fall case of
            // ChooseWorkerAnimation would play a fall-off animation on top of the slide.
            edgeFlags[0] = false;
            climbCounters[0] = 1;
            SetState(AIAction::Fall);
        }
    } else if (job == AIAction::FollowOther && inDialog) {
        UpdateDialogAnimation();
    } else {
        chosen = ChooseWorkerAnimation();
    }
    // Stored before the base class step, so that it already holds this frame's answer when that
    // step runs.
    speciesChose = chosen ? 1 : 0;
    AI::OnAnimationEvent(dt);
    PlayFootsteps();
    FollowSoulPoint();
    // The tool is changed once per new weapon index, and not before an animation that shows tools
    // is playing. Until then attachedTool keeps the old index and the test repeats each frame.
    if (weaponIndex >= 0 && weaponIndex != attachedTool && ShowsTool(animationIndex) && world &&
        IsValidTypeIndex(world->resources, weaponIndex)) {
        const int slot = world->resources[static_cast<size_t>(weaponIndex)].equipSlot;
        attachedTool = weaponIndex;
        // An equip slot outside the tool-to-weapon range is drawn in the weapon slot.
        ShowSlotVisual(slot >= SLOT_TOOL1 && slot <= SLOT_WEAPON ? slot : SLOT_WEAPON, weaponIndex);
    }
}

// Can be called each frame with the same slot: a running animation is left alone, a finished one
// starts again, and a different one is switched to.
void Worker::PlaySlot(int slot) {
    if (animationIndex != slot) {
        SetAnimationIndex(slot);
    } else if (AnimationFinished(slot)) {
        StartAnimation(false);
    }
}

// Plays one turn of a conversation. The first call starts a random talking animation and shows a
// wish; later calls wait for it to finish, then clear this dwarf's inDialog and set the partner's,
// so the two take turns.
void Worker::UpdateDialogAnimation() {
    const bool talking =
        animationIndex == ANI_IDLE1 || animationIndex == ANI_IDLE2 || Between(animationIndex, ANI_DIALOG, ANI_DIALOG5);
    // Whether a turn is under way is read from the animation slot alone, so changing the slot from
    // elsewhere in mid-turn starts a new turn.
    if (!talking) {
        std::vector<int> present;
        for (int slot : {int(ANI_IDLE1), int(ANI_IDLE2), 72, 73, 74, 75, 76, 77})
            if (HasAnimation(slot)) present.push_back(slot);
        // With no talking animation at all the dwarf just idles, and no wish is shown.
        if (present.empty()) {
            SetAnimationIndex(ANI_IDLE);
            return;
        }
        PlayAnimation(present[static_cast<size_t>(RandomBelow(static_cast<int>(present.size())))], false);
        ClearWishes(true);
        // Phases 0, 1 and 5 draw from the first wish list and the others from the second; without
        // a world the phase counts as 0.
        const int phase = world ? world->dayPhase : 0;
        std::vector<Ref<Wish>>& list = idleWishes[phase == 0 || phase == 1 || phase == 5 ? 0 : 1];
        if (!list.empty())
            AddWish(list[static_cast<size_t>(RandomBelow(static_cast<int>(list.size())))].Get(), true, true, -1);
        return;
    }
    // The turn lasts exactly as long as its animation; there is no timer.
    if (!AnimationFinished(animationIndex)) return;
    SetAnimationIndex(ANI_IDLE);
    inDialog = false;
    // One dialog in twenty ends with both going back to work.
    if (RandomRange(0, 19) == 10) {
        SetJob(AIAction::None);
        if (dialogPartner) dialogPartner->SetJob(AIAction::None);
    } else if (dialogPartner) {
        // Hands the turn over: the partner's own OnAnimationEvent enters the dialog branch once
        // this is set, provided its job is still FollowOther.
        dialogPartner->inDialog = true;
    }
}

// Works in two passes with the water test between them. Digging, building, attacking and wall
// climbing keep their animations in water, while walking, falling and the gestures give way to
// swimming. Returns true when the matter is settled, even if the running animation was simply
// kept.
bool Worker::ChooseWorkerAnimation() {
    const ResourceType* held =
        world && IsValidTypeIndex(world->resources, weaponIndex) ? &world->resources[static_cast<size_t>(weaponIndex)] : nullptr;
    const bool pistol = held && held->properties.bits.Has(PROPERTY_PISTOL);
    const bool rifle = held && held->properties.bits.Has(PROPERTY_RIFLE);
    const bool staff = held && held->properties.bits.Has(PROPERTY_MAGIC);
    // A snapshot from before this call. Code that needs the slot after a PlayAnimation must read
    // animationIndex again, as the Fall case does.
    const int a = animationIndex;
    // Being in water counts after two sixtieths of a second, so a brief touch does not flip the
    // dwarf into swimming. Diving cancels that part, but not the swimming flag.
    const bool waterAround = swimming || (inWater && timeInWater > 2.0f / 60.0f && !diving);

    switch (state) {
        case AIAction::Dig: {
            const BlockType* type = currentOrder && world ? world->GetBlockType(currentOrder->param2) : nullptr;
            if (!type) {
                PlaySlot(ANI_DIG);
            } else if (type->HasPropertyOrParent(PROPERTY_WATER) && HasAnimation(ANI_WATER_GATHER)) {
                PlaySlot(ANI_WATER_GATHER);
            } else if (type->HasPropertyOrParent(PROPERTY_TREE)) {
                PlaySlot(ANI_CUT);
            } else {
                // The last path point is preferred to the order's cell, which serves when there is
                // no path.
                const vec2<int> goal = path && !path->points.empty()
                                           ? vec2<int>(path->points.back()->x, path->points.back()->y)
                                           : currentOrder->cell;
                // Vertical digging needs the goal in the dwarf's own column and both animations
                // present. Rows grow downwards: from cell (5,8), goal (5,7) digs up, (5,9) digs
                // down and (6,8) uses the sideways dig.
                if (goal.x == cell.x && goal.y != cell.y && HasAnimation(ANI_DIG_UP) && HasAnimation(ANI_DIG_DOWN))
                    PlaySlot(goal.y < cell.y ? ANI_DIG_UP : ANI_DIG_DOWN);
                else
                    PlaySlot(ANI_DIG);
            }
            return true;
        }
        case AIAction::Build:
            // workTimer counts down in DoBuildTask, so this is the last second of the work. A
            // three-second build crafts for two seconds first; one at the 0.7 second minimum plays
            // this from its start.
            if (HasAnimation(ANI_RODAD_SHORT) && workTimer <= 1.0f)
                PlaySlot(ANI_RODAD_SHORT);
            else
                PlaySlot(HasAnimation(ANI_CRAFT) ? ANI_CRAFT : ANI_ACTION);
            RefreshAnimations();
            return true;
        case AIAction::Attack:
            ChooseAttackAnimation(held, pistol, rifle, staff);
            return true;
        case AIAction::TimedAction:
            if (timedActionKind == TimedActionKind::kTrolleyRide && HasAnimation(ANI_SITTING)) {
                PlaySlot(ANI_SITTING);
                return true;
            }
            break;
        case AIAction::Climb: {
            if (timedActionKind == TimedActionKind::kClimbWall) {
                // A positive climbDirection means down. It is the remembered direction, so the
                // pose holds while the dwarf pauses on the wall.
                PlaySlot(climbDirection > 0 && HasAnimation(ANI_ROCK_CLIMB_DOWN) ? ANI_ROCK_CLIMB_DOWN : ANI_ROCK_CLIMB);
                return true;
            }
            // The moves over an edge and out of a hole end when their
            // animation has finished (the climb reads that later in the
            // frame), so they are started once and never repeated.
            const auto playOnce = [this](int slot) {
                if (animationIndex != slot) PlayAnimation(slot, false);
            };
            if (timedActionKind == TimedActionKind::kClimbEdge) {
                playOnce(climbDirection > 0 && HasAnimation(ANI_ROCK_CLIMB_DOWN_END) ? ANI_ROCK_CLIMB_DOWN_END
                                                                                     : ANI_ROCK_CLIMB_END);
                return true;
            }
            if (timedActionKind == TimedActionKind::kClimbHole) {
                playOnce(climbDirection > 0 && HasAnimation(ANI_CLIMB_DOWN_END) ? ANI_CLIMB_DOWN_END : ANI_CLIMB_END);
                return true;
            }
            break;
        }
        default:
            break;
    }
    if (waterAround) {
        // A dwarf without a swimming animation uses the ladder climb in water.
        SetAnimationIndex(HasAnimation(ANI_SWIM) ? ANI_SWIM : ANI_CLIMB);
        if (state == AIAction::CantDo) SetState(AIAction::None);
        return true;
    }
    switch (state) {
        case AIAction::Walk:
        case AIAction::AlignToCell:
        case AIAction::StepLeft:
        case AIAction::StepRight:
            if (velocity.x == 0.0f) {
                // Standing still in a walking state must not leave the legs moving; poses that are
                // not a gait are kept.
                if (IsWalkingSlot(a)) SetAnimationIndex(ANI_STOP);
                return true;
            }
            // The gait is chosen once, when walking begins. A later change of speed, load or
            // health does not show until the dwarf has left the walking slots.
            if (IsWalkingSlot(a)) return true;
            PlayAnimation(ChooseWalk(pistol, rifle), true);
            return true;
        case AIAction::Fall:
            if (!edgeFlags[0]) break;
            // Only a fall from a bare wall or from no timed action has a fall-off animation; for
            // other kinds the flag is just dropped.
            if (timedActionKind == TimedActionKind::kClimbWall || timedActionKind == 0) {
                const int slot =
                    timedActionKind == TimedActionKind::kClimbWall ? ANI_ROCK_CLIMB_FALL_OFF : ANI_CLIMB_FALL_OFF;
                // Slots 20 to 22 are not interrupted. As the index then differs from the wanted
                // slot, the test below clears the flag.
                if (a != slot && !Between(a, 20, 22)) PlayAnimation(slot, false);
                // The fall-off just started is running: the flag stays until it ends.
                if (animationIndex != slot || AnimationFinished(slot)) edgeFlags[0] = false;
            } else {
                edgeFlags[0] = false;
            }
            return true;
        case AIAction::Catch:
            if (a != ANI_CATCHING) PlayAnimation(ANI_CATCHING, false);
            return true;
        case AIAction::Rodad: {
            const bool running = a == ANI_RODAD_BACK || a == ANI_RODAD_BACK2 || a == ANI_RODAD_BACK3;
            // Starts one of two loops at even odds. Past the middle of the loop there is a one in
            // ten chance per call to change to the third, which then runs until the state ends.
            if (!running) {
                PlayAnimation(RandomRange(0, 1) == 0 ? ANI_RODAD_BACK : ANI_RODAD_BACK2, true);
            } else if (a != ANI_RODAD_BACK3 && HasAnimation(ANI_RODAD_BACK3) && HalfPlayed(a) && RandomRange(0, 9) == 5) {
                PlayAnimation(ANI_RODAD_BACK3, true);
            }
            return true;
        }
        case AIAction::WaveAlert:
            PlaySlot(ANI_PLEASURE);
            return true;
        case AIAction::WaveAlertAlt:
            if (a != ANI_DANCE && a != ANI_DANCE1) {
                // Number of times ANI_DANCE plays before ANI_DANCE1. With 4, the first three
                // finishes leave 3, 2 and 1 and replay it, and the fourth reaches 0 and switches.
                // After ANI_DANCE1 the next round is 2 or 3 long.
                danceCounter = RandomRange(4, 5);
                PlayAnimation(ANI_DANCE, false);
            } else if (AnimationFinished(a)) {
                if (a == ANI_DANCE && --danceCounter <= 0) {
                    PlayAnimation(ANI_DANCE1, false);
                } else if (a == ANI_DANCE1) {
                    danceCounter = RandomRange(2, 3);
                    PlayAnimation(ANI_DANCE, false);
                } else {
                    PlayAnimation(ANI_DANCE, false);
                }
            }
            return true;
        default:
            break;
    }
    if ((pistol || rifle) && idleTime > 5.0f) {
        std::vector<int> present;
        if (HasAnimation(ANI_IDLE_PISTOL)) present.push_back(ANI_IDLE_PISTOL);
        if (HasAnimation(ANI_IDLE_RIFLE)) present.push_back(ANI_IDLE_RIFLE);
        // A pose already taken runs on; the plain idle too when no gun pose exists.
        if (a != ANI_IDLE_PISTOL && a != ANI_IDLE_RIFLE && !(present.empty() && a == ANI_IDLE))
            PlayAnimation(present.empty() ? ANI_IDLE
                                          : present[static_cast<size_t>(RandomBelow(static_cast<int>(present.size())))],
                          true);
        return true;
    }
    // The states that reach this point have no pose of their own here, such as a ladder climb or a
    // plain fall. A slot of 40 or more would be left over from an earlier action, so it is reset.
    if (state != AIAction::None && state != AIAction::TimedAction && state != AIAction::WaitForPath && a >= 40) {
        SetAnimationIndex(ANI_STOP);
        return true;
    }
    return false;
}

// The order of the tests is the priority: attacking, fleeing, running, a gun in hand, high
// spirits, a load, poor health, then the plain walk in slot 1.
int Worker::ChooseWalk(bool pistol, bool rifle) {
    if (job == AIAction::Attack) {
        // The melee charge is for dwarves that do not fight at range; a bowman falls through to
        // the plain run.
        if (HasAnimation(ANI_RUN_ATTACK) && !ranged) return ANI_RUN_ATTACK;
        return pistol ? ANI_RUN_ATTACK_PISTOL : rifle ? ANI_RUN_ATTACK_RIFLE : ANI_RUN;
    }
    if (job == AIAction::Escape) return pistol ? ANI_ESCAPE_PISTOL : rifle ? ANI_ESCAPE_RIFLE : ANI_ESCAPE;
    const float speed = GetSpeed();
    // Above 1.1 running beats the gun walks. At 1.05 a rifleman gets ANI_WALK_RIFLE, while an
    // unarmed dwarf gets ANI_WALK_HAPPY.
    if (speed > 1.1f && HasAnimation(ANI_RUN)) return ANI_RUN;
    if (pistol) return ANI_WALK_PISTOL;
    if (rifle) return ANI_WALK_RIFLE;
    if (speed > 1.0f && HasAnimation(ANI_WALK_HAPPY)) return ANI_WALK_HAPPY;
    if (carried.size() >= 2 && HasAnimation(ANI_WALK_CARRY)) return ANI_WALK_CARRY;
    if (health < 0.4f * maxHealth && HasAnimation(ANI_WALK_SAD)) return ANI_WALK_SAD;
    return 1;
}

// Called each frame of an attack. Every branch lets a running blow or shot finish before it starts
// the next, so the aim is fixed when the animation starts.
void Worker::ChooseAttackAnimation(const ResourceType* held, bool pistol, bool rifle, bool staff) {
    const int a = animationIndex;
    // The angle of (|dx|, dy) to the target, degrees; up is negative y.
    float degrees = 0.0f;
    // Without a target the angle stays 0 and the level animation is used.
    if (IEnemyBase* target = GetTarget()) {
        const vec2<float> to = target->GetPosition() - position;
        // Taking |dx| makes left and right alike, so the result lies between -90 and 90. A target
        // 30 left and 40 up gives about 53 degrees, enough for the upward shot with gun or bow.
        degrees = std::atan2(-to.y, std::fabs(to.x)) * 180.0f / 3.14159265f;
    }
    if (ranged && staff) {
        PlaySlot(ANI_MAGIC_ATTACK);
        return;
    }
    if (ranged && (pistol || rifle)) {
        if (Between(a, 60, 65) && !AnimationFinished(a)) return;
        const int base = pistol ? ANI_ATTACK_PISTOL : ANI_ATTACK_RIFLE;
        // The three slots of each gun are level, up and down in that order: at 53 degrees a pistol
        // plays 61 and a rifle 64.
        const int slot = degrees > 35.0f ? base + 1 : degrees < -35.0f ? base + 2 : base;
        PlayAnimation(slot, false);
        return;
    }
    if (ranged) {
        if ((a == ANI_BOW || Between(a, 94, 96)) && !AnimationFinished(a)) return;
        int slot = ANI_BOW;
        // A heavy weapon has one animation for all angles, so this test comes before them.
        if (held && held->properties.bits.Has(PROPERTY_HEAVY))
            slot = ANI_BOW_HEAVY;
        else if (degrees > 45.0f)
            slot = ANI_BOW_UP;
        else if (degrees < -45.0f)
            slot = ANI_BOW_DOWN;
        PlayAnimation(slot, false);
        return;
    }
    if ((Between(a, 86, 89) || a == ANI_ACTION) && !AnimationFinished(a)) return;
    // Bare hands or a tool: the "action" blow, which carries the hit cue
    // (slot 0 holds no animation, so a dwarf without one of the four
    // weapons never struck again after its first blow).
    int slot = ANI_ACTION;
    // For a weapon with several of these properties the first match wins: sword, spear, mace,
    // dagger.
    if (held && held->properties.bits.Has(PROPERTY_SWORD))
        slot = ANI_ATTACK_SWORD;
    else if (held && held->properties.bits.Has(PROPERTY_SPEAR))
        slot = ANI_ATTACK_SPEAR;
    else if (held && held->properties.bits.Has(PROPERTY_MACE))
        slot = ANI_ATTACK_MACE;
    else if (held && held->properties.bits.Has(PROPERTY_DAGGER))
        slot = ANI_ATTACK_DAGGER;
    PlayAnimation(slot, false);
}

// False for anything but a skeletal animation with frames. The comparison is strict: with 20
// frames it turns true at frame 11.
bool Worker::HalfPlayed(int slot) {
    auto* skeletal = dynamic_cast<SpineAniWrapper*>(AnimationAt(slot));
    if (!skeletal || !skeletal->entity) return false;
    const int frames = skeletal->entity->GetFrameCount();
    return frames > 0 && skeletal->entity->GetCurrentFrame() * 2 > frames;
}

void Worker::PlayFootsteps() {
    const int a = animationIndex;
    // Running and the gun gaits make no step sound here.
    if (!(a == 1 || a == ANI_ESCAPE || a == ANI_SWIM || a == 40 || a == 41 || a == 42)) return;
    IAnimation* current = AnimationAt(a);
    if (!current || current->GetEvent() != "step") return;
    // Cleared as soon as it is seen, otherwise the same step would sound again on the next frame.
    current->ClearEvent();
    const char* sound = nullptr;
    if (swimming) {
        // Swimming comes before the ground test, so the block under a swimmer is not heard.
        sound = "gnome_swim";
    } else if (const BlockType* type = world ? world->GetBlockTypeAt(rawCell.x, rawCell.y + 1) : nullptr) {
        // The first matching material wins. Dirt, sand and stone also count when a parent block
        // has them, while snow must be the block's own property.
        if (type->HasPropertyOrParent(PROPERTY_DIRT) || type->HasPropertyOrParent(PROPERTY_SAND))
            sound = "gnome_step_dirt";
        else if (type->HasPropertyOrParent(PROPERTY_STONE))
            sound = "gnome_step_stone";
        else if (type->properties.bits.Has(PROPERTY_SNOW))
            sound = "gnome_step_snow";
        else if (type->stayon || (type->primaryResource && type->primaryResource->application == APPLICATION_BLOCK))
            sound = "gnome_step_wood";
    }
    // Ground of no known kind is silent.
    if (!sound) return;
    Sounds* bank = Sounds::Instance();
    bank->Play(bank->GetSound(sound), position);
}

void Worker::FollowSoulPoint() {
    if (state != AIAction::Dead || animationIndex != ANI_DIES_END) return;
    // The soul vanishes with the end of the animation, whatever the slot's last colour was.
    if (AnimationFinished(ANI_DIES_END)) {
        soulAlpha = 0.0f;
        return;
    }
    auto* skeletal = dynamic_cast<SpineAniWrapper*>(AnimationAt(ANI_DIES_END));
    if (!skeletal || !skeletal->entity) return;
    // The facing and the skeleton's scale come with the point.
    soulOffset = skeletal->entity->GetBonePosition("point", facing, drawScale);
    // The alpha is the "spirit" slot's colour as the animation leaves it, not
    // a tint set from outside (none is), so that the soul fades with it.
    soulAlpha = 0.0f;
    // The red channel serves as the alpha, rounded to steps of 1/255: 0.5 becomes 128/255. Without
    // a skeleton or a "spirit" slot the soul stays hidden.
    if (skel::Skeleton* body = skeletal->entity->GetSkeleton())
        if (const skel::Slot* spirit = body->FindSlot("spirit"))
            soulAlpha = std::round(spirit->color.r * 255.0f) / 255.0f;
}
