// The altar shaman's frame, its choices when the queue runs empty, its
// answers to blows, its magic and its way through built blocks.
#include "fauna/AltarShaman.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "creatures/AI_Tasks.h"
#include "creatures/IEnemyBase.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMakers.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "framework/core/EntityMessage.h"
#include "framework/core/Random.h"
#include "framework/core/ValueAnimations.h"
#include "framework/core/engTextFile.h"
#include "monsters/MonstersManager.h"
#include "objects/BattleEntity.h"
#include "objects/ItemEntity.h"
#include "objects/MFireball.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "session/Sounds.h"
#include "ui/FastPanelDialog.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/WorldCell.h"
#include "world/water/Water.h"

namespace {

// All go-to tasks of the shaman carry the same flags, strolls, guard walks and flights alike, so a
// change here reaches each of them.
constexpr int GOAL_FLAGS = 1;
// The shared value 27, which the shaman shows while it talks.
constexpr int TALK_STATE = AIAction::Eating;
// Handed to RandomSign both for the stroll at the altar and for the flight after a blow, so a
// change moves both.
constexpr int WALK_RANGE = 5;
// ReadDialog stops at 1048576 bytes. A longer file is cut there, and the cut piece becomes the
// last line.
constexpr int DIALOG_LIMIT = 1 << 20;

// Without an Effecter nothing is drawn, so callers need no test of their own.
void ShowPortal(const vec2<float>& at) {
    if (Effecter* effects = Effecter::PeekInstance())
        effects->SpawnSmallPortal(at);
}

// A point message's cell; (0, 0) for any other value or for floats no cell
// can have.
vec2<int> PointCell(const EntityMessage& value) {
    if (value.kind != EntityMessage::KIND_POINT) return vec2<int>(0, 0);
    const float x = value.FloatAt(0);
    const float y = value.FloatAt(1);
    constexpr float kLimit = 1.0e9f;
    // Tested before the casts, because turning a float that int cannot hold into an int is
    // undefined. The limit of 1.0e9 stays below the int maximum of 2147483647.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kLimit || std::fabs(y) > kLimit)
        return vec2<int>(0, 0);
    // The casts cut toward zero: 12.9 becomes 12 and -0.5 becomes 0.
    return vec2<int>(static_cast<int>(x), static_cast<int>(y));
}

}  // namespace

AltarShaman::AltarShaman(const HashStringBase<32>& typeName, const vec2<int>& cell_) : Monster(typeName, cell_, KIND) {
    // Its walks are tasks of its own queue: the creature's go-to step would
    // end them (job 39) before their path arrives.
    roams = 0;
}

// Puts back the starting values of the script but keeps dialogLines, which come with the
// description and not with a save. An altarId of 0 makes Update search again, and an altarCell of
// (0, 0) tells Think that the altar is not known yet.
void AltarShaman::ResetScript() {
    altarId = 0;
    altarCell = vec2<int>(0, 0);
    anger = 0.0f;
    portalTimer = 0.0f;
    nextLine = 0;
    talkCooldown = TALK_START_COOLDOWN;
    talkCount = 0;
    hintId = -1;
    altarFight = false;
}

// --- description and saves ---

std::vector<std::string> AltarShaman::SplitDialog(const std::string& text) {
    // Example: "Hi \r\n\n Yo" gives the three lines "Hi", "" and "Yo", while "A\n" gives just "A",
    // since a closing line feed opens no further line.
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::string line;
    auto keep = [&lines](std::string& raw) {
        const size_t first = raw.find_first_not_of(' ');
        // A line of spaces alone has no first character to cut from. It is kept as an empty line,
        // so the number of lines still matches the text.
        if (first == std::string::npos) {
            lines.emplace_back();
        } else {
            const size_t last = raw.find_last_not_of(' ');
            lines.push_back(raw.substr(first, last - first + 1));
        }
        // raw is the caller's own buffer. Unless it is emptied here, the next line would begin
        // with the text of this one.
        raw.clear();
    };
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n')
            keep(line);
        else
            line.push_back(c);
    }
    // A last line without its line feed is a line too.
    if (!line.empty() || text.back() != '\n') keep(line);
    return lines;
}

