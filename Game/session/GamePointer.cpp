// Pointer and touch input of the running game: dialogs first, then tools,
// world objects and the action menu, then scrolling, clicks and order
// painting on the world.
#include <algorithm>
#include <cmath>

#include "IEngine.h"
#include "creatures/IEnemyBase.h"
#include "data/BlockType.h"
#include "data/GameSettings.h"
#include "data/PropertyKeywords.h"
#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/ValueAnimations.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "objects/ItemEntity.h"
#include "session/ActionMenu.h"
#include "session/GameInputListener.h"
#include "session/ValueAnimations.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"

namespace {

// OnPointer receives these as a plain int and hands the same number to dialogs, world objects and
// the action menu, so a changed value must be changed for them too.
enum PointerKind : int {
    LEFT_UP = 1,
    RIGHT_UP = 2,
    LEFT_DOWN = 4,
    RIGHT_DOWN = 5,
    DOUBLE_CLICK = 7,
    MOVE = 10,
    WHEEL = 11,
    DRAG = 12,
};

// Without an engine the time stays at 0, so time differences are 0 as well; the drag code then
// neither starts a drag nor divides by the difference.
float Now() { return g_Engine ? g_Engine->GetTimeSeconds() : 0.0f; }

bool ShiftHeld() {
    const engInput* input = engInput::PeekInstance();
    return input && input->shift != 0;
}

// Missing settings mean that one finger scrolls.
bool TwoTouchScroll() {
    const GameSettings* settings = GameSettings::PeekInstance();
    return settings && settings->twoTouchScroll;
}

// Whether the cell's foreground belongs to the front layers.
bool IsFrontLayerCell(const World& world, const vec2<int>& cell) {
    const BlockType* type = world.GetBlockTypeAt(cell.x, cell.y);
    return type && type->drawLayer > DRAW_LAYER_NORMAL;
}

// The range test comes first, so -1, the value for nothing armed, gives false without touching the
// table.
bool ResourceHas(const World& world, int resource, int property) {
    return resource >= 0 && resource < static_cast<int>(world.resources.size()) &&
           world.resources[static_cast<size_t>(resource)].properties.bits.Has(property);
}

}  // namespace

