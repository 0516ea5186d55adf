// The panel itself: building it on "ui_game", opening it for a level with
// its skeleton-animated buttons, the frame's update, draw and pointer
// routing, and the small visibility and speed operations.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "IEngine.h"
#include "creatures/AI.h"
#include "data/Config.h"
#include "data/GameSettings.h"
#include "dwarves/AIManager.h"
#include "framework/core/AppContext.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engLog.h"
#include "framework/core/engTimer.h"
#include "framework/media/Matrix3.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "framework/ui/DeviceClass.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"
#include "ui/FastPanelParts.h"
#include "ui/LayoutHintInGameObj.h"
#include "ui/MiniMap.h"
#include "ui/SpineButton.h"
#include "ui/SpineLayoutManager.h"
#include "world/World.h"

namespace {

using panelparts::Send;
using panelparts::Show;

// The eleven skeleton buttons: holder, skeleton, registration name, first
// animation.
struct SpineEntry {
    // Name of the layout object that carries the button. Open looks it up, and a null holder is
    // handed on when there is no layout.
    const char* holder;
    const char* skeleton;
    // Key of the button in SpineLayoutManager. Hide removes by the same key, and "siege", "rest",
    // "eat" and "minimap_but" are also spelled out further down, so a rename has to reach those
    // places too.
    const char* name;
    const char* first;
};
// Open builds one button per row and Hide removes one per row, so a new row needs no other code
// unless it wants its own end callback, as "siege" does.
constexpr SpineEntry kSpineButtons[] = {
    {"spine_siege", "siege_mode_button", "siege", "2_idle"},
    {"spine_minimap", "map_button", "minimap_but", "idle"},
    {"spine_ctree", "ctree_button", "tech_tree", "idle"},
    {"spine_marks", "marks_button", "marks", "idle"},
    {"spine_diary", "diary_button", "diary", "idle"},
    {"spine_rest", "rest_button", "rest", "off"},
    {"spine_eat", "eat_button", "eat", "off"},
    {"spine_equip", "equip_button", "equip", "idle"},
    {"spine_control", "control_button", "control", "idle"},
    {"spine_equip1", "equip1_button", "equip1", "idle"},
    {"spine_inv", "inv_button", "inv", "idle"},
};

// Hidden at Open; the siege holder twice and the equipment holder never,
// as the layout has always been treated.
constexpr const char* kHiddenHolders[] = {"spine_siege", "spine_marks", "spine_ctree",   "spine_diary",
                                          "spine_rest",  "spine_eat",   "spine_control", "spine_equip1",
                                          "spine_inv",   "spine_siege", "spine_minimap"};

// The day dial is set at this interval, in the unit of Update's dt, and not on every frame.
constexpr float kDaytimeCadence = 0.2f;
constexpr float kSpeedBlinkInterval = 2.5f;
// The slow warning needs a latency strictly above this: exactly 0.5 shows nothing.
constexpr float kSlowLatency = 0.5f;

// The hashes are compared first because that is cheap and settles nearly every mismatch. The text
// comparison then rules out two different names that share a hash.
bool HashAndTextEqual(const HashStringBase<32>& a, const HashStringBase<32>& b) {
    return a.hash == b.hash && a.ToString() == b.ToString();
}

// Null while no game exists, so callers have to check the result before using it.
Game* CurrentGame() { return Game::PeekInstance(); }

// Two eased values of one property on the object: there and back.
void ThereAndBack(engLayout* layout, engLayoutObject* object, int property, float from, float to, float outTime,
                  const char* outEasing, float backDelay, float backTime, const char* backEasing) {
    // Callers pass the result of a lookup straight in, so a missing object simply gets no
    // animation.
    if (!layout || !object) return;
    engLayoutAnimation animation;
    engLayoutAnimation::Value* out = animation.AddValueEased(property, outEasing);
    out->SetStart(from);
    out->SetEnd(to);
    out->SetTime(outTime);
    // The second value starts where the first one ended and returns to its start, so the property
    // does not jump between the two and is left as it was. Callers here pass a backDelay no
    // shorter than outTime.
    engLayoutAnimation::Value* back = animation.AddValueEased(property, backEasing);
    back->SetStart(to);
    back->SetEnd(from);
    back->SetDelay(backDelay);
    back->SetTime(backTime);
    layout->AddAnimation(animation, 0, object);
}

// A shown object of the tree that draws itself over the point.
bool DrawsAt(engLayoutObject& object, const vec2<int>& point) {
    // A hidden object ends the search for its whole branch, so a child whose own flag is still set
    // does not count.
    if (!object.GetFlag(engLayoutObject::FLAG_VISIBLE)) return false;
    // A group that draws nothing itself covers nothing, but its children are still tried, even
    // when the point lies outside the group.
    if (object.GetFlag(engLayoutObject::FLAG_DRAWS_SELF) && object.HitTest(point)) return true;
    for (int i = 0; i < object.GetChildCount(); ++i)
        if (engLayoutObject* child = object.GetChild(i))
            if (DrawsAt(*child, point)) return true;
    return false;
}

// A shown dialog stacked over the panel covers the point.
bool CoveredAt(const Dialog* panel, const vec2<int>& point) {
    const DialogManager* dialogs = DialogManager::PeekInstance();
    if (!dialogs) return false;
    const auto own = std::find(dialogs->dialogs.begin(), dialogs->dialogs.end(), panel);
    // A panel that is not in the dialog list has no place in the stack, so nothing can be said to
    // lie over it.
    if (own == dialogs->dialogs.end()) return false;
    // The search starts one past the panel: the list runs from bottom to top, and dialogs under
    // the panel cannot hide it.
    for (auto it = own + 1; it != dialogs->dialogs.end(); ++it)
        if ((*it)->IsShown() && (*it)->GetLayout() && DrawsAt(*(*it)->GetLayout(), point)) return true;
    return false;
}

}  // namespace

