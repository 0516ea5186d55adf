// What a launching wave works out: the wave data, its size, where each
// portal stands and which monsters come out of them, when and where to.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "data/ValueRange.h"
#include "data/XmlLoader.h"
#include "data/BlockType.h"
#include "dwarves/CharLevels.h"
#include "framework/core/Random.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/SkeletonCreature.h"
#include "monsters/SkeletonPaths.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"
#include "world/generation/PlanetTypes.h"
#include "world/houses/Houses.h"
#include "world/water/Water.h"

namespace {

// A uniformly drawn place in [0, n).
size_t RandomIndex(size_t n) { return static_cast<size_t>(RandomRange(0, static_cast<int>(n) - 1)); }

template <class T>
void Shuffle(std::vector<T>& list) {
    for (size_t i = list.size(); i > 1; --i) std::swap(list[i - 1], list[RandomIndex(i)]);
}

// Columns from the start cell that a portal moved in towards the colony
// keeps: it opens beside the colony, not in it.
constexpr int NEAREST_PORTAL = 10;

// A skeleton that is never placed in the world, made once for a portal's
// search (its making reads the creature's description), whose path search
// tells whether the wave walks from a column. The global draws its making
// takes are given back.
struct WaveProbe {
    Ref<SkeletonCreature> skeleton;
    bool made = false;

    SkeletonCreature* Get(const vec2<int>& from) {
        if (made) return skeleton.Get();
        made = true;
        const engXmlNode description = XmlLoader::Instance()->GetCreatureNode(HashStringBase<32>("skeleton"));
        if (!description.IsValid()) return nullptr;
        const MT19937 draws = GlobalRandom;
        skeleton = new SkeletonCreature(HashStringBase<32>("skeleton"), from);
        GlobalRandom = draws;
        skeleton->height = ReadChildValueInt(description, "params/height", 0);
        return skeleton.Get();
    }
};

enum class SkeletonWay { None, Swims, Dry };

// How a skeleton coming out at the cell makes its way to the ground under
// the target (a start cell may stand above it): dry, swimming on the way,
// or not at all. The search starts at the cell itself, not at the probe's
// place.
SkeletonWay FindSkeletonWay(const World& world, WaveProbe& probes, const vec2<int>& from, vec2<int> target) {
    SkeletonCreature* probe = probes.Get(from);
    if (!probe) return SkeletonWay::Dry;
    for (int fall = 0; fall < 8 && target.y + 1 < world.height && !probe->IsWalkableCell(target.x, target.y, true, true) &&
                       !world.IsBlocked(target.x, target.y + 1, false, false, target);
         ++fall)
        ++target.y;
    Ref<PathContainer> path(new PathContainer());
    path->SetRequest(target, 1);
    Ref<PathSkeleton> maker(new PathSkeleton(probe, path.Get()));
    // The frame's search quota belongs to the creatures of the frame.
    const int32_t thisFrame = PathMaker::searchesThisFrame;
    const int32_t lastFrame = PathMaker::searchesLastFrame;
    bool finished = false;
    bool found = false;
    for (int i = 0; i < 4 && !finished; ++i) {
        PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 0;
        found = maker->Calculate(finished, 1000, from);
    }
    PathMaker::searchesThisFrame = thisFrame;
    PathMaker::searchesLastFrame = lastFrame;
    if (!found) return SkeletonWay::None;
    const Water* water = Water::PeekInstance();
    if (water)
        for (const Ref<PathPoint>& point : path->points)
            if (point && water->HasLevel(point->Cell(), 3)) return SkeletonWay::Swims;
    return SkeletonWay::Dry;
}

}  // namespace

int MonstersWaves::RunningDifficulty() {
    const LevelConfig* config = LevelConfig::Instance();
    return config->header ? config->header->difficulty : 2;
}

void MonstersWaves::LoadWaves() {
    ratios.clear();
    engXml document;
    if (!document.LoadFile("data/wave.xml")) return;
    for (engXmlNode e = document.root.FindElement("ratios/ratio"); e.IsValid(); e = e.NextSiblingElement()) {
        WaveRatio ratio;
        ratio.monster = HashStringBase<32>(ReadAttributeString(e, "monster", "").substr(0, 31));
        ratio.value = ReadAttributeInt(e, "value", 0);
        ratio.necessarily = ReadAttributeBool(e, "necessarily", false);
        ratio.count = ReadAttributeInt(e, "count", 1);
        ratio.level = ReadAttributeInt(e, "level", 1);
        for (const std::string& planet : ReadAttributeList(e, "disable_planets", ','))
            ratio.disabledPlanets.push_back(PlanetTypes::Instance()->FindByName(HashStringBase<32>(planet)));
        ratios.push_back(ratio);
    }
}

