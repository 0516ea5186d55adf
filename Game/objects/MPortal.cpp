/*
 * Keeps portals in linked networks that dwarves can pass through for a limited time. Cast creates
 * a portal and joins it to others, near the home or near the warehouses, making far ends where
 * none stand. Links are raw pointers meant to be held by both ends, which Link, Unlink, Close and
 * the destructor keep in step. Each passage costs both ends time through Drain, and Update applies
 * that cost, closes portals and removes them. Saves store links as object indices, so Load only
 * collects them and OnWorldLoaded turns them back into pointers.
 */
#include "objects/MPortal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <unordered_set>

#include "Platform.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/PropertyKeywords.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"
#include "framework/media/engParticleEmitterRef.h"
#include "objects/CollisionManager.h"
#include "session/Game.h"
#include "session/ValueAnimations.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

const TBaseColor<float> RED(1.0f, 0.0f, 0.0f, 1.0f);
const TBaseColor<float> GREEN(0.0f, 1.0f, 0.0f, 1.0f);
const TBaseColor<float> WHITE(1.0f, 1.0f, 1.0f, 1.0f);
// The flash back to white starts this long after the first colour.
constexpr float FLASH_RETURN_DELAY = 0.6f;
constexpr char COUNTDOWN_FONT[] = "mainText";

int DistanceSq(const vec2<int>& a, const vec2<int>& b) { return (a - b).LengthSquared(); }

float DecreaseTimeOf(const Item* type) {
    const std::string& text = SpellParam(type, "decrease_time");
    if (text.empty()) return MPortal::MIN_DECREASE_TIME;
    const float value = std::strtof(text.c_str(), nullptr);
    // Infinite and not-a-number values fall back to the minimum as well, so a passage costs at
    // least that much.
    return std::isfinite(value) && value > MPortal::MIN_DECREASE_TIME ? value : MPortal::MIN_DECREASE_TIME;
}

void AddOnce(std::vector<vec2<int>>& cells, const vec2<int>& cell) {
    if (std::find(cells.begin(), cells.end(), cell) == cells.end()) cells.push_back(cell);
}

void LogLoadRefusal(const char* why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, std::string("MPortal::Load() ") + why));
}

}  // namespace

MPortal::MPortal(const Item* type)
    : MTimeredSpell(type, SpellCast::Lifetime(type, DEFAULT_LIFETIME)), decreaseTime(DecreaseTimeOf(type)) {
    drawLayer = PORTAL_DRAW_LAYER;
}

MPortal::~MPortal() {
    // Every listed portal, not only the links: a save may have linked one
    // way only.
    for (CacheContainer<MPortal>* entry : GetCacheList())
        if (entry != this) static_cast<MPortal*>(entry)->Unlink(this);
}

// --- Queries -----------------------------------------------------------------

MPortal* MPortal::FindAt(const vec2<int>& cell) {
    const World* world = CurrentWorld;
    if (!world || !world->IsInGrid(cell.x, cell.y)) return nullptr;
    return FindAtCell(cell);
}

// An expired portal that still has links counts as usable; the way shuts when Close clears them.
bool MPortal::IsUsable() const { return !removed && !links.empty(); }

bool MPortal::IsExitUsable(const vec2<int>& cell) const {
    const MPortal* exit = FindLinkAt(cell);
    return exit && exit->IsUsable();
}

std::vector<vec2<int>> MPortal::GetExitCells() const {
    std::vector<vec2<int>> cells;
    cells.reserve(links.size());
    for (const MPortal* link : links) cells.push_back(link->GetCell());
    return cells;
}

vec2<int> MPortal::GetExitCell() {
    // Without a link the traveller comes out at a random standable cell near the home, or at this
    // portal if there is none.
    if (links.empty()) return PickCellNearHome();
    if (links.size() == 1) return links.front()->GetCell();
    const size_t pick = static_cast<size_t>(Platform::rand_int()) % links.size();
    return links[pick]->GetCell();
}

