// Services of the Game that the rest of the system calls: the network role,
// siege mode, cell access, camera glides, screen covers, the match prize,
// and the sign and target operations the network messages drive.
#include <cstddef>
#include <string>
#include <vector>

#include "framework/core/engLog.h"
#include "creatures/IEnemyBase.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/AppContext.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/ValueAnimations.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/LayoutEasing.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutAnimation.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/NetworkHelper.h"
#include "objects/SignEntity.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"

namespace {

const Lobby* CurrentLobby() { return LobbyInstance::Instance()->GetLobby(); }

engLayout* HudLayout(const Game& game) { return game.hud ? game.hud->GetLayout() : nullptr; }

// A screen cover of the HUD, shown, centred and the size of the screen;
// null when the HUD has no such element.
engLayoutObject* PlaceCover(const Game& game, const char* name) {
    engLayout* layout = HudLayout(game);
    engLayoutObject* cover = layout ? layout->FindObject(name) : nullptr;
    if (!cover) return nullptr;
    // Without an application context the cover gets size zero at the origin, but it is still shown
    // and returned.
    const int* screen = g_AppContext ? g_AppContext->GetScreenSize() : nullptr;
    const float w = screen ? static_cast<float>(screen[0]) : 0.0f;
    const float h = screen ? static_cast<float>(screen[1]) : 0.0f;
    cover->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
    // The half is taken in whole numbers, so a screen 1365 wide centres the cover at 682 and not
    // at 682.5.
    cover->SetPosition(static_cast<float>(static_cast<int>(w) / 2), static_cast<float>(static_cast<int>(h) / 2));
    cover->SetSize(w, h);
    return cover;
}

// Peer text reaches rich text, where "<" opens a colour tag and the text
// has no escape of its own: the angle brackets become look-alike quotes,
// and the result is cut to the byte limit at a whole character.
std::wstring SafeSignText(const std::wstring& text) {
    std::wstring out;
    size_t bytes = 0;
    for (wchar_t c : text) {
        // Replaced before the width is counted, because the look-alikes take three bytes each:
        // "<b>" counts as 3 + 1 + 3 = 7 bytes.
        if (c == L'<') c = L'\u2039';
        if (c == L'>') c = L'\u203A';
        const auto code = static_cast<uint32_t>(c);
        // The length of the character in UTF-8, which is what the limit is measured in.
        const size_t width = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        // Stops at the first character that does not fit; skipping it instead would let shorter
        // ones behind it through and garble the text.
        if (bytes + width > Game::SIGN_TEXT_LIMIT) break;
        bytes += width;
        out += c;
    }
    return out;
}

}  // namespace

bool Game::IsNetworkGame() const {
    return multiplayer == 1 && CurrentLobby()->GetNetState() == Lobby::NET_STATE_PLAYING;
}

// The static form for callers without a Game at hand; it gives false when no Game exists and does
// not create one.
bool Game::InNetworkGame() {
    const Game* game = PeekInstance();
    return game && game->IsNetworkGame();
}

bool Game::InNetworkServer() {
    const Game* game = PeekInstance();
    return game && game->IsNetworkServer();
}

// Server and client are both false until the lobby is in the playing state, so a false answer here
// does not make this side a client.
bool Game::IsNetworkServer() const {
    return multiplayer == 1 && CurrentLobby()->IsServer() && CurrentLobby()->GetNetState() == Lobby::NET_STATE_PLAYING;
}

bool Game::IsNetworkClient() const {
    return multiplayer == 1 && !CurrentLobby()->IsServer() &&
           CurrentLobby()->GetNetState() == Lobby::NET_STATE_PLAYING;
}

bool Game::IsBiomeLevel() const { return LevelConfig::Instance()->isBiome; }

// Only 1 and 0 have effects beyond the stored value: 1 clears all target marks and raises the
// siege event, 0 makes the AI manager forget its targets. Any other value is stored and leaves the
// hint text empty.
void Game::SetSiegeMode(int value) {
    siegeMode = value;
    std::wstring text;
    if (value == 1) text = LocalizeWide("SiegeModeEnabled");
    if (value == 0) text = LocalizeWide("NormalModeEnabled");
    if (hud) hud->SetHintText("siege_mode", 1, text);
    if (value == 1) {
        EnemyManager::Instance()->ClearAllMarks();
        EventsManager::Instance()->AddEvent(new SiegeEvent());
    } else if (value == 0) {
        AIManager::Instance()->ForgetTargets();
    }
}

// Outside a running network game every cell is accessible. In one, the cell's owner decides, and
// without a world or with an invalid index the cell counts as player 0's.
bool Game::IsCellAccessible(const vec2<int>& cell) const {
    if (!IsNetworkGame()) return true;
    const Lobby* lobby = CurrentLobby();
    if (!world) return lobby->IsOwnPlayer(0);
    // Cells are stored row by row: at a width of 100, cell (5, 2) has index 205.
    const int i = cell.y * world->width + cell.x;
    if (!world->IsValidIndex(i)) return lobby->IsOwnPlayer(0);
    // Only the low three bits of the owner name the player, giving 0 to 7; an owner value of 10
    // means player 2.
    return lobby->IsOwnPlayer(world->cells[static_cast<size_t>(i)].owner & 7);
}

