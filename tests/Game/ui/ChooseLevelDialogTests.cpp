// The planet choice over its shipped layout with fixture level files and
// slots: what a level file gives its planet, which planets are open and
// saved, what the shown planet's objects say, the picture rules, and the
// slides and the padlock, stepped frame by frame.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "MenuFixtures.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutEffect.h"
#include "framework/ui/engLayoutImageScroll.h"
#include "framework/ui/engLayoutSpine.h"
#include "ui/ChooseLevelDialog.h"

namespace {

using menutest::MenuTest;

// A level file whose "level" element has the name and the parameters.
std::string LevelFile(const std::string& name, const std::vector<std::pair<std::string, std::string>>& params) {
    // The values are joined in as they stand, without escaping, so a name or parameter holding a
    // quote, "&" or "<" would spoil the document.
    std::string xml = "<levels><level name=\"" + name + "\"><params>";
    for (const auto& [key, value] : params) xml += "<" + key + " value=\"" + value + "\"/>";
    return xml + "</params></level></levels>";
}

// The helpers all read the dialog held in the fixture, so a test must call OpenDialog before it
// uses any of them. Level files, slots and templates are put in place before that call. A test
// that changes a level file later calls LoadLevels to have it read again.
class ChooseLevelTest : public MenuTest {
protected:
    // Each call replaces the dialog held before it, so pointers taken from an earlier dialog must
    // not be kept across calls.
    ChooseLevelDialog& OpenDialog(int slot) {
        dialog = new ChooseLevelDialog(slot);
        dialog->Open();
        return *dialog;
    }
    // Only whole frames run, and a part of a frame counts as one. Step(1.0f / 60.0f) is therefore
    // exactly one update, and the waits in the tests carry a small margin instead of ending on the
    // very moment an animation does.
    void Step(float seconds) {
        // The layout steps in frames, as the game does.
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) dialog->Update(1.0f / 60.0f);
    }
    // Gathers the animations the layout holds at this moment whose target is the named object. A
    // finished animation leaves the layout, so the list has to be fetched anew after each Step; an
    // empty list is how the tests tell that a movement is over.
    std::vector<const engLayoutAnimation*> AnimationsOf(const char* var) {
        std::vector<const engLayoutAnimation*> out;
        engLayout* layout = dialog->GetLayout();
        for (int i = 0; i < layout->GetAnimationCount(); ++i)
            if (layout->GetAnimation(i)->GetTarget() == layout->FindObject(var)) out.push_back(layout->GetAnimation(i));
        return out;
    }
    // The star layers are named from 1, "stars1" to "stars3", hence the loops that start at 1.
    engLayoutImageScroll* Stars(int i) {
        return dynamic_cast<engLayoutImageScroll*>(Find(*dialog, ("stars" + std::to_string(i)).c_str()));
    }
    TBaseColor<int> StartTextColour() { return *Find(*dialog, "start_text")->GetColor(); }

    Ref<ChooseLevelDialog> dialog;
};