void AltarShaman::ReadDialog() {
    // Cleared before the file is opened, so a file that cannot be opened leaves no lines, and
    // SayNextLine then returns without speaking.
    dialogLines.clear();
    // From the program folder through the engine's files, never as a
    // packed resource.
    engTextFile file("data/shaman_dialogs.txt", engFile::MODE_MEMORY);
    if (!file.IsOpen()) return;
    std::string text;
    char byte = 0;
    while (text.size() < static_cast<size_t>(DIALOG_LIMIT) && file.Read(&byte, 1)) text.push_back(byte);
    dialogLines = SplitDialog(text);
}

void AltarShaman::LoadParams(engXmlNode& element) {
    // Asked before the base call, which takes the element by a reference it may change.
    const bool described = element.IsValid();
    Monster::LoadParams(element);
    // Set again after the base has read the description, so that the constructor's choice holds
    // whatever the base did with it.
    roams = 0;
    if (described) ReadDialog();
}

bool AltarShaman::Load(engFile& stream) {
    const bool loaded = Creature::Load(stream);
    // The tasks that would end a loaded job are not in the save. A job left at Attack would make
    // Think return early with nothing in the queue to clear it, so job and state start from None,
    // even when the base load fails.
    SetJob(AIAction::None);
    SetState(AIAction::None);
    // The script starts over: the altar is found again by the update.
    ResetScript();
    return loaded;
}

// --- frame ---

void AltarShaman::Update(float dt) {
    // Stuck inside a block: it goes. One a frame, so a block that will not
    // break cannot hold the frame.
    if (world && falls && world->IsBlocked(cell.x, cell.y, false, false, cell))
        world->DestroyBlock(cell.x, cell.y, -1, 0, 0, true, true);
    // The creature's own step comes first, then the task queue, and the timers last, so tasks and
    // choices made in this frame still see the timer values of the frame before.
    Monster::Update(dt);
    AI_TaskManagerV2::Update(dt);
    if (portalTimer > 0.0f) portalTimer -= dt;
    if (talkCooldown > 0.0f) talkCooldown -= dt;
    if (anger > 0.0f) anger -= dt;
    // Searched for in each frame until an altar turns up. From then on the id and the cell are
    // kept as found, until ResetScript clears them.
    if (altarId == 0 && world) {
        if (ItemEntity* altar = world->FindEntityWithProperty(PROPERTY_GOD_ALTAR)) {
            altarId = static_cast<int32_t>(altar->id);
            altarCell = altar->GetCell();
        }
    }
    // The bubble follows the shaman while it is on screen. Its id is dropped as soon as the helper
    // is gone or the shaman leaves the screen, so that no later frame uses it.
    if (hintId >= 0) {
        Helper* helper = Helper::PeekInstance();
        if (!helper) {
            hintId = -1;
        } else if (IsOnScreen()) {
            helper->SetHintPosition(hintId, position);
        } else {
            helper->HideHint(hintId);
            hintId = -1;
        }
    }
}

float AltarShaman::GetSpeedFactor() {
    // In flight the factor is a plain 2 and the monster's own factor is not applied on top.
    if (job == AIAction::Escape || job == AIAction::EscapeFromCell) return 2.0f;
    return Monster::GetSpeedFactor();
}

// --- choices ---

void AltarShaman::ReturnByPortal() {
    // The queue is emptied first so that no older walk runs before or between the steps.
    // HandleMessage does the work: "b_portal" fades the shaman out, the wait leaves time for that,
    // and "e_portal" puts it on altarCell. The altar's cell must therefore be known, which Think
    // checks before both calls.
    SetState(AIAction::None);
    ClearTasks();
    AddTask(new AI_TaskSendMessage(this, "b_portal"));
    AddTask(new AI_TaskWait(2.0f));
    AddTask(new AI_TaskSendMessage(this, "e_portal"));
}

