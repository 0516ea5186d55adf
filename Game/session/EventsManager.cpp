/*
 * Keeps the list of current notices, ages them and shows them as one icon per kind in a layout
 * panel. AddEvent drops duplicates by asking the listed events, whose subclasses decide what
 * counts as the same and whether they are still active. Changes to the list or to an event's shown
 * flag only clear panelUpToDate; Update then rebuilds the panel once, after all events have been
 * aged. A click on an icon leads to one event of that kind and hides it, and Update can show it
 * again later.
 */
#include "session/EventsManager.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <strings.h>

#include "data/BlockType.h"
#include "data/Config.h"
#include "framework/core/vec2.h"
#include "framework/ui/LayoutEasing.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutRequest.h"
#include "framework/ui/engLayoutText.h"
#include "objects/ParcelEntity.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

// Peeks at the game, so callers must handle null both for no game and for a game without a world.
World* ViewWorld() {
    Game* game = Game::PeekInstance();
    return game ? game->world.Get() : nullptr;
}

void AddScaleTween(engLayoutAnimation& animation, float from, float to, float delay, float time,
                   EasingFunction easing) {
    engLayoutAnimation::Value* value = animation.AddValue(engLayoutAnimation::PROP_SCALE, easing);
    value->SetStart(from);
    value->SetEnd(to);
    value->SetDelay(delay);
    value->SetTime(time);
}

}  // namespace

InfoEvent::InfoEvent(int kind_, const vec2<int>& cell_) : kind(kind_), cell(cell_), validTime(ValidTimeOf(kind_)) {}

// Lifetime by kind, compared with the event's age in Update. Kinds without a case of their own,
// packages among them, get the build-house time.
float InfoEvent::ValidTimeOf(int kind) {
    const Config* config = Config::Instance();
    switch (kind) {
        case INFO_EVENT_BATTLE:
        case INFO_EVENT_MONSTER_WAVE:
        case INFO_EVENT_DWARF_DIE:
        case INFO_EVENT_AIR_ATTACK: return config->eventvalidtimebattle;
        case INFO_EVENT_CRASH_HOUSE: return config->eventvalidtimecrashhouse;
        case INFO_EVENT_HUNGRY:
        case INFO_EVENT_INWATER:
        case INFO_EVENT_LOW_HEALT: return config->eventvalidtimehunger;
        case INFO_EVENT_TASK_NEW: return NEVER_EXPIRES;
        case INFO_EVENT_SIEGE: return 5.0f;
        default: return config->eventvalidtimebuildhouse;
    }
}

// Without a parcel the cell is (0, 0), which OnPanelClick takes as having no place to scroll to.
PackageEvent::PackageEvent(ParcelEntity* parcel_)
    : InfoEvent(INFO_EVENT_PACKAGE, parcel_ ? parcel_->GetCell() : vec2<int>(0, 0)), parcel(parcel_) {
    if (parcel) parcel->AddReference();
}

PackageEvent::~PackageEvent() {
    if (parcel) parcel->ReleaseReference();
}

// Stays active for as long as it is listed if it has a parcel, so such a notice ends by its age or
// by RemoveKind, not by lingering.
bool PackageEvent::IsActive() const { return parcel != nullptr; }

vec2<int> PackageEvent::GetCell() const { return parcel ? parcel->GetCell() : cell; }

// Compares the parcel itself, not the distance: two parcels in one cell give two notices.
bool PackageEvent::SameAs(const InfoEvent& other) const {
    const auto* package = dynamic_cast<const PackageEvent*>(&other);
    return package && package->parcel == parcel;
}

EventsManager::EventsManager() {
    Messager::Instance()->AddMessage(-1, "Error: Can`t use an empty constructor of EventsManager", 2);
}

EventsManager::EventsManager(engLayout* panel_) : enabled(true), panel(panel_) {
    // Indexed by kind. Each name is also the name of that kind's icon in the layout and what a
    // click's sender is matched against.
    kinds.resize(INFO_EVENT_KIND_COUNT);
    for (int kind = 0; kind < INFO_EVENT_KIND_COUNT; ++kind) kinds[kind].name = KIND_NAMES[kind];
}