// Of four files only the first and the fourth yield a planet, so the list closes up and positions
// in it no longer match the file numbers.
TEST_F(ChooseLevelTest, ALevelFileGivesItsPlanetAndAMissingOrEmptyOneNone) {
    // The name is trimmed and looked up as a text key, which gives "Greenhollow", while the plain
    // name further down stays as written. The parameter must keep the spelling "lanscapeTemplate":
    // that is the key the loader reads, and under another one the landscape would fall back to
    // "hills".
    Put("levels/1.xml", LevelFile("  %level_1_name ", {{"sizeTemplate", "small"},
                                                       {"temperatureTemplate", "cold"},
                                                       {"humidityTemplate", "wet"},
                                                       {"lanscapeTemplate", "mountains"},
                                                       {"vegetationTemplate", "sparse"},
                                                       {"planetType", "winter"},
                                                       {"difficulty", "hard"}}));
    // Two ways to yield no planet: the second file is missing altogether, and the third can be
    // read but has no "level" element.
    engine.files.erase(L"levels/2.xml");
    Put("levels/3.xml", "<levels><other/></levels>");
    Put("levels/4.xml", LevelFile("Plain", {}));
    OpenDialog(-1);
    ASSERT_EQ(dialog->levels.size(), 2u);
    const ChooseLevelDialog::LevelEntry& first = *dialog->levels[0];
    EXPECT_EQ(first.name, "Greenhollow");
    EXPECT_EQ(first.sizeTemplate, "small");
    EXPECT_EQ(first.temperatureTemplate, "cold");
    EXPECT_EQ(first.humidityTemplate, "wet");
    EXPECT_EQ(first.landscapeTemplate, "mountains");
    EXPECT_EQ(first.vegetationTemplate, "sparse");
    EXPECT_EQ(first.planetType, "winter");
    EXPECT_EQ(first.difficultyText, "Hard");
    EXPECT_EQ(first.sizeFactor, 0.7f);
    // The fourth file moved up to second place, with the defaults.
    const ChooseLevelDialog::LevelEntry& second = *dialog->levels[1];
    EXPECT_EQ(second.name, "Plain");
    EXPECT_EQ(second.sizeTemplate, "normal");
    EXPECT_EQ(second.temperatureTemplate, "normal");
    EXPECT_EQ(second.humidityTemplate, "normal");
    EXPECT_EQ(second.landscapeTemplate, "hills");
    EXPECT_EQ(second.vegetationTemplate, "normal");
    EXPECT_EQ(second.planetType, "usual_medium");
    EXPECT_EQ(second.difficultyText, "Normal");
    EXPECT_EQ(second.sizeFactor, 1.0f);
    // The first argument is the planet's number counted from 1, the second its name. With the
    // first planet selected there is nothing before it, so only "next" shows.
    EXPECT_EQ(Argument(Find(*dialog, "name"), 1), "1");
    EXPECT_EQ(Argument(Find(*dialog, "name"), 2), "Greenhollow");
    EXPECT_FALSE(Visible(Find(*dialog, "prev")));
    EXPECT_TRUE(Visible(Find(*dialog, "next")));
}

TEST_F(ChooseLevelTest, SizeFactorsAndDifficultiesFollowTheirTexts) {
    // The size factor goes by a piece of the text: "very_small" counts as small and
    // "large_islands" as large, and "small" wins in "small_but_large". Case matters, so "LARGE"
    // keeps 1.0. The difficulty must match as a whole: "Hard" and the empty text both give
    // "Normal".
    const struct {
        std::string size;
        float factor;
        std::string difficulty, text;
    } cases[] = {
        {"very_small", 0.7f, "very_easy", "Very easy"}, {"large_islands", 1.3f, "easy", "Easy"},
        {"normal", 1.0f, "normal", "Normal"},           {"small_but_large", 0.7f, "hard", "Hard"},
        {"big", 1.0f, "very_hard", "Very hard"},        {"LARGE", 1.0f, "nightmare", "Nightmare"},
        {"large", 1.3f, "Hard", "Normal"},              {"small", 0.7f, "", "Normal"},
    };
    OpenDialog(-1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size + " " + c.difficulty);
        Put("levels/1.xml", LevelFile("One", {{"sizeTemplate", c.size}, {"difficulty", c.difficulty}}));
        // Loading again starts the list afresh, so entry 0 is always the file just written and one
        // dialog serves all the cases.
        dialog->LoadLevels();
        ASSERT_FALSE(dialog->levels.empty());
        EXPECT_EQ(dialog->levels[0]->sizeFactor, c.factor);
        EXPECT_EQ(dialog->levels[0]->difficultyText, c.text);
    }
}