int MonstersWaves::ComputeWaveSize() {
    const LevelConfig* config = LevelConfig::Instance();
    if (waveBase == 0) waveBase = config->monstersWaveCount;
    // In 64 bits: a base grown over many won waves must not wrap round.
    const int64_t step = static_cast<int64_t>(waveBase) * sizeAdjust / 100;
    int64_t n = static_cast<int64_t>(waveBase) + step;
    if (step == 0 && sizeAdjust != 0) n += sizeAdjust > 0 ? 1 : -1;
    n = std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    static const int kCaps[] = {0, 100, 150, 200, 250};
    const int difficulty = RunningDifficulty();
    int cap = difficulty >= 0 && difficulty < 5 ? kCaps[difficulty] : 300;
    waveBase = static_cast<int32_t>(n);
    if (config->underground) {
        n /= 2;
        cap /= 2;
    }
    const GameSettings* settings = GameSettings::PeekInstance();
    if (settings && settings->IsMobileDevice()) cap = std::min(cap, 200);
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(n, 5), cap));
}

vec2<int> MonstersWaves::FindPortalCell() const {
    const World* world = CurrentWorld;
    if (!world) return vec2<int>(0, 0);
    const LevelConfig* config = LevelConfig::Instance();
    const IntRange offsets = RoundRange(config->monstersWavePortalOffset);
    const int off = RandomRange(offsets.low, offsets.high);
    const vec2<int> start = world->trackedCell;
    const int sx = start.x;
    const Water* water = Water::PeekInstance();
    std::vector<vec2<int>> candidates;
    int nearLeft = 0;
    int nearRight = 0;

    const auto accepts = [&](int x, vec2<int>& out) {
        for (const WavePortal& portal : portals)
            if (std::abs(portal.cell.x - x) < 3) {
                ++(x < sx ? nearLeft : nearRight);
                return false;
            }
        if (world->houses)
            for (const Ref<House>& house : world->houses->houses) {
                if (!house || house->dead || !house->valid) continue;
                const int64_t dx = house->centre.x - start.x;
                const int64_t dy = house->centre.y - start.y;
                const int64_t r = house->radius;
                if (dx * dx + dy * dy > r * r) continue;
                if (std::abs(house->centre.x - x) - house->radius < 10) return false;
            }
        if (config->underground) {
            out = vec2<int>(x, -3);
            return true;
        }
        int y0 = 6;
        while (y0 < world->height && !world->IsCellCovered(world->CellIndex(x, y0))) ++y0;
        if (y0 >= world->height) return false;
        const vec2<int> c(x, y0 - 1);
        if (water && water->HasLevel(c, 3)) return false;
        if (!world->IsBlocked(x, y0, false, false, c)) return false;
        const vec2<int> none(0, 0);
        if (world->IsBlocked(x - 1, y0 - 2, false, false, none) ||
            world->IsBlocked(x + 1, y0 - 2, false, false, none) ||
            world->IsBlocked(x - 1, y0 - 1, false, false, none) || world->IsBlocked(x + 1, y0 - 1, false, false, none))
            return false;
        out = c;
        return true;
    };

    // A portal the wave cannot walk home from keeps its monsters by it all
    // night. On each side the first column out from the offset is taken
    // when a skeleton reaches the start cell from it; else the first such
    // column in towards the colony, else further out. A way that swims
    // across deep water costs the column time and health under water: where
    // neither side has a dry way, each side's first column that swims is
    // taken; where none has that either, the first column out from the
    // offset as before.
    const auto landing = [&](const vec2<int>& c) {
        // Above the top row the monsters come out at row 0 and fall down the
        // column onto the first block that holds them.
        if (c.y >= 0) return c;
        const vec2<int> none(0, 0);
        int y = 0;
        while (y + 1 < world->height && !world->IsBlocked(c.x, y + 1, false, false, none)) ++y;
        return vec2<int>(c.x, y);
    };
    WaveProbe probe;
    std::vector<vec2<int>> swimming;
    for (const bool reachable : {true, false}) {
        for (int d : {1, -1}) {
            // Each probe is a path search: a side's are bounded.
            int probes = 0;
            bool swims = false;
            const auto take = [&](int x) {
                vec2<int> found;
                if (x <= 0 || x >= world->width || !accepts(x, found)) return false;
                if (reachable) {
                    if (++probes > 24) return false;
                    const SkeletonWay way = FindSkeletonWay(*world, probe, landing(found), start);
                    if (way == SkeletonWay::Swims && !swims) {
                        swims = true;
                        swimming.push_back(found);
                    }
                    if (way != SkeletonWay::Dry) return false;
                }
                candidates.push_back(found);
                return true;
            };
            int k = 0;
            vec2<int> first;
            for (; sx + d * (off + k) > 0 && sx + d * (off + k) < world->width; ++k)
                if (accepts(sx + d * (off + k), first)) break;
            bool taken = take(sx + d * (off + k));
            for (int in = off - 1; reachable && !taken && in >= NEAREST_PORTAL; --in) taken = take(sx + d * in);
            for (int out = off + k + 1; reachable && !taken && sx + d * out > 0 && sx + d * out < world->width; ++out)
                taken = take(sx + d * out);
        }
        if (candidates.empty()) candidates.swap(swimming);
        if (!candidates.empty()) break;
        nearLeft = nearRight = 0;
    }

    Shuffle(candidates);
    if (candidates.empty()) return vec2<int>(0, 0);
    if (nearLeft != nearRight) {
        const bool right = nearLeft > nearRight;
        for (const vec2<int>& c : candidates)
            if (right ? c.x > sx : c.x < sx) return c;
    }
    return candidates[RandomIndex(candidates.size())];
}