void AltarShaman::Think() {
    // A choice is made only when the queue has run empty, so a chain of tasks is never cut short
    // from here. The choices below go by rank: portal, running jobs, talk, guard, stroll.
    if (!queue.empty()) return;
    altarFight = false;
    const bool altarKnown = altarCell != vec2<int>(0, 0);
    if (portalTimer <= 0.0f) {
        // Minutes turned into seconds: a draw of 30 gives 1800. The timer is drawn again even when
        // no return follows, so on the altar's own row the next test waits a whole new period.
        portalTimer = static_cast<float>(RandomRange(25, 40)) * 60.0f;
        if (altarKnown && cell.y != altarCell.y) {
            ReturnByPortal();
            return;
        }
    }
    if (altarKnown && cell != altarCell) {
        const Water* water = Water::PeekInstance();
        // Ten cells along a row give 100, which is still allowed; eleven give 121 and send it
        // home.
        if ((water && water->HasLevel(cell, 3)) || CellDistanceSq(altarCell) > STRAY_RANGE_SQ) {
            ReturnByPortal();
            return;
        }
    }
    // Stands after the portal cases, so a shaman that flees or fights can still be brought back,
    // but it neither talks nor strolls.
    if (job == AIAction::Attack || job == AIAction::EscapeFromCell || job == AIAction::Escape) return;

    if (talkCooldown <= 0.0f && std::abs(cell.x - altarCell.x) > 1 && IsOnScreen()) {
        // The count is tested before it is raised, so talks start at counts 0 to 4. That makes
        // five talks, and the next try sets the count back and waits out TALK_PAUSE instead.
        if (talkCount > TALKS_BEFORE_PAUSE) {
            talkCount = 0;
            talkCooldown = TALK_PAUSE;
            return;
        }
        ++talkCount;
        SetState(TALK_STATE);
        // The line is spoken when the queue reaches this message, not here. The talking state set
        // above lasts through the wait, until the last task clears it.
        AddTask(new AI_TaskSendMessage(this, "dialog"));
        AddTask(new AI_TaskWait(4.0f));
        AddTask(new AI_TaskSetState(this, AIAction::None, AIAction::None));
        return;
    }

    if (cell == altarCell) {
        float timeLeft = 0.0f;
        bool answered = false;
        EnemyManager* enemies = EnemyManager::PeekInstance();
        IEnemyBase* target = enemies ? enemies->FindTarget(static_cast<uint32_t>(altarId)) : nullptr;
        // An object's target stands in for it in fights only: the question
        // goes to the altar itself.
        auto* stand = dynamic_cast<BattleTarget*>(target);
        // With no target at all the cast gives null and so does this, which skips the question.
        // Only a BattleTarget is swapped for its owner.
        MsgExchange* altar = stand ? static_cast<MsgExchange*>(stand->owner) : target;
        if (altar) {
            const EntityMessage answer = altar->QueryValue("time_left");
            answered = true;
            if (answer.kind == EntityMessage::KIND_INT)
                timeLeft = static_cast<float>(answer.IntAt(0));
            else if (answer.kind == EntityMessage::KIND_FLOAT)
                timeLeft = answer.FloatAt(0);
        }
        // answered tells an altar with 0 left from no altar to ask; without it a missing target
        // would also bring on the guard. With 45 left the shaman stands guard for 55, ten longer
        // than the countdown.
        if (answered && timeLeft < GUARD_TIME_LEFT) {
            altarFight = true;
            talkCooldown = TALK_AFTER_HIT;
            const int side = RandomSign(2);
            AddTask(new AI_TaskGoto(this, new PathMonster(this, new PathContainer),
                                    vec2<int>(altarCell.x + side, altarCell.y), AIAction::Roam, GOAL_FLAGS));
            AddTask(new AI_TaskSetState(this, AIAction::Attack, AIAction::Attack));
            // The way takes the sign opposite to the side: at a side of 1 it is set to -1.
            AddTask(new AI_TaskSetWay(this, static_cast<int8_t>(side > 0 ? -1 : 1)));
            AddTask(new AI_TaskWait(timeLeft + 10.0f));
            AddTask(new AI_TaskSetState(this, AIAction::None, AIAction::None));
            return;
        }
        // The stroll has two halves: from the altar's cell it walks off, and from any other cell
        // the branch below leads it back to the altar.
        AddTask(new AI_TaskGoto(this, new PathWalk(this, new PathContainer, RandomSign(WALK_RANGE)), vec2<int>(0, 0),
                                AIAction::Roam, GOAL_FLAGS));
    } else {
        AddTask(new AI_TaskGoto(this, new PathMonster(this, new PathContainer), altarCell, AIAction::Roam,
                                GOAL_FLAGS));
    }
    // A draw of 0.5 gives (0.5 + 1) * 2 = 3 for the rest between two walks.
    AddTask(new AI_TaskIdle((RandomUnit() + 1.0f) * 2.0f, this));
}

