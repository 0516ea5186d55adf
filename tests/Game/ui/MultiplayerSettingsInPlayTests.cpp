// The multiplayer settings in the real game over the shipped archives: the
// biome portal scroll cast at home opens them with the maps of the map list,
// and their "ok", pressed with the pointer, hands the choice to the lobby and
// starts the search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IEngine.h"
#include "PlayingGameFixture.h"
#include "dwarves/AIManager.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "framework/core/StringTable.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutText.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/MultiplayerMaps.h"
#include "objects/MainWarehouseEntity.h"
#include "quests/TutorialSteps.h"
#include "session/ProfileAccess.h"
#include "quests/TutorialDialog.h"
#include "ui/MultiplayerSettingsDialog.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

class SettingsRecordingLobby : public Lobby {
public:
    // What the settings set before the search begins.
    void Begin() override {
        calls.push_back("Begin " + std::to_string(gameModeChoice) + (invitePending ? " invite" : "") +
                        (ClosedLobby ? " closed" : ""));
        searching = true;
    }
    // The portal stands while the search runs.
    bool IsSearching() const override { return searching; }
    void Leave() override { calls.push_back("Leave"); }
    std::vector<std::string> calls;
    bool searching = false;
};

class MultiplayerSettingsInPlay : public gametest::PlayingGameTest {
protected:
    MultiplayerSettingsInPlay()
        : savedMaps(multiplayerMaps), savedOrder(multiplayerMapOrder), savedAccess(g_ProfileAccess) {
        // The tutorial module keeps its steps for the whole run.
        Tutorial() = TutorialState();
        coopMode = versusMode = 1;
        ClosedLobby = false;
    }
    ~MultiplayerSettingsInPlay() override {
        Tutorial() = TutorialState();
        g_ProfileAccess = savedAccess;
        multiplayerMaps = savedMaps;
        multiplayerMapOrder = savedOrder;
        coopMode = versusMode = 1;
        ClosedLobby = false;
    }
    void Pointer(int kind, const vec2<int>& point) {
        engInput::Instance()->pointer = point;
        DialogManager::Instance()->OnPointer(kind, point.x, point.y);
    }
    void Click(const vec2<int>& point) {
        Pointer(IEngine::MOUSE_MOVE, point);
        Pointer(IEngine::MOUSE_LEFT_DOWN, point);
        Pointer(IEngine::MOUSE_LEFT_UP, point);
    }
    static vec2<int> At(Dialog& d, const char* var) {
        engLayoutObject* object = d.GetLayout()->FindObject(var);
        EXPECT_NE(object, nullptr) << var;
        return object ? vec2<int>::FromRounded(object->GetWorldPosition()) : vec2<int>();
    }

    std::vector<MultiplayerMap> savedMaps;
    std::vector<int32_t> savedOrder;
    ProfileAccess savedAccess;
};

TEST_F(MultiplayerSettingsInPlay, TheBiomePortalOpensThemAndOkStartsTheSearchWithTheChoice) {
    Load();
    Play();
    World& w = *game->world;
    // The lobby lists the maps; the player put them in an order of his own.
    auto* lobby = new SettingsRecordingLobby();
    LobbyInstance::Instance()->SetLobby(lobby);
    ASSERT_EQ(multiplayerMaps.size(), 3u);
    multiplayerMapOrder = {1, 2, 0};
    const vec2<int> room = HollowRoom(14, 4);
    ASSERT_GE(room.x, 0) << "no rock for the room";
    for (int y = room.y - 3; y <= room.y + 1; ++y)
        for (int x = room.x - 4; x <= room.x + 11; ++x) w.ClearCellFlags(x, y, CELL_UNREVEALED);
    w.trackedCell = room;
    game->maxMana = game->mana = 1000.0f;
    if (MainWarehouseEntity* home = MainWarehouseEntity::Current()) home->upgraded = 1;
    // The portal wants a colony of six.
    while (AIManager::Instance()->CountLivingWorkers() < 6)
        ASSERT_NE(AIManager::Instance()->CreateWorker("worker", vec2<int>(room.x + 1, room.y)), nullptr);
    const int scroll = ResourceNamed("portal_biome");
    ASSERT_GE(scroll, 0);
    game->CastSpell(vec2<int>(room.x + 5, room.y), scroll);

    ASSERT_EQ(game->mode, GameMode::MultiplayerSettings) << "the portal opened the settings";
    ASSERT_TRUE(game->multiplayerDialog);
    MultiplayerSettingsDialog& d = *game->multiplayerDialog;
    EXPECT_TRUE(d.IsShown());
    ASSERT_EQ(d.items.size(), 3u);
    // Each card wears its own map's look and name.
    const char* names[] = {"Green biome", "Meadow", "Ice field"};
    for (size_t i = 0; i < 3; ++i) {
        const int map = multiplayerMapOrder[i];
        EXPECT_EQ(d.items[i].map, map);
        auto* name = dynamic_cast<engLayoutText*>(d.items[i].object->GetChild(0));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(testsupport::Narrow(StringTable::Instance()->GetText(name->GetStringId())), names[map])
            << multiplayerMaps[static_cast<size_t>(map)].name;
    }
    Step(20);
    EXPECT_EQ(game->mode, GameMode::MultiplayerSettings) << "open until answered";

    Click(At(d, "invite_friend"));
    Click(At(d, "coop"));
    Step(2);
    Click(At(d, "ok"));
    Step(2);
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_FALSE(game->multiplayerDialog);
    EXPECT_EQ(lobby->calls, (std::vector<std::string>{"Begin 2 invite closed"}));
    EXPECT_TRUE(ClosedLobby);
    EXPECT_EQ(coopMode, 0) << "the choice is remembered for the next time";
}

TEST_F(MultiplayerSettingsInPlay, OpeningThemStartsTheModeTutorialStepUntilItIsDone) {
    static bool tutorialOff = false;
    g_ProfileAccess.tutorialSwitch = [](bool) { return &tutorialOff; };
    Load();
    Play();
    // The level's own start switched the ordinary steps off.
    tutorialOff = false;
    ASSERT_GE(FindTutorialStep("pvp_or_coop"), 0) << "the step is shipped";

    game->OpenMultiplayerSettingsDialog();
    ASSERT_EQ(game->mode, GameMode::MultiplayerSettings);
    ASSERT_NE(Tutorial().showing, nullptr);
    EXPECT_EQ(Tutorial().showing->currentStep.name.ToString(), "pvp_or_coop");

    // Once done, the next opening shows nothing.
    game->multiplayerDialog->RequestClose();
    Step(2);
    ASSERT_EQ(game->mode, GameMode::Play);
    MarkTutorialStepDone("pvp_or_coop");
    Tutorial().showing = nullptr;
    game->tutorialDialog.Reset();
    game->OpenMultiplayerSettingsDialog();
    ASSERT_EQ(game->mode, GameMode::MultiplayerSettings);
    EXPECT_EQ(Tutorial().showing, nullptr);
}

}  // namespace