// ---- Construction
// ------------------------------------------------------------------

FastPanelDialog::FastPanelDialog() : Dialog(true, "ui_game") {
    ShowElement("buttons", true);
    ShowElement("char_info", false);
    buttonHints = SharedRef<engLayoutHint>(new engLayoutHint(layout, "", 0.3f, 0));
    objectHints = new LayoutHintInGameObj(layout, "");
    buttonHints->RegisterHints();
    {
        // The flag's hint names the mode from the start; the game sets it
        // again only when the mode changes.
        const Game* game = Game::PeekInstance();
        // Without a game the hint falls back to the normal mode's text.
        const bool siege = game && game->siegeMode == 1;
        SetHintText("siege_mode", 1, LocalizeWide(siege ? "SiegeModeEnabled" : "NormalModeEnabled"));
        // So does the mana's, until the game reports a refill running.
        SetHintText("manaHint", 1, L" ");
    }
    if (layout) {
        // These lookups are made once and kept. A name the layout lacks leaves a null pointer,
        // which the users below check or pass through a dynamic_cast that yields null again.
        takeControlBox = layout->FindObject("take_control");
        goEatBox = layout->FindObject("go_eat");
        goRestBox = layout->FindObject("go_rest");
        goHomeBox = layout->FindObject("go_home");
        buttonsGroup = layout->FindObject("buttons");
        siegeModeObject = layout->FindObject("siege_mode");
        // The layout owns its listener.
        layout->SetListener(new ItemDrawListener(this));
        waveBar = layout->FindObject("wave_bar");
        waveTimer = layout->FindObject("wave_timer");
        waveBarEffect = layout->FindObject("wave_bar_eff");
    }
    // Without an emitter the pointer stays empty, and both Update and Draw then leave the
    // fireflies out.
    if (engParticleEmitterRef* emitter = engParticleManager::Instance()->CreateEmitter("ui_firefly")) {
        fireflies.reset(emitter);
        fireflies->Start(fireflies->position);
    }
    // As the base chose the layout: the settings are not read this early.
    if (layout && g_DeviceClass.UsesPhoneLayouts()) {
        if (engLayoutObject* down = layout->FindObject("downpanel")) {
            // The factor applies to the scale the layout already has: 1.0 becomes 0.95 and 1.2
            // becomes 1.14. It belongs in the constructor, because running it at each opening
            // would shrink the panel a little more every time.
            const vec2<float> scale = down->GetScale();
            Send(down, engLayoutRequest::KIND_SCALE,
                 TaggedValue::FromList({TaggedValue(scale.x * 0.95f), TaggedValue(scale.y * 0.95f)}));
        }
    }
    ClearPanelSlots();
    Relayout();
}