MPortal* MPortal::FindLinkAt(const vec2<int>& cell) const {
    for (MPortal* link : links)
        if (link->GetCell() == cell) return link;
    return nullptr;
}

// Decides whether a link may be dropped. A portal with a single link is not judged by that link's
// state, but one with two or more is dead once all of its links have expired, even if it has not
// expired itself.
bool MPortal::IsDead(const MPortal* portal) {
    if (!portal || portal->removed || portal->links.empty() || portal->expired) return true;
    if (portal->links.size() < 2) return false;
    for (const MPortal* link : portal->links)
        if (!link->expired) return false;
    return true;
}

// The shortest lifetime among this portal and its direct links, because the display should show
// the first end to run out. Never below zero, even for the -1 that stands for no lifetime set.
float MPortal::CountdownSeconds() const {
    float seconds = lifetime;
    for (const MPortal* link : links) seconds = std::min(seconds, link->lifetime);
    return std::max(0.0f, seconds);
}

// Fractions are dropped and seconds padded to two digits: 125.9 gives "2:05".
std::string MPortal::CountdownText(float seconds) {
    const int whole = static_cast<int>(std::max(0.0f, seconds));
    const int rest = whole % 60;
    return std::to_string(whole / 60) + (rest > 9 ? ":" : ":0") + std::to_string(rest);
}

// --- Links -------------------------------------------------------------------

void MPortal::Link(MPortal* a, MPortal* b) {
    // Null is accepted, so callers can pass a far end that could not be made without checking it.
    if (!a || !b || a == b) return;
    // Each direction is checked on its own, so a one-way link is completed and a full one is not
    // doubled.
    if (std::find(a->links.begin(), a->links.end(), b) == a->links.end()) a->links.push_back(b);
    if (std::find(b->links.begin(), b->links.end(), a) == b->links.end()) b->links.push_back(a);
    // Linking revives both ends, including one that had expired for want of links.
    for (MPortal* end : {a, b}) {
        end->expired = 0;
        end->removed = 0;
        // A fade already begun would remove it again.
        end->removalPending = false;
    }
}

void MPortal::Unlink(MPortal* other) { links.erase(std::remove(links.begin(), links.end(), other), links.end()); }

void MPortal::Close(bool force) {
    // Set before the links are visited: when a forced close reaches a neighbour, that neighbour
    // finds this portal dead through IsDead and does not call back, which ends the recursion.
    expired = 1;
    // Closing a link changes this list.
    const std::vector<MPortal*> ends = links;
    for (MPortal* link : ends) {
        if (IsDead(link)) continue;
        // Unforced, one living link is enough to keep all links in place. The portal stays
        // expired, and Update tries again each frame until its links are dead.
        if (!force) return;
        link->Close(true);
    }
    // Dead links were skipped above and may still point here, so they are told before the list is
    // emptied.
    for (MPortal* link : links) link->Unlink(this);
    links.clear();
}

// --- Passage -----------------------------------------------------------------

void MPortal::Drain(float amount) {
    // drainTotal is a rate per second over a window of one second, so rate times remaining window
    // is what is still owed. With -4 and half a second left, -2 remains; a further -4 makes -6,
    // spread over a fresh second. Positive amounts lengthen the life in the same way.
    if (drainWindow > 0.0f) drainTotal *= drainWindow;
    drainTotal += amount;
    drainWindow = 1.0f;
}

void MPortal::Flash(const TBaseColor<float>& colour) {
    // A flash already running is left to finish, so rapid passages do not pile up animations.
    if (colours.IsAnimating()) return;
    const TBaseColor<int> now = colours.GetColor();
    // The current colour is held as 0 to 255 while the animation takes 0 to 1.
    const TBaseColor<float> from(static_cast<float>(now.r) / 255.0f, static_cast<float>(now.g) / 255.0f,
                                 static_cast<float>(now.b) / 255.0f, static_cast<float>(now.a) / 255.0f);
    colours.AddAnimation(new AniColor(from, colour), 0.0f, false);
    colours.AddAnimation(new AniColor(colour, WHITE), FLASH_RETURN_DELAY, false);
}

