// The content half of the content check: what the shipped data holds, read
// through the game's own loaders, and what its files ask of one another.
#include "ContentCheck.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "DataSingletons.h"
#include "data/Border.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "data/XmlLoader.h"
#include "creatures/AIDescription.h"
#include "creatures/Wish.h"
#include "dwarves/Skills.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLocal.h"
#include "framework/core/engTextFile.h"
#include "framework/core/engXml.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/engParticleManager.h"
#include "quests/TutorialSteps.h"
#include "session/Animator.h"
#include "session/Sounds.h"
#include "skeleton/SkeletonData.h"
#include "world/World.h"

namespace contentcheck {

// Loads the shipped data through the game's loaders, walks the same data files for names they use,
// and tells which of those names lead nowhere. Building a Shipped installs a fresh World, runs the
// loaders, then lets a series of readers write kind, name and place into its references through a
// Referrer. Readers also fill the lookup sets in Tables, and no lookup runs until building is
// done, so a name may be asked before the file defining it is read. Missing then puts each request
// to Has, Without drops the listed ones and Describe prints the rest. CurrentWorld and the data
// singletons are shared with the process, and the destructor resets them.
const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Resource: return "resource";
        case Kind::ResourceBind: return "planet binding of a resource";
        case Kind::Block: return "block";
        case Kind::VeinBlock: return "block or dirt variant";
        case Kind::Item: return "item";
        case Kind::Recipe: return "recipe";
        case Kind::CraftNeed: return "craft station";
        case Kind::Creature: return "creature kind";
        case Kind::CreatureClass: return "creature class";
        case Kind::Skeleton: return "registered skeleton";
        case Kind::SkeletonAnimation: return "skeleton animation";
        case Kind::FrameAnimation: return "frame animation";
        case Kind::Effect: return "particle effect";
        case Kind::Sound: return "sound";
        case Kind::Picture: return "picture";
        case Kind::PictureSequence: return "picture sequence";
        case Kind::File: return "file";
        case Kind::Layout: return "layout";
        case Kind::Text: return "localisation key";
        case Kind::LocaleRow: return "row of a text table";
        case Kind::TutorialStep: return "tutorial step";
        case Kind::Wish: return "wish";
        case Kind::Skill: return "skill";
        case Kind::Quest: return "quest";
        case Kind::Technology: return "technology of every planet's tree";
        case Kind::Border: return "border";
        case Kind::Keyword: return "property keyword";
        case Kind::BlockProperty: return "property some block carries";
        case Kind::ItemProperty: return "property some item carries";
        case Kind::ResourceProperty: return "property some resource carries";
        case Kind::SkillProperty: return "property some skill carries";
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point out a newly added kind.
    return "?";
}

// Orders by kind, then name, then place, which gives Missing a sorted result without duplicates.
// The place has to take part: without it, two files asking for the same absent name would collapse
// into one finding in the set.
bool operator<(const Finding& a, const Finding& b) {
    return std::tie(a.kind, a.name, a.where) < std::tie(b.kind, b.name, b.where);
}

namespace {

std::wstring WideOf(const std::string& text) { return TextConverter::Instance()->Utf8ToWide(text.c_str()); }

// An empty path is answered without going to the file system, so an absent attribute never passes
// for a file.
bool FileThere(const std::string& path) { return !path.empty() && FileSystemHelper::Instance()->FileExists(path.c_str()); }

// A file that can't be opened gives an empty list, the same as a file with nothing in it; callers
// that care about the difference ask for Kind::File separately. Blank lines are kept so that index
// + 1 remains the line number shown in a finding.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    engTextFile file(path.c_str(), engFile::MODE_MEMORY);
    if (!file.IsOpen()) return lines;
    std::string line;
    while (!file.IsEof()) {
        file.ReadLine(line, -1);
        // Files with Windows line ends would otherwise leave a carriage return on the last cell of
        // a row, and that name would then match nothing.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Splits, trims and only then drops the empties, so a part holding nothing but blanks goes too:
// "a, ,b " with ',' gives "a" and "b". Positions are lost that way, so the result can't be used to
// tell columns apart.
std::vector<std::string> Parts(const std::string& text, char separator) {
    std::vector<std::string> parts;
    SplitString(text, separator, parts, 0, true);
    for (std::string& part : parts) StringTrim(part, " \t");
    parts.erase(std::remove(parts.begin(), parts.end(), std::string()), parts.end());
    return parts;
}

// Callers treat an absent attribute as an empty string and pass it straight on, since
// Referrer::Add drops empty names.
std::string Attribute(const engXmlNode& element, const char* name) {
    std::string value;
    element.GetAttribute(name, value);
    return value;
}

// Takes its argument by value, so the caller's string keeps its case. Sets that are searched with
// a lowered name must also be filled through this function.
std::string Lower(std::string text) {
    StringToLower(text);
    return text;
}

// A tree cell without the marks the tree readers take off.
std::string Unmarked(std::string cell) {
    // Blanks are trimmed before the marks come off, so a blank between a mark and the name stays
    // in the result.
    StringTrim(cell, " \t");
    for (char mark : {'<', '>', '!'}) {
        // At most one of each mark is removed: the first '<', the last '>' and the last '!'.
        // "<!iron-2>" becomes "iron-2", while a second '<' in the same cell would stay.
        const size_t at = mark == '<' ? cell.find(mark) : cell.rfind(mark);
        if (at != std::string::npos) cell.erase(at, 1);
    }
    return cell;
}

}  // namespace

// What the lookups search: the loaded world, plus name sets the reference readers collect while
// they walk the files. Look reads these and never adds to them, so a kind answered from a set
// depends on its reader having run.
struct Shipped::Tables {
    Ref<World> world;
    // Not owned; it is kept only so that the destructor can put it back as CurrentWorld.
    World* previousWorld = nullptr;
    // Filled by WishAndSkillReferences with the wishes whose LoadXml succeeded, so a wish that
    // fails to load counts as absent.
    std::vector<Ref<Wish>> wishes;
    // Lowered names, filled by QuestReferences and matched against a lowered name.
    std::set<std::string> quests;
    std::set<std::string> bound;  // resources with a planet binding
    // Per tree file the planets read: its technology names.
    std::map<std::string, std::set<std::string>> technologies;
    // From the path of a text table to the lowered first cells of its rows. The path must be
    // spelled exactly as in the part before the colon of a LocaleRow request.
    std::map<std::string, std::set<std::string>> localeRows;
    // Answers already given by Has, keyed by kind and exact spelling, so "Iron" and "iron" are
    // looked up separately.
    mutable std::map<std::pair<Kind, std::string>, bool> seen;

