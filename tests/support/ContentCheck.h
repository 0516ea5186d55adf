// The content check: every name the game's code asks the shipped data for,
// collected by a scan of the sources, looked up in what the game's own
// loaders read from the archives, and every reference from one data file to
// another followed. Each thing that points at nothing becomes a finding that
// says what kind of name it is and where it is asked for.
//
// The scan classifies each string literal by the lookup it reaches: passed
// straight to a lookup function, through a variable, a named constant or a
// constant table, or through a table the rules name. It keeps itself honest:
// a literal that reaches a lookup without being classified and a rule that
// finds nothing are problems of the scan, not silently dropped.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace contentcheck {

enum class Kind {
    Resource,
    ResourceBind,  // a row of data/resource_bind.xml for the resource
    Block,
    VeinBlock,  // a block, or the dirt variants "<dirt>_<name>"
    Item,
    Recipe,
    CraftNeed,  // a property word some station carries
    Creature,
    CreatureClass,  // a word of the creature class table
    Skeleton,       // registered, and its files load
    SkeletonAnimation,  // "skeleton/animation", of a skeleton that loads
    FrameAnimation,
    Effect,
    Sound,
    Picture,
    PictureSequence,  // "b" or "b1" and on
    File,
    Layout,
    Text,       // a localisation key
    LocaleRow,  // "table:key", a row of a text table
    TutorialStep,
    Wish,
    Skill,
    Quest,
    Technology,  // a node of every planet's technology tree
    Border,
    Keyword,           // a word of the property keyword table
    BlockProperty,     // some block carries the property
    ItemProperty,      // some world object carries the property
    ResourceProperty,  // some resource carries the property
    SkillProperty,     // some skill carries the property
};

const char* KindName(Kind kind);

// A name the code or a data file asks for. A numbered name is a prefix the
// code completes with a number counting up from firstNumber; the first one
// must exist.
struct Asked {
    Kind kind;
    std::string name;
    std::string where;
    bool numbered = false;
    int firstNumber = 1;
};

// One thing that points at nothing.
struct Finding {
    Kind kind;
    std::string name;
    std::string where;
};

bool operator<(const Finding& a, const Finding& b);

// ---- The source scan --------------------------------------------------------------

struct SourceScan {
    std::vector<Asked> names;
    // Where the scan cannot vouch for itself: literals reaching a lookup that
    // no rule classified, rules that found nothing.
    std::vector<std::string> problems;
    // Every function a rule names or the scan found handing a name on.
    std::set<std::string> lookups;
    // The functions found handing a parameter on to a lookup, and where.
    std::vector<std::string> wrappers;
};

// Scans every .cpp and .h below gameFolder (the game's "Game" folder).
SourceScan ScanGameSources(const std::string& gameFolder);

// Scans the given files (path as reported, text), for the tests of the scan.
SourceScan ScanSourceTexts(const std::vector<std::pair<std::string, std::string>>& files);

// ---- The shipped content -------------------------------------------------------------

// What the shipped content holds, read through the game's own loaders over
// the engine that is current (g_Engine), and the data files' own references.
class Shipped {
public:
    // Loads every table the game loads at start-up. The engine must be
    // started (pictures are loaded as textures).
    Shipped();
    ~Shipped();
    Shipped(const Shipped&) = delete;
    Shipped& operator=(const Shipped&) = delete;

    bool Has(Kind kind, const std::string& name) const;
    // The names the data files ask of one another.
    const std::vector<Asked>& References() const { return references; }

    struct Tables;

private:
    std::unique_ptr<Tables> tables;
    std::vector<Asked> references;
};

// The asked names that the content does not hold, in order, each once per
// kind, name and place.
std::vector<Finding> Missing(const std::vector<Asked>& asked, const Shipped& shipped);

// A kind and a name, wherever they are asked for.
using Named = std::pair<Kind, std::string>;

// The findings, less those of the kinds and names listed.
std::vector<Finding> Without(const std::vector<Finding>& findings, const std::vector<Named>& listed);

// One message listing every finding, grouped by kind.
std::string Describe(const std::vector<Finding>& findings);

}  // namespace contentcheck