void MPortal::OnPass(const vec2<int>& cell) {
    // The cell names the exit. This end pays and raises passing, then calls the exit with its own
    // cell; the exit pays, sees the flag raised here and lowers both. One call thus charges each
    // end of a mutual link once and leaves no flag set.
    MPortal* exit = FindLinkAt(cell);
    if (!exit) return;
    if (!passing) {
        Drain(-decreaseTime);
        Flash(RED);
        passing = 1;
    }
    if (exit->passing) {
        // The other end already paid: the exchange is over.
        exit->passing = 0;
        passing = 0;
    } else {
        exit->OnPass(GetCell());
    }
}

// --- Cells to stand on ---------------------------------------------------------

bool MPortal::IsStandableCell(const vec2<int>& cell) {
    const World* world = CurrentWorld;
    if (!world || world->IsBlocked(cell.x, cell.y, false, false, vec2<int>())) return false;
    // A solid collision object in the cell is enough, whatever lies beneath.
    if (CollisionKindAt(cell) == CollisionManager::KIND_SOLID) return true;
    const vec2<int> below(cell.x, cell.y + 1);
    const BlockType* floor = world->GetBlockTypeAt(below.x, below.y);
    // Otherwise something must carry the visitor: a block type marked stayon, a blocked cell, or,
    // below, an object with the stayon property.
    if ((floor && floor->stayon) || world->IsBlocked(below.x, below.y, false, false, vec2<int>())) return true;
    for (const ItemEntity* object : world->objects.At(below))
        if (object->OccupiesCell(below) && object->HasProperty(PROPERTY_STAYON)) return true;
    return false;
}

// Walks outwards breadth first from the start, in eight directions, and gathers the standable
// cells whose distance lies between the two radii. The start is entered without being tested, so a
// walk can begin at a cell that is itself unsuitable.
void MPortal::CollectStandableCells(const vec2<int>& start, int minR, int maxR, std::vector<vec2<int>>& out) {
    const World* world = CurrentWorld;
    if (!world || !world->IsInGrid(start.x, start.y) || maxR < 0) return;
    const int minSq = minR * minR;
    const int maxSq = maxR * maxR;
    const vec2<int> underStart(start.x, start.y + 1);
    std::unordered_set<int> visited{world->CellIndex(start.x, start.y)};
    std::deque<vec2<int>> queue{start};
    while (!queue.empty()) {
        const vec2<int> cell = queue.front();
        queue.pop_front();
        const int d = DistanceSq(cell, start);
        // Distances are compared as squares: for radii 1 and 3 the range is 1 to 9, so the start
        // (0) is left out and a cell at three by one (10) is too far.
        if (d >= minSq && d <= maxSq && IsStandableCell(cell)) out.push_back(cell);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const vec2<int> next(cell.x + dx, cell.y + dy);
                if ((dx == 0 && dy == 0) || !world->IsInGrid(next.x, next.y)) continue;
                // Marked on first sight, before the tests, so a rejected cell is not examined
                // again from another side.
                if (!visited.insert(world->CellIndex(next.x, next.y)).second) continue;
                if (next == underStart || DistanceSq(next, start) > maxSq) continue;
                if (world->IsBlocked(next.x, next.y, false, false, vec2<int>())) continue;
                // The walk keeps to cells with a blocked one beneath. It can climb or descend a
                // step diagonally but does not cross open gaps, so cells beyond one are not
                // offered.
                if (!world->IsBlocked(next.x, next.y + 1, false, false, vec2<int>())) continue;
                queue.push_back(next);
            }
    }
}

vec2<int> MPortal::PickCellAround(const vec2<int>& centre) {
    std::vector<vec2<int>> cells;
    CollectStandableCells(centre, 1, SpellCast::Radius(item.Get(), DEFAULT_RADIUS), cells);
    // The portal's own cell is the answer when nothing around qualifies, so callers always get a
    // cell.
    if (cells.empty()) return GetCell();
    return cells[static_cast<size_t>(Platform::rand_int()) % cells.size()];
}

