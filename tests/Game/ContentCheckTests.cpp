// The content check: every name the game's code asks the shipped data for
// exists with the kind the code expects, every reference from one data file
// to another points at something, and the game starts and makes each
// planet's levels without logging a file or a name it could not find. The
// check itself is shown to name what is taken out of a copy of the data,
// and its scan of the sources to follow names the ways the code passes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ContentCheck.h"
#include "CoreFixtures.h"
#include "CustomGameOptions.h"
#include "LogLines.h"
#include "PlayingGameFixture.h"
#include "TestSupport.h"
#include "framework/app/engGameApp.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/core/engLog.h"
#include "data/LevelConfig.h"
#include "ui/CustomGameDialog.h"

namespace contentchecktest {

using contentcheck::Asked;
using contentcheck::Finding;
using contentcheck::Kind;

// What today's content lacks, by kind and name; the check leaves these out
// until the content that completes them lands, and fails once one of them
// is no longer missing, so that it leaves this list too.
const std::vector<contentcheck::Named> kKnownGaps = {};

// Log lines of start-up and new levels that today's content still causes.
const std::vector<std::string> kKnownLogLines = {};

// ---- The check over the shipped archives -----------------------------------------------

// The engine over the archives, the application object, and the content
// check's tables read through the game's loaders.
class MountedContent {
public:
    // Members are built in the order they are declared, not in the order written here: the folder
    // first, since the engine is made in it, then the engine, then the binding that takes its
    // pointer.
    explicit MountedContent(const std::string& mainPak)
        : engine(testsupport::MakeEngineOverArchives(dir, mainPak, TOLVANE_LANG_PAK)), bound(engine.get()) {
        // Drops a log left by whatever ran before, so that the application object starts without
        // it; the destructor does the same for the next user.
        engLog::ClearInstance();
        app = std::make_unique<engGameApp>(L"1.2.3");
        testsupport::StartHeadless(*engine);
        // Comes last because the tables are read through the game's loaders, which need the engine
        // and the application already up.
        shipped = std::make_unique<contentcheck::Shipped>();
    }
    // Takes things down in reverse while the engine is still there: the tables first, then the
    // text singletons, the application and its log. The binding, the engine and the folder follow
    // as members once this body ends.
    ~MountedContent() {
        shipped.reset();
        engLocal::ClearInstance();
        StringTable::ClearInstance();
        app.reset();
        engLog::ClearInstance();
    }

    // Declared first, so it is destroyed last and the folder outlives the engine made over it.
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    coretest::BoundEngine bound;
    std::unique_ptr<engGameApp> app;
    std::unique_ptr<contentcheck::Shipped> shipped;
};

const contentcheck::SourceScan& Scan() {
    // The static local runs the scan on the first call and keeps it for the whole process, so the
    // tests share one pass over the source tree. It does not depend on the archive mounted, which
    // is why a copy of the data can be checked against the same names.
    static const contentcheck::SourceScan scan = contentcheck::ScanGameSources(std::string(TOLVANE_SOURCE_DIR) + "/Game");
    return scan;
}

// Every name the code asks for and every reference that finds nothing.
std::vector<Finding> AllFindings(const contentcheck::Shipped& shipped) {
    // A name both asked for by the code and referred to by a data file can stand here twice;
    // KindsAndNames folds such repeats.
    std::vector<Finding> all = contentcheck::Missing(Scan().names, shipped);
    const std::vector<Finding> dangling = contentcheck::Missing(shipped.References(), shipped);
    all.insert(all.end(), dangling.begin(), dangling.end());
    return all;
}

// Leaves out where a name is asked for, so many findings of one missing name become one entry and
// two archives can be compared by what they lack.
std::set<contentcheck::Named> KindsAndNames(const std::vector<Finding>& findings) {
    std::set<contentcheck::Named> out;
    for (const Finding& finding : findings) out.insert({finding.kind, finding.name});
    return out;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "  " + line + "\n";
    return text;
}

TEST(ContentCheckScan, EveryLiteralThatReachesALookupIsClassifiedAndEveryRuleFindsNames) {
    // Guards the tests below: a literal the scan could not classify, or a rule that no longer
    // matches any call, would otherwise shrink the list of names and let them pass unnoticed.
    EXPECT_TRUE(Scan().problems.empty()) << "the scan of the sources cannot vouch for these:\n" << Lines(Scan().problems);
}

class ShippedContentCheck : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test mounts the archives and reads
    // the tables afresh.
    MountedContent content{TOLVANE_MAIN_PAK};
};

