// Planet 1 finished through its exit in the real program: a fresh profile,
// a new campaign on planet 1 through the menus, saved on quit; the save
// then brought to the exit's last stretch by the game's own code (the
// vault's portal uncovered, its guards dead, what their recipes take in the
// stock); and the program, continued from it, has the player make the
// portal's pieces at the craft table by dragging their ingredients from the
// storage, watches them fly into the portal, clicks the complete portal,
// answers its question, passes through it and sees planet 2 open on the
// planet choice. Every step waits on the game's own account: its log, its
// files, what the window shows.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ClickPoints.h"
#include "PlanetExitStaging.h"
#include "PlayingGameFixture.h"
#include "ProgramFixture.h"
#include "ProgramMenuSteps.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"
#include "ScriptedProgram.h"
#include "SourceText.h"
#include "TestSupport.h"
#include "data/LevelConfig.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "session/GameSaveHeader.h"
#include "ui/FastPanelDialog.h"
#include "ui/InventoryDialog.h"

namespace {

using namespace testsupport;

#if defined(TOLVANE_PROGRAM_PATH) && defined(TOLVANE_MAIN_PAK)

namespace fs = std::filesystem;

// One ingredient dragged from the storage onto its craft cell: the tab it
// is listed on, its slot there and the cell.
struct Drag {
    WindowPoint tab, slot, cell;
    // The tab differs from the one shown before.
    bool newTab = false;
};

// Where the player's hand goes in the continued program, found in the
// staged game at the window's size.
struct ExitPlan {
    WindowPoint storageButton;
    WindowPoint craftButton;
    WindowPoint middleCell;
    // The pieces to make, each its ingredients.
    std::vector<std::vector<Drag>> pieces;
    // The portal once a delivery has centred the view on it.
    WindowPoint portal;
    std::string failure;
};

WindowPoint PointOf(const engLayoutObject* object) {
    if (!object) return {};
    const vec2<float> at = object->GetWorldPosition();
    return {static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y))};
}

