// The custom game set-up over the shipped layout and templates: its first
// choices, the sizes a planet offers, stepping with "prev" and "next", the
// settings of a running custom game preselected, "start" only with a size,
// and the game the Game starts from the six options, field by field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ButtonIds.h"
#include "CustomGameOptions.h"
#include "PlayingGameFixture.h"
#include "ShippedDialogFixture.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "framework/core/SharedNames.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutText.h"
#include "session/GameSaveHeader.h"
#include "ui/CustomGameDialog.h"
#include "ui/FastPanelDialog.h"
#include "ui/MenuGameDialog.h"
#include "ui/SelectSlotDialog.h"

namespace {

using namespace buttonid;

using NameList = std::vector<std::string>;

NameList ChoiceNames(const CustomGameOption& option) {
    NameList out;
    for (const CustomGameChoice& choice : option.choices) out.push_back(choice.name.ToString());
    return out;
}

// Ids are not positions: the tech mode's first choice, at index 0, has id 1.
std::vector<int> ChoiceIds(const CustomGameOption& option) {
    std::vector<int> out;
    for (const CustomGameChoice& choice : option.choices) out.push_back(choice.id);
    return out;
}

// One index per option, into that option's own choices, in the order size, humidity, world type,
// tech mode, game mode, difficulty. With the shipped templates {0, 1, 0, 0, 0, 2} reads small,
// normal humidity, usual_medium, sandbox, normal rules, normal difficulty.
std::vector<int> Selections(const CustomGameDialog& dialog) {
    std::vector<int> out;
    for (const CustomGameOption& option : dialog.options) out.push_back(option.selected);
    return out;
}

class CustomGameDialogTest : public dialogtest::ShippedDialogTest {
protected:
    // The constructor already makes the selections, so templates and level settings must be in
    // place before this call. The reference is good only while the member holds this dialog.
    CustomGameDialog& Opened() {
        dialog = new CustomGameDialog();
        dialog->Open();
        dialog->Update(0.0f);
        return *dialog;
    }
    engLayoutObject* Option(const char* name) { return dialog->GetLayout()->FindObject(name); }
    // What the option's "title" shows.
    std::string Title(const char* option) {
        // The shown words are argument 1 of the text object. A title of another type fails the
        // test but yields an empty string, so the remaining checks still run.
        auto* title = dynamic_cast<engLayoutText*>(Option(option)->FindByVar("title"));
        EXPECT_NE(title, nullptr) << option;
        return title ? testsupport::Narrow(title->GetArgument(1)) : "";
    }
    bool Enabled(const char* option, const char* button) {
        return Option(option)->FindByVar(button)->GetFlag(engLayoutObject::FLAG_ENABLED);
    }
    // A press let go over the option's button; the dialog's answer to it.
    int Step(const char* option, const char* button) {
        // The option is passed as the place to search because "prev" and "next" repeat in each of
        // the six. The Update after the click takes it up and answers 0 for a step.
        Click(At(*dialog, button, Option(option)));
        return dialog->Update(0.0f);
    }
    // The templates document replaced by the text.
    void UseTemplates(const std::string& xml) { ASSERT_TRUE(XmlLoader::Instance()->templates.Parse(xml)); }