FastPanelDialog::~FastPanelDialog() {
    // The layout outlives this body for a moment: its listener must not
    // reach back into a panel being taken apart.
    if (layout) layout->SetListener(nullptr);
    craftIcons.clear();
    stashed.Reset();
    objectHints.Reset();
    freeDwarves.clear();
    selected.Reset();
    marks.clear();
    buttonHints = SharedRef<engLayoutHint>();
    // The blink and the effects' stop timers call back into the panel: none
    // may outlive it.
    if (TimerManager* timers = TimerManager::PeekInstance())
        for (const char* name : {"speed_blink", "stop", "stop1", "stop2"})
            if (auto* timer = dynamic_cast<engCallMethodTimer<FastPanelDialog>*>(timers->FindTimer(name)))
                timer->Stop(true);
    // So do the skeleton buttons it opened, when a panel goes without being
    // hidden; a later panel's buttons under the same keys stay.
    if (SpineLayoutManager* spines = SpineLayoutManager::PeekInstance()) spines->RemoveOwnedBy(this);
    // The events list shows itself on this panel's layout without owning it.
    if (EventsManager* events = EventsManager::PeekInstance())
        if (layout && events->panel == layout) events->panel = nullptr;
}

// ---- Open and hide
// -------------------------------------------------------------------

void FastPanelDialog::Open() {
    result = 0;
    closeRequested = false;
    if (layout) {
        layout->LoadAll();
        layout->ClearEvents();
        // The panel spans the screen: laid out on its size as it is now (it
        // may have changed since the last layout with no resize reaching the
        // panel), then centred as every dialog opens.
        Relayout();
        if (g_AppContext) {
            // Centres the scaled panel. Half its size is rounded to the nearest whole pixel by
            // adding 0.5 and flooring: a width of 1001 at scale 1 gives 501, so on a screen 1920
            // wide the left edge lands at 960 - 501 = 459. A panel exactly as wide as the screen
            // lands at 0.
            const int* screen = g_AppContext->GetScreenSize();
            const vec2<float>& s = layout->GetScale();
            const vec2<float>& z = layout->GetSize();
            const int hx = static_cast<int>(std::floor(s.x * z.x * 0.5f + 0.5f));
            const int hy = static_cast<int>(std::floor(s.y * z.y * 0.5f + 0.5f));
            layout->SetPosition(
                vec2<float>(static_cast<float>(screen[0] / 2 - hx), static_cast<float>(screen[1] / 2 - hy)));
        }
        shadow = layout->FindObject("shad");
        if (shadow) shadow->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    }
    shown = true;
    inputActive = true;

    if (layout) {
        if (engLayoutObject* heart = layout->FindObject("char_h1")) heartScale = heart->GetScale().x;
        if (engLayoutObject* food = layout->FindObject("char_f1")) foodScale = food->GetScale().x;
        buildGroup = layout->FindObject("build_group");
        Show(buildGroup, false);
        newSignCursor = layout->FindObject("new_sign_cursor");
        minimapObject = layout->FindObject("minimap");
        minimapBorder = layout->FindObject("minimap_border");
        closeMinimap = layout->FindObject("close_minimap");
        leaveObject = layout->FindObject("leave");
        // The sizes and the position are taken only when all three objects exist. DrawObject works
        // out every later change from these values and not from the previous frame, so its
        // adjustments do not pile up.
        if (minimapObject && minimapBorder && closeMinimap) {
            minimapSize = minimapObject->GetSize();
            minimapBorderSize = minimapBorder->GetSize();
            closeMinimapPosition = closeMinimap->GetPosition();
        }
    }

    // The map and the button that brings it back are opposites: one is shown exactly when the
    // other is not. CloseMinimap and OnSpineButtonEvent keep the same pairing and also write the
    // setting that is read here.
    const bool showMinimap = GameSettings::Instance()->showMinimap;
    ShowElement("minimap_but", !showMinimap);
    MiniMap::Instance()->shown = showMinimap;

    for (const char* holder : kHiddenHolders) ShowElement(holder, false);

    SpineLayoutManager* spines = SpineLayoutManager::Instance();
    for (const SpineEntry& entry : kSpineButtons) {
        engLayoutObject* holder = layout ? layout->FindObject(entry.holder) : nullptr;
        SpineButton* button = spines->Add(entry.name, new SpineButton(holder, entry.skeleton));
        // The siege button needs its own callback because it settles into one of two idles, while
        // the others return to a single one. The std::string makes this compare the text; two
        // plain char pointers would compare addresses.
        if (std::string(entry.name) == "siege")
            button->SetEndCallback(this, &FastPanelDialog::OnSiegeButtonEvent);
        else
            button->SetEndCallback(this, &FastPanelDialog::OnSpineButtonEvent);
        // Played only after the callback is set, so that the end of this first animation is
        // reported as well.
        button->Play(0.0f, HashStringBase<32>(entry.first), false);
    }
    // Each opening puts the game in mode 0, whatever mode it was in before, to go with the idle
    // the siege button starts on.
    if (Game* game = CurrentGame()) game->SetSiegeMode(0);

    Refresh();
    // Besides the two speed marks this restarts the blink timer when the game is already running
    // faster than 1.0.
    UpdateSpeedButtons();
}