// The program's save of slot 1 loaded by the game's own code over a screen
// of the window's size, brought to the exit's last stretch and saved back;
// the points of the storage, its tabs, slots and cells and of the portal as
// the program will draw them.
ExitPlan StageTheExit(const std::string& userFolder, int width, int height) {
    ExitPlan plan;
    gametest::PlayingGame staging;
    staging.engine->SetFakeDesktop(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24);
    const std::string stagingUser = staging.dir.path() + "/xdg/Quillmoss/Tolvane";
    fs::create_directories(stagingUser + "/saves");
    fs::copy(userFolder + "/saves/slot1", stagingUser + "/saves/slot1", fs::copy_options::recursive);
    staging.Load();
    Game& game = *staging.game;
    gametest::PlayingGame::profileSlot = 0;
    if (!game.LoadGameFile(true, -1)) {
        plan.failure = "the program's save does not load";
        return plan;
    }
    staging.Play();
    if (game.hud) game.hud->SetShown(true);
    gametest::StageThePortalsLastStretch(game, [&staging](int frames) { staging.Step(frames); });
    if (::testing::Test::HasFatalFailure()) {
        plan.failure = "the exit could not be staged";
        return plan;
    }
    // Spares: no ingredient runs out, so the storage lists the same slots
    // at each opening.
    World& world = *game.world;
    LevelPortal* portal = FindLevelPortal();
    const std::vector<Recipe*> recipes = gametest::PortalPieceRecipes(world);
    for (const Recipe* recipe : recipes)
        for (const RecipeIngredient& part : recipe->ingredients) world.ChangeResourceAmount(part.resource, 2, true);
    // The player has looked the storage through: no badge of unseen units
    // moves over its tabs and slots.
    for (ResourceType& resource : world.resources) resource.unseen = false;
    staging.Step(60);
    if (game.mode != GameMode::Play) {
        plan.failure = "the staged game is not in play";
        return plan;
    }
    if (!game.SaveGameFile()) {
        plan.failure = "the staged game is not saved";
        return plan;
    }
    fs::copy(stagingUser + "/saves/slot1", userFolder + "/saves/slot1",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);

    if (game.hud && game.hud->GetLayout()) plan.storageButton = PointOf(game.hud->GetLayout()->FindObject("inventory"));
    // As the program's first opening finds it.
    InventoryDialog::currentTab = -1;
    game.ToggleInventoryDialog(true);
    staging.Step(180);
    if (!game.inventoryDialog || !game.inventoryDialog->GetLayout()) {
        plan.failure = "the staged game's storage does not open";
        return plan;
    }
    InventoryDialog& storage = *game.inventoryDialog;
    engLayout& layout = *storage.GetLayout();
    plan.craftButton = PointOf(layout.FindObject("apply_rodad"));
    engLayoutObject* tabs = layout.FindObject("tab_group");
    engLayoutObject* slots = storage.SlotGroup();
    engLayoutObject* cells = layout.FindObject("rodad_group");
    if (!tabs || !slots || !cells) {
        plan.failure = "the storage lacks its tabs, slots or cells";
        return plan;
    }
    plan.middleCell = PointOf(cells->GetChild(4));
    // Later openings in the program show the tab it showed last.
    int shownTab = InventoryDialog::currentTab;
    std::set<int> wanted;
    for (const PortalPart& part : portal->parts) wanted.insert(part.resource);
    for (const Recipe* recipe : recipes) {
        // Both shards take crystal: the first made fills both sockets.
        if (!wanted.erase(recipe->product)) continue;
        std::vector<Drag> drags;
        for (const RecipeIngredient& part : recipe->ingredients) {
            int tab = 0, page = 0, slot = -1;
            storage.LocateResource(part.resource, tab, page, slot);
            if (slot < 0 || page != 0 || tab < 0 || tab >= tabs->GetChildCount() ||
                slot >= slots->GetChildCount()) {
                plan.failure = std::string("the storage does not show ") + world.GetResource(part.resource)->name.text +
                               " on a tab's first page";
                return plan;
            }
            drags.push_back({PointOf(tabs->GetChild(tab)), PointOf(slots->GetChild(slot)),
                             PointOf(cells->GetChild(part.cell - 1)), tab != shownTab});
            shownTab = tab;
        }
        plan.pieces.push_back(drags);
    }
    // A delivery centres the view on the portal's position; the click goes
    // where it is drawn from.
    const vec2<float> offset = world.WorldToScreen(portal->GetDrawAnchor()) - world.WorldToScreen(portal->position);
    plan.portal = {width / 2 + static_cast<int>(offset.x), height / 2 + static_cast<int>(offset.y)};
    return plan;
}

// The planet choice's golden padlock in the middle of planet 2's sands,
// above the window's middle: the planet has slid in and its padlock has not
// faded yet.
bool PadlockOverTheDesert(const Screenshot& shot) {
    int gold = 0, sand = 0;
    for (int y = shot.height * 2 / 5 - 90; y <= shot.height * 2 / 5 + 90; ++y)
        for (int x = shot.width / 2 - 90; x <= shot.width / 2 + 90; ++x) {
            const uint32_t c = shot.At(x, y);
            const int r = static_cast<int>((c >> 16) & 0xFF), g = static_cast<int>((c >> 8) & 0xFF),
                      b = static_cast<int>(c & 0xFF);
            gold += r >= 230 && g >= 180 && g <= 205 && b <= 80 ? 1 : 0;
            sand += r >= 190 && g >= 150 && g < r && b >= 90 && b < g ? 1 : 0;
        }
    return gold >= 600 && sand >= 3000;
}

// The line is logged; until it is, a click at the point now and then, as a
// player clicks again when a click did not take.
Condition ClickedUntil(const std::string& line, WindowPoint at) {
    auto looks = std::make_shared<int>(0);
    return {"the log line \"" + line + "\" after clicks", [line, at, looks](ScriptedProgram& program) {
                if (Occurrences(program.LogSinceStep(), line) > 0) return true;
                if ((*looks)++ % 20 == 0) {
                    program.Input().Focus();
                    program.Input().Click(at.x, at.y);
                }
                return false;
            }};
}

// How the ingredient's slot looked when its tab's button was clicked.
struct TabLook {
    std::vector<uint32_t> before;
};