TEST_F(ChooseLevelTest, TheSlotsProgressOpensPlanetsAndItsGameFilesGiveTheirPlayTime) {
    // The play time is in seconds: 3725.9 is one hour, two minutes and a rest that is dropped,
    // shown as "01" and "02"; 36000 is exactly ten hours.
    PutGameFile(4, 1, 3725.9f);
    PutGameFile(4, 2, 36000.0f);
    // The second number is the current planet counted from 1, so 2 selects index 1. The third is
    // the progress: the planets up to and including that index are open, so 2 opens indices 0 to 2
    // and leaves index 3 locked.
    PutSlot(4, Header(0, 2, 2));
    OpenDialog(4);
    ASSERT_EQ(dialog->levels.size(), 4u);
    EXPECT_EQ(dialog->selectedIndex, 1) << "the slot's current planet";
    // The third planet is open but has no game file, which separates the two conditions: it can be
    // started, yet it offers neither continue nor replay and hides the play time.
    const struct {
        int index;
        bool open, saved;
        std::string hours, minutes;
    } cases[] = {{0, true, true, "01", "02"}, {1, true, true, "10", "00"}, {2, true, false, "00", "00"},
                 {3, false, false, "00", "00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(dialog->levels[c.index]->open, c.open);
        EXPECT_EQ(dialog->levels[c.index]->hasSave, c.saved);
        // Setting the index and calling ShowLevel skips the slides of the browse buttons, so the
        // widgets can be checked at once without stepping frames.
        dialog->selectedIndex = c.index;
        dialog->ShowLevel();
        EXPECT_EQ(Visible(Find(*dialog, "padlock_spine")), !c.open);
        EXPECT_EQ(Enabled(Find(*dialog, "start")), c.open);
        EXPECT_EQ(Enabled(Find(*dialog, "start_eff")), c.open);
        EXPECT_EQ(StartTextColour(), c.open ? TBaseColor<int>(255, 255, 255, 255) : TBaseColor<int>(165, 173, 179, 255));
        EXPECT_EQ(Visible(Find(*dialog, "start_group")), !c.saved);
        EXPECT_EQ(Visible(Find(*dialog, "continue_group")), c.saved);
        EXPECT_EQ(Enabled(Find(*dialog, "replay")), c.saved);
        EXPECT_EQ(Visible(Find(*dialog, "elapsed")), c.saved);
        // The arguments are filled in even while the text is hidden, so an unsaved planet must
        // read "00" and not the time of the planet shown before it.
        EXPECT_EQ(Argument(Find(*dialog, "elapsed"), 1), c.hours);
        EXPECT_EQ(Argument(Find(*dialog, "elapsed"), 2), c.minutes);
        EXPECT_FALSE(Visible(Find(*dialog, "leave")));
        EXPECT_TRUE(Visible(Find(*dialog, "restart")));
        EXPECT_EQ(Visible(Find(*dialog, "prev")), c.index > 0);
        EXPECT_EQ(Visible(Find(*dialog, "next")), c.index < 3);
    }
}

TEST_F(ChooseLevelTest, WithoutAHeaderOnlyTheFirstPlanetOpensAndABadCurrentPlanetSelectsIt) {
    // Both headers have progress 3, which opens all four planets. Their current planets, 0 and 5,
    // lie outside 1 to 4, so each must fall back to the first planet.
    PutSlot(1, Header(0, 0, 3));
    PutSlot(2, Header(0, 5, 3));
    // The profile's slot stands for -1.
    profileSlot = 2;
    // Slots 0 and 15 have no header here. The -1 has to stay last, because the check after the
    // loop reads the slot index of the last dialog opened and expects the profile's slot, 2.
    for (const int slot : {0, 15, 1, -1}) {
        SCOPED_TRACE(slot);
        OpenDialog(slot);
        EXPECT_EQ(dialog->selectedIndex, 0);
        ASSERT_EQ(dialog->levels.size(), 4u);
        const bool header = slot == 1 || slot == -1;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(dialog->levels[i]->open, i == 0 || header) << i;
            // Progress alone opens a planet but does not make it saved: no game files were put for
            // these slots, so the play time stays zero as well.
            EXPECT_FALSE(dialog->levels[i]->hasSave) << i;
            EXPECT_EQ(dialog->levels[i]->playTime, 0.0f) << i;
        }
    }
    EXPECT_EQ(dialog->slotIndex, 2);
}