// --- messages ---

void AltarShaman::HandleMessage(const std::string& key, const EntityMessage& value) {
    if (key == "destroy") {
        const vec2<int> at = PointCell(value);
        if (!world) return;
        // Broken before the water is added, so the water goes into a cell that has been opened.
        // The message comes from the chain that UpdateMovement queues.
        world->DestroyBlock(at.x, at.y, -1, 0, 0, false, true);
        if (Water* water = Water::PeekInstance()) {
            water->AddWater(at, 5);
            water->ActivateCell(at);
        }
    } else if (key == "b_portal") {
        cellChanged = 1;
        AddAnimation(new AniFadeOut(1.0f), 0.0f, false);
        ShowPortal(position);
    } else if (key == "e_portal") {
        // The move falls between the fade out of "b_portal" and the fade in below, so the jump
        // across the map is hidden.
        SetCell(altarCell.x, altarCell.y);
        AddAnimation(new AniFadeIn(1.1f), 0.0f, false);
        ShowPortal(position);
    } else if (key == "magic") {
        CastMagic();
    } else if (key == "dialog") {
        SayNextLine();
    }
}

void AltarShaman::SayNextLine() {
    // Also covers an empty dialog, where index 0 is already past the end.
    if (nextLine < 0 || nextLine >= static_cast<int32_t>(dialogLines.size())) return;
    if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("goblin_speak", position);
    const std::string text = dialogLines[static_cast<size_t>(nextLine)];
    // Moved on even when there is no Helper to show the line, so the dialog does not stick at one
    // place.
    ++nextLine;
    if (Helper* helper = Helper::PeekInstance()) {
        // A bubble still on screen would take the new line's place and keep
        // the old text: it goes first.
        if (hintId >= 0) helper->HideHint(hintId);
        hintId = -1;
        HintRequest request;
        Game* game = Game::PeekInstance();
        request.layout = game && game->hud ? game->hud->GetLayout() : nullptr;
        request.position = position;
        request.anchor = HelpItem::ANCHOR_WORLD;
        request.name = "Speech";
        request.text = text;
        hintId = helper->ShowHint(request, LINE_SECONDS);
    }
    // With 12 lines, speaking the twelfth brings nextLine to 12. It goes back to 0, and the long
    // cooldown keeps the first line from following at once.
    if (nextLine >= static_cast<int32_t>(dialogLines.size())) {
        talkCooldown = TALK_AFTER_LAST_LINE;
        nextLine = 0;
    }
}

// --- blows and magic ---