// Offers an event to one receiver after another, and whoever takes it ends the call. A gesture
// spans several calls: the press sets leftPressOnWorld, orderPress and clickPending, drags turn it
// into a scroll or a stroke, and the release reads these flags to tell a click from the rest.
void Game::OnPointer(int kind, int x, int y) {
    // 1. Nothing while loading; a move that did not move costs nothing.
    if (loading) return;
    // Only moves are filtered. A press or release at an unchanged position must pass, as a click
    // without movement consists of just those.
    if (kind == MOVE && lastPointer == vec2<int>(x, y)) return;
    lastPointer = vec2<int>(x, y);

    // 2. The pointer trail follows a held left button.
    const vec2<float> at(static_cast<float>(x), static_cast<float>(y));
    if (kind == LEFT_DOWN) {
        trailActive = true;
        if (touchTrail) touchTrail->Start(at);
    } else if (kind == LEFT_UP) {
        trailActive = false;
        // Done before the dialogs see the event, so a stroke that ends over a dialog still
        // releases its held orders. The right button below does the same.
        if (leftPressOnWorld && orderPress && aiManager) aiManager->ReleaseHeldOrders();
    } else {
        if (trailActive && touchTrail) touchTrail->position = at;
        if (kind == RIGHT_UP && aiManager) aiManager->ReleaseHeldOrders();
    }

    // 3. Dialogs.
    if (!dragging && DialogManager::Instance()->OnPointer(kind, x, y)) {
        // Dialogs are not asked during a world drag, so a scroll that passes over one goes on. A
        // dialog that takes the event also closes the action menu.
        actionMenu.Reset();
        return;
    }

    // 4. A tap on a phone view that shows reduced detail zooms in on it.
    const GameSettings* settings = GameSettings::PeekInstance();
    Scale* scale = Scale::Instance();
    // The singleStart test requires that the latest touch began with no other finger down, which
    // keeps the end of a pinch from counting as a tap.
    if (settings && settings->deviceClass == 1 && scale->IsDetailReduced() && kind == LEFT_UP && inputListener &&
        inputListener->singleStart && !dragging && leftPressOnWorld && mode == GameMode::Play && world) {
        // The tap is spent on zooming and must not act as a click too.
        clickPending = false;
        const float zoom = scale->GetZoom();
        const vec2<float> centre(static_cast<float>(world->viewportSize.x) * 0.5f,
                                 static_cast<float>(world->viewportSize.y) * 0.5f);
        // Screen distance divided by the zoom gives world distance. In a view 800 wide at zoom
        // 0.5, a tap at x = 600 gives (400 - 600) / 0.5 = -400, which brings that point to the
        // centre.
        const vec2<float> shift((centre.x - at.x) / zoom, (centre.y - at.y) / zoom);
        cameraOffsetAnimation.AddAnimation(new AniSineOutMove(0.3f, vec2<float>(), shift), 0.0f, false);
        zoomAnimation.AddAnimation(new AniScaleOut(zoom, 1.5f, 0.5f), 0.2f, false);
        return;
    }

    // 5.
    if (!world || mode == GameMode::MainMenu || mode == GameMode::SelectSlot) return;
    World& w = *world;

    // 6. The cell under the pointer and the cursor light.
    w.ScreenToCell(x, y, &pointerCell.x, &pointerCell.y);
    w.cursorLight = mode == GameMode::Play ? vec2<int>(x, y) : vec2<int>();

    // 7. A selected spell redraws its quick slot as the pointer moves over cells.
    if (pointerCell != lastHoveredCell) {
        if (hud && ResourceHas(w, hud->armed, PROPERTY_MAGIC)) {
            for (int slot = 0; slot < 18; ++slot) {
                // The first slot that holds the armed resource is redrawn, then the search stops.
                if (hud->slots[slot] != hud->armed) continue;
                hud->UpdateSlot(slot);
                break;
            }
        }
        lastHoveredCell = pointerCell;
    }

    // 8. The tool slots are empty in this game.
    bool handled = false;

    // 9. World objects, unless the pointer is over unexplored rock.
    const bool unrevealed = w.IsInGrid(pointerCell.x, pointerCell.y) &&
                            w.IsCellUnrevealed(w.CellIndex(pointerCell.x, pointerCell.y));
    // A pointer outside the grid does not count as unexplored, so objects still get the event
    // there.
    if (!unrevealed) {
        const vec2<float> point = w.ScreenToWorld(at.x, at.y);
        // The index and the size are read anew each round, so the loop stays valid if a command
        // adds objects to the list.
        for (size_t i = 0; i < w.objects.size(); ++i) {
            ItemEntity* object = w.objects[i].Get();
            if (!object) continue;
            // The result is gathered with |= and the loop goes on, so an object that takes the
            // event does not keep later ones from seeing it.
            handled |= object->HandleCommand(kind, x, y);
            if (object->hoverTracking) object->hovered = object->HitTest(point);
        }
    }

    // 10. - 11.
    if (actionMenu) handled |= actionMenu->OnPointer(kind, x, y);
    // The objects and the menu have both been offered the event by now; if either took it, the
    // world does not react.
    if (handled) return;

    // 12. A new press closes the menu.
    if ((kind == LEFT_DOWN || kind == RIGHT_DOWN) && actionMenu) {
        // The menu had its chance above, so this press lies outside it. The press is used up by
        // closing the menu and starts neither a click nor a drag.
        actionMenu.Reset();
        return;
    }

    switch (kind) {
        case RIGHT_DOWN:
        case LEFT_DOWN:
            // 13. The right button, or Shift with the left, paints orders.
            if (kind == RIGHT_DOWN || ShiftHeld()) {
                // With something armed, the press only disarms it. Painting orders takes another
                // press.
                if (hud && hud->armed >= 0) {
                    hud->armed = -1;
                    hud->Refresh();
                    clickPending = false;
                    return;
                }
                orderPress = true;
                clickPending = true;
                pressPoint = lastDragPoint = vec2<int>(x, y);
                orderDragMoved = false;
                // No grid cell equals (-1, -1), so the first drag event of the stroke paints its
                // cell even if the pointer is still where it was pressed.
                lastOrderCell = vec2<int>(-1, -1);
                // PaintOrderAt compares later cells with this layer, so it is fixed at the press
                // and not updated during the stroke.
                orderPressOnFront = IsFrontLayerCell(w, pointerCell);
                // The left button also starts a press on the world, so that
                // releasing Shift during the stroke can end it.
                if (kind == RIGHT_DOWN) return;
                leftPressOnWorld = true;
                return;
            }
            // 14. A left press: a click, a drag, or a stop of the fling.
            clickPending = true;
            leftPressOnWorld = true;
            pressPoint = lastDragPoint = vec2<int>(x, y);
            pressTime = Now();
            // A negative timer means that no press is being timed; a timer already running is not
            // restarted.
            if (pressTimer < 0.0f) pressTimer = 0.0f;
            velocitySamples.clear();
            // Compares squares to avoid a root. A fling of (150, 150) gives 45000, above 40000, so
            // the press only stops it; at (100, 100) the sum is 20000 and the press can still
            // become a click.
            if (scrollVelocity.x * scrollVelocity.x + scrollVelocity.y * scrollVelocity.y > 200.0f * 200.0f) {
                clickPending = false;
                pressTimer = -1.0f;
            }
            scrollVelocity = vec2<float>();
            return;
        case DOUBLE_CLICK:
            // 15.
            OnDoubleClick(x, y);
            pressTimer = -1.0f;
            return;
        case LEFT_UP:
            // 16.
            if (!leftPressOnWorld) return;
            if (!dragging && clickPending && touchCount < 2 && !orderPress) {
                // If the click is not taken, clickPending and the timer keep their values.
                if (OnWorldClick(x, y)) {
                    clickPending = false;
                    pressTimer = -1.0f;
                }
            }
            if (orderPress) {
                // A Shift click toggles the cell's order as a right click does.
                if (!orderDragMoved && clickPending) {
                    clickPending = false;
                    pressTimer = -1.0f;
                    PaintOrderAt(pointerCell, false);
                }
                if (aiManager) aiManager->ReleaseHeldOrders();
                orderPress = false;
                orderDragMoved = false;
            }
            leftPressOnWorld = false;
            dragging = false;
            return;
        case DRAG: {
            // 17.
            if (orderPress) {
                orderDragMoved = true;
                // When Shift is let go, this event still paints its cell, and the next drag event
                // goes on to scrolling. A stroke of the right button alone leaves leftPressOnWorld
                // false and does not depend on Shift.
                if (leftPressOnWorld && !ShiftHeld()) {
                    orderPress = false;
                    orderDragMoved = false;
                }
                // Painting toggles, so repeated events within one cell would add an order and then
                // remove it again. The pointer has to enter another cell first.
                if (pointerCell != lastOrderCell) {
                    PaintOrderAt(pointerCell, true);
                    lastOrderCell = pointerCell;
                }
                return;
            }
            if (!leftPressOnWorld) return;
            if (FreeCameraMode) {
                if (!dragging && g_Engine) g_Engine->ShowCursor(false);
                // The speed grows with the distance from the press point, not with the last step:
                // pressed at x = 400 and now at 430, it is -30.
                scrollVelocity = vec2<float>(static_cast<float>(pressPoint.x - x), static_cast<float>(pressPoint.y - y));
                dragging = true;
                return;
            }
            // In this mode InputListener::OnMove does the scrolling with two fingers, so a drag of
            // one must not move the world.
            if (TwoTouchScroll()) return;
            const float now = Now();
            if (!dragging) {
                // Reset while the drag is undecided, so the time spent before it starts does not
                // lower the first measured speed.
                lastSampleTime = now;
                velocitySamples.clear();
                const int dx = x - pressPoint.x;
                const int dy = y - pressPoint.y;
                // A drag needs more than 10 pixels and more than 0.05 seconds. An offset of (6, 8)
                // gives exactly 100 and is not enough; (8, 7) gives 113 and is.
                if (dx * dx + dy * dy <= 100 || now - pressTime <= 0.05f) return;
                pressTimer = -1.0f;
                dragging = true;
            }
            if (vec2<int>(x, y) == lastDragPoint) return;
            const vec2<float> moved(static_cast<float>(x - lastDragPoint.x), static_cast<float>(y - lastDragPoint.y));
            // With a creature selected the world is not pushed, but the speed is still sampled
            // below.
            if (!selectedCreature) w.scrollVelocity = w.scrollVelocity + moved;
            const float dt = now - lastSampleTime;
            // On the event that starts the drag the sample time was just set to now, so the
            // difference is 0 and must not be divided by. Later, 12 pixels in 0.02 seconds give a
            // sample of 600.
            if (dt > 0.0f) {
                AddVelocitySample(moved.x / dt, moved.y / dt);
                scrollVelocity = AverageVelocity();
            }
            lastSampleTime = now;
            lastDragPoint = vec2<int>(x, y);
            return;
        }
        case RIGHT_UP:
            // 18. A right click without a drag toggles the cell's order.
            if (!orderDragMoved && clickPending) {
                clickPending = false;
                pressTimer = -1.0f;
                PaintOrderAt(pointerCell, false);
            }
            orderPress = false;
            orderDragMoved = false;
            return;
        default:
            // 19. Moves without a button and the wheel.
            return;
    }
}