TEST_F(ChooseLevelTest, TheInfoTextsAreLocalisedByTheirExactKeys) {
    // The first two rows hit the known keys. "Low" and "Mountains" differ only in case and still
    // fall to the defaults "Moderate" and "Plains", just as the unlisted "normal" and "dunes" do.
    const struct {
        std::string humidity, humidityText, landscape, topoText;
    } cases[] = {
        {"low", "Dry", "mountains", "Mountains"},   {"high", "Wet", "hills", "Hills"},
        {"Low", "Moderate", "Mountains", "Plains"}, {"normal", "Moderate", "dunes", "Plains"},
    };
    OpenDialog(-1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.humidity + " " + c.landscape);
        Put("levels/1.xml", LevelFile("One", {{"humidityTemplate", c.humidity},
                                              {"lanscapeTemplate", c.landscape},
                                              {"planetType", "desert"},
                                              {"sizeTemplate", "big"},
                                              {"vegetationTemplate", "sparse"},
                                              {"difficulty", "easy"}}));
        dialog->LoadLevels();
        dialog->ShowLevel();
        EXPECT_EQ(Argument(Find(*dialog, "humidity"), 1), c.humidityText);
        EXPECT_EQ(Argument(Find(*dialog, "topo"), 1), c.topoText);
        EXPECT_EQ(Argument(Find(*dialog, "size"), 1), "Big");
        EXPECT_EQ(Argument(Find(*dialog, "world_type"), 1), "Desert");
        // The "fauna" text takes the vegetation template and shows it as "sparse", while the size
        // "big" next to it appears as "Big".
        EXPECT_EQ(Argument(Find(*dialog, "fauna"), 1), "sparse");
        EXPECT_EQ(Argument(Find(*dialog, "diff"), 1), "Easy");
    }
}

// A size the templates do not offer the planet would leave the generator
// without one: such a planet cannot be started.
TEST_F(ChooseLevelTest, APlanetWithoutAnOfferedSizeCannotBeStarted) {
    std::string templates = menutest::SourceFile("content/main/data/templates.xml");
    // The case's lists take the place of any the shipped size has: an
    // attribute given twice would leave the document unreadable.
    const auto setLists = [&templates](const std::string& size, const std::string& lists) {
        // The opening bracket and the " local=" behind the name tie the search to the element of
        // exactly this size, so "small" cannot land inside "very_small". It relies on "local"
        // being the first attribute.
        const size_t start = templates.find("<" + size + " local=");
        // A failing ASSERT leaves the function it stands in by a plain return, so this lambda must
        // not return a value.
        ASSERT_NE(start, std::string::npos) << size;
        const size_t end = templates.find("/>", start);
        ASSERT_NE(end, std::string::npos) << size;
        // The piece cut out stops before "/>", so the new list can be appended behind the
        // remaining attributes and the element still closes properly.
        const std::string element = std::regex_replace(templates.substr(start, end - start),
                                                       std::regex(" (include|exclude)=\"[^\"]*\""), "");
        templates.replace(start, end - start, element + " " + lists);
    };
    // An excluding list bars the planet types it names, an including one admits only those. So
    // "winter" loses "big" and "small", while "desert" keeps both. The results for "huge" and
    // "normal" rest on the shipped templates, as only two sizes are rewritten.
    setLists("big", "exclude=\"winter, all_but\"");
    setLists("small", "include=\"desert\"");
    Put("data/templates.xml", templates);
    const struct {
        std::string planet, size;
        bool offered;
    } cases[] = {{"winter", "big", false}, {"desert", "big", true},   {"desert", "small", true},
                 {"winter", "small", false}, {"winter", "huge", false}, {"winter", "normal", true}};
    OpenDialog(-1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planet + " " + c.size);
        Put("levels/1.xml", LevelFile("One", {{"planetType", c.planet}, {"sizeTemplate", c.size}}));
        dialog->LoadLevels();
        dialog->ShowLevel();
        EXPECT_EQ(dialog->levels[0]->sizeOffered, c.offered);
        EXPECT_EQ(Enabled(Find(*dialog, "start")), c.offered);
        EXPECT_EQ(StartTextColour(), c.offered ? TBaseColor<int>(255, 255, 255, 255) : TBaseColor<int>(165, 173, 179, 255));
    }
}