vec2<int> MPortal::PickCellNearHome() {
    const World* world = CurrentWorld;
    if (removed || !world || GetCell() == world->trackedCell) return GetCell();
    return PickCellAround(world->trackedCell);
}

vec2<int> MPortal::PickCellNear(const vec2<int>& cell) {
    if (removed || cell == GetCell()) return GetCell();
    return PickCellAround(cell);
}

// --- Frame -------------------------------------------------------------------

bool MPortal::Update(float dt) {
    colours.UpdateAnimations(dt);
    const World* world = CurrentWorld;
    // Something blocking the portal's cell closes it by force, and with it the living ends it is
    // linked to.
    if (world && world->IsBlocked(cell.x, cell.y, true, false, vec2<int>())) Close(true);
    CountDown(dt);
    ItemEntity::Update(dt);
    // The steps above may already have removed the portal; nothing below should then touch its
    // lifetime or links.
    if (removed) return true;

    if (!expired) {
        // A cost of 5 seconds is taken as a rate of -5: a frame of 0.1 seconds takes off 0.5. Once
        // the window has run out the rate is cleared, so the next Drain starts from nothing.
        if (drainTotal != 0.0f) {
            drainWindow -= dt;
            if (drainWindow <= 0.0f)
                drainTotal = 0.0f;
            else
                lifetime = std::max(0.0f, lifetime + drainTotal * dt);
        }
        // With no links Close only sets expired, which is why a new end has to be linked before
        // its first Update.
        if (links.empty()) Close(false);
        if (lifetime == -1.0f)
            if (const Config* config = Config::PeekInstance())
                lifetime = static_cast<float>(config->defaultmagicportaltime);
    } else if (links.empty()) {
        // Off screen nobody sees the fade, so the portal goes at once; in view it waits for the
        // effect to finish.
        if (!IsNearView() || EffectFadedOut()) removed = 1;
    } else {
        // Expired but still linked: clears the links as soon as none of them is alive.
        Close(false);
    }
    return true;
}

void MPortal::Render(const vec2<float>& offset) {
    ItemEntity::Render(offset);
    FontRegistry* fonts = FontRegistry::PeekInstance();
    const World* world = CurrentWorld;
    if (!fonts || !g_Engine || !world) return;
    engFont* font = fonts->FindFont(COUNTDOWN_FONT);
    if (!font) return;
    const float seconds = CountdownSeconds();
    const std::string text = CountdownText(seconds);
    const TBaseColor<int>& tint = colours.color;
    // Fades out over the last second: 0.4 seconds left give an alpha of 102.
    const int alpha = seconds < 1.0f ? static_cast<int>(seconds * 255.0f) : 255;
    g_Engine->SetColor(tint.r, tint.g, tint.b, alpha);
    const float zoom = Scale::Instance()->GetZoom();
    const float width = static_cast<float>(font->GetTextWidth(text.c_str()));
    const float height = static_cast<float>(font->GetLineHeight());
    // The text is drawn at half size, so a quarter of its full width is half of what appears,
    // which centres it on the portal, one block higher.
    const vec2<float> at((position.x + offset.x - width * 0.25f) * zoom,
                         (position.y + offset.y - static_cast<float>(world->blockSize) - height * 0.25f) * zoom);
    font->DrawTransformed(at, text.c_str(), 0.0f, vec2<float>(zoom * 0.5f, zoom * 0.5f));
    // The colour is engine state and would tint whatever is drawn next.
    g_Engine->SetColor(255, 255, 255, 255);
}

// --- Record ------------------------------------------------------------------

void MPortal::OnWorldLoaded() {
    // Runs once the world's objects are in place, since the saved indices point into that list.
    // Indices out of range, or naming something other than a portal, are skipped; this also drops
    // the -1 that Save writes for a link it could not find.
    links.clear();
    const World* world = CurrentWorld;
    if (world)
        for (const int32_t index : pendingLinks) {
            if (index < 0 || static_cast<size_t>(index) >= world->objects.size()) continue;
            if (auto* portal = dynamic_cast<MPortal*>(world->objects[static_cast<size_t>(index)].Get()))
                links.push_back(portal);
        }
    pendingLinks.clear();
}