    bool Look(Kind kind, const std::string& name) const;
};

// Does the actual search for one name, with no caching; Has is the way in that remembers. Kinds
// differ in how they treat case: those held in the lowered sets are compared lowered, while a wish
// is compared as written.
bool Shipped::Tables::Look(Kind kind, const std::string& name) const {
    const HashStringBase<32> hashed(name);
    switch (kind) {
        case Kind::Resource:
            return world->FindResourceIndex(hashed) >= 0;
        case Kind::ResourceBind:
            return bound.count(Lower(name)) > 0;
        case Kind::Block:
            return world->FindBlockTypeIndex(hashed) >= 0;
        case Kind::VeinBlock:
            // A vein may name a block outright or only the tail of its variants. For "iron" the
            // block "iron" is tried first, then a search by the name part "_iron", and one result
            // from either is enough.
            return world->FindBlockTypeIndex(hashed) >= 0 || !world->FindBlockTypesByNamePart("_" + name).empty();
        case Kind::Item:
            return world->FindItem(hashed) != nullptr;
        case Kind::Recipe:
            return world->FindRecipe(hashed) != nullptr;
        case Kind::CraftNeed: {
            // An id of zero or less means the word isn't a known property. It is turned away here,
            // before it could be used as a bit index in the searches below.
            const int id = PropertyIdByName(hashed);
            if (id <= 0) return false;
            // The home's upgrade is made at once in the crafting table: no
            // station carries it.
            if (id == PROPERTY_UPGRADE_WAREHOUSE) return true;
            // A station may be a block or an item, so both tables are searched. Empty slots are
            // skipped in each.
            for (const BlockType* type : world->blockTypes)
                if (type && type->properties.bits.Has(id)) return true;
            for (const Ref<Item>& item : world->items)
                if (item && item->bits.Has(id)) return true;
            return false;
        }
        case Kind::Creature:
            return XmlLoader::Instance()->GetCreatureNode(hashed).IsValid();
        case Kind::CreatureClass:
            return CreatureKindByName(name) != 0;
        case Kind::Skeleton: {
            // Being registered isn't enough: the entry must also load, so a registration whose
            // files are absent or unreadable is reported as missing.
            SpineAnimation* entry = SpineAnimator::Instance()->FindAnimation(hashed);
            return entry && entry->EnsureLoaded();
        }
        case Kind::SkeletonAnimation: {
            // The name is "skeleton/animation", split at the first slash: "dwarf/walk" asks the
            // skeleton "dwarf" for "walk". A skeleton name must therefore hold no slash itself, or
            // the split would fall inside it.
            const size_t slash = name.find('/');
            if (slash == std::string::npos) return false;
            // A skeleton that is not there is the skeleton's finding, not
            // one of each animation it should have.
            SpineAnimation* entry = SpineAnimator::Instance()->FindAnimation(HashStringBase<32>(name.substr(0, slash)));
            if (!entry || !entry->EnsureLoaded() || !entry->GetSkeletonData()) return true;
            return entry->GetSkeletonData()->FindAnimation(name.substr(slash + 1)) != nullptr;
        }
        case Kind::FrameAnimation:
            return Animator::Instance()->FindAnimation(hashed) != nullptr;
        case Kind::Effect:
            // The check loads the emitter into the particle manager, which is why the constructor
            // and destructor of Shipped both clear that manager.
            return engParticleManager::Instance()->LoadEmitter(name.c_str()) >= 0;
        case Kind::Sound:
            return Sounds::Instance()->GetSound(name.c_str()) != nullptr;
        case Kind::Picture: {
            // Textures can only be loaded through the engine, so without one each picture counts
            // as missing. A caller that wants picture results must have an engine running.
            if (!g_Engine) return false;
            const int texture = g_Engine->LoadTexture(WideOf(name).c_str(), 0);
            // The texture is released at once, so going through the pictures doesn't pile them up
            // in memory. The return below tests only the number, which stays readable after the
            // drop.
            if (texture >= 0) g_Engine->DropTexture(texture);
            return texture >= 0;
        }
        case Kind::PictureSequence:
            // A sequence may be a single picture or numbered ones, so "water" is accepted if an
            // image file is found for "water" or for "water1". Later numbers aren't tried, so a
            // gap further on goes unnoticed.
            return !FindImageFile(name).empty() || !FindImageFile(name + "1").empty();
        case Kind::File:
            return FileThere(name);
        case Kind::Layout:
            return FileThere("Layouts/" + name + ".xml");
        case Kind::Text:
            return engLocal::Instance()->strings.count(hashed) > 0;
        case Kind::LocaleRow: {
            // The name is "table:row", as in "data/tutorial_locale.csv:intro". The first colon
            // divides them, so the table path must not contain one, while the row key may.
            const size_t colon = name.find(':');
            if (colon == std::string::npos) return false;
            const auto table = localeRows.find(name.substr(0, colon));
            return table != localeRows.end() && table->second.count(Lower(name.substr(colon + 1))) > 0;
        }
        case Kind::TutorialStep:
            return FindTutorialStep(hashed) >= 0;
        case Kind::Wish:
            for (const Ref<Wish>& wish : wishes)
                if (wish->name == name) return true;
            return false;
        case Kind::Skill:
            return FindSkillType(hashed.hash) != nullptr;
        case Kind::Quest:
            return quests.count(Lower(name)) > 0;
        case Kind::Technology:
            // With no tree read, the loop below would find nothing to object to and accept any
            // name, so this case is refused first.
            if (technologies.empty()) return false;
            // One tree without the name is enough to fail: a quest can ask for the technology on
            // whichever planet is being played. A tree file that gave no names fails them all.
            for (const auto& [file, names] : technologies)
                if (!names.count(Lower(name))) return false;
            return true;
        case Kind::Border:
            return Borderer::Instance()->Find(hashed) != nullptr;
        case Kind::Keyword:
            return PropertyIdByName(hashed) > 0;
        case Kind::BlockProperty: {
            // The id is found once and tested inside the loop, so an unknown keyword walks the
            // table and ends in false. The three kinds after this one work the same way on items,
            // resources and skills.
            const int id = PropertyIdByName(hashed);
            for (const BlockType* type : world->blockTypes)
                if (id > 0 && type && type->properties.bits.Has(id)) return true;
            return false;
        }
        case Kind::ItemProperty: {
            const int id = PropertyIdByName(hashed);
            for (const Ref<Item>& item : world->items)
                if (id > 0 && item && item->bits.Has(id)) return true;
            return false;
        }
        case Kind::ResourceProperty: {
            const int id = PropertyIdByName(hashed);
            for (const ResourceType& resource : world->resources)
                if (id > 0 && resource.properties.bits.Has(id)) return true;
            return false;
        }
        case Kind::SkillProperty: {
            const int id = PropertyIdByName(hashed);
            for (const SkillType& skill : SkillTypes())
                if (id > 0 && skill.properties.bits.Has(id)) return true;
            return false;
        }
    }
    // Only a kind without a case above gets here, and it is reported as missing instead of passing
    // unnoticed.
    return false;
}

namespace {

// What the data files ask of one another, each with the file and element
// that asks.
class Referrer {
public:
    // Keeps a reference to the caller's list, which must outlive this object. In Shipped that list
    // is the member references.
    explicit Referrer(std::vector<Asked>& out_) : out(out_) {}