TEST_F(ShippedContentCheck, EveryNameTheCodeAsksForIsInTheShippedContent) {
    const std::vector<Finding> missing =
        contentcheck::Without(contentcheck::Missing(Scan().names, *content.shipped), kKnownGaps);
    EXPECT_TRUE(missing.empty()) << "the code asks for names the shipped content lacks:\n"
                                 << contentcheck::Describe(missing);
}

TEST_F(ShippedContentCheck, EveryReferenceBetweenTheDataFilesPointsAtSomething) {
    const std::vector<Finding> dangling =
        contentcheck::Without(contentcheck::Missing(content.shipped->References(), *content.shipped), kKnownGaps);
    EXPECT_TRUE(dangling.empty()) << "the data files name what the shipped content lacks:\n"
                                  << contentcheck::Describe(dangling);
}

TEST_F(ShippedContentCheck, EveryKnownGapIsStillMissing) {
    // Looks in both sources of findings, since a gap may come from the code or from a data file.
    // With an empty list of gaps the loop has nothing to visit and the test passes.
    const std::set<contentcheck::Named> found = KindsAndNames(AllFindings(*content.shipped));
    std::vector<std::string> filled;
    for (const auto& [kind, name] : kKnownGaps)
        if (!found.count({kind, name})) filled.push_back(std::string(contentcheck::KindName(kind)) + " \"" + name + "\"");
    EXPECT_TRUE(filled.empty()) << "no longer missing; take them out of kKnownGaps:\n" << Lines(filled);
}

// ---- The check names what a copy of the data lacks ----------------------------------------

// How much of an entry a case takes out: the element that begins with the
// text, the line that does, the text alone, or the whole entry.
enum class Cut { Element, Line, Text, Entry };

// One case: what to take out of which archive entry, and the single finding, by kind and name,
// that must result. The text is not used when the whole entry goes.
struct Removal {
    const char* entry;
    Cut cut;
    const char* text;
    Kind kind;
    const char* name;
};

// The element beginning at the text, up to its end tag or its "/>".
bool CutElement(std::string& content, const std::string& start) {
    // Returns false, with the content untouched, when the text is not there or the element's end
    // cannot be found, so a case that has gone stale is reported and not silently skipped.
    const size_t begin = content.find(start);
    if (begin == std::string::npos || start.size() < 2) return false;
    // The tag name runs from after the "<" to the first blank, slash or ">": in <bind res="stone"
    // the blank is at 5, so four characters from 1 give "bind"; in <TotemHint> the ">" is at 10
    // and nine characters give "TotemHint".
    const std::string tag = start.substr(1, start.find_first_of(" />", 1) - 1);
    size_t end = content.find('>', begin);
    if (end == std::string::npos) return false;
    // A slash before the ">" means the element closes itself and already ends here; otherwise its
    // end tag has to be searched for.
    if (content[end - 1] != '/') {
        // Counts the open elements of this tag, so that an inner element of the same name does not
        // end the outer one early.
        int depth = 1;
        size_t at = end;
        while (depth > 0) {
            const size_t open = content.find("<" + tag, at + 1);
            const size_t close = content.find("</" + tag + ">", at + 1);
            if (close == std::string::npos) return false;
            // Whichever tag comes first decides: an opening one adds a level unless it closes
            // itself, a closing one takes a level away.
            if (open != std::string::npos && open < close) {
                const size_t openEnd = content.find('>', open);
                if (content[openEnd - 1] != '/') ++depth;
                at = openEnd;
            } else {
                --depth;
                // Moves to the ">" of the end tag: in </bind> that is 6 characters on, the four of
                // the name and two for "</". When the depth reaches 0 this is the last character
                // to erase.
                at = close + tag.size() + 2;
            }
        }
        end = at;
    }
    content.erase(begin, end + 1 - begin);
    return true;
}