bool MPortal::Save(engFile& stream) const {
    bool ok = true;
    if (stream.IsValid()) {
        // The order is link count, one index per link, the passing flag, the end marker and then
        // the base record. Load reads in the same order, so a change here needs its counterpart
        // there.
        ok = WriteInt32(stream, static_cast<int32_t>(links.size()));
        const World* world = CurrentWorld;
        for (const MPortal* link : links) {
            if (!ok || !stream.IsValid()) break;
            int32_t index = -1;
            if (world)
                for (size_t i = 0; i < world->objects.size(); ++i)
                    if (world->objects[i].Get() == link) {
                        index = static_cast<int32_t>(i);
                        break;
                    }
            ok = WriteInt32(stream, index);
        }
    }
    ok = ok && WriteUInt8(stream, passing);
    if (ok && stream.IsValid()) ok = WriteInt32(stream, SAVE_END_MARKER);
    return ok && MTimeredSpell::Save(stream);
}

bool MPortal::Load(engFile& stream) {
    pendingLinks.clear();
    if (stream.IsValid()) {
        int32_t count = 0;
        // Checked before the reserve, so a damaged count cannot ask for a huge allocation.
        if (!ReadRecordCount(stream, &count, 4)) {
            LogLoadRefusal("link count beyond the record");
            return false;
        }
        pendingLinks.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count && stream.IsValid(); ++i) {
            int32_t index = -1;
            if (!ReadInt32(stream, &index)) return false;
            pendingLinks.push_back(index);
        }
    }
    // Older saves hold a list of number pairs where the passing flag now stands. The pairs are
    // read and dropped to bring the stream to the marker.
    if (SaveVersion < PASSING_FLAG_VERSION) {
        int32_t pairs = 0;
        if (!ReadRecordCount(stream, &pairs, 8)) {
            LogLoadRefusal("pair count beyond the record");
            return false;
        }
        for (int32_t i = 0; i < pairs; ++i) {
            int32_t first = 0, second = 0;
            if (stream.IsValid() && !ReadInt32(stream, &first)) return false;
            if (!ReadInt32(stream, &second)) return false;
        }
    } else if (!ReadUInt8(stream, &passing)) {
        return false;
    }
    int32_t marker = 0;
    if (stream.IsValid() && !ReadInt32(stream, &marker)) return false;
    return MTimeredSpell::Load(stream);
}

// --- Casting -----------------------------------------------------------------