void AltarShaman::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    Creature::OnDamage(attacker, amount, damageKind);
    talkCooldown = TALK_AFTER_HIT;
    // Anger runs down by 1 for each blow and with time in Update. It starts at 0, so the first
    // blow already calls for magic. After a spell sets it to 15, ten seconds and five blows bring
    // it to 0 again.
    anger -= 1.0f;
    // A blow ends the guard. The state must be cleared here, or the tests for Attack below would
    // return and the blow would get no answer.
    if (altarFight && state == AIAction::Attack) {
        altarFight = false;
        ClearTasks();
        SetState(AIAction::None);
        SetJob(AIAction::None);
    }
    if (anger <= 0.0f) {
        // A spell or a block being broken is not started over. Anger stays at or below 0, so the
        // next blow after the attack brings the magic.
        if (state == AIAction::Attack) return;
        anger = ANGER_AFTER_MAGIC;
        ClearTasks();
        AddTask(new AI_TaskSetState(this, AIAction::Attack, AIAction::Attack));
        AddTask(new AI_TaskWait(1.0f));
        AddTask(new AI_TaskSendMessage(this, "magic"));
        // Clears the job as well as the state, since Think makes no new plans while the job is
        // Attack.
        AddTask(new AI_TaskSetState(this, AIAction::None, AIAction::None));
        return;
    }
    if (job == AIAction::Escape || state == AIAction::Attack) return;
    ClearTasks();
    // The same walk as the stroll, but under the Escape job, which makes GetSpeedFactor double the
    // pace.
    AddTask(new AI_TaskGoto(this, new PathWalk(this, new PathContainer, RandomSign(WALK_RANGE)), vec2<int>(0, 0),
                            AIAction::Escape, GOAL_FLAGS));
}

int AltarShaman::MagicPower() const {
    const float share = maxHealth > 0.0f ? health / maxHealth : 0.0f;
    // The cast drops the fraction: full health gives 1, half health gives 2.5 and so 2, and no
    // health gives 4. A maxHealth of 0 counts as no health, which avoids the division.
    return static_cast<int>((1.0f - share) * 3.0f + 1.0f);
}

void AltarShaman::CastMagic() {
    const int power = MagicPower();
    // A draw of 0.3 rains fire, one of 0.4 or more summons.
    if (RandomUnit() < RAIN_CHANCE)
        RainFire(power);
    else
        Summon(power);
}

// Needs a world, which RainFire has tested before it calls. Floors far above the shaman are passed
// over: with the shaman on row 50 only rows 47 to 53 can be landed on, the first with a blocked
// cell beneath it wins, and row 61 ends the search.
int AltarShaman::FireLandingRow(int column, int startRow) const {
    for (int r = startRow; r < world->height; ++r) {
        if (r > cell.y + 10) return -1;
        if (std::abs(r - cell.y) <= 3 && world->IsBlocked(column, r + 1, false, false, vec2<int>(column, r))) return r;
    }
    return -1;
}

int AltarShaman::RainFire(int power) {
    if (!world) return 0;
    const Item* fire = world->FindItem(HashStringBase<32>("shaman_fire"));
    if (!fire) return 0;
    // Strength multiplies the number: a draw of 6 at power 3 makes 18 tries.
    const int shots = RandomRange(5, 7) * power;
    int launched = 0;
    for (int i = 0; i < shots; ++i) {
        // A draw of 0 lands five columns to the left, one of 9 four to the right.
        const int x = cell.x - 5 + RandomRange(0, 9);
        const int y = cell.y - RandomRange(7, 35);
        const int r = FireLandingRow(x, y);
        // A shot without a landing row is not tried again, so fewer may fly than were drawn.
        if (r < 0) continue;
        if (LaunchFireball(world->CellCenter(vec2<int>(x, y)), world->CellCenter(vec2<int>(x, r)), fire, this, 1.0f))
            ++launched;
    }
    return launched;
}