bool Apply(std::string& content, const Removal& removal) {
    // Used by the Line and Text cuts only. For a whole entry the text is empty and is found at 0,
    // which is ignored.
    const size_t at = content.find(removal.text);
    switch (removal.cut) {
        case Cut::Element:
            return CutElement(content, removal.text);
        case Cut::Line: {
            if (at == std::string::npos) return false;
            // The cut takes the line break before the line and leaves the one after it, so the
            // neighbours stay on lines of their own: in "a;\nfirst;x\nb" the breaks are at 2 and
            // 10, and erasing 8 characters from 2 leaves "a;\nb". On the first line begin is npos,
            // and end - npos wraps to end + 1, which takes the line together with its own break.
            const size_t begin = content.rfind('\n', at);
            const size_t end = content.find('\n', at);
            content.erase(begin == std::string::npos ? 0 : begin, end == std::string::npos ? std::string::npos : end - begin);
            return true;
        }
        case Cut::Text:
            if (at == std::string::npos) return false;
            content.erase(at, std::string(removal.text).size());
            return true;
        // Nothing to edit here: CopyWithout sees this cut and passes a null content for the entry.
        case Cut::Entry:
            return true;
    }
    // Reached only by a value outside the four enumerators.
    return false;
}

// Each name must be asked for by the code or by another data file, and its loss must leave no
// other name dangling, because the test accepts exactly one new finding. The technology is cut
// together with its comma, so that no empty field is left behind in the list.
const Removal kRemovals[] = {
    {"data/rodad_resources.xml", Cut::Element, "<resource name=\"wood\"", Kind::Resource, "wood"},
    {"data/resource_bind.xml", Cut::Element, "<bind res=\"stone\"", Kind::ResourceBind, "stone"},
    {"data/blocks.xml", Cut::Element, "<block name=\"web\"", Kind::Block, "web"},
    {"data/items.xml", Cut::Element, "<item name=\"shaman_fire\"", Kind::Item, "shaman_fire"},
    {"data/recipes.xml", Cut::Element, "<recipe name=\"coal\"", Kind::Recipe, "coal"},
    {"data/creatures.xml", Cut::Element, "<creature name=\"spider\"", Kind::Creature, "spider"},
    {"data/spineanimations.xml", Cut::Element, "<spider ", Kind::Skeleton, "spider"},
    {"data/sounds.xml", Cut::Element, "<sound name=\"select_dig\"", Kind::Sound, "select_dig"},
    {"data/tutorial.xml", Cut::Element, "<tutorial name=\"first_house\"", Kind::TutorialStep, "first_house"},
    {"data/tutorial_locale.csv", Cut::Line, "first_house;", Kind::LocaleRow, "data/tutorial_locale.csv:first_house"},
    {"data/wishes.xml", Cut::Element, "<wish name=\"noway\"", Kind::Wish, "noway"},
    {"data/local/totems.xml", Cut::Element, "<TotemHint>", Kind::Text, "TotemHint"},
    {"data/usual_medium_techtree.csv", Cut::Text, "basic_timber_works,", Kind::Technology, "basic_timber_works"},
    {"gfx/particles/fog.xml", Cut::Entry, "", Kind::Effect, "fog"},
    {"layouts/mess_quit.xml", Cut::Entry, "", Kind::Layout, "mess_quit"},
};

// A copy of the shipped main archive with the removal applied; empty when
// the removal finds nothing to take out.
std::string CopyWithout(const testsupport::TempDir& dir, const Removal& removal) {
    // An entry that is not in the archive and a text that is not in the entry end the same way,
    // with an empty path for the caller to refuse.
    std::optional<std::string> content = testsupport::ReadZipEntry(TOLVANE_MAIN_PAK, removal.entry);
    if (!content || !Apply(*content, removal)) return std::string();
    const std::string path = dir.path() + "/copy.pak";
    // Without options copy_file throws if the target exists, so every removal needs a folder of
    // its own.
    std::filesystem::copy_file(TOLVANE_MAIN_PAK, path);
    return testsupport::ChangeZipEntry(path, removal.entry, removal.cut == Cut::Entry ? nullptr : &*content)
               ? path
               : std::string();
}