void EventsManager::AddEvent(InfoEvent* event) {
    if (!event) return;
    // The reference is taken before the checks, so the event is held through the early returns as
    // well as during the comparisons.
    Ref<InfoEvent> held(event);
    if (!enabled || (event->kind == INFO_EVENT_BUILD_HOUSE && !BuildDoneFlag)) return;
    // SameAs is asked only within one kind, so a battle near another sort of event never
    // suppresses it.
    for (const Ref<InfoEvent>& listed : events)
        if (listed->kind == event->kind && listed->SameAs(*event)) return;
    events.push_back(held);
    panelUpToDate = false;
}

void EventsManager::RemoveKind(int kind) {
    for (size_t i = 0; i < events.size();) {
        if (events[i]->kind == kind) {
            // The last event fills the gap and the index stays, so the moved event is examined
            // next. List order is not kept.
            events[i] = events.back();
            events.pop_back();
        } else {
            ++i;
        }
    }
    panelUpToDate = false;
}

int EventsManager::CountVisibleEvents(int kind) const {
    const World* world = ViewWorld();
    // Falls back to 40 pixels a cell when there is no world.
    const float block = world ? static_cast<float>(world->blockSize) : 40.0f;
    const Frustum* frustum = Frustum::Instance();
    int count = 0;
    for (const Ref<InfoEvent>& event : events) {
        if (event->kind != kind || !event->shown) continue;
        const vec2<int> c = event->GetCell();
        // Tests the middle of the cell: with blocks of 40, cell (3, 2) gives the point (140, 100).
        const float centre[2] = {c.x * block + block / 2, c.y * block + block / 2};
        if (frustum->IsPointVisible(centre)) ++count;
    }
    return count;
}

void EventsManager::OnPanelClick(const engLayoutRequest& request) {
    if (!request.sender) return;
    const std::string& clicked = request.sender->GetVar();
    for (size_t k = 0; k < kinds.size(); ++k) {
        if (strcasecmp(clicked.c_str(), kinds[k].name.c_str()) != 0) continue;
        // Searches from the end of the list and handles one shown event per click, so further
        // clicks go through the remaining ones of that kind.
        for (size_t i = events.size(); i-- > 0;) {
            InfoEvent* event = events[i].Get();
            if (static_cast<size_t>(event->kind) != k || !event->shown) continue;
            // Keeps the event alive through OnOpened even if that call leads to its removal from
            // the list.
            Ref<InfoEvent> held(event);
            const vec2<int> c = event->GetCell();
            World* world = ViewWorld();
            if (!(c.x == 0 && c.y == 0) && world) {
                Game::PeekInstance()->SelectCreature(nullptr);
                const float block = static_cast<float>(world->blockSize);
                // Scroll is added to world positions, so this brings the cell's corner to the
                // middle of the view: with a view 800 wide and blocks of 40, cell 30 gives 400 -
                // 1200 = -800.
                world->SetScroll(world->viewSizeWorld.x * 0.5f - c.x * block,
                                 world->viewSizeWorld.y * 0.5f - c.y * block);
            }
            event->shown = false;
            panelUpToDate = false;
            event->OnOpened();
            return;
        }
        return;
    }
}

void EventsManager::Update(float dt) {
    const float repeat = Config::Instance()->eventrepeat;
    for (size_t i = 0; i < events.size();) {
        InfoEvent* event = events[i].Get();
        bool remove = false;
        // A kind that never expires skips the age test but still goes through the inactivity
        // countdown below.
        if (event->validTime == InfoEvent::NEVER_EXPIRES || event->age < event->validTime) {
            // Brings back a notice closed by a click. The wait runs from when it was last shown,
            // not from the click: with a repeat of 30, one shown at age 5 and closed at 12 returns
            // at 35 if still active.
            if (!event->shown && repeat <= event->age - event->lastShown && event->IsActive()) {
                event->shown = true;
                event->lastShown = event->age;
                panelUpToDate = false;
            }
            event->age += dt;
            if (!event->IsActive()) {
                // Inactive events stay until linger is used up. Update never refills it, so
                // separate inactive spells add up.
                event->linger -= dt;
                remove = event->linger <= 0.0f;
            }
        } else {
            remove = true;
        }
        if (!remove) {
            ++i;
            continue;
        }
        // Same swap with the last event as in RemoveKind; the index stays so that the moved event
        // is still aged in this update.
        events[i] = events.back();
        events.pop_back();
        panelUpToDate = false;
    }
    if (!panelUpToDate) RebuildPanel();
}