void MonstersWaves::Compose(int size) {
    avgWalkSpeed = 0;
    avgClimbSpeed = 0;
    const int per = portals.empty() ? size : size / static_cast<int>(portals.size());

    const CharLevels* clan = CharLevels::PeekInstance();
    const int clanLevel = clan ? clan->level : 1;
    const int planet = LevelConfig::Instance()->planetId;
    // Looked up, never made here: a new registry starts new waves.
    const MonstersManager* manager = MonstersManager::PeekInstance();
    std::vector<WaveCandidate> candidates;
    for (const WaveRatio& ratio : ratios) {
        if (clanLevel < ratio.level || (manager && !manager->IsCreatureEnabled(ratio.monster))) continue;
        if (std::find(ratio.disabledPlanets.begin(), ratio.disabledPlanets.end(), planet) !=
            ratio.disabledPlanets.end())
            continue;
        candidates.emplace_back(ratio, static_cast<float>(ratio.value));
        const engXmlNode description = XmlLoader::Instance()->GetCreatureNode(ratio.monster);
        if (description.IsValid()) {
            avgWalkSpeed += ReadChildValueInt(description, "params/walk_speed", 0);
            avgClimbSpeed += ReadChildValueInt(description, "params/climbs_speed", 0);
        }
    }
    if (candidates.empty()) return;
    avgWalkSpeed /= static_cast<int>(candidates.size());
    avgClimbSpeed /= static_cast<int>(candidates.size());

    spawnQueue.clear();
    if (portals.empty()) return;
    const std::vector<vec2<int>> targets = CollectTargets();
    if (targets.empty()) return;

    size_t current = 0;
    size_t next = 1;
    int inPortal = 0;
    float t = portals[0].openTimer;
    size_t target = 0;
    for (int i = 0; i < size; ++i) {
        if (inPortal > per && next < portals.size()) {
            current = next++;
            inPortal = 0;
            t = portals[current].openTimer;
        }
        t += 1.0f + 2.0f * RandomUnit();
        const WaveCandidate picked = PickRatio(candidates);
        WaveSpawn spawn;
        spawn.kind = picked.monster.text;
        spawn.delay = t;
        spawn.spawnCell = portals[current].cell;
        spawn.target = targets[target];
        spawn.count = picked.count;
        spawnQueue.push_back(spawn);
        ++inPortal;
        if (++target >= targets.size()) target = 0;
    }
    victoryTimer = VICTORY_DELAY;
}

WaveCandidate MonstersWaves::PickRatio(const std::vector<WaveCandidate>& candidates) {
    float sum = 0.0f;
    for (const WaveCandidate& c : candidates) sum += c.weight;
    std::vector<WaveCandidate> normalised = candidates;
    const float scale = 1.0f / sum;
    for (WaveCandidate& c : normalised) c.weight *= scale;
    return PickWeighted(std::move(normalised));
}

WaveCandidate MonstersWaves::PickWeighted(std::vector<WaveCandidate> candidates) {
    if (candidates.empty()) return WaveCandidate();
    // Weights summing to 0 became not-a-number: the first entry stands.
    for (const WaveCandidate& c : candidates)
        if (std::isnan(c.weight)) return candidates.front();
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const WaveCandidate& a, const WaveCandidate& b) { return a.weight < b.weight; });
    const float u = RandomUnit();
    float sum = 0.0f;
    for (const WaveCandidate& c : candidates) {
        sum += c.weight;
        if (sum > u) return c;
    }
    size_t heaviest = 0;
    for (size_t i = 1; i < candidates.size(); ++i)
        if (candidates[i].weight > candidates[heaviest].weight) heaviest = i;
    return candidates[heaviest];
}