TEST_F(ChooseLevelTest, TheFirstFittingPictureRuleWinsAndARuleWithoutTemperatureNeverFits) {
    // The first rule has no temperature and would otherwise catch every planet. The second shows
    // that "Any" with a capital is no wildcard, and the third that a temperature may be a
    // comma-separated list.
    Put("data/planet_icons.xml",
        "<icons><first/>"
        "<ico hum=\"any\" topo=\"any\" file=\"no_temp\"/>"
        "<ico temp=\"cold\" hum=\"Any\" topo=\"any\" file=\"any_spelt\"/>"
        "<ico temp=\"cold,normal\" hum=\"dry\" topo=\"any\" file=\"dry\"/>"
        "<rule temp=\"normal\" hum=\"any\" topo=\"any\" file=\"temperature_only\"/>"
        "<ico temp=\"normal\" hum=\"any\" topo=\"hills\" file=\"later_and_closer\"/>"
        "</icons>");
    // A normal, wet planet with hills passes over the "dry" rule and takes "temperature_only",
    // although a later rule names its hills. The cold, wet one fits neither "Any" nor "dry", and
    // no rule lists "hot", so both are left without a picture.
    const struct {
        std::string temperature, humidity, landscape, picture;
    } cases[] = {
        {"normal", "dry", "dunes", "gfx\\ui\\choose_level\\dry"},
        {"normal", "wet", "hills", "gfx\\ui\\choose_level\\temperature_only"},
        {"cold", "wet", "hills", ""},
        {"hot", "dry", "hills", ""},
    };
    OpenDialog(-1);
    // The leading "first" element is skipped, but once the list has begun the element called
    // "rule" counts too: four "ico" and one "rule" make five.
    ASSERT_EQ(dialog->planetIcons.size(), 5u) << "from the first \"ico\" on, whatever the names";
    EXPECT_EQ(dialog->planetIcons[0].temperature, "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature + " " + c.humidity + " " + c.landscape);
        Put("levels/1.xml", LevelFile("One", {{"temperatureTemplate", c.temperature},
                                              {"humidityTemplate", c.humidity},
                                              {"lanscapeTemplate", c.landscape}}));
        dialog->LoadLevels();
        EXPECT_EQ(dialog->levels[0]->picturePath, c.picture);
    }
}

TEST_F(ChooseLevelTest, WithoutThePictureRulesTheErrorIsLoggedAndNoPlanetHasAPicture) {
    // The file has to go before the dialog opens, since the rules are read by then. The level
    // files remain, so planets are still listed.
    engine.files.erase(L"data/planet_icons.xml");
    OpenDialog(-1);
    EXPECT_TRUE(world.log.Has(L"Error loading xml: data/planet_icons.xml corrupt.", engLog::LEVEL_ERROR));
    EXPECT_TRUE(dialog->planetIcons.empty());
    for (const auto& level : dialog->levels) EXPECT_EQ(level->picturePath, "");
}