// Undoes the registration made in Open, using the same names. PeekInstance avoids creating a
// manager merely to remove buttons from it.
int FastPanelDialog::Hide() {
    if (SpineLayoutManager* spines = SpineLayoutManager::PeekInstance())
        for (const SpineEntry& entry : kSpineButtons) spines->Remove(HashStringBase<32>(entry.name));
    return Dialog::Hide();
}

void FastPanelDialog::RefreshTexts() {
    Dialog::RefreshTexts();
    Refresh();
}

// ---- Frame
// ---------------------------------------------------------------------------

int FastPanelDialog::Update(float dt) {
    // Drops any wish to close that has come in since the last frame. Together with the constant
    // return of 0 this keeps the panel open.
    closeRequested = false;
    // Experience waits here until a frame can show it, and the amount chooses the size of the
    // effect: 9 gives 1, 10 and 299 give 2, 300 gives 3. Zero shows nothing.
    if (pendingExperience > 0) {
        const int amount = pendingExperience;
        ShowExpGain(amount, amount < 10 ? 1 : amount < 300 ? 2 : 3);
        pendingExperience = 0;
    }
    ShowSlowWarning();

    Game* game = CurrentGame();
    if (selected) {
        // The work name is renewed no sooner than 1.0 on the game clock after workNameTime, so
        // quick changes do not make the text flicker.
        if (workNameDue && GameClock - workNameTime >= 1.0f) RefreshWorkName();
        SpineLayoutManager* spines = SpineLayoutManager::Instance();
        // Makes a skeleton button follow the checked state of its layout box. It plays only when
        // the current animation differs from the wanted one; playing on every frame would keep
        // starting the loop over.
        const auto mirror = [spines](engLayoutObject* box, const char* name) {
            auto* button = dynamic_cast<engLayoutButton*>(box);
            if (!button) return;
            const HashStringBase<32> key(name);
            const HashStringBase<32>& wanted = button->IsChecked() ? ANI_ON : ANI_OFF;
            if (!HashAndTextEqual(spines->GetAnimation(key), wanted)) spines->Play(key, wanted, true, 0.0f);
        };
        mirror(goRestBox, "rest");
        mirror(goEatBox, "eat");
    }

    // With no game the panel behaves as in play mode, so its hints keep working.
    const int mode = game ? game->mode : GameMode::Play;
    // A bubble stays only while its object is there to hover: a dialog that
    // opens, or one that stands over the pointer, takes the pointer from the
    // panel, and the panel's hints no longer hear it leave.
    if (mode != GameMode::Play || CoveredAt(this, engInput::Instance()->pointer)) {
        // As if the pointer had left: the hint forgets its object too, or it
        // would show again where the pointer is once the dialog has gone.
        constexpr int kNowhere = -1000000;
        if (buttonHints.Get()) {
            buttonHints->OnPointer(IEngine::MOUSE_MOVE, kNowhere, kNowhere);
            buttonHints->Hide();
        }
        if (objectHints) {
            objectHints->OnPointer(IEngine::MOUSE_MOVE, kNowhere, kNowhere);
            objectHints->Hide();
        }
    } else {
        if (buttonHints.Get()) buttonHints->Update(dt);
        if (objectHints) objectHints->Update(dt);
    }
    // The page follows the control key, 1 while it is held and 0 otherwise. Refresh runs only when
    // the page differs from the one last refreshed; in other modes the page stays as it is.
    if (mode == GameMode::Play || mode == GameMode::Inventory) {
        page = engInput::Instance()->control != 0 ? 1 : 0;
        if (page != refreshedPage) Refresh();
    }

    if (fireflies) fireflies->Update(dt);

    daytimeCountdown -= dt;
    if (daytimeCountdown <= 0.0f) {
        // Set back to the full interval without carrying over the remainder, so one long frame of
        // 0.5 sets the dial once and not several times.
        daytimeCountdown = kDaytimeCadence;
        const World* world = CurrentWorld;
        const Config* config = Config::PeekInstance();
        if (world && config && layout) {
            const float angle = DayDialAngle(config->daytime, config->nighttime, config->risefalltime, world->dayPhase,
                                             world->phaseTimer);
            Send(layout->FindObject("daytime"), engLayoutRequest::KIND_ANGLE, TaggedValue(angle));
        }
    }
    // The base answers a release over "close", "ok", "yes" or "new" with a
    // result; the panel stays open all level and never gives one.
    Dialog::Update(dt);
    return 0;
}