void EventsManager::RebuildPanel() {
    // Set before the early return, so a missing panel does not cause a new attempt on each update.
    panelUpToDate = true;
    if (!panel || kinds.size() != INFO_EVENT_KIND_COUNT) return;
    engLayoutObject* box = panel->FindObject("events");
    if (box) box->SetFlag(engLayoutObject::FLAG_VISIBLE, !events.empty());
    for (KindRecord& record : kinds) record.count = 0;
    int order[INFO_EVENT_KIND_COUNT];
    int listed = 0;
    for (size_t i = events.size(); i-- > 0;) {
        const InfoEvent* event = events[i].Get();
        if (!event->shown || event->kind < 0 || event->kind >= INFO_EVENT_KIND_COUNT) continue;
        // The first event met of a kind fixes its place and later ones only raise the count.
        // Walking back over battle, hungry, battle gives the order battle, hungry with counts 2
        // and 1.
        if (kinds[event->kind].count++ == 0) order[listed++] = event->kind;
    }
    for (int kind = 0; kind < INFO_EVENT_KIND_COUNT; ++kind) {
        if (kinds[kind].count > 0) continue;
        if (engLayoutObject* icon = panel->FindObject(kinds[kind].name)) icon->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    }
    const float height = box ? box->GetSize().y : DEFAULT_PANEL_HEIGHT;
    // Icons are stacked down from the top edge of a box centred on 0, and each is placed by its
    // own centre. At height 300, icons of 60 get centres -120, -60, 0, 60 and 120; a sixth would
    // end at 210, past 150, and is hidden.
    float y = -height / 2;
    for (int n = 0; n < listed; ++n) {
        const int kind = order[n];
        engLayoutObject* icon = panel->FindObject(kinds[kind].name);
        if (!icon) continue;
        const float iconHeight = icon->GetSize().y;
        if (iconHeight + y > height / 2) {
            icon->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
            // Goes on instead of stopping, because the remaining icons must be hidden too, or
            // placed if they are small enough to fit.
            continue;
        }
        icon->SetPosition(icon->GetPosition().x, y + iconHeight / 2);
        y += iconHeight;
        if (auto* text = dynamic_cast<engLayoutText*>(panel->FindObject(kinds[kind].name + "_count"))) {
            const int count = kinds[kind].count;
            // A single event shows no number; the empty text also clears a count left from an
            // earlier rebuild.
            text->SetText(count >= 2 ? std::to_wstring(count).c_str() : L"");
        }
        // Tested last, so that an icon already on screen only moves, without repeating its sound
        // and animation.
        if (!icon->GetFlag(engLayoutObject::FLAG_VISIBLE)) PopIcon(icon, kind);
    }
}

void EventsManager::PopIcon(engLayoutObject* icon, int kind) {
    const char* sound = NoticeSound(kind);
    if (sound[0]) Sounds::Instance()->PlayByName(sound, vec2<float>(0.0f, 0.0f));
    icon->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
    engLayoutAnimation pop;
    // Two steps joined end to end: growth to 1.05 in 0.3 s, then back to 1 over the next 0.2 s.
    AddScaleTween(pop, 0.0f, 1.05f, 0.0f, 0.3f, LayoutEasing::SineOut);
    AddScaleTween(pop, 1.05f, 1.0f, 0.3f, 0.2f, LayoutEasing::SineIn);
    if (kind == INFO_EVENT_TASK_NEW) {
        // Six more pulses, one every 3 s from 2 s to 17 s. Each shrink starts 0.2 s after its
        // growth, just as that ends, and the last finishes at 17.35 s.
        for (int k = 0; k < 6; ++k) {
            AddScaleTween(pop, 1.0f, 1.2f, 2.0f + 3.0f * k, 0.2f, LayoutEasing::SineOut);
            AddScaleTween(pop, 1.2f, 1.0f, 2.2f + 3.0f * k, 0.15f, LayoutEasing::SineIn);
        }
    }
    panel->AddAnimation(pop, 0, icon);
}