void Game::SetUpReceivedLevel() {
    if (!world) return;
    // What a level made here gets after its generation: the colony's own
    // start kit. The stock is this side's, not the host's; the match money
    // starts from nothing, as on the host.
    GiveStartKit();
    // Done after the start kit, so that any money the kit brings is wiped as well. A negative
    // index means the level has no money resource.
    const int money = world->FindResourceWithProperty(PROPERTY_MONEY);
    if (money >= 0) world->resources[static_cast<size_t>(money)].stock = 0;
}

void Game::CenterCameraOnCell(const vec2<int>& cell, bool force) {
    if (!world) return;
    const float b = static_cast<float>(world->blockSize);
    // The middle of the cell in world units: with blocks of 64, cell (3, 2) gives (224, 160).
    const vec2<float> c(cell.x * b + b * 0.5f, cell.y * b + b * 0.5f);
    // Unless forced, the camera stays put when the cell's middle is already in view.
    if (!force) {
        const float point[2] = {c.x, c.y};
        if (Frustum::Instance()->IsPointVisible(point)) return;
    }
    CenterCameraOn(c);
}

// The scroll is half the view minus the point, so with a view 1000 wide and a point at x 700 it
// becomes -200.
void Game::CenterCameraOn(const vec2<float>& point) {
    if (!world) return;
    const vec2<float> s0 = world->scroll;
    world->SetScroll(world->viewSizeWorld.x * 0.5f - point.x, world->viewSizeWorld.y * 0.5f - point.y);
    // Read back instead of reusing the requested values, so the glide starts from the scroll the
    // world really took. Going from 0 to -200 gives an offset of 200 that shrinks to 0.
    const vec2<float> s1 = world->scroll;
    // The logic sees the new view at once; the drawing glides to it.
    cameraOffsetAnimation.AddAnimation(
        new AniSineOutMove(0.2f, vec2<float>(s0.x - s1.x, s0.y - s1.y), vec2<float>(0.0f, 0.0f)), 0.0f, false);
    cameraOffsetAnimation.UpdateAnimations(0.0f);
}

// PlaceCover always shows the cover, so the flag is set again afterwards; hiding therefore also
// recentres and resizes it.
void Game::FadeScreen(bool visible) {
    engLayoutObject* cover = PlaceCover(*this, "fade_screen");
    if (cover) cover->SetFlag(engLayoutObject::FLAG_VISIBLE, visible);
}

void Game::FadeToBlack() {
    engLayoutObject* cover = PlaceCover(*this, "black_screen");
    if (!cover) return;
    // PlaceCover has just made the cover visible, and without this it could show at its former
    // alpha during the delay before the fade.
    cover->SetAlpha(0.0f);
    engLayoutAnimation fade;
    engLayoutAnimation::Value* value = fade.AddValue(engLayoutAnimation::PROP_FADE, LayoutEasing::SineIn);
    value->SetStart(0.0f);
    value->SetEnd(1.0f);
    // The fade waits 1 and then runs for 4, so the screen is fully covered at 5.
    value->SetDelay(1.0f);
    value->SetTime(4.0f);
    // Can't be null here, because the cover was found in this same layout.
    engLayout* layout = HudLayout(*this);
    layout->AddAnimation(fade, 0, cover);
    layout->Update(0.0f);
}

// With delay and duration both zero the cover is hidden at once and no animation is made.
// Otherwise it is shown fully opaque, held for the delay and then faded out.
void Game::FadeFromBlack(float delay, float duration) {
    engLayout* layout = HudLayout(*this);
    // Looked up directly, because PlaceCover would show the cover even in the case where it only
    // has to be hidden.
    engLayoutObject* cover = layout ? layout->FindObject("black_screen") : nullptr;
    if (!cover) return;
    if (delay == 0.0f && duration == 0.0f) {
        cover->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
        return;
    }
    PlaceCover(*this, "black_screen");
    cover->SetAlpha(1.0f);
    engLayoutAnimation fade;
    engLayoutAnimation::Value* value = fade.AddValue(engLayoutAnimation::PROP_FADE, LayoutEasing::SineOut);
    value->SetStart(1.0f);
    value->SetEnd(0.0f);
    value->SetDelay(delay);
    value->SetTime(duration);
    engLayoutAnimation::Value* done = fade.AddValue(engLayoutAnimation::PROP_EVENT);
    // The event falls at the end of the fade: a delay of 1 and a duration of 2 put it at 3.
    done->SetDelay(delay + duration);
    layout->AddAnimation(fade, 0, cover);
    layout->Update(0.0f);
}

void Game::CloseAllDialogs() {
    // A copy, so that the loop stays valid if a closing dialog changes the manager's own list.
    const std::vector<Dialog*> dialogs = DialogManager::Instance()->dialogs;
    for (Dialog* dialog : dialogs) dialog->RequestClose();
}