TEST(ContentCheckOnACopy, EachEntryTakenOutOfACopyOfTheDataIsNamedAndNothingElse) {
    // The baseline of the intact archive. Only what a copy lacks beyond it counts, so gaps the
    // shipped data already has do not disturb the cases.
    std::set<contentcheck::Named> before;
    {
        // The inner block ends this mount before the first copy is mounted, since both would use
        // the same singletons.
        MountedContent shipped(TOLVANE_MAIN_PAK);
        before = KindsAndNames(AllFindings(*shipped.shipped));
    }
    for (const Removal& removal : kRemovals) {
        SCOPED_TRACE(std::string(removal.entry) + " without " + removal.name);
        // Declared before the mounted content, so the copy is deleted only after the engine that
        // reads it has gone.
        testsupport::TempDir dir;
        const std::string copy = CopyWithout(dir, removal);
        ASSERT_FALSE(copy.empty()) << "nothing to take out";
        MountedContent content(copy);
        const std::vector<Finding> findings = AllFindings(*content.shipped);
        std::set<contentcheck::Named> added;
        for (const auto& named : KindsAndNames(findings))
            if (!before.count(named)) added.insert(named);
        // Equality works both ways: a removal that goes unnoticed fails, and so does one that
        // brings a second name with it.
        const std::set<contentcheck::Named> expected = {{removal.kind, removal.name}};
        EXPECT_EQ(added, expected) << contentcheck::Describe(findings);
        // The message names it with where it is asked for.
        const std::string message = contentcheck::Describe(findings);
        EXPECT_NE(message.find(std::string("\"") + removal.name + "\", asked for at"), std::string::npos) << message;
    }
}

// ---- The scan follows the ways the code hands names on --------------------------------------

struct ScanCase {
    // The files are pairs of path and text, scanned together as one small program. The names in
    // asked must be found but others may be found as well; those in notAsked must not turn up
    // under any kind.
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<contentcheck::Named> asked;
    std::vector<std::string> notAsked;
};

// Ties the token TOTEM to the text "totem", the link the scan needs to get from PROPERTY_TOTEM in
// the code to the keyword in the data.
const char* const kKeywordTable = "#define TOLVANE_PROPERTY_KEYWORDS(X) \\\n    X(39, TOTEM, \"totem\") \\\n";