// Turns the phase and the time within it into degrees, with the middle of the day at 0 and the
// middle of the night at 180. Take day 120, night 60, riseFall 60. Phase 0 runs from 300 through 0
// to 60, phase 1 to 90, phase 2 to 135, phase 3 to 225, phase 4 to 270, and phase 5 back to 300.
// Each phase begins where the one before ended if phases 1, 2, 4 and 5 last riseFall / 2 each.
float FastPanelDialog::DayDialAngle(float day, float night, float riseFall, int phase, float t) {
    // Time per degree: half the day plus half of riseFall fills a quarter turn. With day 120 and
    // riseFall 60 that is (60 + 30) / 90 = 1. Night has its own unit, so the dial may turn at a
    // different speed then.
    const float dayUnit = (day / 2 + riseFall / 2) / 90.0f;
    const float nightUnit = (night / 2 + riseFall / 2) / 90.0f;
    // A unit of 0 or less would divide into nothing sensible.
    const bool dayPhase = phase == 0 || phase == 1 || phase == 5;
    if ((dayPhase && dayUnit <= 0.0f) || (!dayPhase && nightUnit <= 0.0f)) return 0.0f;
    float angle = 0.0f;
    switch (phase) {
        case 0:
            angle = (t - day / 2) / dayUnit;
            break;
        case 1:
            angle = (day / 2 + t) / dayUnit;
            break;
        case 2:
            angle = t / nightUnit + 90.0f;
            break;
        case 3:
            angle = (t - night / 2) / nightUnit + 180.0f;
            break;
        case 4:
            angle = (night / 2 + t) / nightUnit + 180.0f;
            break;
        case 5:
            angle = t / dayUnit + 270.0f;
            break;
        default:
            return 0.0f;
    }
    // The first half of phase 0 comes out negative: with day 120 and riseFall 60, t = 0 gives -60,
    // which becomes 300. One turn is enough, as that phase starts no lower than -90 when riseFall
    // is not negative.
    if (angle < 0.0f) angle += 360.0f;
    return angle;
}

void FastPanelDialog::FireflyPlaces(const vec2<float>& scroll, const vec2<int>& viewport, vec2<float> out[9]) {
    // The pattern repeats every 900 by 630 and moves at 1.8 times the scroll, so the remainder is
    // all that matters. A scroll of 600 gives 1080 and a remainder of 180; with a viewport 1920
    // wide the middle column stands at 1140 and its neighbours at 240 and 2040.
    const float x0 = std::fmod(scroll.x * 1.8f, 900.0f) + static_cast<float>(viewport.x) / 2;
    const float y0 = std::fmod(scroll.y * 1.8f, 630.0f) + static_cast<float>(viewport.y) / 2;
    // Filled row by row, with the unshifted centre in out[4]. The copies around it fill the screen
    // as the remainder moves the centre to either side.
    int n = 0;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) out[n++] = vec2<float>(x0 + 900.0f * j, y0 + 630.0f * i);
}

void FastPanelDialog::Draw() {
    if (selected) SyncCharacterPanel();
    UpdateCraftIcons();
    UpdateSignCursor();
    // A step of zero time lets the changes made just above take effect before drawing, without
    // moving any animation forward.
    if (layout) layout->Update(0.0f);
    Dialog::Draw();
    const World* world = CurrentWorld;
    if (!fireflies || !world) return;
    vec2<float> places[9];
    FireflyPlaces(world->scrollDragTotal, world->viewportSize, places);
    // One emitter is drawn nine times at shifted places, so the particles are simulated once per
    // frame however many copies appear. They come after the dialog and so lie over it.
    for (const vec2<float>& place : places) fireflies->DrawTransformed(Matrix3::Translation(place));
}