// Without anything armed, a double click first serves the selection and reaches the cell only if
// no worker is hit and none was selected. With something armed it goes straight to the cell.
void Game::OnDoubleClick(int x, int y) {
    if (!world) return;
    World& w = *world;
    w.ScreenToCell(x, y, &pointerCell.x, &pointerCell.y);
    const float zoom = Scale::Instance()->GetZoom();
    // Screen to world: divide by the zoom, then subtract the scroll. For x = 300, zoom 1.5 and
    // scroll -100 this gives 200 + 100 = 300.
    const vec2<float> point(static_cast<float>(x) / zoom - w.scroll.x, static_cast<float>(y) / zoom - w.scroll.y);
    IEnemyBase* worker = aiManager ? aiManager->FindWorkerAtPoint(point) : nullptr;
    if (hud && hud->armed < 0) {
        // Must be read before the next call replaces the selection. A double click on empty ground
        // thus clears a selection, and a further one uses the cell.
        const bool hadSelection = hud->GetSelected() != nullptr;
        hud->SetSelectedCreature(dynamic_cast<AI*>(worker));
        if (worker || hadSelection) return;
    }
    w.UseCell(pointerCell.x, pointerCell.y);
}

// ---- Touch ------------------------------------------------------------------------

void Game::InputListener::OnTouch(int id, int phase, int x, int y) {
    switch (phase) {
        case engInput::TOUCH_BEGAN:
            // Has to be read before the new touch is added, or the list would not be empty.
            singleStart = touches.empty();
            touches.push_back(Touch{id, vec2<int>(x, y), vec2<int>(x, y), vec2<int>(x, y), false});
            game->touchCount = static_cast<int32_t>(touches.size());
            // Zero marks that there is no earlier sample, so OnMove takes no speed from the first
            // step of a new gesture.
            game->lastSampleTime = 0.0f;
            break;
        case engInput::TOUCH_MOVED:
            // Moves count only in play, but ends are handled in any mode, so lifted fingers do not
            // stay in the list.
            if (!game->loading && game->mode == GameMode::Play) OnMove(id, x, y);
            break;
        case engInput::TOUCH_ENDED:
        case engInput::TOUCH_CANCELLED: OnEnd(id, x, y); break;
        default: break;
    }
}