TEST_F(ChooseLevelTest, BrowsingSlidesThePlanetOutAndBackAndTheStarsRunMeanwhile) {
    OpenDialog(-1);
    Step(0.3f);  // the opening fade
    engLayoutObject* planet = Find(*dialog, "planet");
    // The resting place is copied before any click, because both slides are measured from it and
    // the planet must end exactly there.
    const vec2<float> base = planet->GetPosition();
    // The two directions mirror each other. "next" leaves to -550 in 0.5 s and enters from +200 in
    // 0.25 s; "prev" leaves to +200 in 0.25 s and enters from -550 in 0.5 s. The rows must stay in
    // this order, as "prev" starts from the planet that "next" reached.
    const struct {
        const char* button;
        float move, seconds, starSpeed, slideInFrom, slideInSeconds;
        int selected;
    } cases[] = {{"next", -550.0f, 0.5f, -50.0f, 200.0f, 0.25f, 1}, {"prev", 200.0f, 0.25f, 50.0f, -550.0f, 0.5f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Click(*dialog, c.button);
        // The selection changes with the click itself, while the old planet is still sliding out.
        EXPECT_EQ(dialog->selectedIndex, c.selected);
        const auto out = AnimationsOf("planet");
        ASSERT_EQ(out.size(), 1u);
        const struct {
            int property;
            float end;
        } values[] = {{engLayoutAnimation::PROP_MOVEX, c.move},
                      {engLayoutAnimation::PROP_SCALE, 0.3f},
                      {engLayoutAnimation::PROP_FADE, 0.2f}};
        // One animation carries the move, the scale and the fade together, and the loop compares
        // them by position, so their order counts.
        ASSERT_EQ(out[0]->GetValueCount(), 3);
        for (int i = 0; i < 3; ++i) {
            auto* value = const_cast<engLayoutAnimation*>(out[0])->GetValue(i);
            EXPECT_EQ(value->GetProperty(), values[i].property);
            float end = 0.0f;
            value->GetEnd(end);
            EXPECT_FLOAT_EQ(end, values[i].end);
            EXPECT_FLOAT_EQ(value->GetTime(), c.seconds);
            EXPECT_EQ(value->GetDelay(), 0.0f);
            EXPECT_STREQ(value->GetEasingName(), "SineOut");
        }
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(Stars(i)->GetSpeed(), c.starSpeed);
            EXPECT_TRUE(Stars(i)->IsPlaying());
        }
        // The planet's effect stops and hides for the whole slide and comes back only once the new
        // planet has settled.
        auto* effect = dynamic_cast<engLayoutEffect*>(Find(*dialog, "eff"));
        EXPECT_FALSE(effect->IsPlaying());
        EXPECT_FALSE(Visible(effect));
        // Out, then in from the other side.
        Step(c.seconds + 0.05f);
        // The extra 0.05 s carries the time past the end of the slide out but not past the slide
        // in, whose shorter run is 0.25 s, so the single animation found now is the second one.
        const auto in = AnimationsOf("planet");
        ASSERT_EQ(in.size(), 1u);
        auto* position = const_cast<engLayoutAnimation*>(in[0])->GetValue(0);
        vec2<float> from;
        position->GetStart(from);
        EXPECT_EQ(from, vec2<float>(base.x + c.slideInFrom, base.y));
        EXPECT_FLOAT_EQ(position->GetTime(), c.slideInSeconds);
        EXPECT_STREQ(position->GetEasingName(), "SineIn");
        Step(c.slideInSeconds + 0.1f);
        EXPECT_TRUE(AnimationsOf("planet").empty());
        EXPECT_EQ(planet->GetPosition(), base);
        // The planet does not simply return to its old scale: it grows to the base scale times the
        // size factor of the planet now selected.
        EXPECT_FLOAT_EQ(planet->GetScale().x, dialog->baseScale.x * dialog->Selected()->sizeFactor);
        EXPECT_FLOAT_EQ(planet->GetAlpha(), 1.0f);
        for (int i = 1; i <= 3; ++i) EXPECT_FALSE(Stars(i)->IsPlaying());
        EXPECT_TRUE(effect->IsPlaying());
        EXPECT_TRUE(Visible(effect));
        EXPECT_FALSE(dialog->starsRunning);
    }
    // The picture follows the planet shown.
    EXPECT_EQ(dialog->levels[0]->picturePath, "gfx\\ui\\choose_level\\planet_green");
}

