/*
 * Moves a creature through the air by setting its velocity directly, on top of the common creature
 * update. While it is not attacking, Update runs a cycle: an idle flyer requests a PathFlyFree
 * hop, OnHopBuilt starts the walk state, SteerAlongPath follows the points and arrives, and a
 * stopped flyer waits before it is idle again. GetNeighbours gives the searches the eight cells
 * around a node, filtered by the species' pass rights. The home centre is saved; the hop in
 * progress is left to the base record.
 */
#include "fauna/Flyes.h"

#include <cmath>

#include "creatures/PassRights.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "dwarves/CharLevels.h"
#include "fauna/FlyPaths.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

Flyes::Flyes(const HashStringBase<32>& typeName, const vec2<int>& at, int32_t kind_) : Creature(typeName, at, kind_) {
    falls = 0;
}

Flyes::~Flyes() = default;

void Flyes::LoadParams(engXmlNode& element) {
    EnergyUI::Create("gfx/characters/extra/heart_green");
    Creature::LoadParams(element);
    // A radius of 0 matters just when a home is set: PathFlyFree then lets no cell but the home
    // cell pass.
    homeRadius = ReadChildValueInt(element, "params/home_center_radius", 0);
}

void Flyes::Update(float dt) {
    // Cleared before the base update, and the stuck counters after it, so none of them builds up
    // over frames and the walker's handling of a stuck creature does not build up on a flyer.
    moveTimer1 = moveTimer2 = 0.0f;
    Creature::Update(dt);
    walkStuck = climbStuck = 0;
    if (job != AIAction::Attack) {
        if (state == AIAction::None) {
            // One search at a time. When AddPath gives no request the state stays None, and the
            // next frame asks again.
            if (!IsPathPending(this)) {
                auto* hop = new PathFlyFree(this, path.Get(), homeRadius, 0, hopMax, homeX, homeY);
                if (PathInstance* request = AddPath(hop, rawCell)) request->SetResultCallback(this, &Flyes::OnHopBuilt);
            }
        } else if (state == AIAction::Stopped) {
            // Ends in state None, which is what starts the next hop above.
            StartTimedAction(1.0f, AIAction::None, AIAction::None, false);
            velocity.x = 0.0f;
        }
    }
    if (state == AIAction::Walk || state == AIAction::Climb) SteerAlongPath();
    if (state == AIAction::Dead && killedByPlayer && !killPaid) {
        // The dead state lasts over many frames, so the mark is set on the first one. It is set
        // even when there is no clan to pay.
        killPaid = 1;
        if (CharLevels* clan = CharLevels::PeekInstance()) clan->AddExperience("kill_monster", 1.0f, -1);
    }
}

void Flyes::OnHopBuilt(bool found) {
    (void)found;
    // Walk is entered without a path too: SteerAlongPath then finds no point, stops the flyer and
    // arrives.
    SetState(AIAction::Walk);
}

void Flyes::SteerAlongPath() {
    const PathPoint* point = path ? path->GetPoint(path->index) : nullptr;
    if (!point) {
        velocity = vec2<float>();
        SetState(AIAction::Arrive);
        return;
    }
    const vec2<float> aim = CellCentre(point->Cell());
    const vec2<float> d(aim.x - position.x, aim.y - position.y);
    const float squared = d.x * d.x + d.y * d.y;
    // Within 2 pixels of the centre the point counts as reached. This also keeps the distance away
    // from zero for the division below.
    if (squared <= 4.0f) {
        SetState(AIAction::Arrive);
        return;
    }
    const float distance = std::sqrt(squared);
    const float speed = static_cast<float>(walkSpeed) * GetSpeed();
    // The offset is scaled to the speed: an offset of (30, 40) is 50 long, so at speed 100 the
    // velocity is (60, 80).
    velocity = vec2<float>(d.x / distance * speed, d.y / distance * speed);
    if (d.x != 0.0f) facing = d.x < 0.0f ? -1 : 1;
    // Entering the goal cell is enough; the flyer does not need to reach its centre.
    if (cell == path->goal) {
        velocity = vec2<float>();
        SetState(AIAction::Arrive);
    }
}

void Flyes::GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal, PathMaker* maker) {
    (void)goal;
    if (!node || !world) return;
    // Set before the cell tests, since an AI's movement rules can read the node from here, as
    // Frostling::CanStepUp does.
    neighbourContext.node = node;
    neighbourContext.maker = maker;
    const vec2<int> at = node->Cell();
    static const int kSteps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto& step : kSteps) {
        const vec2<int> cand(at.x + step[0], at.y + step[1]);
        // Inside the grid only: a cell past the last column or row has no
        // key of its own.
        if (cand.x < 0 || cand.y < 0 || cand.x >= world->width || cand.y >= world->height) continue;
        // From its own cell the flyer may leave past its species' rules, but
        // never into a block: the one-way test alone would let a hop start
        // into rock, where the flyer would press against it for ever.
        bool enterable = CanEnterCell(cand.x, cand.y, at) ||
                         (at == cell && !IsCellBlocked(cand.x, cand.y, true, at) &&
                          world->CanMoveBetween(cand, at, false, true));
        const BlockType* type = world->GetBlockTypeAt(cand.x, cand.y);
        // The two rights work in opposite ways: slot 2 shuts a cell that is otherwise open, slot 3
        // opens one that is otherwise shut.
        if (enterable) {
            if (passRights[2] && passRights[2]->CanPass(type, cand, at)) continue;
        } else if (!(passRights[3] && passRights[3]->CanPass(type, cand, at))) {
            continue;
        }
        // No cutting of corners: a step from (5, 5) to (6, 4) needs both (5, 4) and (6, 5) open.
        if (step[0] != 0 && step[1] != 0 &&
            (IsCellBlocked(at.x, cand.y, true, at) || IsCellBlocked(cand.x, at.y, true, at)))
            continue;
        if (!maker) continue;
        // The key is the cell's number in the grid, row by row: in a world 100 wide, cell (7, 3)
        // has key 307.
        if (PathPoint* made = maker->GetNode(cand, cand.y * world->width + cand.x, node)) out.push_back(made);
    }
}

bool Flyes::IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow) {
    (void)x;
    (void)y;
    (void)standFlag;
    (void)diagonalBelow;
    return true;
}

bool Flyes::CanHoldAt(int x, int y, bool flag) {
    (void)flag;
    return world && !world->IsBlocked(x, y, true, false, vec2<int>());
}

void Flyes::Save(engFile& stream) {
    // The home goes before the base record, and Load reads it in that order.
    WriteInt32(stream, homeX);
    WriteInt32(stream, homeY);
    Creature::Save(stream);
}

bool Flyes::Load(engFile& stream) {
    // Older records hold no home, so nothing may be read for them and the home keeps its present
    // value.
    if (SaveVersion > 260) {
        // Both numbers are read before either is stored, so a short record does not leave half a
        // home.
        int32_t x = 0, y = 0;
        if (!ReadInt32(stream, &x) || !ReadInt32(stream, &y)) return false;
        homeX = x;
        homeY = y;
    }
    return Creature::Load(stream);
}
