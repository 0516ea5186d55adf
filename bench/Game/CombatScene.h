// The combat scene of the fighting benchmarks: the generated 500 × 500 level
// with the shipped stock (dwarves/ColonyLevel.h), 50 dwarves of the board on
// its flat surface runs, 300 hostile creatures on the same runs around them
// (six per dwarf, 2 to 17 cells along its run, some in sight, some beyond)
// and 100 attackable buildings (two per dwarf's run, farther out). Every
// tenth creature and every tenth building carries the player's attack mark,
// so flagged targets are sought across the level. The registry lists them
// all; the creatures are also the monsters registry's.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "dwarves/AIManager.h"
#include "dwarves/ColonyLevel.h"
#include "dwarves/Worker.h"
#include "monsters/MonstersManager.h"
#include "session/BBox.h"
#include "world/World.h"

namespace combatscene {

constexpr int kDwarves = 50;
constexpr int kCreatures = 300;
constexpr int kBuildings = 100;

// A creature of the level that fights the colony.
class SceneMonster : public Creature {
public:
    explicit SceneMonster(const vec2<int>& at) : Creature(HashStringBase<32>("skeleton"), at, 0x8C03) {
        health = maxHealth = 10.0f;
        walkSpeed = 80;
        width = 26;
        height = 40;
        attack = 1.0f;
        shotTime = 1.3f;
        box.SetSize(static_cast<float>(width), 0.65f * static_cast<float>(height));
        PlaceBox();
    }
    int GetSide() override { return SIDE_HOSTILE; }
    int GetThreatClass() override { return 2; }
};

// An attackable building: a target with health standing on two by two
// cells, passive, of no side.
class SceneBuilding : public IEnemyBase {
public:
    SceneBuilding(const vec2<int>& at, int blockSize) : cell(at) {
        const float size = static_cast<float>(blockSize);
        position = vec2<float>((static_cast<float>(at.x) + 0.5f) * size, (static_cast<float>(at.y) + 0.5f) * size);
        extent = vec2<int>(2 * blockSize, 2 * blockSize);
    }
    int GetKind() override { return 0x1810; }
    int GetThreatClass() override { return 8; }
    int GetSide() override { return SIDE_NEUTRAL; }
    vec2<float> GetPosition() override { return position; }
    vec2<int> GetCell() override { return cell; }
    int GetState() override { return 0; }
    int GetJob() override { return 0; }
    vec2<int> GetSize() override { return extent; }
    int8_t GetDirection() override { return 1; }
    bool IsAlive() override { return !removed && health > 0.0f; }
    float GetHealth() override { return health; }
    float GetMaxHealth() override { return maxHealth; }
    float GetAttack() override { return 0.0f; }
    BBox GetBoundingBox() override {
        return BBox(position, vec2<float>(static_cast<float>(extent.x), static_cast<float>(extent.y)));
    }
    void OnProjectileHit() override {}
    void DrawMarker(float, float) override {}

    vec2<int> cell;
    vec2<float> position;
    vec2<int> extent;
    float health = 100.0f;
    float maxHealth = 100.0f;
};

class CombatScene {
public:
    // False (the benchmark skipped with the reason) when the level or the
    // dwarves cannot be made.
    bool Make(benchmark::State& state) {
        if (!colonybench::MakeLevel(state, level, runs)) return false;
        World& world = *level.world;
        board = AIManager::Instance();
        if (!colonybench::PlaceDwarves(state, *board, world, runs, kDwarves, &dwarves)) return false;
        new MonstersManager();
        for (int k = 0; k < kCreatures; ++k) {
            Ref<SceneMonster> creature(new SceneMonster(AlongDwarfRun(k % kDwarves, 2 + 3 * (k / kDwarves))));
            if (k % 10 == 0) creature->PlaceMark(MARK_ATTACK);
            MonstersManager::Instance()->creatures.push_back(Ref<Creature>(creature.Get()));
            creatures.push_back(creature);
        }
        for (int k = 0; k < kBuildings; ++k) {
            Ref<SceneBuilding> building(
                new SceneBuilding(AlongDwarfRun(k % kDwarves, 20 + 7 * (k / kDwarves)), world.blockSize));
            if (k % 10 == 0) building->PlaceMark(MARK_ATTACK);
            buildings.push_back(building);
        }
        EnemyManager::Instance()->SortTargets();
        return true;
    }
    ~CombatScene() {
        if (board) {
            board->candidates.clear();
            board->orders.clear();
            board->workers.clear();
        }
        dwarves.clear();
        creatures.clear();
        buildings.clear();
        MonstersManager::ClearInstance();
        AIManager::ClearInstance();
        EnemyManager::ClearInstance();
    }

    // The cell steps cells along the run of dwarf j from its place,
    // wrapping at the run's end.
    vec2<int> AlongDwarfRun(int j, int steps) const { return colonybench::AlongDwarfRun(runs, j, steps); }

    benchlevel::GeneratedLevel level;
    colonybench::Runs runs;
    AIManager* board = nullptr;
    std::vector<Worker*> dwarves;
    std::vector<Ref<SceneMonster>> creatures;
    std::vector<Ref<SceneBuilding>> buildings;
};

}  // namespace combatscene