bool MPortal::Cast(const vec2<int>& cell, const Item* type) {
    World* world = CurrentWorld;
    if (!type || !world) return false;
    if (world->IsBlocked(cell.x, cell.y, false, false, vec2<int>()) || SpellCast::IsUnrevealed(*world, cell))
        return SpellCast::Refuse(cell);
    const int radius = SpellCast::Radius(type, DEFAULT_RADIUS);
    const int reachSq = radius * radius;
    const vec2<int> home = world->trackedCell;

    // A portal on the cell is extended instead.
    for (CacheContainer<MPortal>* entry : GetCacheList()) {
        MPortal* standing = static_cast<MPortal*>(entry);
        if (standing->GetCell() != cell) continue;
        // A portal within reach of the home is not extended, nor is one that is closing; the cast
        // then fails without a hint.
        if (standing->removed || standing->expired || DistanceSq(home, cell) <= reachSq) return false;
        // A whole lifetime is added, but through Drain, so the countdown climbs over the next
        // second instead of jumping.
        standing->Drain(SpellCast::Lifetime(type, DEFAULT_LIFETIME));
        standing->Flash(GREEN);
        return true;
    }

    MPortal* portal = SpellCast::Create<MPortal>(type, cell);
    if (!portal) return false;
    // Cells of the portals whose connections change, each once, for the reset of nearby workers at
    // the end.
    std::vector<vec2<int>> touched{cell};
    SpellCast::PlaySound("spell_portal", cell);
    const auto touch = [&touched](const MPortal* end) {
        AddOnce(touched, end->GetCell());
        for (const MPortal* link : end->links) AddOnce(touched, link->GetCell());
    };
    // A far end made without a cell, then put where it may stand.
    const auto makeEnd = [world, type, &touched](const vec2<int>& at) -> MPortal* {
        auto* end = dynamic_cast<MPortal*>(world->CreateEntity(type, vec2<int>()));
        if (!end) return nullptr;
        end->SetCell(at.x, at.y);
        AddOnce(touched, at);
        return end;
    };
    const auto usable = [world](const ItemEntity* warehouse) {
        return warehouse && !SpellCast::IsUnrevealed(*world, warehouse->GetCell());
    };

    const ItemEntity* near = nullptr;
    // The first revealed warehouse within reach of the cast decides the form of the network: with
    // one, the portal joins the warehouses together; without, it leads home.
    for (const ItemEntity* warehouse : world->warehouses)
        if (usable(warehouse) && DistanceSq(warehouse->GetCell(), cell) <= reachSq) {
            near = warehouse;
            break;
        }

    if (!near) {
        SpellCast::PlaySound("mportal", cell);
        bool linked = false;
        // The list grows while ends are made: a copy.
        const std::vector<CacheContainer<MPortal>*> all = GetCacheList();
        for (CacheContainer<MPortal>* entry : all) {
            MPortal* other = static_cast<MPortal*>(entry);
            // Only portals standing within reach of the home are joined, and all of them are.
            if (other == portal || DistanceSq(other->GetCell(), home) > reachSq) continue;
            Link(portal, other);
            touch(other);
            linked = true;
        }
        // With no portal near the home an end is made there. If that fails, Link ignores the null
        // and the new portal, left without links, closes in its next Update.
        if (!linked) Link(portal, makeEnd(portal->PickCellNearHome()));
    } else {
        std::vector<MPortal*> placed;
        for (const Ref<ItemEntity>& object : world->objects)
            if (object && object->HasProperty(PROPERTY_MAGIC_PORTAL))
                if (auto* found = dynamic_cast<MPortal*>(object.Get())) placed.push_back(found);
        for (const ItemEntity* warehouse : world->warehouses) {
            if (!usable(warehouse)) continue;
            std::vector<MPortal*> gathered;
            // A portal belongs to a warehouse when it stands within the radius of it: with radius
            // 5 a squared distance of up to 25 counts.
            for (MPortal* candidate : placed)
                if (DistanceSq(candidate->GetCell(), warehouse->GetCell()) <= reachSq) gathered.push_back(candidate);
            if (warehouse == near) {
                // The portals already here hand their networks to the new one
                // and fade.
                for (MPortal* old : gathered) {
                    if (old == portal) continue;
                    for (MPortal* link : std::vector<MPortal*>(old->links)) {
                        // The old portal is taken out of the neighbour's list before the neighbour
                        // is joined to the new one, so no pointer to it stays behind there.
                        link->Unlink(old);
                        if (link != portal) Link(portal, link);
                    }
                    // Emptied first, so that Close finds no living end and merely marks the old
                    // portal expired, while the network it served lives on through the new one.
                    old->links.clear();
                    old->Close(false);
                }
                continue;
            }
            if (gathered.empty()) {
                MPortal* end = makeEnd(portal->PickCellNear(warehouse->GetCell()));
                // Linked like the far end at home, or it would close at once.
                Link(portal, end);
                // Known to the warehouses still to come, so one close enough shares this end
                // instead of getting another.
                if (end) placed.push_back(end);
            }
            for (MPortal* other : gathered) {
                if (other == portal) continue;
                Link(portal, other);
                touch(other);
            }
        }
    }

    // Done last, when all links are in place, so workers are not reset against a half-built
    // network.
    if (AIManager* board = AIManager::PeekInstance())
        for (const vec2<int>& at : touched) board->ResetWorkersNear(at);
    return true;
}
