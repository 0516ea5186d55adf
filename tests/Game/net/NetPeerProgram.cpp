// One side of a network match in a process of its own, for the two-process
// test: a Game over the shipped archives, headless, loaded through its
// loading steps, and an online service of the back end the environment
// chooses (the LAN one for the test), its files in a user folder below the
// given folder.
//
//   net_peer_program host|join <folder> <descriptor>
//   net_peer_program match <folder> <descriptor> coop|versus
//   net_peer_program invited <folder> <descriptor> coop|versus +connect_lobby <id>
//
// host: signs in, creates a lobby, waits for a member, makes the server and
// plays. join: signs in, finds the lobby by a search, joins it, makes the
// client with the lobby's owner as its server and plays. match: the service
// starts as the application starts it, the home colony (at least five
// dwarves, stone in its stock) is saved to its slot and, when told, the
// multiplayer settings open and are answered "ok", which begins the search;
// from then on only frames run, as the application runs them, and the lobby
// finds, agrees, starts, plays and brings the colony home. invited: a match
// whose command line holds a friend's invitation, taken as the application
// takes it; the game joins that lobby as soon as the home colony plays,
// without "go". All run frames until told "quit" or killed.
//
// The descriptor is a stream socket to the parent: the program writes
// report lines on it ("lobby", "member", "state N", "solid X Y", "cell X Y
// FG", "banner TEXT", "left", "lost", "fail TEXT"; in a match also "home N
// STONE", "searching" / "not searching", "log TEXT" for the lobby's lines,
// "mode M result R" when the game mode or the match result changes, "result
// dialog" / "no result dialog" as the match result dialog opens and goes, "level
// biome|home", "shown KEY" for a banner of a known text, "dwarves OWN
// REMOTE", "stock NAME N LOOSE", "countdown S") and reads commands from it,
// one a line: "solid" (a foreground block on both sides' shared ground),
// "dig X Y", "cell X Y", "buildings" (answered "buildings OWN COPIES": the
// world objects a match start announces, and the peer's copies), "quit"; in
// a match also "go" (the settings' "ok"; until then the home game plays on),
// "invite" (the same with the friend's invitation ticked), "prize" (the
// biome's main chest nearest the home is dug out as a dwarf digs it; answers
// "prize X Y", its cell, or "prize none"), "chest X Y" (answered "chest X Y
// closed|opened|none": the chest at the cell, the peer's copy too),
// "dwarves", "stock NAME", "gain NAME
// N" (the stock grows as a mined block makes it), "signal KEY" (to the
// lobby), "countdown S" (a running return countdown is cut to S seconds, so
// that the test need not wait five minutes) and "timeleft S" (the countdown
// runs from S seconds, as a taken prize starts it; both answer with the
// countdown as it was). On every side also "drop NAME" (an object of the
// resource falls from the air beside the home as a dug block's drop does,
// left to lie for no dwarf to take; answers "dropped ID X Y", the cell it
// starts in), "throw ID DX" (this side's object is lifted DX columns aside
// into the air and falls again; "thrown ID X Y"), "object ID" ("object ID X
// Y resting|moving" for the object or the peer's copy of it, or "object ID
// none"), "cast NAME" (the spell of the scroll is cast at the home with the
// mana to pay for it; "cast NAME PAID", the mana it took, or "cast NAME
// failed"), "totals I" ("totals I OWN OPPONENT", the match's totals of the
// index) and "rows" ("rows none" without a result dialog, else "rows STEP"
// then the own and the opponent's row texts as the dialog shows them, "-"
// for an empty one).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "app/OnlineService.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engLog.h"
#include "net/MatchClient.h"
#include "net/MatchServer.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/MatchStatistics.h"
#include "net/MultiplayerMaps.h"
#include "objects/ChestEntity.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "online/LanBackend.h"
#include "online/OnlineService.h"
#include "session/Game.h"
#include "session/ProfileAccess.h"
#include "framework/ui/engLayoutText.h"
#include "ui/EndNetGameDialog.h"
#include "ui/MultiplayerSettingsDialog.h"
#include "ui/SpineScreenMessage.h"
#include "ui/StartDialog.h"
#include "data/BlockType.h"
#include "world/World.h"
#include "world/generation/LevelGenerator.h"
#include "Platform.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kKeyEnter = 13;
int channel = -1;
std::string pending;