std::vector<uint32_t> PixelsAround(const Screenshot& shot, WindowPoint at) {
    std::vector<uint32_t> pixels;
    for (int y = at.y - 24; y <= at.y + 24; ++y)
        for (int x = at.x - 24; x <= at.x + 24; ++x) pixels.push_back(shot.At(x, y));
    return pixels;
}

// The window's pixels around the point stood still over several looks: a
// dialog's opening has played out.
Condition StoodStill(const std::string& what, WindowPoint at) {
    auto last = std::make_shared<std::vector<uint32_t>>();
    auto same = std::make_shared<int>(0);
    return {what + " standing still", [at, last, same](ScriptedProgram& program) {
                const Screenshot shot = program.Pixels();
                std::vector<uint32_t> now = PixelsAround(shot, at);
                *same = shot.width > 0 && now == *last ? *same + 1 : 0;
                *last = std::move(now);
                // Slow frames on a busy machine: a still look is not yet a still screen.
                return *same >= 12;
            }};
}

// A click on the tab's button, the slot's look taken just before.
Action ClickTab(const Drag& drag, const std::shared_ptr<TabLook>& look) {
    return [drag, look](ScriptedProgram& program) {
        look->before = PixelsAround(program.Pixels(), drag.slot);
        program.Input().Focus();
        return program.Input().Click(drag.tab.x, drag.tab.y);
    };
}

// The tab is shown: the ingredient's slot shows another unit than before
// the click, and stands still.
Condition TabShown(const Drag& drag, const std::shared_ptr<TabLook>& look) {
    auto last = std::make_shared<std::vector<uint32_t>>();
    auto same = std::make_shared<int>(0);
    auto changed = std::make_shared<bool>(false);
    return {"the tab of the ingredient shown", [drag, look, last, same, changed](ScriptedProgram& program) {
                const Screenshot shot = program.Pixels();
                if (shot.width <= 0) return false;
                std::vector<uint32_t> now = PixelsAround(shot, drag.slot);
                *changed = *changed || now != look->before;
                *same = now == *last ? *same + 1 : 0;
                *last = std::move(now);
                return *changed && *same >= 4;
            }};
}

// The ingredient dragged from its slot onto its cell.
Action DragOntoCell(const Drag& drag) {
    return [drag](ScriptedProgram& program) {
        SyntheticInput& input = program.Input();
        input.Focus();
        if (!input.MoveTo(drag.slot.x, drag.slot.y) || !input.Press(1)) return false;
        for (int k = 1; k <= 8; ++k)
            input.MoveTo(drag.slot.x + (drag.cell.x - drag.slot.x) * k / 8,
                         drag.slot.y + (drag.cell.y - drag.slot.y) * k / 8);
        return input.Release(1);
    };
}

class PlanetExitProgram : public ProgramTest {
protected:
    void TearDown() override {
        LevelConfig::ClearInstance();
        ProgramTest::TearDown();
    }
};

// The first run: a new campaign on planet 1, its greeting read, saved on
// quit; `size` takes the window's size in play.
std::vector<Step> ANewCampaignSavedOnQuit(const std::shared_ptr<std::pair<int, int>>& size) {
    std::vector<Step> steps = {TheMainMenuOverTheNewLevel()};
    for (Step& step : ANewCampaignInSlotOne()) steps.push_back(std::move(step));
    steps.push_back({"the tutorial's greeting", {Logged("Tutorial: start."), InPlay()},
                     [size](ScriptedProgram& program) {
                         *size = program.WindowSize();
                         return true;
                     }});
    steps.push_back({"the greeting closed", {ClickedUntil("Tutorial: start done.", {20, 20})}, Nothing()});
    for (Step& step : SaveAndQuitToTheMainMenu("saves/slot1")) steps.push_back(std::move(step));
    steps.push_back({"the goblin's quit", {MainMenu()}, ClickOn("start", "quit")});
    return steps;
}