// Each case shows one way a name travels from its literal to a lookup. Three of them also list
// literals that sit close by but never reach it: the other field of a table's rows, a text
// compared inside a function and the condition of a choice.
const ScanCase kScanCases[] = {
    {"a literal handed straight to the lookup",
     {{"Game/a/A.cpp", "void F() { Sounds::Instance()->PlayByName(\"dig\", at); }"}},
     {{Kind::Sound, "dig"}},
     {}},
    {"a hashed literal",
     {{"Game/a/A.cpp", "int F(World* w) { return w->FindResourceIndex(HashStringBase<32>(\"money\")); }"}},
     {{Kind::Resource, "money"}},
     {}},
    {"a local given two values, one in a branch",
     {{"Game/a/A.cpp",
       "void F(bool b) { const char* kind = \"ghoul\"; if (b) kind = \"ghoul_boss\";\n"
       "  m->CreateCreature(HashStringBase<32>(kind), &c, 1); }"}},
     {{Kind::Creature, "ghoul"}, {Kind::Creature, "ghoul_boss"}},
     {}},
    {"a class constant of another file, named with its class",
     {{"Game/a/Imp.h", "class Imp { public: static constexpr HashStringBase<32> KIND_NAME{\"imp\"}; };"},
      {"Game/b/Summon.cpp", "void F() { m->CreateCreature(Imp::KIND_NAME, &c, 1); }"}},
     {{Kind::Creature, "imp"}},
     {}},
    {"one field of a table's rows",
     {{"Game/a/A.cpp",
       "struct Row { const char* holder; const char* skeleton; };\n"
       "constexpr Row kRows[] = {{\"spine_map\", \"map_button\"}, {\"spine_inv\", \"inv_button\"}};\n"
       "void F() { for (const Row& row : kRows) a->FindAnimation(HashStringBase<32>(row.skeleton)); }"}},
     {{Kind::Skeleton, "map_button"}, {Kind::Skeleton, "inv_button"}},
     {"spine_map", "spine_inv"}},
    {"a wrapper that hands its parameter on, and a wrapper of that",
     {{"Game/a/A.cpp",
       "void Say(const char* key) { text = LocalizeUtf8(key); }\n"
       "void Refuse(int n, const char* reason) { Say(reason); }\n"
       "void F() { Say(\"Hello\"); Refuse(2, \"TooFar\"); }"}},
     {{Kind::Text, "Hello"}, {Kind::Text, "TooFar"}},
     {}},
    {"what a function returns, and not what it compares",
     {{"Game/a/A.cpp",
       "const char* KeyOf(const std::string& t) { if (t == \"cold\") return \"TempCold\"; return \"TempHot\"; }\n"
       "void F(const std::string& t) { LocalizeUtf8(KeyOf(t)); }"}},
     {{Kind::Text, "TempCold"}, {Kind::Text, "TempHot"}},
     {"cold"}},
    {"the branches of a choice, not its condition",
     {{"Game/a/A.cpp", "void F(const std::string& t) { LocalizeUtf8(t == \"hills\" ? \"TopoHills\" : \"TopoPlain\"); }"}},
     {{Kind::Text, "TopoHills"}, {Kind::Text, "TopoPlain"}},
     {"hills"}},
    {"a prefix the code numbers",
     {{"Game/a/A.cpp", "void F() { CollectNumberedWishes(\"idle_day\", list); }"}},
     {{Kind::Wish, "idle_day"}},
     {}},
    {"a \"%key\" text and a picture's path",
     {{"Game/a/A.cpp", "void F() { title = \"%RodadItemTitle,%1\"; image->SetImage(\"gfx/ui/base/mark\"); }"}},
     {{Kind::Text, "RodadItemTitle"}, {Kind::Picture, "gfx/ui/base/mark"}},
     {}},
    {"a property constant",
     {{"Game/data/PropertyKeywords.h", kKeywordTable},
      {"Game/a/A.cpp", "void F(World* w) { w->FindItemWithProperty(PROPERTY_TOTEM); }"}},
     {{Kind::ItemProperty, "totem"}},
     {}},
};

bool AskedFor(const contentcheck::SourceScan& scan, Kind kind, const std::string& name) {
    // Kind and name must both match, as the same word may be asked for as, say, a creature and a
    // skeleton.
    return std::any_of(scan.names.begin(), scan.names.end(),
                       [&](const Asked& asked) { return asked.kind == kind && asked.name == name; });
}

TEST(ContentCheckScan, FollowsANameFromWhereItIsWrittenToTheLookupItReaches) {
    for (const ScanCase& c : kScanCases) {
        SCOPED_TRACE(c.what);
        const contentcheck::SourceScan scan = contentcheck::ScanSourceTexts(c.files);
        for (const auto& [kind, name] : c.asked)
            EXPECT_TRUE(AskedFor(scan, kind, name)) << contentcheck::KindName(kind) << " \"" << name << "\"";
        for (const std::string& name : c.notAsked)
            for (const Asked& asked : scan.names) EXPECT_NE(asked.name, name) << asked.where;
    }
}