    // The one gate through which requests enter the list. Readers hand over attributes without
    // testing them first, because an absent one arrives empty and is dropped here.
    void Add(Kind kind, const std::string& name, const std::string& where) {
        // No name, or a skeleton's animation left unnamed: nothing is asked.
        if (name.empty() || (kind == Kind::SkeletonAnimation && name.back() == '/')) return;
        // Repeats are stored as they come; Missing merges identical findings later, and Has
        // answers a repeated name from its cache.
        out.push_back({kind, name, where});
    }
    // Every word of a "properties" attribute is a keyword.
    void Properties(const engXmlNode& element, const std::string& where) {
        // Only the part before '=' is a keyword: "seed=grass, farm" asks for "seed" and "farm". If
        // there is no '=', find gives npos and substr takes the whole word. What the values name
        // is up to the caller, as in BlockReference.
        for (const std::string& item : Parts(Attribute(element, "properties"), ','))
            Add(Kind::Keyword, item.substr(0, item.find('=')), where + " properties");
    }
    // Every "%key" text of an attribute or an element's text in the file.
    void Texts(const engXmlNode& element, const std::string& file) {
        // Goes down through the whole tree below the given element, but doesn't look at the
        // attributes of that element itself, so callers pass the root.
        for (engXmlNode child = element.FirstChildElement(); child; child = child.NextSiblingElement()) {
            for (const std::string& attribute : child.GetAttributeNames()) {
                const std::string value = Attribute(child, attribute.c_str());
                // A letter must follow the '%', so "%" alone or "%5" isn't taken for a key. The
                // cast is needed because isalpha is undefined for negative char values, which
                // UTF-8 bytes can be. The key ends at the first comma: for "%title,5" the comma is
                // at 6, so 5 characters from position 1 give "title"; without a comma the rest of
                // the value is taken.
                if (value.size() > 1 && value[0] == '%' && std::isalpha(static_cast<unsigned char>(value[1])))
                    Add(Kind::Text, value.substr(1, value.find(',') - 1),
                        file + " <" + child.GetName() + "> " + attribute);
            }
            Texts(child, file);
        }
    }

private:
    std::vector<Asked>& out;
};

// Builds the place shown in findings, such as data/items.xml <item name="axe">. An element without
// a name shows empty quotes.
std::string ElementAt(const char* file, const engXmlNode& element) {
    return std::string(file) + " <" + element.GetName() + " name=\"" + Attribute(element, "name") + "\">";
}

// Checks both directions: each binding must name a resource, and each resource must have a
// binding. The bindings are read first into tables.bound, and if the resource file can't be loaded
// they still stand.
void ResourceReferences(Referrer& refs, Shipped::Tables& tables) {
    engXml binds;
    if (binds.LoadFile("data/resource_bind.xml"))
        for (engXmlNode bind = binds.root.FirstChildElement("bind"); bind; bind = bind.NextSiblingElement("bind")) {
            const std::string name = Attribute(bind, "res");
            // Stored lowered because the lookup lowers the name it is given; the request on the
            // next line keeps the file's spelling for the report.
            tables.bound.insert(Lower(name));
            refs.Add(Kind::Resource, name, "data/resource_bind.xml <bind res=\"" + name + "\">");
        }
    engXml resources;
    if (!resources.LoadFile("data/rodad_resources.xml")) return;
    for (engXmlNode e = resources.root.FirstChildElement("resource"); e; e = e.NextSiblingElement("resource")) {
        const std::string where = ElementAt("data/rodad_resources.xml", e);
        refs.Add(Kind::ResourceBind, Attribute(e, "name"), where);
        refs.Add(Kind::Picture, Attribute(e, "file"), where + " file");
        refs.Add(Kind::Block, Attribute(e, "build"), where + " build");
        // Entries carry an amount after a hyphen, so "wood-2" asks for "wood". The cut is at the
        // first hyphen, which means a resource name can't contain one here.
        for (const std::string& item : Parts(Attribute(e, "resource"), ','))
            refs.Add(Kind::Resource, item.substr(0, item.find('-')), where + " resource");
        refs.Properties(e, where);
    }
    refs.Texts(resources.root, "data/rodad_resources.xml");
}

// The two lists use different separators: a product is written "plank=4" and an ingredient
// "wood-2". Swapping the cuts would leave the amount on the name and make each such entry look
// missing.
void RecipeReferences(Referrer& refs) {
    engXml recipes;
    if (!recipes.LoadFile("data/recipes.xml")) return;
    for (engXmlNode e = recipes.root.FirstChildElement("recipe"); e; e = e.NextSiblingElement("recipe")) {
        const std::string where = ElementAt("data/recipes.xml", e);
        for (const std::string& product : Parts(Attribute(e, "produce"), ','))
            refs.Add(Kind::Resource, product.substr(0, product.find('=')), where + " produce");
        for (const std::string& ingredient : Parts(Attribute(e, "ingredients"), ','))
            refs.Add(Kind::Resource, ingredient.substr(0, ingredient.find('-')), where + " ingredients");
        refs.Add(Kind::CraftNeed, Attribute(e, "rodad_need"), where + " rodad_need");
    }
}

// The tree files of the planets: each planet's own, else the default one.
void TreeReferences(Referrer& refs, Shipped::Tables& tables) {
    // A set, because planets without a tree of their own share the default one, which is then read
    // once and reported once.
    std::set<std::string> files;
    engXml templates;
    if (templates.LoadFile("data/templates.xml"))
        for (engXmlNode planet = templates.root.FirstChildElement("planets").FirstChildElement("planet"); planet;
             planet = planet.NextSiblingElement("planet")) {
            const std::string name = Attribute(planet, "name");
            const std::string tech = "data/" + name + "_techtree.csv";
            files.insert(FileThere(tech) ? tech : "data/default_techtree.csv");
            // The craft tree has no default to fall back on, so the file itself is asked for. If
            // it is absent, Lines gives no rows and this request is the only trace of it.
            refs.Add(Kind::File, "data/" + name + "_crafttree.csv", "data/templates.xml <planet name=\"" + name + "\">");
            const std::string craft = "data/" + name + "_crafttree.csv";
            const std::vector<std::string> lines = Lines(craft);
            // Begins at 1 to pass over the first line, which isn't searched for resources. Places
            // are given as row + 1, so index 1 is reported as row 2, matching what an editor
            // shows.
            for (size_t row = 1; row < lines.size(); ++row)
                for (const std::string& cell : Parts(lines[row], ';'))
                    refs.Add(Kind::Resource, Lower(Unmarked(cell).substr(0, Unmarked(cell).find('-'))),
                             craft + " row " + std::to_string(row + 1));
        }
    for (const std::string& file : files) {
        // Indexing creates the entry even when the file turns out to have no lines. That matters
        // to Kind::Technology, which then fails on this tree instead of overlooking it.
        std::set<std::string>& names = tables.technologies[file];
        const std::vector<std::string> lines = Lines(file);
        for (size_t row = 0; row < lines.size(); ++row)
            for (const std::string& cell : Parts(lines[row], ';')) {
                // A cell with two or more items starts with its technology: "<Smelting, iron,
                // copper>" records "smelting" and asks for the resources "iron" and "copper". A
                // cell with a single item is a resource, so nothing is recorded and first stays 0.
                const std::vector<std::string> items = Parts(Unmarked(cell), ',');
                size_t first = 0;
                if (items.size() >= 2) {
                    names.insert(Lower(items[0]));
                    first = 1;
                }
                for (size_t i = first; i < items.size(); ++i)
                    refs.Add(Kind::Resource, Lower(items[i]), file + " row " + std::to_string(row + 1));
            }
    }
}

// Each "<section><planet><name attribute=...>" of the templates: the name and
// what its attribute names, both of the kind.
void TemplatePairs(Referrer& refs, const engXmlNode& root, const char* section, const char* attribute, Kind kind) {
    // The element name is data here, not structure: <grass to="moss"/> under a planet asks for
    // both "grass" and "moss". This is why the inner loop takes children of whatever name.
    for (engXmlNode planet = root.FirstChildElement(section).FirstChildElement(); planet; planet = planet.NextSiblingElement())
        for (engXmlNode e = planet.FirstChildElement(); e; e = e.NextSiblingElement()) {
            const std::string where =
                std::string("data/templates.xml <") + section + "><" + planet.GetName() + "><" + e.GetName() + ">";
            refs.Add(kind, e.GetName(), where);
            refs.Add(kind, Attribute(e, attribute), where + " " + attribute);
        }
}

void TemplateReferences(Referrer& refs) {
    engXml templates;
    if (!templates.LoadFile("data/templates.xml")) return;
    const char* file = "data/templates.xml";
    const engXmlNode root = templates.root;
    // Per planet, one name made into another: a block replaced, a creature
    // bound to another kind.
    TemplatePairs(refs, root, "block_replace", "to", Kind::Block);
    for (engXmlNode group = root.FirstChildElement("vegetation").FirstChildElement(); group;
         group = group.NextSiblingElement())
        for (engXmlNode item = group.FirstChildElement("item"); item; item = item.NextSiblingElement("item"))
            refs.Add(Kind::Block, Attribute(item, "name"), std::string(file) + " <vegetation><" + group.GetName() + ">");
    // Two rule elements of the same shape, each naming one block. A rule that is absent or has no
    // block attribute asks for nothing.
    for (const char* rule : {"generateSand", "generateSnow"})
        refs.Add(Kind::Block, Attribute(root.FirstChildElement(rule), "block"), std::string(file) + " <" + rule + ">");
    for (engXmlNode fauna = root.FirstChildElement("fauna").FirstChildElement(); fauna; fauna = fauna.NextSiblingElement())
        for (engXmlNode creature = fauna.FirstChildElement("creature"); creature;
             creature = creature.NextSiblingElement("creature"))
            refs.Add(Kind::Creature, Attribute(creature, "name"), std::string(file) + " <fauna><" + fauna.GetName() + ">");
    TemplatePairs(refs, root, "creatures", "bind", Kind::Creature);
    for (engXmlNode planet = root.FirstChildElement("backgrounds").FirstChildElement(); planet;
         planet = planet.NextSiblingElement())
        for (engXmlNode layer = planet.FirstChildElement("layers").FirstChildElement("layer"); layer;
             layer = layer.NextSiblingElement("layer")) {
            const std::string where = std::string(file) + " <backgrounds><" + planet.GetName() + "> layer";
            // Takes each child of the layer whatever it is called, so <anims> passes through here
            // as well; a child without a file attribute adds no request.
            for (engXmlNode phase = layer.FirstChildElement(); phase; phase = phase.NextSiblingElement())
                refs.Add(Kind::Picture, Attribute(phase, "file"), where);
            const std::string spine = Attribute(layer, "spine");
            refs.Add(Kind::Skeleton, spine, where + " spine");
            // The test for a spine name is needed because "" + "/" + "idle" gives "/idle", which
            // is neither empty nor ends in a slash. Add would let it through as an animation of a
            // skeleton without a name.
            for (engXmlNode anim = layer.FirstChildElement("anims").FirstChildElement(); anim; anim = anim.NextSiblingElement())
                if (!spine.empty()) refs.Add(Kind::SkeletonAnimation, spine + "/" + Attribute(anim, "anim"), where + " anims");
        }
    for (engXmlNode planet = root.FirstChildElement("parallax").FirstChildElement(); planet;
         planet = planet.NextSiblingElement())
        for (engXmlNode item = planet.FirstChildElement("item"); item; item = item.NextSiblingElement("item"))
            for (engXmlNode layer = item.FirstChildElement("layer"); layer; layer = layer.NextSiblingElement("layer")) {
                const std::string where = std::string(file) + " <parallax> " + Attribute(item, "name");
                refs.Add(Kind::Picture, Attribute(layer, "file"), where);
                const std::string spine = Attribute(layer, "spine");
                refs.Add(Kind::Skeleton, spine, where + " spine");
                // Here too the skeleton name is tested first. An unnamed animation needs no test,
                // as "tree/" ends in a slash and is dropped by Add.
                if (!spine.empty()) refs.Add(Kind::SkeletonAnimation, spine + "/" + Attribute(layer, "ani"), where + " ani");
            }
    // Underground layers may be numbered pictures, so they are asked for as a sequence and not as
    // one exact file.
    for (engXmlNode layer = root.FirstChildElement("underground_layers").FirstChildElement(); layer;
         layer = layer.NextSiblingElement())
        refs.Add(Kind::PictureSequence, Attribute(layer, "file"), std::string(file) + " <underground_layers>");
    refs.Texts(root, file);
}

// Reads no file of its own: it walks the creature elements held by the XmlLoader singleton and
// takes animations and sounds from DescribeAI, so the names checked are those the game's own
// reader arrives at, not raw attributes.
void CreatureReferences(Referrer& refs) {
    XmlLoader* loader = XmlLoader::Instance();
    for (engXmlNode e = loader->creatures.root.FirstChildElement("creature"); e; e = e.NextSiblingElement("creature")) {
        const std::string where = ElementAt("data/creatures.xml", e);
        const std::shared_ptr<const AIDescription> description = DescribeAI(e);
        // A creature that lists no animations is expected to have a skeleton under its own name,
        // and the wording of the place says so in the report.
        if (description->animations.empty())
            refs.Add(Kind::Skeleton, Attribute(e, "name"), where + " has no animations: none of its own");
        for (const AIAnimationEntry& ani : description->animations) {
            const std::string key = ani.key.text;
            // The same key field names either a frame animation or a skeleton, depending on this
            // flag. A frame animation is complete with its key, so the list of names is used only
            // for skeletons.
            if (!ani.skeletal) {
                refs.Add(Kind::FrameAnimation, key, where + " ani " + ani.slotName.text);
                continue;
            }
            refs.Add(Kind::Skeleton, key, where + " animations");
            // One slot may offer several animations, and each is asked for on its own, so a single
            // absent one is reported by name.
            for (const std::string& name : ani.names)
                refs.Add(Kind::SkeletonAnimation, key + "/" + name, where + " ani " + ani.slotName.text);
        }
        // soundNames and kAISoundPaths run in parallel: index i gives both the sound and the path
        // shown for it. They must keep the same order and length. Unset sounds are empty and drop
        // out in Add.
        for (size_t i = 0; i < kAISoundCount; ++i)
            refs.Add(Kind::Sound, description->soundNames[i].text, where + " " + kAISoundPaths[i]);
    }
}

// One request for each attribute or child that names something elsewhere. Optional ones need no
// test, apart from animations, which only make sense together with a skeleton.
void ItemReferences(Referrer& refs) {
    engXml items;
    if (!items.LoadFile("data/items.xml")) return;
    for (engXmlNode e = items.root.FirstChildElement("item"); e; e = e.NextSiblingElement("item")) {
        const std::string where = ElementAt("data/items.xml", e);
        const std::string spine = Attribute(e, "spine");
        refs.Add(Kind::Skeleton, spine, where + " spine");
        // Guards both the item's own animation and those of its states, since each is joined to
        // the skeleton's name. States of an item without a skeleton are not read.
        if (!spine.empty()) {
            refs.Add(Kind::SkeletonAnimation, spine + "/" + Attribute(e, "spine_ani"), where + " spine_ani");
            for (engXmlNode state = e.FirstChildElement("states").FirstChildElement("state"); state;
                 state = state.NextSiblingElement("state"))
                refs.Add(Kind::SkeletonAnimation, spine + "/" + Attribute(state, "ani"),
                         where + " state " + Attribute(state, "name"));
        }
        refs.Add(Kind::FrameAnimation, Attribute(e, "animation"), where + " animation");
        refs.Add(Kind::Effect, Attribute(e, "effect"), where + " effect");
        refs.Add(Kind::Creature, Attribute(e, "spawn"), where + " spawn");
        refs.Add(Kind::Layout, Attribute(e, "layout"), where + " layout");
        refs.Add(Kind::Picture, Attribute(e, "file"), where + " file");
        for (engXmlNode image = e.FirstChildElement("images").FirstChildElement("image"); image;
             image = image.NextSiblingElement("image"))
            refs.Add(Kind::Picture, Attribute(image, "file"), where + " image");
        for (engXmlNode part = e.FirstChildElement("parts").FirstChildElement("part"); part;
             part = part.NextSiblingElement("part"))
            refs.Add(Kind::Resource, Attribute(part, "resource"), where + " part " + Attribute(part, "name"));
        for (engXmlNode sound = e.FirstChildElement("sounds").FirstChildElement("sound"); sound;
             sound = sound.NextSiblingElement("sound"))
            refs.Add(Kind::Sound, Attribute(sound, "play"), where + " sound");
        refs.Properties(e, where);
    }
}

// Handles a single element, without going into nested blocks; the recursive BlockReferences finds
// those and calls this for each.
void BlockReference(Referrer& refs, const engXmlNode& e) {
    const std::string where = ElementAt("data/blocks.xml", e);
    refs.Add(Kind::PictureSequence, Attribute(e, "file"), where + " file");
    refs.Add(Kind::PictureSequence, Attribute(e, "corner"), where + " corner");
    // A farm's second layer is the skeleton of its gate.
    bool farm = false;
    // Only the bare word counts: "farm" sets the flag and "farm=1" doesn't. It has to be known
    // before the layers are walked, as it decides what the second one means.
    for (const std::string& item : Parts(Attribute(e, "properties"), ',')) farm |= item == "farm";
    int layerNumber = 0;
    // Counts from 0, so number 1 is the second layer. For a farm that layer's file is asked for as
    // a skeleton; the others, and the layers of other blocks, are picture sequences.
    for (engXmlNode layer = e.FirstChildElement("layers").FirstChildElement("layer"); layer;
         layer = layer.NextSiblingElement("layer"), ++layerNumber)
        refs.Add(farm && layerNumber == 1 ? Kind::Skeleton : Kind::PictureSequence, Attribute(layer, "file"),
                 where + " layer");
    refs.Add(Kind::Picture, Attribute(e, "file1"), where + " file1");
    refs.Add(Kind::Effect, Attribute(e, "effect"), where + " effect");
    refs.Add(Kind::Effect, Attribute(e, "effect1"), where + " effect1");
    refs.Add(Kind::Border, Attribute(e, "border"), where + " border");
    refs.Add(Kind::Border, Attribute(e, "grass_border"), where + " grass_border");
    refs.Add(Kind::Item, Attribute(e, "item"), where + " item");
    refs.Add(Kind::FrameAnimation, Attribute(e, "animation"), where + " animation");
    // "name-count-chance" items.
    for (const std::string& item : Parts(Attribute(e, "resource"), ','))
        refs.Add(Kind::Resource, item.substr(0, item.find('-')), where + " resource");
    // Skeleton and animation are joined by a backslash in this attribute: "Gate\Open" is lowered
    // and split into "gate" and "open", asking for the skeleton "gate" and the animation
    // "gate/open". Without a backslash only the skeleton is asked for.
    const std::vector<std::string> spine = Parts(Lower(Attribute(e, "spine")), '\\');
    if (!spine.empty()) refs.Add(Kind::Skeleton, spine[0], where + " spine");
    if (spine.size() >= 2) refs.Add(Kind::SkeletonAnimation, spine[0] + "/" + spine[1], where + " spine");
    refs.Properties(e, where);
    // A second pass over the same attribute, now for the values. The keys have just been asked for
    // by Properties, so only values that name something in other data matter here.
    for (const std::string& item : Parts(Attribute(e, "properties"), ',')) {
        const size_t equals = item.find('=');
        // A bare word has no value. Without this step, equals + 1 would wrap round to 0 and the
        // whole word would be taken as its own value.
        if (equals == std::string::npos) continue;
        const std::string key = item.substr(0, equals);
        const std::string value = item.substr(equals + 1);
        if (key == "seed") refs.Add(Kind::Block, value, where + " properties seed");
        // Since ',' already separates the properties, a list inside a value uses '|':
        // "spawn=wolf|bear" asks for the creatures "wolf" and "bear".
        if (key == "spawn")
            for (const std::string& kind : Parts(value, '|')) refs.Add(Kind::Creature, kind, where + " properties spawn");
        if (key == "props")
            for (const std::string& word : Parts(value, '|')) refs.Add(Kind::Keyword, word, where + " properties props");
        if (key == "buildonp" || key == "prop") refs.Add(Kind::Keyword, value, where + " properties " + key);
    }
}

// Every "block" element, variants and construction parts included.
void BlockReferences(Referrer& refs, const engXmlNode& parent) {
    // Descends into each child, block or not, so blocks nested under grouping elements at whatever
    // depth are reached. The given parent itself isn't checked, which suits the root passed in by
    // the overload below.
    for (engXmlNode e = parent.FirstChildElement(); e; e = e.NextSiblingElement()) {
        if (e.GetName() == "block") BlockReference(refs, e);
        BlockReferences(refs, e);
    }
}

void BlockReferences(Referrer& refs) {
    engXml blocks;
    if (blocks.LoadFile("data/blocks.xml")) BlockReferences(refs, blocks.root);
}

// The outer elements are events and may have any name; only the <bind> elements inside them are
// read. Blocks and props are lists, while the sound is a single name.
void SoundBindReferences(Referrer& refs) {
    engXml binds;
    if (!binds.LoadFile("data/sound_bind.xml")) return;
    for (engXmlNode event = binds.root.FirstChildElement(); event; event = event.NextSiblingElement())
        for (engXmlNode bind = event.FirstChildElement("bind"); bind; bind = bind.NextSiblingElement("bind")) {
            const std::string where = std::string("data/sound_bind.xml <") + event.GetName() + "> bind";
            refs.Add(Kind::Sound, Attribute(bind, "sound"), where + " sound");
            for (const std::string& block : Parts(Attribute(bind, "blocks"), ','))
                refs.Add(Kind::Block, block, where + " blocks");
            for (const std::string& word : Parts(Attribute(bind, "props"), ','))
                refs.Add(Kind::Keyword, word, where + " props");
        }
}

void WaveReferences(Referrer& refs) {
    engXml waves;
    if (!waves.LoadFile("data/wave.xml")) return;
    for (engXmlNode ratio = waves.root.FirstChildElement("ratios").FirstChildElement("ratio"); ratio;
         ratio = ratio.NextSiblingElement("ratio"))
        refs.Add(Kind::Creature, Attribute(ratio, "monster"), "data/wave.xml <ratio monster=\"" + Attribute(ratio, "monster") + "\">");
}

// Does two jobs in one pass: it records the quest names that tutorial steps can refer to, and asks
// for what each quest needs and gives.
void QuestReferences(Referrer& refs, Shipped::Tables& tables) {
    engXml quests;
    if (!quests.LoadFile("data/quests.xml")) return;
    for (engXmlNode quest = quests.root.FirstChildElement("quest"); quest; quest = quest.NextSiblingElement("quest")) {
        const std::string where = ElementAt("data/quests.xml", quest);
        tables.quests.insert(Lower(Attribute(quest, "name")));
        refs.Add(Kind::Picture, Attribute(quest, "file"), where + " file");
        // Asked for as Kind::Technology, so it must be in each tree that was read, not just in one
        // of them.
        refs.Add(Kind::Technology, Attribute(quest, "tech"), where + " tech");
        for (engXmlNode require = quest.FirstChildElement("require").FirstChildElement(); require;
             require = require.NextSiblingElement()) {
            const std::string at = where + " <" + require.GetName() + ">";
            // Requirement elements may have any name, and whichever of these attributes they carry
            // is checked. Here the names are taken whole, without cutting off an amount, unlike
            // the awards further down.
            for (const std::string& block : Parts(Attribute(require, "block"), ',')) refs.Add(Kind::Block, block, at + " block");
            for (const std::string& word : Parts(Attribute(require, "prop"), ',')) refs.Add(Kind::Keyword, word, at + " prop");
            for (const std::string& resource : Parts(Attribute(require, "resources"), ','))
                refs.Add(Kind::Resource, resource, at + " resources");
            for (const std::string& word : Parts(Attribute(require, "creatures"), ','))
                refs.Add(Kind::CreatureClass, word, at + " creatures");
            refs.Add(Kind::Keyword, Attribute(require, "device"), at + " device");
        }
        // Awards carry an amount, so "gold-10" asks for "gold". A quest without an awards element
        // leads to an empty list.
        for (const std::string& award : Parts(Attribute(quest.FirstChildElement("awards"), "resources"), ','))
            refs.Add(Kind::Resource, award.substr(0, award.find('-')), where + " awards");
    }
    refs.Texts(quests.root, "data/quests.xml");
}

// Works on whatever level files are found in the folder, so a new level is covered without being
// listed here. The listing is wide text and is turned into UTF-8 for loading and for the place in
// a finding.
void LevelReferences(Referrer& refs) {
    std::vector<std::wstring> names;
    FileSystemHelper::Instance()->ListFilesWide(names, L"levels/*.xml");
    for (const std::wstring& wide : names) {
        const std::string file = "levels/" + TextConverter::Instance()->WideToUtf8(wide.c_str());
        engXml level;
        // A level that can't be loaded is passed over and adds no request, so its failure doesn't
        // show in the findings.
        if (!level.LoadFile(file)) continue;
        for (engXmlNode e = level.root.FirstChildElement("level"); e; e = e.NextSiblingElement("level"))
            for (engXmlNode block = e.FirstChildElement("blocks").FirstChildElement("block"); block;
                 block = block.NextSiblingElement("block")) {
                const std::string where = file + " <block name=\"" + Attribute(block, "name") + "\">";
                // The vein's own name may stand for a group of variants, hence the looser kind,
                // while onblock has to be one exact block. Both are lowered before the lookup.
                refs.Add(Kind::VeinBlock, Lower(Attribute(block, "name")), where);
                refs.Add(Kind::Block, Lower(Attribute(block, "onblock")), where + " onblock");
            }
        refs.Texts(level.root, file);
    }
}

// Wishes are kept as loaded objects, because Kind::Wish is answered by comparing their names.
// Skills need no such list: LoadSkills has already filled the table that FindSkillType searches.
void WishAndSkillReferences(Referrer& refs, Shipped::Tables& tables) {
    engXml wishes;
    if (wishes.LoadFile("data/wishes.xml"))
        for (engXmlNode e = wishes.root.FirstChildElement("wish"); e; e = e.NextSiblingElement("wish")) {
            Ref<Wish> wish = new Wish();
            // Only a wish that loads can be found by name later, but its icon is asked for either
            // way, so a broken wish doesn't hide an absent picture.
            if (wish->LoadXml(e)) tables.wishes.push_back(wish);
            refs.Add(Kind::Picture, Attribute(e, "icon"), ElementAt("data/wishes.xml", e) + " icon");
        }
    engXml skills;
    if (skills.LoadFile("data/skills.xml")) {
        for (engXmlNode e = skills.root.FirstChildElement("skill"); e; e = e.NextSiblingElement("skill"))
            refs.Properties(e, ElementAt("data/skills.xml", e));
        refs.Texts(skills.root, "data/skills.xml");
    }
}

// Takes the steps from the loaded tutorial state and not from the XML, so LoadTutorialSteps must
// have run. The constructor sees to that before any reader is called.
void TutorialReferences(Referrer& refs, Shipped::Tables& tables) {
    std::set<std::string>& rows = tables.localeRows["data/tutorial_locale.csv"];
    // The key is the first cell of a row: "Intro;Welcome" adds "intro". Lines without a semicolon
    // are no rows and are skipped. If the table can't be read the set stays empty, and each step's
    // text is reported as missing.
    for (const std::string& line : Lines("data/tutorial_locale.csv"))
        if (line.find(';') != std::string::npos) rows.insert(Lower(line.substr(0, line.find(';'))));
    for (const TutorialStep& step : Tutorial().steps) {
        const std::string where = std::string("data/tutorial.xml <tutorial name=\"") + step.name.text + "\">";
        refs.Add(Kind::LocaleRow, std::string("data/tutorial_locale.csv:") + step.name.text, where + " text");
        refs.Add(Kind::TutorialStep, step.startOnClose.text, where + " start_on_close");
        refs.Add(Kind::TutorialStep, step.need.text, where + " need");
        refs.Add(Kind::Quest, step.startOnTaskCompleted.text, where + " start_on_task_completed");
        refs.Add(Kind::Layout, step.arrowDestLayout.text, where + " arrow_dest_layout");
        refs.Add(Kind::Layout, step.blockDialog, where + " block_dialog");
    }
}

// Each beast is checked against three things: a creature of that name, its picture, and a row in
// the text table keyed by the same creature name.
void BestiaryReferences(Referrer& refs, Shipped::Tables& tables) {
    std::set<std::string>& rows = tables.localeRows["data/beastiary_locale.csv"];
    for (const std::string& line : Lines("data/beastiary_locale.csv"))
        if (line.find(';') != std::string::npos) rows.insert(Lower(line.substr(0, line.find(';'))));
    engXml beasts;
    if (!beasts.LoadFile("data/beastiary.xml")) return;
    for (engXmlNode e = beasts.root.FirstChildElement("beast"); e; e = e.NextSiblingElement("beast")) {
        const std::string creature = Attribute(e, "creature");
        const std::string where = "data/beastiary.xml <beast creature=\"" + creature + "\">";
        refs.Add(Kind::Creature, creature, where);
        refs.Add(Kind::Picture, Attribute(e, "file"), where + " file");
        refs.Add(Kind::LocaleRow, "data/beastiary_locale.csv:" + creature, where + " text");
    }
}

// Asks for each registered skeleton even if nothing else uses it. Because the lookup also loads
// the entry, this brings out registrations whose data can't be read.
void SkeletonReferences(Referrer& refs) {
    for (const Ref<SpineAnimation>& entry : SpineAnimator::Instance()->animations)
        if (entry) refs.Add(Kind::Skeleton, entry->name.text, "data/SpineAnimations.xml <" + std::string(entry->name.text) + ">");
}

}  // namespace

// Clears first, then loads, then collects. The clearing keeps anything an earlier user of the
// singletons read from answering for the shipped data. The loads must come before the readers,
// since those for creatures, tutorial steps and skeletons walk loaded objects.
Shipped::Shipped() : tables(std::make_unique<Tables>()) {
    datatest::ClearDataSingletons();
    // Effects once read stay read: they are read again from these archives.
    engParticleManager::ClearInstance();
    // Saved before it is overwritten below; the destructor needs it to give the process its
    // earlier world back.
    tables->previousWorld = CurrentWorld;
    tables->world = new World();
    // Set before the loads begin, so that code reached from them through CurrentWorld meets the
    // world being filled and not the previous one.
    CurrentWorld = tables->world.Get();
    // The tables a new map reads, in the order of the game's loading steps.
    World& world = *tables->world;
    world.LoadResourceBinds("data/rodad_resources.xml");
    world.LoadRecipes("data/recipes.xml");
    world.LoadItems("data/items.xml");
    world.LoadBlocks("data/blocks.xml");
    XmlLoader::Instance()->LoadTemplates();
    LoadSkills();
    // The tutorial state is global, so it is replaced by a fresh one first; steps left from an
    // earlier load can't mix with those read next.
    Tutorial() = TutorialState();
    LoadTutorialSteps();

    // The readers only record requests and fill sets, and none of them calls Has, so no answer can
    // be cached while a set is still half full.
    Referrer refs(references);
    ResourceReferences(refs, *tables);
    RecipeReferences(refs);
    TreeReferences(refs, *tables);
    TemplateReferences(refs);
    CreatureReferences(refs);
    ItemReferences(refs);
    BlockReferences(refs);
    SoundBindReferences(refs);
    WaveReferences(refs);
    QuestReferences(refs, *tables);
    LevelReferences(refs);
    WishAndSkillReferences(refs, *tables);
    TutorialReferences(refs, *tables);
    BestiaryReferences(refs, *tables);
    SkeletonReferences(refs);
}

// Undoes the constructor's changes to shared state. The tutorial state and the skill table live
// outside Tables and have to be emptied by hand; the wishes are let go before the world.
Shipped::~Shipped() {
    Tutorial() = TutorialState();
    SkillTypes().clear();
    tables->wishes.clear();
    // Restores the previous world only if ours is still in place, so a world that somebody else
    // has installed since then isn't overwritten. It must come before the Reset below, or
    // CurrentWorld could be left pointing at a destroyed world.
    if (CurrentWorld == tables->world.Get()) CurrentWorld = tables->previousWorld;
    tables->world.Reset();
    datatest::ClearDataSingletons();
    engParticleManager::ClearInstance();
}

// Looks each pair of kind and name up once and remembers the answer, absent ones included. This
// matters for pictures, whose lookup loads a texture. Changes to the loaded data after the first
// question are therefore not seen.
bool Shipped::Has(Kind kind, const std::string& name) const {
    const auto key = std::make_pair(kind, name);
    const auto known = tables->seen.find(key);
    if (known != tables->seen.end()) return known->second;
    const bool found = tables->Look(kind, name);
    tables->seen.emplace(key, found);
    return found;
}

// Keeps the requests that Has refuses. Going through a set sorts the findings and merges those
// equal in kind, name and place, while one name asked for at two places stays as two findings.
std::vector<Finding> Missing(const std::vector<Asked>& asked, const Shipped& shipped) {
    std::set<Finding> found;
    for (const Asked& name : asked) {
        // A numbered name stands for a series and is tested by its first member only: "leaf" with
        // firstNumber 1 is looked up, and reported, as "leaf1".
        const std::string looked = name.numbered ? name.name + std::to_string(name.firstNumber) : name.name;
        if (!shipped.Has(name.kind, looked)) found.insert({name.kind, looked, name.where});
    }
    return std::vector<Finding>(found.begin(), found.end());
}

// Compares kind and name but not the place, so one listed entry covers that name wherever it is
// asked for, including places added later. The order of the remaining findings is kept.
std::vector<Finding> Without(const std::vector<Finding>& findings, const std::vector<Named>& listed) {
    const std::set<Named> known(listed.begin(), listed.end());
    std::vector<Finding> out;
    for (const Finding& finding : findings)
        if (!known.count({finding.kind, finding.name})) out.push_back(finding);
    return out;
}

// Groups the places under each name and the names under each kind, so an absent name is printed
// once with the places that want it. Two places give: "iron", asked for at a; b. No findings give
// an empty string.
std::string Describe(const std::vector<Finding>& findings) {
    std::map<Kind, std::map<std::string, std::vector<std::string>>> grouped;
    for (const Finding& finding : findings) grouped[finding.kind][finding.name].push_back(finding.where);
    std::ostringstream text;
    for (const auto& [kind, names] : grouped) {
        text << "missing " << KindName(kind) << ":\n";
        for (const auto& [name, places] : names) {
            text << "  \"" << name << "\", asked for at";
            // The semicolon goes before each place except the first, which leaves none hanging at
            // the end of the line.
            for (size_t i = 0; i < places.size(); ++i) text << (i ? ";" : "") << " " << places[i];
            text << "\n";
        }
    }
    return text.str();
}

}  // namespace contentcheck