// The padlock of a planet just opened fades after 1.5 s over 0.5 s and plays
// "unlock"; then the planet shows without it. Browsing on to a planet still
// locked shows the padlock whole again.
TEST_F(ChooseLevelTest, AnOpeningPadlockFadesAndUnlocksThenGoesAndALockedPlanetShowsItAgain) {
    // Progress 1 opens the first two planets and leaves the third locked, which the last part of
    // the test needs.
    PutSlot(3, Header(0, 1, 1));
    OpenDialog(3);
    Step(0.3f);
    // The timer's handler is called directly instead of waiting for it. It moves on to the second
    // planet and marks it as unlocking, which is why an open planet still shows a padlock at
    // first.
    dialog->OnNextPlanetTimer();
    EXPECT_EQ(dialog->selectedIndex, 1);
    ASSERT_TRUE(dialog->levels[1]->unlocking);
    auto* padlock = dynamic_cast<engLayoutSpine*>(Find(*dialog, "padlock_spine"));
    ASSERT_NE(padlock, nullptr);
    // Out, in, then the stars stop and the padlock begins to open.
    for (int frame = 0; frame < 120 && AnimationsOf("padlock_spine").empty(); ++frame) Step(1.0f / 60.0f);
    // The loop above goes one frame at a time to catch the fade as it appears, so the waits below
    // count from its start. Its limit of 120 frames, 2 s, leaves ample room for the slides, which
    // take 0.5 s and 0.25 s.
    EXPECT_TRUE(Visible(padlock));
    EXPECT_FALSE(dialog->starsRunning);
    const auto fade = AnimationsOf("padlock_spine");
    ASSERT_EQ(fade.size(), 1u);
    auto* alpha = const_cast<engLayoutAnimation*>(fade[0])->GetValue(0);
    EXPECT_EQ(alpha->GetProperty(), engLayoutAnimation::PROP_FADE);
    // Both start at the opposite of the expected value, so a getter that wrote nothing would fail
    // the checks.
    float from = 0.0f, to = 1.0f;
    alpha->GetStart(from);
    alpha->GetEnd(to);
    EXPECT_EQ(from, 1.0f);
    EXPECT_EQ(to, 0.0f);
    EXPECT_FLOAT_EQ(alpha->GetDelay(), 1.5f);
    EXPECT_FLOAT_EQ(alpha->GetTime(), 0.5f);
    EXPECT_STREQ(alpha->GetEasingName(), "SineIn");
    EXPECT_STREQ(padlock->GetAnimation(), "unlock");
    EXPECT_FALSE(padlock->GetLoop());
    Step(1.45f);
    EXPECT_GT(padlock->GetAlpha(), 0.99f) << "still whole before 1.5 s";
    // Together with the 1.45 s before, this makes 2.05 s, just past the 1.5 s delay and the 0.5 s
    // fade.
    Step(0.6f);
    EXPECT_FALSE(dialog->levels[1]->unlocking);
    EXPECT_FALSE(Visible(padlock));
    // Planet 3 is still locked: its padlock shows whole, turning "main".
    Click(*dialog, "next");
    // One second covers both slides of "next", 0.75 s in all.
    Step(1.0f);
    EXPECT_TRUE(Visible(padlock));
    // The same padlock object had just faded to 0, so its opacity must be set back to full, and
    // the single run of "unlock" replaced by the looping "main".
    EXPECT_EQ(padlock->GetAlpha(), 1.0f);
    EXPECT_STREQ(padlock->GetAnimation(), "main");
    EXPECT_TRUE(padlock->GetLoop());
}

}  // namespace