// Offers the pointer in turn to the button hints, the panel's own objects, the hints of objects in
// the world, the minimap and finally the base dialog. A true result means the event was taken
// here.
bool FastPanelDialog::OnInput(int kind, int x, int y) {
    Game* game = CurrentGame();
    const int mode = game ? game->mode : GameMode::Play;
    const DialogManager* dialogs = DialogManager::PeekInstance();
    const bool dragging = dialogs && dialogs->IsDragging();
    if (!dragging && mode == GameMode::Play && buttonHints.Get()) buttonHints->OnPointer(kind, x, y);

    const vec2<int> point(x, y);
    // Applies only while nobody is selected. Over the panel every event but a move ends in this
    // block, so clicks there reach neither the world's hints nor the minimap.
    if (!selected && HitTest(point)) {
        const bool overObject = layout && layout->HitTestDeep(point);
        if (kind == IEngine::MOUSE_LEFT_UP) {
            // During a drag the release belongs to whatever is being dragged, so it is not turned
            // into a press on a slot; the result only tells whether an object lies under the
            // pointer.
            if (dragging) return overObject;
            // The slots act on a press: a click released over them counts as one.
            return layout && layout->OnPointer(IEngine::MOUSE_LEFT_DOWN, point);
        }
        if (kind != IEngine::MOUSE_MOVE) return overObject;
    }

    const World* world = CurrentWorld;
    if (mode == GameMode::Play && world && objectHints) {
        const vec2<int> cell = world->ScreenToCellPoint(vec2<float>(static_cast<float>(x), static_cast<float>(y)));
        // The hints of world objects do not hear the pointer over cells that carry this flag.
        if (!world->TestCellFlag(cell.x, cell.y, 2)) objectHints->OnPointer(kind, x, y);
    }

    // The close button is left out so that a click on it reaches the base dialog and not the map.
    // The map gets no pointer events either while a creature is selected, or when the layout has
    // no close button.
    if (closeMinimap && !closeMinimap->HitTestDeep(point) && !(game && game->selectedCreature)) {
        if (MiniMap::Instance()->OnPointer(kind, x, y)) return true;
    }
    return Dialog::OnInput(kind, x, y);
}

// Called before and after an object is drawn. The first call fits and draws the minimap, the
// second draws the skeleton button that belongs to the object, if there is one.
bool FastPanelDialog::ItemDrawListener::DrawObject(engLayoutObject* object, bool before) {
    FastPanelDialog& panel = *owner;
    if (before) {
        if (object == panel.minimapObject && panel.minimapBorder) {
            MiniMap* minimap = MiniMap::Instance();
            // Visibility is copied from the minimap on each draw, so code that opens or closes the
            // map need only change its shown flag.
            object->SetFlag(engLayoutObject::FLAG_VISIBLE, minimap->shown);
            const World* world = CurrentWorld;
            if (minimap->shown && world && std::max(world->width, world->height) > 0) {
                const vec2<float> size = MiniMap::FitWorld(*world, panel.minimapSize.x);
                object->SetSize(size.x, size.y);
                vec2<float> position = object->GetPosition();
                position.y = MinimapTop(size.y, world->viewportSize.x);
                object->SetPosition(position);
                if (panel.minimapSize.x != 0.0f && panel.minimapSize.y != 0.0f) {
                    // Measured against the sizes taken in Open. If 300 by 300 is fitted to 300 by
                    // 200, the change is (0, -100): the border loses 100 in height and the close
                    // button's y grows by 50, half the change because objects are placed by their
                    // centre.
                    const vec2<float> change = size - panel.minimapSize;
                    panel.minimapBorder->SetSize(panel.minimapBorderSize.x + change.x,
                                                 panel.minimapBorderSize.y + change.y);
                    if (panel.closeMinimap)
                        panel.closeMinimap->SetPosition(panel.closeMinimapPosition +
                                                        vec2<float>(change.x / 2, -change.y / 2));
                }
                // The new size and position have to be worked into the object before its world
                // position is read below, or the map would be drawn at the previous place.
                object->Update(0.0f);
                minimap->size = panel.minimapSize.x;
                // The world position is the object's centre, so half the size is taken off to get
                // the corner the minimap draws from.
                const vec2<float> origin = object->GetWorldPosition() - size * 0.5f;
                minimap->left = origin.x;
                minimap->top = origin.y;
                minimap->Draw();
            }
        }
        return object->GetFlag(engLayoutObject::FLAG_VISIBLE);
    }
    // Back to opaque white, so that a tint left by the object does not colour what is drawn next.
    if (g_Engine) g_Engine->SetColor(255, 255, 255, 255);
    if (SpineLayoutManager* spines = SpineLayoutManager::PeekInstance())
        if (spines->DrawButtonFor(object)) return true;
    return object->GetFlag(engLayoutObject::FLAG_VISIBLE);
}

// From a viewport width of 1600 the centre follows the height, which keeps one edge at -10: a
// height of 200 gives -110. Narrower viewports use -180 whatever the height.
float FastPanelDialog::MinimapTop(float height, int viewportWidth) {
    return viewportWidth >= 1600 ? -height / 2 - 10.0f : -180.0f;
}