    Ref<CustomGameDialog> dialog;
};

// The selections are compared before and after Open: the constructor makes them and opening must
// not move them.
TEST_F(CustomGameDialogTest, ItOpensWithTheShippedChoicesAndItsFirstSelections) {
    dialog = new CustomGameDialog();
    EXPECT_EQ(Selections(*dialog), (std::vector<int>{0, 1, 0, 0, 0, 2}));
    EXPECT_EQ(dialog->slot, -1);
    dialog->Open();
    EXPECT_EQ(Selections(*dialog), (std::vector<int>{0, 1, 0, 0, 0, 2}));
    const auto& o = dialog->options;
    EXPECT_EQ(ChoiceNames(o[CustomGameDialog::OPTION_SIZE]), (NameList{"small", "normal", "big"}));
    EXPECT_EQ(ChoiceNames(o[CustomGameDialog::OPTION_HUMIDITY]), (NameList{"dry", "normal", "wet"}));
    // The ice biome is a match world: its "show" is "false".
    EXPECT_EQ(ChoiceNames(o[CustomGameDialog::OPTION_WORLD_TYPE]),
              (NameList{"usual_medium", "desert", "winter", "underground"}));
    // The crafting tree (0) is not offered.
    EXPECT_EQ(ChoiceIds(o[CustomGameDialog::OPTION_TECH_MODE]), (std::vector<int>{1, 2}));
    EXPECT_EQ(ChoiceIds(o[CustomGameDialog::OPTION_GAME_MODE]), (std::vector<int>{0, 1}));
    EXPECT_EQ(ChoiceIds(o[CustomGameDialog::OPTION_DIFFICULTY]), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // The arrows follow from the index: "prev" is on above 0 and "next" before the last choice.
    // Humidity stands at 1 of 0 to 2, so both are on; size stands at 0, so only "next" is.
    const struct {
        const char* option;
        const char* title;
        bool prev, next;
    } shown[] = {
        {"size", "Small", false, true},          {"humidity", "Normal", true, true},
        {"world_type", "Green world", false, true}, {"tech_mode", "Sandbox", false, true},
        {"game_mode", "Normal", false, true},    {"difficulty", "Normal", true, true},
    };
    for (const auto& s : shown) {
        SCOPED_TRACE(s.option);
        EXPECT_EQ(Title(s.option), s.title);
        EXPECT_EQ(Enabled(s.option, "prev"), s.prev);
        EXPECT_EQ(Enabled(s.option, "next"), s.next);
    }
    EXPECT_TRUE(dialog->GetLayout()->FindObject("start")->GetFlag(engLayoutObject::FLAG_ENABLED));
}

// A size without lists fits every planet. An include list limits it to the planets named, an
// exclude list takes planets away and wins over include, and "all" stands for every planet in
// either. Blanks around a name don't count: ' desert ' still shuts out the desert, which is left
// with "any", "listed" and "everywhere".
TEST_F(CustomGameDialogTest, APlanetIsOfferedTheSizesItsListsAllow) {
    UseTemplates(
        "<templates><sizes>"
        "<any local='size_small'/>"
        "<listed include='desert, winter'/>"
        "<not_desert exclude=' desert '/>"
        "<everywhere include='all'/>"
        "<never include='desert' exclude='all'/>"
        "<both include='desert' exclude='desert'/>"
        "</sizes></templates>");
    CustomGameDialog& d = Opened();
    const struct {
        const char* planet;
        NameList offered;
    } cases[] = {
        {"desert", {"any", "listed", "everywhere"}},
        {"winter", {"any", "listed", "not_desert", "everywhere"}},
        {"usual_medium", {"any", "not_desert", "everywhere"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planet);
        // Index 2 would still be valid in a list of three, so finding 0 afterwards shows that
        // SelectPlanet starts the sizes over and doesn't merely pull the index into range.
        d.options[CustomGameDialog::OPTION_SIZE].selected = 2;
        d.SelectPlanet(c.planet);
        EXPECT_EQ(ChoiceNames(d.options[CustomGameDialog::OPTION_SIZE]), c.offered);
        EXPECT_EQ(d.options[CustomGameDialog::OPTION_SIZE].selected, 0);
    }
    // A template without "local" shows nothing.
    EXPECT_EQ(d.options[CustomGameDialog::OPTION_SIZE].choices[0].text, "Small");
    // The last planet tried was usual_medium, so index 1 is "not_desert", which has no "local",
    // and index 0 is "any", which has one.
    EXPECT_EQ(d.options[CustomGameDialog::OPTION_SIZE].choices[1].text, "");
}

TEST_F(CustomGameDialogTest, PrevAndNextStepTheirOptionAndThePlanetFiltersTheSizesAgain) {
    CustomGameDialog& d = Opened();
    EXPECT_EQ(Step("size", "next"), 0);
    EXPECT_EQ(d.options[CustomGameDialog::OPTION_SIZE].selected, 1);
    EXPECT_EQ(Title("size"), "Normal");
    EXPECT_TRUE(Enabled("size", "prev"));

    // At the first choice "prev" is off and a click changes nothing.
    EXPECT_EQ(Step("tech_mode", "prev"), 0);
    EXPECT_EQ(d.options[CustomGameDialog::OPTION_TECH_MODE].selected, 0);
    EXPECT_EQ(Step("tech_mode", "next"), 0);
    EXPECT_EQ(Title("tech_mode"), "Technology tree");
    EXPECT_FALSE(Enabled("tech_mode", "next"));
    // This press lands on a disabled button at the last choice, index 1, and must not wrap round
    // to 0.
    EXPECT_EQ(Step("tech_mode", "next"), 0);
    EXPECT_EQ(d.options[CustomGameDialog::OPTION_TECH_MODE].selected, 1);

    // Three planets on, underground offers no big world; the sizes start over.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Step("world_type", "next"), 0);
    EXPECT_EQ(Title("world_type"), "Underground");
    EXPECT_EQ(ChoiceNames(d.options[CustomGameDialog::OPTION_SIZE]), (NameList{"small", "normal"}));
    // The size had been stepped to 1, normal, which underground still offers; it goes back to 0
    // all the same because a change of planet fills the list anew.
    EXPECT_EQ(d.options[CustomGameDialog::OPTION_SIZE].selected, 0);
    EXPECT_EQ(Title("size"), "Small");
    EXPECT_FALSE(Enabled("size", "prev"));
    EXPECT_EQ(Selections(d), (std::vector<int>{0, 1, 3, 1, 0, 2}));

    EXPECT_EQ(Step("difficulty", "prev"), 0);
    EXPECT_EQ(Title("difficulty"), "Easy");
    Click(At(d, "start"));
    EXPECT_EQ(d.Update(0.0f), START);
}

// The first planet, "lonely", is shut out by the only size, so the dialog opens with an empty size
// list; "desert", one step on, is offered that size. The start button must follow the list both
// ways.
TEST_F(CustomGameDialogTest, APlanetWithoutASizeCannotStart) {
    UseTemplates(
        "<templates><planets><planet name='lonely' local='planet_desert'/><planet name='desert'/></planets>"
        "<humidity><dry/></humidity><sizes><small exclude='lonely'/></sizes></templates>");
    CustomGameDialog& d = Opened();
    EXPECT_TRUE(d.options[CustomGameDialog::OPTION_SIZE].choices.empty());
    // With no choices the index has nothing to point at, so Selected gives null and its result
    // must be checked before use.
    EXPECT_EQ(d.Selected(CustomGameDialog::OPTION_SIZE), nullptr);
    EXPECT_EQ(Title("size"), "");
    EXPECT_FALSE(Enabled("size", "next"));
    engLayoutObject* start = d.GetLayout()->FindObject("start");
    EXPECT_FALSE(start->GetFlag(engLayoutObject::FLAG_ENABLED));
    Click(At(d, "start"));
    EXPECT_EQ(d.Update(0.0f), 0);
    // The next planet has one.
    EXPECT_EQ(Step("world_type", "next"), 0);
    EXPECT_TRUE(start->GetFlag(engLayoutObject::FLAG_ENABLED));
    Click(At(d, "start"));
    EXPECT_EQ(d.Update(0.0f), START);
}

// A value that matches an offered choice moves the index; any other leaves the default of that
// option alone, so one unknown value doesn't spoil the rest. With singleLevel 0 no value is taken
// at all.
TEST_F(CustomGameDialogTest, ARunningCustomGamePreselectsItsSettings) {
    struct Case {
        const char* name;
        int singleLevel, techMode, ruleMode, difficulty;
        const char* planet;
        const char* humidity;
        const char* size;
        std::vector<int> selected;  // size, humidity, world, tech, rules, difficulty
    };
    // In the first case techMode 2 becomes index 1, since the ids offered are 1 and 2. Where 7, 9
    // and -1 are out of the lists, 0, 0 and 2 stay, while the three names are still found.
    const Case cases[] = {
        {"everything matches, letter case aside", 1, 2, 1, 5, "Winter", "WET", "Big", {2, 2, 2, 1, 1, 5}},
        // The crafting tree is not offered: the first choice stays.
        {"crafting tree", 1, 0, 0, 0, "desert", "dry", "small", {0, 0, 1, 0, 0, 0}},
        {"unknown names keep the first choices", 1, 1, 0, 3, "mars", "foggy", "huge", {0, 1, 0, 0, 0, 3}},
        {"numbers out of the lists are not taken", 1, 7, 9, -1, "usual_medium", "normal", "normal",
         {1, 1, 0, 0, 0, 2}},
        {"a campaign game presets nothing", 0, 2, 1, 5, "winter", "wet", "big", {0, 1, 0, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The level isn't handed to the dialog, which finds it for itself, so its fields have to
        // be filled before Opened is called.
        LevelConfig* level = new LevelConfig();
        level->header = new GameSaveHeader();
        level->header->singleLevel = c.singleLevel;
        level->header->techMode = c.techMode;
        level->header->ruleMode = c.ruleMode;
        level->header->difficulty = c.difficulty;
        // The planet is held as a hash and the other two as strings, yet all three must match in
        // any letter case.
        level->planetType = HashStringBase<32>(c.planet);
        level->humidityTemplate = c.humidity;
        level->sizeTemplate = c.size;
        EXPECT_EQ(Selections(Opened()), c.selected);
        dialog.Reset();
    }
}

// ---- The game started --------------------------------------------------------------

class CustomGameStartTest : public gametest::PlayingGameTest {
protected:
    // A press let go over the dialog's object, through the Game.
    void ClickOn(Dialog& dialog, const char* var) {
        const vec2<int> at = vec2<int>::FromRounded(dialog.GetLayout()->FindObject(var)->GetWorldPosition());
        engInput::Instance()->pointer = at;
        // These events only hand the press in; the tests run a Step afterwards for the game to act
        // on it.
        for (const int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_LEFT_UP})
            game->OnPointer(kind, at.x, at.y);
    }
};

// What is chosen as indices must turn up in the header as ids and names, and in the level as the
// template names.
TEST_F(CustomGameStartTest, StartMakesTheChosenGameInTheSlotFieldByField) {
    Load();
    ASSERT_EQ(game->mode, GameMode::MainMenu);
    // Differs from the 3 used below, so the later check shows that starting the game sets the
    // slot.
    profileSlot = 0;
    game->OpenSelectSlotDialog();
    game->OpenCustomGameDialog(3);
    ASSERT_EQ(game->mode, GameMode::CustomGame);
    EXPECT_TRUE(game->paused);
    CustomGameDialog& d = *game->customGameDialog;
    EXPECT_EQ(d.slot, 3);
    // SelectSlot here, but Play after a restart from the game menu: the value tells the two ways
    // into the set-up apart.
    EXPECT_EQ(d.userValue, GameMode::SelectSlot);
    // Winter, small, wet, technology tree, permanent death, nightmare.
    d.options[CustomGameDialog::OPTION_WORLD_TYPE].selected = 2;
    d.ShowOption(CustomGameDialog::OPTION_WORLD_TYPE);
    d.options[CustomGameDialog::OPTION_HUMIDITY].selected = 2;
    d.options[CustomGameDialog::OPTION_TECH_MODE].selected = 1;
    d.options[CustomGameDialog::OPTION_GAME_MODE].selected = 1;
    d.options[CustomGameDialog::OPTION_DIFFICULTY].selected = 5;
    d.Update(0.0f);
    ClickOn(d, "start");
    // This step takes the dialog's answer and lets go of the dialog, so d must not be used after
    // it.
    Step(1);

    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_FALSE(game->paused);
    EXPECT_FALSE(game->customGameDialog);
    EXPECT_FALSE(game->selectSlotDialog);
    EXPECT_FALSE(game->mainMenuDialog);
    EXPECT_TRUE(game->hud->IsShown());
    EXPECT_EQ(profileSlot, 3);

    const LevelConfig* level = LevelConfig::Instance();
    EXPECT_EQ(level->path, "levels/default.xml");
    const GameSaveHeader* header = level->header.Get();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->singleLevel, 1);
    // The id, not the index: choice 1 of the tech mode has id 2.
    EXPECT_EQ(header->techMode, 2);
    EXPECT_EQ(header->ruleMode, 1);
    EXPECT_EQ(header->difficulty, 5);
    EXPECT_EQ(header->planetName, "winter");
    EXPECT_EQ(header->sizeName, "small");
    EXPECT_EQ(header->humidityName, "wet");
    EXPECT_EQ(header->currentPart, 1);
    // The planet's name serves twice, hashed as the planet type and as text for the vegetation
    // template.
    EXPECT_EQ(level->planetType.hash, HashStringBase<32>("winter").hash);
    EXPECT_EQ(level->vegetationTemplate, "winter");
    EXPECT_EQ(level->sizeTemplate, "small");
    EXPECT_EQ(level->humidityTemplate, "wet");
    // Emptied, then filled from the planet by the templates.
    EXPECT_EQ(level->temperatureTemplate, "cold");
    EXPECT_EQ(level->faunaTemplate, "tundra");
    EXPECT_EQ(level->lanscapeTemplate, "mountains");
    // The level file's difficulty no longer overrides the one chosen.
    EXPECT_EQ(level->difficulty, "");
    EXPECT_EQ(game->world->width, 160);
    EXPECT_EQ(game->world->height, 120);
}

// The settings go out as names and ids and must come back as indices: normal 1, wet 2, desert 1,
// permanent death 1, hard 3. Only the tech mode, id 0, finds no choice.
TEST_F(CustomGameStartTest, RestartingACustomGameFromTheMenuOpensTheSetUpWithItsSettings) {
    Load();
    Play();
    // Desert, normal, wet, the crafting tree, permanent death, hard.
    game->StartCustomGame(testsupport::CustomGameOptions("desert", "normal", "wet", 0, 1, 3), 5);
    ASSERT_EQ(game->mode, GameMode::Play);
    ASSERT_EQ(profileSlot, 5);
    game->OpenGameMenuDialog();
    ASSERT_EQ(game->mode, GameMode::GameMenu);
    Step(20);
    ClickOn(*game->gameMenuDialog, "new");
    Step(1);
    ASSERT_EQ(game->mode, GameMode::RestartConfirm);
    ClickOn(*game->confirmDialog, "yes");
    Step(1);
    ASSERT_EQ(game->mode, GameMode::CustomGame);
    ASSERT_TRUE(game->customGameDialog);
    EXPECT_FALSE(game->gameMenuDialog);
    // The slot of the running game is carried over, so the new game would go into the same one.
    EXPECT_EQ(game->customGameDialog->slot, 5);
    EXPECT_EQ(game->customGameDialog->userValue, GameMode::Play);
    // The crafting tree is not offered: the sandbox, the first choice, stands.
    EXPECT_EQ(Selections(*game->customGameDialog), (std::vector<int>{1, 2, 1, 0, 1, 3}));
}

TEST_F(CustomGameStartTest, OkClosesTheSetUpAndStartsNothingAndEscapeIsIgnored) {
    Load();
    game->OpenSelectSlotDialog();
    game->OpenCustomGameDialog(2);
    // A copy, because the level's own path could change; finding it equal at the end shows that no
    // other level was started.
    const std::string pathBefore = LevelConfig::Instance()->path;
    // 27 is Escape and 13 is Enter. Escape goes first, since Enter closes the dialog it has to be
    // tried on.
    game->OnKey(27, true);
    game->OnKey(27, false);
    Step(1);
    EXPECT_EQ(game->mode, GameMode::CustomGame);
    ASSERT_TRUE(game->customGameDialog);
    game->OnKey(13, true);
    game->OnKey(13, false);
    Step(1);
    EXPECT_EQ(game->mode, GameMode::SelectSlot);
    EXPECT_FALSE(game->customGameDialog);
    EXPECT_TRUE(game->selectSlotDialog);
    EXPECT_EQ(LevelConfig::Instance()->path, pathBefore);
}

// "Underground" with a capital must still find its own level file. The desert comes second, so the
// path also has to return to the default file.
TEST_F(CustomGameStartTest, TheUndergroundLevelFileGoesWithThePlanetWhateverItsLetterCase) {
    Load();
    Play();
    const struct {
        const char* planet;
        const char* file;
    } cases[] = {{"Underground", "levels/4.xml"}, {"desert", "levels/default.xml"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planet);
        game->StartCustomGame(testsupport::CustomGameOptions(c.planet, "small", "dry"), 1);
        EXPECT_EQ(LevelConfig::Instance()->path, c.file);
        // The header keeps the spelling it was given; letter case is ignored only for the choice
        // of file.
        EXPECT_EQ(LevelConfig::Instance()->header->planetName, c.planet);
    }
}

TEST_F(CustomGameStartTest, OptionsWithoutATemplateChoiceStartNothing) {
    Load();
    Play();
    // Kept to compare the object itself: the same pointer afterwards means the level was not
    // replaced.
    const LevelConfig* before = LevelConfig::Instance();
    auto options = testsupport::CustomGameOptions("desert", "small", "dry");
    // An empty list leaves the size without a selected choice, whatever its index says.
    options[CustomGameDialog::OPTION_SIZE].choices.clear();
    game->StartCustomGame(options, 4);
    EXPECT_EQ(LevelConfig::Instance(), before);
    // The slot passed was 4; it must not be taken over when the start is refused.
    EXPECT_EQ(profileSlot, -1);
    EXPECT_TRUE(log->Has(L"Game::StartCustomGame() no size chosen, no custom game started", engLog::LEVEL_ERROR));
}

}  // namespace