int AltarShaman::Summon(int power) {
    if (!world) return 0;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!monsters) return 0;
    std::vector<vec2<int>> cells;
    // One creature is made per cell found, so a draw of 4 at power 2 asks for room for 8.
    GridFloodFillFiltered(*world, cell, RandomRange(3, 5) * power, cells);
    // The weights add up to 9, so a green goblin has 5 chances in 9 and the orc boss 1 in 9.
    static const std::vector<std::pair<std::string, float>> kinds = {
        {"cave_goblin_green", 5.0f}, {"orc", 3.0f}, {"orc_boss", 1.0f}};
    int made = 0;
    for (const vec2<int>& at : cells) {
        Creature* creature = monsters->CreateCreature(HashStringBase<32>(PickWeightedText(kinds)), &at, 1);
        if (!creature) continue;
        // The owner is cleared before the list, so an animation still held elsewhere does not keep
        // pointing at this creature.
        for (Ref<AnimationBase>& animation : creature->animations) animation->owner = nullptr;
        creature->animations.clear();
        creature->AddAnimation(new AniFade(255.0f, 1.0f), 0.0f, false);
        // Holds the newcomer for 1.5 while it fades in, and then leaves it with no job and no
        // state.
        creature->StartTimedAction(1.5f, AIAction::None, AIAction::None, false);
        creature->velocity.x = 0.0f;
        ShowPortal(creature->position);
        ++made;
    }
    return made;
}

// --- paths ---

void AltarShaman::UpdateMovement() {
    const vec2<int> none(-1, -1);
    if ((state == AIAction::Walk || state == AIAction::Climb) && path && path->PointCount() > 0 && world) {
        // Climbing up to a ledge, the cell beside the top stands in the way.
        const vec2<int> at = sensors.waypointAbove && sensors.secondBeside ? secondWaypoint : nextWaypoint;
        if (at != none && at != cell && IsBreakableOnPath(at)) {
            // These tasks have to run ahead of the walk already in the queue, so they are gathered
            // as a front batch and merged before it.
            frontBatch = 1;
            AddTask(new AI_TaskWait(1.3f));
            AddTask(new AI_TaskSendMessageValue(
                this, "destroy", EntityMessage::FromPoint(vec2<float>(static_cast<float>(at.x), static_cast<float>(at.y)))));
            // Takes the present job and state so that the walk can go on afterwards. It must be
            // queued before the two calls below overwrite them.
            AddTask(new AI_TaskSetState(this, job, state));
            frontBatch = 0;
            MergePending();
            ShowPortal(world->CellCenter(at));
            SetJob(AIAction::Attack);
            // Out of Walk and Climb the test at the top fails, so the same block does not queue a
            // second chain during the wait.
            SetState(AIAction::Attack);
            return;
        }
    }
    Monster::UpdateMovement();
}

bool AltarShaman::IsCellBlocked(int x, int y, bool flag, const vec2<int>& from) {
    if (!world) return true;
    // With the flag set, cells the shaman can open on its way count as free, which lets a path
    // lead through them. Without it the world's own answer stands.
    if (flag) {
        const BlockType* type = world->GetBlockTypeAt(x, y);
        if (type && type->properties.bits.Has(PROPERTY_PATH_PERMEABLE)) return false;
        if (type && world->TestCellFlag(x, y, CELL_BUILT) && world->GetCellActionCodeAt(x, y, 1) == 5) return false;
    }
    return world->IsBlocked(x, y, false, false, from);
}

bool AltarShaman::CanStandAt(int x, int y, bool flag, int typeIndex) {
    const BlockType* type = world ? world->GetBlockType(typeIndex) : nullptr;
    // Wider than IsCellBlocked: a built cell will do here whatever its action code.
    if (flag && ((type && type->properties.bits.Has(PROPERTY_PATH_PERMEABLE)) ||
                 (world && world->TestCellFlag(x, y, CELL_BUILT))))
        return true;
    return !type || type->through;
}