// ---- Visibility
// ----------------------------------------------------------------------

void FastPanelDialog::ShowElement(const char* var, bool visible) {
    if (layout) Show(layout->FindObject(var), visible);
}

void FastPanelDialog::ShowDownPanel(bool value) { ShowElement("downpanel", value); }
void FastPanelDialog::ShowUi(bool value) { ShowElement("ui", value); }
void FastPanelDialog::ShowFastPanel(bool value) { ShowElement("fpanel", value); }

// Keeps the wishes as given, while what is shown depends on more: the inventory button also needs
// nobody selected, and the characters button needs at least one living worker.
void FastPanelDialog::SetDialogButtons(bool inventory, bool characters) {
    dialogButtons[0] = inventory;
    dialogButtons[1] = characters;
    const AIManager* ai = AIManager::PeekInstance();
    ShowElement("inventory", inventory && !selected);
    ShowElement("characters", characters && ai && ai->CountLivingWorkers() > 0);
}

// ---- Speed
// -----------------------------------------------------------------------------

void FastPanelDialog::ChangeSpeed() {
    Game* game = CurrentGame();
    if (!game) return;
    // A reference, so the assignments below change the game itself. The steps go 1, 1.5, 2 and
    // back to 1; these values are exact in a float, so == is reliable. Any other speed is left
    // alone.
    float& speed = game->selectedSpeed;
    if (speed == 1.0f)
        speed = 1.5f;
    else if (speed == 1.5f)
        speed = 2.0f;
    else if (speed == 2.0f)
        speed = 1.0f;
    // Runs before the log line because it may raise the speed again. In a network game the step
    // from 2 to 1 ends at 1.5, and that is what gets logged.
    UpdateSpeedButtons();
    char line[32];
    std::snprintf(line, sizeof line, "Game speed %gx.", static_cast<double>(game->selectedSpeed));
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, line));
}

void FastPanelDialog::UpdateSpeedButtons() {
    Game* game = CurrentGame();
    if (!game) return;
    if (game->IsNetworkGame() && game->selectedSpeed < 1.5f) game->selectedSpeed = 1.5f;
    const float speed = game->selectedSpeed;
    ShowElement("sp15", speed == 1.5f);
    ShowElement("sp2", speed == 2.0f);
    TimerManager* timers = TimerManager::Instance();
    // The old timer goes first, so there is never a second one under this name, and each change of
    // speed starts the wait anew. At speed 1.0 none is started and the blinking ends.
    if (engTimer* blink = timers->FindTimer("speed_blink")) blink->Stop(true);
    if (speed != 1.0f) {
        auto* blink = new engCallMethodTimer<FastPanelDialog>("speed_blink", this, &FastPanelDialog::BlinkSpeedButton);
        timers->AddTimer(blink);
        blink->Start(kSpeedBlinkInterval, 0, false);
    }
}

void FastPanelDialog::BlinkSpeedButton() {
    if (!layout) return;
    engLayoutObject* sp15 = layout->FindObject("sp15");
    engLayoutObject* sp2 = layout->FindObject("sp2");
    // A blink still running on either mark is left to finish; a second one on top would fight over
    // the same fade.
    if ((sp15 && layout->IsAnimating(sp15)) || (sp2 && layout->IsAnimating(sp2))) return;
    const Game* game = CurrentGame();
    // Any speed other than 1.5 selects sp2, which is enough because the timer runs only while the
    // speed is not 1.0.
    engLayoutObject* target = game && game->selectedSpeed == 1.5f ? sp15 : sp2;
    ThereAndBack(layout, target, engLayoutAnimation::PROP_FADE, 1.0f, 0.1f, 1.0f, "SineIn", 1.0f, 1.0f, "SineOut");
}

// Asked on every frame. The check for a running animation keeps it to one warning at a time, and a
// new one begins after that for as long as the latency stays high.
void FastPanelDialog::ShowSlowWarning() {
    const Game* game = CurrentGame();
    if (!game || !game->IsNetworkGame() || !layout) return;
    const Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    if (!lobby || lobby->GetLatency() <= kSlowLatency) return;
    if (!slowObject) slowObject = layout->FindObject("slow");
    if (!slowObject || layout->IsAnimating(slowObject)) return;
    Show(slowObject, true);
    // Made fully transparent before the fade in, so the object does not flash at full strength
    // when it is first shown.
    Send(slowObject, engLayoutRequest::KIND_ALPHA, TaggedValue(0.0f));
    ThereAndBack(layout, slowObject, engLayoutAnimation::PROP_FADE, 0.0f, 1.0f, 1.0f, "SineIn", 2.5f, 1.0f, "SineOut");
}