void Report(const std::string& line) {
    const std::string text = line + "\n";
    if (write(channel, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(5);
}

// The next whole command line, if one came.
bool NextCommand(std::string& line) {
    char bytes[512];
    for (;;) {
        const size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        const ssize_t got = read(channel, bytes, sizeof bytes);
        if (got == 0) {
            line = "quit";
            return true;
        }
        if (got < 0) return false;
        pending.append(bytes, static_cast<size_t>(got));
    }
}

// The game's log to the error output, for the parent to show on a failure.
class LogToErrors : public engLog::Listener {
public:
    void OnLogMessage(const wchar_t* text, unsigned) override {
        std::fprintf(stderr, "%s\n", TextConverter::Instance()->WideToUtf8(text ? text : L"").c_str());
    }
};

// What the online service answers, kept for the main loop.
class Answers : public online::LobbyCreatedListener,
                public online::LobbyEnteredListener,
                public online::LobbyListListener,
                public online::LobbyMemberStateListener {
public:
    void OnLobbyCreated(online::LobbyId l, online::LobbyCreateResult r) override {
        if (r == online::LobbyCreateResult::Success) lobby = l;
        createAnswered = true;
    }
    void OnLobbyEntered(online::LobbyId l, online::LobbyEnterResult r) override {
        entered = r == online::LobbyEnterResult::Success;
        if (entered) lobby = l;
        enterAnswered = true;
    }
    void OnLobbyList(uint32_t count, bool failed) override {
        listed = failed ? 0 : count;
        listAnswered = true;
    }
    void OnLobbyMemberStateChanged(online::LobbyId, online::UserId member, online::MemberChange change) override {
        changes.push_back({member, change});
    }

    online::LobbyId lobby = 0;
    bool createAnswered = false, enterAnswered = false, entered = false, listAnswered = false;
    uint32_t listed = 0;
    std::vector<std::pair<online::UserId, online::MemberChange>> changes;
};

// The program's lobby: the session's state and this side's role.
class PeerLobby : public Lobby {
public:
    bool IsServer() const override { return server; }
    bool HasSession() const override { return network != nullptr; }
    int GetOwnPlayerIndex() const override { return ownIndex; }
    bool IsOwnPlayer(int index) const override { return index == ownIndex; }
    bool server = false;
    int ownIndex = 0;
};

int32_t slotInUse = -1;

// What the loop tells the parent when it changes.
struct Watched {
    int state = -1;
    std::string banner;
    int mode = -100;
    int result = -100;
    int level = -1;
    bool searching = false;
    bool resultDialog = false;
};

// Banner texts the match shows, by their keys; a text with an argument
// matches on what comes before it.
const char* const kBannerKeys[] = {"Disconnect", "OpponentDeath", "FriendGame", "WarGame", "SingleBiom",
                                   "AddPlayer",  "YouWin",        "YouDefeat",  "ReturnToHome"};

std::string BannerKey(const std::string& text) {
    for (const char* key : kBannerKeys) {
        std::string shipped = LocalizeUtf8(key);
        shipped = shipped.substr(0, shipped.find("%1"));
        if (!shipped.empty() && text.rfind(shipped, 0) == 0) return key;
    }
    return {};
}

void ReportChanges(Game& game, Lobby& lobby, Watched& seen, bool match) {
    const int state = lobby.network ? lobby.network->GetNetState() : 0;
    if (state != seen.state) Report("state " + std::to_string(seen.state = state));
    if (SpineScreenMessage* banner = SpineScreenMessage::PeekInstance())
        if (banner->showing && banner->text != seen.banner) {
            Report("banner " + (seen.banner = banner->text));
            if (match) {
                const std::string key = BannerKey(banner->text);
                if (!key.empty()) Report("shown " + key);
            }
        }
    if (!match) return;
    if (lobby.IsSearching() != seen.searching)
        Report((seen.searching = lobby.IsSearching()) ? "searching" : "not searching");
    if (MatchType != seen.mode || MatchResult != seen.result)
        Report("mode " + std::to_string(seen.mode = MatchType) + " result " +
               std::to_string(seen.result = MatchResult));
    if (const bool open = game.endNetGameDialog.Get() != nullptr; open != seen.resultDialog)
        Report((seen.resultDialog = open) ? "result dialog" : "no result dialog");
    const int level = !game.loading && LevelConfig::PeekInstance() && game.IsBiomeLevel() ? 1 : 0;
    if (!game.loading && level != seen.level)
        Report(std::string("level ") + ((seen.level = level) ? "biome" : "home"));
}

// The cell a dropped object's centre is in.
vec2<int> CellOf(const World& world, const DynamicEntity& object) {
    const float b = static_cast<float>(world.blockSize > 0 ? world.blockSize : 1);
    return vec2<int>(static_cast<int>(object.position.x / b), static_cast<int>(object.position.y / b));
}

// Three cells above the first block of the column that something lands on;
// (-1, -1) when the column has none or no room above it.
vec2<int> AirAboveGround(const World& world, int column) {
    for (int y = 0; y < world.height; ++y) {
        const WorldCell* cell = world.CellAt(column, y);
        if (!cell) break;
        const BlockType* type = cell->fg >= 0 ? world.GetBlockTypeAt(column, y) : nullptr;
        if (type && !type->through) return y >= 4 ? vec2<int>(column, y - 3) : vec2<int>(-1, -1);
    }
    return vec2<int>(-1, -1);
}

int LiveCount(const iqArray<Ref<Worker>>& list) {
    int n = 0;
    for (const Ref<Worker>& w : list)
        if (w && !w->IsInactive()) ++n;
    return n;
}

// One command of the parent; false for "quit".
bool RunCommand(const std::string& command, Game& game, Lobby& lobby) {
    if (command == "quit") return false;
    if (!game.world) {
        Report("fail no world");
        return true;
    }
    World& world = *game.world;
    int x = 0, y = 0, n = 0;
    char name[64] = {};
    if (command == "solid") {
        // A plain foreground block below the surface, near the home.
        for (int dy = 3; dy < 30; ++dy)
            for (int dx = -20; dx <= 20; ++dx) {
                const int cx = world.trackedCell.x + dx, cy = world.trackedCell.y + dy;
                const WorldCell* cell = world.CellAt(cx, cy);
                if (cell && cell->fg >= 0 && cell->fg != world.lavaType && world.GetBlockTypeAt(cx, cy) &&
                    !world.GetBlockTypeAt(cx, cy)->item) {
                    Report("solid " + std::to_string(cx) + " " + std::to_string(cy));
                    return true;
                }
            }
        Report("fail no solid");
    } else if (std::sscanf(command.c_str(), "dig %d %d", &x, &y) == 2) {
        world.DestroyBlock(x, y, -1, 0, 0, true, true);
        const WorldCell* cell = world.CellAt(x, y);
        Report("dug " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(cell ? cell->fg : -2));
    } else if (std::sscanf(command.c_str(), "cell %d %d", &x, &y) == 2) {
        const WorldCell* cell = world.CellAt(x, y);
        Report("cell " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(cell ? cell->fg : -2));
    } else if (command == "buildings") {
        // The world objects a match start announces, and the peer's copies.
        int own = 0, copies = 0;
        for (const Ref<ItemEntity>& object : world.objects) {
            if (!object || object->removed || !object->item) continue;
            const Item& type = *object->item;
            if (object->remote)
                ++copies;
            else if (!type.bits.Has(PROPERTY_SIGN) && !type.bits.Has(PROPERTY_USER_ENTITY) &&
                     !type.bits.Has(PROPERTY_WAREHOUSE) && !(type.name == HashStringBase<32>("home_enemy")))
                ++own;
        }
        Report("buildings " + std::to_string(own) + " " + std::to_string(copies));
    } else if (command == "prize") {
        const ItemEntity* nearest = nullptr;
        const auto distance = [&world](const ItemEntity* object) {
            const vec2<int> c = object->GetCell();
            return (c.x - world.trackedCell.x) * (c.x - world.trackedCell.x) +
                   (c.y - world.trackedCell.y) * (c.y - world.trackedCell.y);
        };
        for (const Ref<ItemEntity>& object : world.objects)
            if (object && !object->removed && !object->remote && object->item &&
                object->item->bits.Has(PROPERTY_BIOME_MAIN_CHEST) &&
                (!nearest || distance(object.Get()) < distance(nearest)))
                nearest = object.Get();
        if (!nearest) {
            Report("prize none");
            return true;
        }
        const vec2<int> at = nearest->GetCell();
        // The digger is one of this side's dwarves, as the dig order names it.
        int digger = 0;
        if (const AIManager* colony = AIManager::PeekInstance())
            for (const Ref<Worker>& worker : colony->workers)
                if (worker && !worker->IsInactive() && digger == 0) digger = static_cast<int>(worker->id);
        world.DestroyBlock(at.x, at.y, -1, digger, static_cast<int>(nearest->id), false, true);
        Report("prize " + std::to_string(at.x) + " " + std::to_string(at.y));
    } else if (std::sscanf(command.c_str(), "chest %d %d", &x, &y) == 2) {
        // The chest at the cell as this side holds it, the peer's copy too.
        std::string state = "none";
        for (const Ref<ItemEntity>& object : world.objects)
            if (auto* chest = dynamic_cast<const ChestEntity*>(object.Get());
                chest && !chest->removed && chest->GetCell() == vec2<int>(x, y))
                state = chest->IsUnopened() ? "closed" : "opened";
        Report("chest " + std::to_string(x) + " " + std::to_string(y) + " " + state);
    } else if (command == "dwarves") {
        const AIManager* colony = AIManager::PeekInstance();
        Report("dwarves " + std::to_string(colony ? colony->CountLivingWorkers() : 0) + " " +
               std::to_string(colony ? LiveCount(colony->remoteWorkers) : 0));
    } else if (std::sscanf(command.c_str(), "stock %63s", name) == 1) {
        // The stock, and what of the resource is not in it yet: the objects
        // lying in the world and those a dwarf is carrying to the storage
        // (an object flying into a hand is counted in the hand).
        const int resource = world.FindResourceIndex(HashStringBase<32>(name));
        int loose = 0;
        for (const Ref<DynamicEntity>& object : world.dynamicObjects)
            if (object && !object->carried && resource >= 0 && object->resourceIndex == resource) ++loose;
        if (const AIManager* colony = AIManager::PeekInstance())
            for (const Ref<Worker>& worker : colony->workers)
                if (worker && resource >= 0)
                    loose += static_cast<int>(std::count(worker->carried.begin(), worker->carried.end(), resource));
        const int stock = resource >= 0 ? world.GetResourceAmount(resource) : -1;
        Report(std::string("stock ") + name + " " + std::to_string(stock) + " " + std::to_string(loose));
    } else if (std::sscanf(command.c_str(), "gain %63s %d", name, &n) == 2) {
        world.ChangeResourceAmount(world.FindResourceIndex(HashStringBase<32>(name)), n, true);
    } else if (command.rfind("signal ", 0) == 0) {
        lobby.OnSignal(command.substr(7));
    } else if (std::sscanf(command.c_str(), "drop %63s", name) == 1) {
        const int resource = world.FindResourceIndex(HashStringBase<32>(name));
        const vec2<int> at = AirAboveGround(world, world.trackedCell.x + 3);
        if (resource < 0 || at.y < 0) {
            Report("fail no drop");
            return true;
        }
        std::vector<DynamicEntity*> made;
        world.SpawnResourceAtCell(made, at.x, at.y, resource);
        if (made.empty()) {
            Report("fail no drop");
            return true;
        }
        // Its fall and landing are the world's alone: no dwarf carries it off.
        made[0]->collectable = false;
        Report("dropped " + std::to_string(made[0]->id) + " " + std::to_string(at.x) + " " + std::to_string(at.y));
    } else if (std::sscanf(command.c_str(), "throw %d %d", &n, &x) == 2) {
        DynamicEntity* object = world.FindDynamicObjectById(static_cast<uint32_t>(n)).first;
        const vec2<int> at = object ? AirAboveGround(world, CellOf(world, *object).x + x) : vec2<int>(-1, -1);
        if (!object || object->remote || at.y < 0) {
            Report("fail no throw");
            return true;
        }
        const float b = static_cast<float>(world.blockSize);
        object->SetPosition(vec2<float>((static_cast<float>(at.x) + 0.5f) * b, (static_cast<float>(at.y) + 0.5f) * b));
        object->velocity = vec2<float>();
        object->resting = false;
        Report("thrown " + std::to_string(n) + " " + std::to_string(at.x) + " " + std::to_string(at.y));
    } else if (std::sscanf(command.c_str(), "object %d", &n) == 1) {
        const DynamicEntity* object = world.FindDynamicObjectById(static_cast<uint32_t>(n)).first;
        if (!object || !object->visible) {
            Report("object " + std::to_string(n) + " none");
            return true;
        }
        const vec2<int> at = CellOf(world, *object);
        Report("object " + std::to_string(n) + " " + std::to_string(at.x) + " " + std::to_string(at.y) +
               (object->resting ? " resting" : " moving"));
    } else if (std::sscanf(command.c_str(), "cast %63s", name) == 1) {
        const int scroll = world.FindResourceIndex(HashStringBase<32>(name));
        game.maxMana = game.mana = 1000.0f;
        if (scroll >= 0) game.CastSpell(world.trackedCell, scroll);
        const int paid = static_cast<int>(1000.0f - game.mana);
        Report(std::string("cast ") + name + " " + (paid > 0 ? std::to_string(paid) : std::string("failed")));
    } else if (std::sscanf(command.c_str(), "totals %d", &n) == 1) {
        if (n < 0 || n >= MATCH_TOTAL_COUNT) {
            Report("fail no totals");
            return true;
        }
        Report("totals " + std::to_string(n) + " " + std::to_string(static_cast<int>(MatchTotals.own[n])) + " " +
               std::to_string(static_cast<int>(MatchTotals.opponent[n])));
    } else if (command == "rows") {
        const EndNetGameDialog* dialog = game.endNetGameDialog.Get();
        if (!dialog) {
            Report("rows none");
            return true;
        }
        std::string line = "rows " + std::to_string(dialog->step);
        for (const engLayoutObject* rows : {dialog->ownRows, dialog->opponentRows})
            for (int row = 0; row < EndNetGameDialog::ROW_COUNT; ++row) {
                const engLayoutObject* entry = rows ? rows->GetChild(row) : nullptr;
                const auto* text = entry ? dynamic_cast<const engLayoutText*>(entry->GetChild(1)) : nullptr;
                std::string shown;
                for (const wchar_t* c = text ? text->GetArgument(1) : L""; c && *c; ++c) shown += static_cast<char>(*c);
                line += " " + (shown.empty() ? std::string("-") : shown);
            }
        Report(line);
    } else if (std::sscanf(command.c_str(), "countdown %d", &n) == 1) {
        Report("countdown " + std::to_string(static_cast<int>(lobby.returnCountdown)));
        if (lobby.returnCountdown > static_cast<float>(n)) lobby.returnCountdown = static_cast<float>(n);
    } else if (std::sscanf(command.c_str(), "timeleft %d", &n) == 1) {
        Report("countdown " + std::to_string(static_cast<int>(lobby.returnCountdown)));
        lobby.returnCountdown = lobby.countdownLength = static_cast<float>(n);
    }
    return true;
}

// The lobby's own lines, which the parent waits for.
class LobbyLines : public engLog::Listener {
public:
    void OnLogMessage(const wchar_t* text, unsigned) override {
        static const char* const kept[] = {"Done.",        "Creating new lobby", "Join to lobby", "Found players",
                                           "I am server.", "I am client.",       "Failure",       "Reset network.",
                                           "Opponent death.", "Leave lobby",  "invite: "};
        const std::string line = TextConverter::Instance()->WideToUtf8(text ? text : L"");
        for (const char* start : kept)
            if (line.rfind(start, 0) == 0) {
                Report("log " + line);
                return;
            }
    }
};

// The Game through its loading steps and past the main menu, playing.
Game* GameInPlay() {
    Game* game = new Game();
    for (int i = 0; i < 40 && game->loading; ++i) game->Update(kFrame);
    if (game->mainMenuDialog) {
        game->mainMenuDialog->Hide();
        game->mainMenuDialog.Reset();
    }
    game->mode = GameMode::Play;
    game->paused = false;
    return game;
}

// The match role: the application's service, a saved home colony and the
// real lobby, driven by frames alone.
int RunMatch(const std::string& choice, const std::vector<std::string>& invitation) {
    // The command line's invitation, as the program's entry hands it over.
    if (!invitation.empty()) TakeInvitation(invitation);
    StartOnlineService();
    online::Service* service = online::CurrentService();
    if (service) service->ProcessFrame();
    if (!OnlineServiceAvailable || !service || !service->IsSignedIn()) {
        Report("fail sign-in");
        return 3;
    }
    LobbyLines lobbyLines;
    engLog::Instance()->AddListener(&lobbyLines);

    // The home colony, in play and saved, as a player's before the portal.
    slotInUse = 1;
    Game* game = GameInPlay();
    AIManager* colony = AIManager::Instance();
    for (int i = 0; i < 900 && colony->workers.Size() < 1; ++i) game->Update(kFrame);
    while (colony->CountLivingWorkers() < Lobby::MIN_TAKEN_DWARVES)
        if (!colony->CreateWorker("worker", game->world->trackedCell)) {
            Report("fail no dwarves");
            return 3;
        }
    const int stone = game->GiveResourceByName("stone", 25);
    if (stone < 0 || !game->SaveGameFile()) {
        Report("fail home");
        return 3;
    }
    Report("home " + std::to_string(colony->CountLivingWorkers()) + " " +
           std::to_string(game->world->GetResourceAmount(stone)));

    Lobby* lobby = LobbyInstance::Instance()->GetLobby();
    Watched seen;
    for (bool begun = false;;) {
        ProcessOnlineService();
        lobby->Update(kFrame);
        game->Update(kFrame);
        TimerManager::Instance()->Update(kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ReportChanges(*game, *lobby, seen, true);
        std::string command;
        if (!NextCommand(command)) continue;
        if ((command == "go" || command == "invite") && !begun) {
            // The player's settings: one map, so that both sides look for
            // the same one, and the mode ticked last time, which the dialog
            // shows again; its "ok" (Enter) sets the lobby's choice and
            // begins the search in the game's next update. The surface map:
            // on the ice cave's the arriving dwarves die within a minute of
            // play, which would end a match before the test is through.
            for (MultiplayerMap& map : multiplayerMaps) map.enabled = map.name == "l1";
            multiplayerMapOrder = {0, 1, 2};
            coopMode = choice == "versus" ? 0 : 1;
            versusMode = choice == "versus" ? 1 : 0;
            game->OpenMultiplayerSettingsDialog();
            if (!game->multiplayerDialog) {
                Report("fail no settings");
                return 3;
            }
            game->multiplayerDialog->inviteFriend = command == "invite";
            game->multiplayerDialog->OnKey(kKeyEnter, true);
            begun = true;
        } else if (!RunCommand(command, *game, *lobby)) {
            break;
        }
    }
    lobby->Leave();
    for (int i = 0; i < 10; ++i) ProcessOnlineService();
    engLog::Instance()->RemoveListener(&lobbyLines);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool invited = argc >= 6 && std::string(argv[1]) == "invited";
    const bool match = (argc == 5 && std::string(argv[1]) == "match") || invited;
    if (argc != 4 && !match) {
        std::fprintf(stderr, "usage: net_peer_program host|join <folder> <descriptor>\n"
                             "       net_peer_program match <folder> <descriptor> coop|versus\n"
                             "       net_peer_program invited <folder> <descriptor> coop|versus +connect_lobby <id>\n");
        return 2;
    }
    const std::vector<std::string> invitation(argv + (invited ? 5 : argc), argv + argc);
    const bool hosting = std::string(argv[1]) == "host";
    const std::string folder = argv[2];
    channel = std::atoi(argv[3]);
    setenv("XDG_DATA_HOME", (folder + "/xdg").c_str(), 1);
    std::error_code ignored;
    std::filesystem::create_directories(folder + "/online", ignored);
    std::filesystem::create_directories(folder + "/xdg", ignored);

    testsupport::TempDir dir;
    auto engine = testsupport::MakeEngineOverArchives(dir, TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK, true);
    SetEngineInterface(engine.get());
    int status = 0;
    {
        engGameApp app(L"1.2.3");
        LogToErrors logged;
        engLog::Instance()->AddListener(&logged);
        testsupport::StartHeadless(*engine);
        SeedRandom(hosting ? 5489u : 77u);
        Platform::rand_seed(1);
        LevelGenerator::SetFixedSeeds(7, 11);
        g_ProfileAccess.currentSlot = [] { return &slotInUse; };

        if (match) {
            fcntl(channel, F_SETFL, fcntl(channel, F_GETFL) | O_NONBLOCK);
            // Two sides of one seed would roll alike; the process tells them apart.
            SeedRandom(static_cast<uint32_t>(getpid()));
            status = RunMatch(argv[4], invitation);
            LobbyInstance::ClearInstance();
            engLog::Instance()->RemoveListener(&logged);
            StopOnlineService();
            std::_Exit(status);
        }

        // The service: the LAN one when the environment asks for it, a lost
        // peer noticed within a second.
        online::LanSettings settings = online::LanSettingsFromEnvironment(folder + "/online");
        settings.peerTimeoutMin = 2000;
        settings.peerTimeoutMax = 4000;
        settings.searchWindow = 0.2;
        std::unique_ptr<online::Service> service = online::MakeLanService(settings);
        PeerLobby* lobby = nullptr;
        // Every way out: the session and the service go while the engine
        // still stands, and no static dies after it.
        const auto finish = [&](int code) {
            if (lobby) lobby->network.reset();
            engLog::Instance()->RemoveListener(&logged);
            service->Stop();
            service.reset();
            std::_Exit(code);
        };
        Answers answers;
        for (online::Listener* l : std::initializer_list<online::Listener*>{
                 static_cast<online::LobbyCreatedListener*>(&answers), static_cast<online::LobbyEnteredListener*>(&answers),
                 static_cast<online::LobbyListListener*>(&answers), static_cast<online::LobbyMemberStateListener*>(&answers)})
            service->Listeners().Register(l);
        service->Start(online::Credentials{});
        service->RequestSignIn();
        service->ProcessFrame();
        if (!service->IsSignedIn()) {
            Report("fail sign-in");
            finish(3);
        }
        fcntl(channel, F_SETFL, fcntl(channel, F_GETFL) | O_NONBLOCK);

        Game* game = GameInPlay();
        game->multiplayer = 1;
        lobby = new PeerLobby();
        lobby->server = hosting;
        LobbyInstance::Instance()->SetLobby(lobby);
        Report("loaded " + std::to_string(game->world->width) + " " + std::to_string(game->world->height));

        const auto frame = [&] {
            service->ProcessFrame();
            if (lobby->network) lobby->network->Update(kFrame);
            game->Update(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        const auto waitFor = [&](const std::function<bool()>& done, int seconds) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            while (!done() && std::chrono::steady_clock::now() < end) frame();
            return done();
        };

        if (hosting) {
            service->CreateLobby();
            if (!waitFor([&] { return answers.createAnswered; }, 10) || !answers.lobby) {
                Report("fail lobby");
                finish(3);
            }
            Report("lobby");
            if (!waitFor([&] { return service->GetLobbyMemberCount(answers.lobby) >= 2; }, 30)) {
                Report("fail no member");
                finish(3);
            }
            Report("member");
            auto s = std::make_unique<MatchServer>();
            s->SetService(service.get());
            s->ownIdentity = PeerId(service->GetUserId());
            s->SetupClients(PeerId(answers.lobby));
            s->WelcomeClients();
            s->Reset();
            lobby->network = std::move(s);
        } else {
            bool found = false;
            for (int attempt = 0; attempt < 50 && !found; ++attempt) {
                answers.listAnswered = false;
                service->RequestLobbyList();
                waitFor([&] { return answers.listAnswered; }, 5);
                found = answers.listed > 0;
            }
            if (!found) {
                Report("fail no lobby");
                finish(3);
            }
            const online::LobbyId target = service->GetLobbyByIndex(0);
            service->JoinLobby(target);
            if (!waitFor([&] { return answers.enterAnswered; }, 15) || !answers.entered) {
                Report("fail join");
                finish(3);
            }
            Report("joined");
            // The member plays the host's world, not the one it loaded: an
            // empty World of its block types takes the transfer. Clear keeps
            // the point lists, which the transfer appends to.
            game->world->Clear(true);
            game->world->zombieSpawnPoints.clear();
            game->world->areaPoints.clear();
            auto c = std::make_unique<MatchClient>();
            c->SetService(service.get());
            c->ownIdentity = PeerId(service->GetUserId());
            c->expectedServer = PeerId(service->GetLobbyOwner(answers.lobby));
            c->Reset();
            lobby->ownIndex = 1;
            lobby->network = std::move(c);
        }

        Watched seen;
        for (;;) {
            frame();
            if (auto* client = dynamic_cast<BaseClient*>(lobby->network.get())) lobby->ownIndex = client->playerIndex;
            for (const auto& [member, change] : answers.changes) {
                if (!lobby->network) continue;
                if (change == online::MemberChange::Disconnected) {
                    lobby->network->OnPeerFailed(PeerId(member));
                    Report("lost");
                } else if (change == online::MemberChange::Left) {
                    lobby->network->RemovePeer(PeerId(member));
                    Report("left");
                }
            }
            answers.changes.clear();
            ReportChanges(*game, *lobby, seen, false);
            std::string command;
            if (!NextCommand(command)) continue;
            if (!RunCommand(command, *game, *lobby)) {
                if (lobby->network) lobby->network->Leave();
                for (int i = 0; i < 10; ++i) frame();
                break;
            }
        }
        finish(status);
    }
}