TEST(ContentCheckScan, AnUnclassifiedLiteralAtALookupAndARuleThatFindsNothingAreProblems) {
    // Each case pairs a source with a part of the message it must cause: the first two hold a
    // literal the scan cannot settle, the third has no call at all.
    const struct {
        const char* what;
        const char* source;
        const char* problem;
    } cases[] = {
        {"a name made at run time from a literal",
         "void F(const std::string& g) { Sounds::Instance()->PlayByName((\"step_\" + g).c_str(), at); }",
         "\"step_\" reaches a lookup of sound as part of a name made at run time"},
        {"a literal in an argument no rule reads",
         "void F() { Effecter::Instance()->Spawn(\"fog\", at, \"extra\"); }",
         "\"extra\" is handed to a lookup but no rule classifies it"},
        {"a lookup no call reaches any more", "void F() {}", "no call of PlayByName hands it a sound any more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const contentcheck::SourceScan scan = contentcheck::ScanSourceTexts({{"Game/a/A.cpp", c.source}});
        // Looks for the expected text within any of the problems and does not count them, because
        // other problems may be reported for so small a source.
        EXPECT_TRUE(std::any_of(scan.problems.begin(), scan.problems.end(),
                                [&](const std::string& problem) { return problem.find(c.problem) != std::string::npos; }))
            << Lines(scan.problems);
    }
}

// ---- The log of the game's start and of each planet's levels -------------------------------

class ContentCheckLog : public gametest::PlayingGameTest {
protected:
    // The lines of the game's log and of the engine's since the last call
    // that say a file or a name was not found, each after the stage.
    void TakeLost(const std::string& stage) {
        // Both logs are read from where the last call stopped, so a line is taken once and falls
        // to the stage that has just ended. This works only if the caller asks after each stage
        // and before the next begins.
        std::vector<std::string> lines;
        for (; gameLines < log->lines.size(); ++gameLines) lines.push_back(testsupport::Narrow(log->lines[gameLines].first));
        for (; engineLines < engine->engineLogLines.size(); ++engineLines)
            lines.push_back(testsupport::Narrow(engine->engineLogLines[engineLines]));
        for (const std::string& line : lines) {
            const bool notFound = line.find("Can't load") != std::string::npos ||
                                  line.find("not found") != std::string::npos || line.find("NOT_FOUND") != std::string::npos;
            bool known = false;
            // The loop does not stop at the first match: a line may contain several known parts,
            // and each has to be marked as seen or it would be reported as no longer logged.
            for (const std::string& part : kKnownLogLines)
                if (line.find(part) != std::string::npos) {
                    known = true;
                    seenKnown.insert(part);
                }
            if (notFound && !known) lost.push_back(stage + ": " + line);
        }
    }

    // Positions in the two logs. They start at 0, so the first call also takes everything logged
    // while the game was loading.
    size_t gameLines = 0;
    size_t engineLines = 0;
    // Gathered over all stages and checked once at the end, so one run shows the losses of every
    // level.
    std::vector<std::string> lost;
    std::set<std::string> seenKnown;
};

TEST_F(ContentCheckLog, StartUpEveryCampaignLevelAndACustomGameOfEachPlanetLogNothingNotFound) {
    Load();
    // Loading already brings up campaign level 1, which is why the loop below begins at 2.
    TakeLost("start-up (campaign level 1)");
    Play();
    for (int level = 2; level <= 4; ++level) {
        game->levelNumber = level;
        game->NewMap(false, false);
        // Makes sure the level's own file was loaded; if the old level had stayed, a log without
        // losses would prove nothing.
        EXPECT_EQ(LevelConfig::Instance()->path, Game::CampaignLevelFile(level));
        TakeLost("campaign level " + std::to_string(level));
    }
    const std::vector<std::string> planets = testsupport::OfferedPlanets();
    // With no planets the loop below would run zero times and pass without checking a custom game.
    EXPECT_FALSE(planets.empty()) << "the custom game offers no planet";
    // Takes the lines logged while the planets were listed, so that they are not blamed on the
    // first custom game.
    TakeLost("the custom game's dialog");
    for (const std::string& planet : planets) {
        game->StartCustomGame(testsupport::CustomGameOptions(planet, "small", "normal"), 1);
        // The same guard as for the campaign: the options must really have led to this planet.
        EXPECT_EQ(LevelConfig::Instance()->header->planetName, planet);
        TakeLost("a custom game of " + planet);
    }
    EXPECT_TRUE(lost.empty()) << "lines that found no file or name:\n" << Lines(lost);
    // The reverse check: a known line that no stage logged is reported, so the list of exceptions
    // cannot outlive its reasons.
    std::vector<std::string> gone;
    for (const std::string& part : kKnownLogLines)
        if (!seenKnown.count(part)) gone.push_back(part);
    EXPECT_TRUE(gone.empty()) << "no longer logged; take them out of kKnownLogLines:\n" << Lines(gone);
}

}  // namespace contentchecktest