// ---- Siege, spine buttons, minimap
// ----------------------------------------------------

void FastPanelDialog::ToggleSiege() {
    Game* game = CurrentGame();
    if (!game) return;
    SpineLayoutManager* spines = SpineLayoutManager::Instance();
    const HashStringBase<32> key("siege");
    if (game->siegeMode == 0) {
        spines->Play(key, ANI_2, false, 0.0f);
        game->SetSiegeMode(1);
    } else if (game->siegeMode == 1) {
        spines->Play(key, ANI_1, false, 0.0f);
        game->SetSiegeMode(0);
    }
}

// Goes straight to the idle of the current mode with no change animation between, for when the
// mode was set by something other than the button.
void FastPanelDialog::UpdateSiegeButton() {
    const Game* game = CurrentGame();
    if (!game) return;
    const HashStringBase<32> key("siege");
    if (game->siegeMode == 1) SpineLayoutManager::Instance()->Play(key, ANI_1_IDLE, true, 0.0f);
    if (game->siegeMode == 0) SpineLayoutManager::Instance()->Play(key, ANI_2_IDLE, true, 0.0f);
}

// Follows a finished change with the idle of the mode it led to. The end of an idle matches
// neither test and starts nothing.
void FastPanelDialog::OnSiegeButtonEvent(HashStringBase<32>* ended) {
    if (!ended) return;
    const HashStringBase<32>& animation = *ended;
    const HashStringBase<32> key("siege");
    if (HashAndTextEqual(animation, ANI_2)) SpineLayoutManager::Instance()->Play(key, ANI_1_IDLE, true, 0.0f);
    if (HashAndTextEqual(animation, ANI_1)) SpineLayoutManager::Instance()->Play(key, ANI_2_IDLE, true, 0.0f);
}

void FastPanelDialog::OnSpineButtonEvent(HashStringBase<32>* ended, HashStringBase<32>* key) {
    if (!ended || !key) return;
    const HashStringBase<32>& event = *ended;
    // A copy: playing idle may replace what the pointer shows.
    const HashStringBase<32> name = *key;
    if (!HashAndTextEqual(event, ANI_PUSH)) return;
    // For "rest" and "eat" this idle is brief while someone is selected: the next Update sees that
    // it differs from the box's state and plays ANI_ON or ANI_OFF.
    SpineLayoutManager::Instance()->Play(name, ANI_IDLE, true, 0.0f);
    // Only a press opens the map: the button's first idle also ends here, and
    // must not turn a map the player switched off back on.
    if (HashAndTextEqual(name, HashStringBase<32>("minimap_but"))) {
        MiniMap::Instance()->shown = true;
        ShowElement("minimap_but", false);
        GameSettings::Instance()->showMinimap = true;
    }
}

// The reverse of the press handled in OnSpineButtonEvent. The button, the map and the stored
// setting change together, so the next Open shows the same state.
void FastPanelDialog::CloseMinimap() {
    ShowElement("minimap_but", true);
    MiniMap::Instance()->shown = false;
    GameSettings::Instance()->showMinimap = false;
}

// ---- Item flights
// ----------------------------------------------------------------------

void FastPanelDialog::PulseInventoryButton() {
    // Counts every request, even when there is no layout or no such object to animate.
    ++inventoryPulses;
    Pulse(layout ? layout->FindObject("inventory") : nullptr);
}

void FastPanelDialog::PulseCharactersButton() {
    ++charactersPulses;
    Pulse(layout ? layout->FindObject("characters") : nullptr);
}

void FastPanelDialog::Pulse(engLayoutObject* object) {
    // Grows by a tenth over 0.2 and shrinks back a little faster, in 0.15.
    ThereAndBack(layout, object, engLayoutAnimation::PROP_SCALE, 1.0f, 1.1f, 0.2f, "SineOut", 0.2f, 0.15f, "SineIn");
}

// Tells whether the point lies on the "hit_p" area of the current game's panel. A missing game,
// panel, layout or area all count as not on it.
bool PointOnGamePanel(const vec2<int>& point) {
    const Game* game = Game::PeekInstance();
    engLayout* panel = game && game->hud ? game->hud->GetLayout() : nullptr;
    engLayoutObject* area = panel ? panel->FindObject("hit_p") : nullptr;
    return area && area->HitTestDeep(point);
}