// The second run, continued from the staged save, to the planet choice.
std::vector<Step> ThroughTheExit(const ExitPlan& plan) {
    std::vector<Step> steps = {
        {"the main menu over the staged save", {Logged("Post loading.."), MainMenu()}, ClickOn("start", "play")},
        {"planet 1 continued", {InPlay()}, Click(plan.storageButton.x, plan.storageButton.y)},
    };
    for (size_t i = 0; i < plan.pieces.size(); ++i) {
        const std::string piece = "piece " + std::to_string(i + 1);
        // A tab is clicked only when it is not shown already, and the drag
        // waits for it.
        std::vector<Condition> waits = {Logged("Showing inventory."),
                                        StoodStill("the storage's craft cells", plan.middleCell)};
        const std::vector<Drag>& drags = plan.pieces[i];
        for (size_t k = 0; k < drags.size(); ++k) {
            const std::string ingredient = piece + "'s ingredient " + std::to_string(k + 1);
            if (drags[k].newTab) {
                auto look = std::make_shared<TabLook>();
                steps.push_back({ingredient + "'s tab clicked", waits, ClickTab(drags[k], look)});
                waits = {TabShown(drags[k], look)};
            }
            steps.push_back({ingredient + " dragged onto its cell", waits, DragOntoCell(drags[k])});
            waits.clear();
        }
        // The table makes it and sends the storage away (the line comes
        // once it is gone); the piece flies from it into the portal.
        const bool last = i + 1 == plan.pieces.size();
        const std::string delivered = last ? "Level portal: 3 of 3 parts in place." : "Level portal: ";
        steps.push_back({piece + " made and in the portal", {ClickedUntil(delivered, plan.craftButton)},
                         last ? Nothing() : Click(plan.storageButton.x, plan.storageButton.y)});
    }
    steps.push_back({"the complete portal clicked", {ClickedUntil("Level 1 finished.", plan.portal)}, Nothing()});
    steps.push_back({"the level's end question",
                     {TextDrawn("the question's \"yes\"", Plain("mess_portal_exit"), "yes_label", kMenuText)},
                     ClickOn("mess_portal_exit", "yes")});
    Step passage{"the passage through the portal to the planet choice", {Logged("Planet 2 unlocked.")}, Nothing()};
    // The passage plays for up to 17 s of the game's time.
    passage.mostLooks = 1200;
    steps.push_back(passage);
    // Its padlock opens over it for a moment: the picture then.
    steps.push_back({"planet 2 open on the planet choice, its padlock opening",
                     {TextDrawn("planet 2's \"start\", enabled", PlanetChoice, "start_text", kEnabledStart),
                      Shows("the padlock over the desert planet", PadlockOverTheDesert)},
                     [](ScriptedProgram& program) {
                         const Screenshot shot = program.Pixels();
                         WriteGalleryPicture("planet-unlock", shot.width, shot.height,
                                             [&shot](int x, int y) { return shot.At(x, y); });
                         program.Close();
                         return true;
                     }});
    return steps;
}

// From a fresh profile through planet 1's exit to planet 2 opening.
TEST_F(PlanetExitProgram, PlanetOnesExitFinishedInTheProgramOpensPlanetTwoOnThePlanetChoiceAndOnDisk) {
    const std::string folder = dir.path();
    CopyShippedArchives(folder);
    std::string userFolder;
    auto size = std::make_shared<std::pair<int, int>>(0, 0);
    {
        ScriptedProgram program(display, folder);
        const std::vector<Step> steps = ANewCampaignSavedOnQuit(size);
        const Outcome outcome = program.Run(steps);
        ASSERT_EQ(outcome.failure, "");
        ASSERT_EQ(outcome.done, steps.size());
        userFolder = program.UserFolder();
    }
    ASSERT_GT(size->first, 0);

    const ExitPlan plan = StageTheExit(userFolder, size->first, size->second);
    ASSERT_EQ(plan.failure, "");
    ASSERT_FALSE(plan.pieces.empty());

    ScriptedProgram program(display, folder);
    const std::vector<Step> steps = ThroughTheExit(plan);
    const Outcome outcome = program.Run(steps);
    const std::string log = program.Log();
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.done, steps.size());
    EXPECT_EQ(Occurrences(log, "Level 1 finished."), 1u) << Tail(log);
    bool read = false;
    const GameSaveHeader header = ReadHeader(userFolder + "/saves/slot1/info", &read);
    ASSERT_TRUE(read);
    EXPECT_EQ(header.singleLevel, 0);
    EXPECT_EQ(header.currentPart, 1);
    EXPECT_EQ(header.highestPart, 1) << "planet 2's unlock is not saved";
}

#endif

}  // namespace