namespace {

float Length(const vec2<float>& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

vec2<float> ToFloat(const vec2<int>& v) { return vec2<float>(static_cast<float>(v.x), static_cast<float>(v.y)); }

}  // namespace

// Records the finger's step, then, with exactly two fingers down, decides between scrolling and
// pinching. Without two-touch scrolling, two fingers always pinch.
void Game::InputListener::OnMove(int id, int x, int y) {
    auto found = std::find_if(touches.begin(), touches.end(), [id](const Touch& t) { return t.id == id; });
    if (found == touches.end()) return;
    found->previous = found->current;
    found->current = vec2<int>(x, y);
    found->moved = true;
    if (touches.size() != 2 || !game->world) return;
    Touch& first = touches[0];
    Touch& second = touches[1];

    bool scrolling = false;
    if (TwoTouchScroll()) {
        // Moves arrive for one finger at a time, so the directions are compared only once both
        // have moved.
        if (!first.moved || !second.moved) return;
        const vec2<float> a = ToFloat(first.previous - first.current);
        const vec2<float> b = ToFloat(second.previous - second.current);
        const float lengths = Length(a) * Length(b);
        // A finger that did not move has no direction to compare.
        if (lengths <= 0.0f) return;
        // Rounding can push the quotient slightly past 1, where acos returns NaN, hence the clamp.
        const float cosine = std::max(-1.0f, std::min(1.0f, (a.x * b.x + a.y * b.y) / lengths));
        // The limit is wider once scrolling runs, so it does not flip to pinching at small
        // deviations. Steps (10, 0) and (8, 6) have cosine 0.8, an angle of about 0.64: enough to
        // continue, not to begin.
        scrolling = std::acos(cosine) < (twoFingerScrolling ? 0.8f : 0.5f);
    }
    twoFingerScrolling = scrolling;

    World& w = *game->world;
    if (scrolling) {
        // Both fingers must move again before the next comparison.
        for (Touch& t : touches) t.moved = false;
        const vec2<int> fromStart = first.current - first.start;
        const float now = Now();
        // The first finger leads the scroll. It must be more than one pixel from its start, so
        // slight trembling does not begin a drag.
        if (fromStart.x * fromStart.x + fromStart.y * fromStart.y > 1 && first.current != first.previous) {
            const vec2<float> moved = ToFloat(first.current - first.previous);
            if (!game->selectedCreature) w.scrollVelocity = w.scrollVelocity + moved;
            const float dt = now - game->lastSampleTime;
            if (game->lastSampleTime > 0.0f && dt > 0.0f) {
                game->AddVelocitySample(moved.x / dt, moved.y / dt);
                game->scrollVelocity = game->AverageVelocity();
            }
            game->dragging = true;
        }
        game->lastSampleTime = now;
        return;
    }

    // A pinch keeps its midpoint under the fingers.
    const float previousDistance = Length(ToFloat(first.previous - second.previous));
    // Two fingers on the same point leave no distance to divide by.
    if (previousDistance <= 0.0f) return;
    const float distance = Length(ToFloat(first.current - second.current));
    Scale* scale = Scale::Instance();
    // Read before the zoom index and factor change below, since the scroll correction needs the
    // old value.
    const float oldZoom = scale->GetZoom();
    // The stored free zoom grows with the finger distance: from 200 to 220 pixels, a factor of 1.0
    // becomes 1.1. The result stays between 0.3 and 1.8.
    const float zoom = std::max(0.3f, std::min(1.8f, distance / previousDistance * scale->factors[Scale::FREE_ZOOM]));
    scale->index = Scale::FREE_ZOOM;
    scale->factors[Scale::FREE_ZOOM] = zoom;
    const vec2<float> mid(static_cast<float>((first.current.x + second.current.x) / 2),
                          static_cast<float>((first.current.y + second.current.y) / 2));
    // The world point under the midpoint, mid / zoom - scroll, has to stay equal. With mid 400,
    // scroll -100 and zoom going from 1 to 1.25, the new scroll is -180, and both sides give 500.
    w.SetScroll(w.scroll.x - mid.x / oldZoom + mid.x / zoom, w.scroll.y - mid.y / oldZoom + mid.y / zoom);
}

void Game::InputListener::OnEnd(int id, int x, int y) {
    // Checked before the finger is erased, so lifting one of two fingers already cancels the
    // click.
    if (touches.size() > 1) game->clickPending = false;
    touches.erase(std::remove_if(touches.begin(), touches.end(), [id](const Touch& t) { return t.id == id; }),
                  touches.end());
    if (TwoTouchScroll()) {
        if (touches.size() < 2) twoFingerScrolling = false;
        // When one of two scrolling fingers lifts, the drag ends here and the speed left behind
        // decides the fling.
        if (touches.size() == 1 && game->dragging) {
            game->dragging = false;
            if (touches[0].current == vec2<int>(x, y)) {
                game->velocitySamples.clear();
                game->scrollVelocity = vec2<float>();
            } else {
                game->scrollVelocity = game->AverageVelocity();
            }
        }
    }
    // Set after the erase, as OnPointer accepts a click only with fewer than two touches.
    game->touchCount = static_cast<int32_t>(touches.size());
}