void Game::OnBiomeMainChestOpened(const vec2<float>& point) { OnPrizeTaken(point); }

// Every side opens the end dialog for match types 0 and 2 and starts the return countdown; only
// the host goes on to spawn the awards, and only for types 0 and 1.
void Game::OnPrizeTaken(const vec2<float>& point) {
    if (MatchType == 0 || MatchType == 2) OpenEndNetGameDialog();
    Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    // Type 0 gets 600, type 1 gets 300 and other types get -1. Both lobby fields start from this
    // value.
    const float timer = MatchType == 0 ? 600.0f : MatchType == 1 ? 300.0f : -1.0f;
    lobby->returnCountdown = timer;
    lobby->countdownLength = timer;
    // A single game has no session: this side is its only host.
    const bool host = IsNetworkServer() || (multiplayer == 1 && lobby->IsServer() && !lobby->HasSession());
    if (!host || !(MatchType == 0 || MatchType == 1) || !world) return;
    std::vector<DynamicEntity*> spawned;
    for (const LevelAward& award : LevelConfig::Instance()->awards) {
        // Lists without names must be skipped here, or the upper bound of the random index below
        // would be -1. Awards marked for the winner are not spawned.
        if (award.resources.empty() || award.winner) continue;
        // Each remaining award yields one of its resources, picked at random: three names give the
        // indices 0 to 2.
        const std::string& name = award.resources[static_cast<size_t>(
            RandomRange(0, static_cast<int>(award.resources.size()) - 1))];
        // The name is cut to 31 characters to stay below the size of the HashStringBase<32> that
        // it is looked up by.
        const int resource = world->FindResourceIndex(HashStringBase<32>(name.substr(0, 31).c_str()));
        world->SpawnResource(spawned, resource, award.count, point.x, point.y, 0);
    }
}

void Game::CreateSignAt(const vec2<int>& cell, const std::wstring& text) {
    if (!world) return;
    const Item* type = world->FindItemWithProperty(PROPERTY_SIGN);
    auto* sign = dynamic_cast<SignEntity*>(world->CreateEntity(type, cell));
    // The cast also gives null when no entity was created, so this one check covers both cases.
    if (!sign) return;
    // The text may come from another player, so it is filtered here, at the point where the sign
    // takes it.
    sign->SetText(SafeSignText(text));
    if (!hud) return;
    hud->CollectMarks();
    hud->ShowMarkList();
}

void Game::RemoveSignsAt(const vec2<int>& cell) {
    if (!world) return;
    // Signs are only flagged and not erased, so the list does not change under the loop.
    for (const Ref<ItemEntity>& object : world->objects)
        if (object->item && object->item->bits.Has(PROPERTY_SIGN) && object->GetCell() == cell) object->removed = 1;
}

// Flags the remote targets of one owner, or of all owners when given -1. Targets that are not
// remote are never flagged.
void Game::MarkOwnerTargets(int owner) {
    for (IEnemyBase* target : EnemyManager::Instance()->byAddress)
        if (target->remote && (owner == -1 || target->ownerKey == owner)) target->removed = true;
}

// Two blocks match when they lead to the same parent, a block without a parent standing for
// itself, and that common block is a border container. Even a block compared with itself fails if
// it is of another kind.
bool Game::SameVariantGroup(const BlockType* a, const BlockType* b) {
    if (!b || !a) return false;
    if (a->GetParent()) a = a->GetParent();
    if (b->GetParent()) b = b->GetParent();
    return a == b && a->containerKind == CONTAINER_BORDER;
}

// Hands direct control from the selected creature to the given one; null just lets go of the
// current one.
void Game::SelectCreature(IEnemyBase* creature) {
    // A dwarf inside a magic pyramid refuses control (and says so).
    if (auto* worker = dynamic_cast<Worker*>(creature))
        if (worker->LeaveControlInPyramid(true)) creature = nullptr;
    // A counted reference, so the previous creature stays alive through this function even after
    // selectedCreature is replaced.
    Ref<IEnemyBase> previous = selectedCreature;
    // The previous one is released before the new one is taken, so selecting the same creature
    // again leaves it under control.
    if (auto* agent = dynamic_cast<AI*>(previous.Get())) {
        agent->directControl = 0;
        agent->wantedDirection = vec2<int>();
    }
    // The HUD gets the dwarf back, unless it died: its reference there is
    // not counted and the body goes.
    if (!creature && previous && hud) {
        auto* agent = dynamic_cast<AI*>(previous.Get());
        if (agent && !agent->IsDead()) hud->SetSelectedCreature(agent);
    }
    selectedCreature = creature;
    if (auto* agent = dynamic_cast<AI*>(creature)) {
        agent->directControl = 1;
        // The route it was walking is dropped, so it does not go on along the old points while
        // under direct control.
        if (agent->path) {
            agent->path->points.clear();
            agent->path->index = 0;
        }
    }
}
