// The craft tree and the technology tree of the recipe book: built from the
// planet's two semicolon-separated tables, linked, and advanced by crafts,
// completed craft quests, research and clan levels.
#include <cmath>
#include <map>

#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/Recipe.h"
#include "data/Reciper.h"
#include "data/ResourceType.h"
#include "framework/core/BaseIdentifierItem.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "framework/core/engTextFile.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "ui/TechTreeDialog.h"
#include "world/World.h"
#include "world/generation/PlanetTypes.h"

namespace {

// The table lives until the program ends, but LoadTechLocale empties it, so pointers into it must
// not be kept across a reload.
std::map<uint32_t, std::string>& TechLocale() {
    static std::map<uint32_t, std::string> table;
    return table;
}

// Every line of a text file; false when it cannot be opened.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
    engTextFile file(path.c_str(), engFile::MODE_MEMORY);
    if (!file.IsOpen()) return false;
    std::string line;
    while (!file.IsEof()) {
        file.ReadLine(line, -1);
        // Lines are appended without clearing, and a file that does not open leaves the list
        // untouched, which lets TechTreeBuilder::Build pass the same list on to its default table.
        lines.push_back(line);
    }
    return true;
}

// The tree file of a planet. The planet's text comes from level files,
// saves and peers: only a text the planet list holds becomes a file name.
std::string PlanetFile(const std::string& planet, const char* suffix) {
    const std::string known = PlanetTypes::Instance()->FindPlanetText(planet);
    if (known.empty()) {
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_WARNING, "Reciper: no planet '" + planet + "' in the planet list; no tree file read for it"));
        // An empty path means no file to the callers: the craft tree then stays empty, and the
        // technology tree uses the default table.
        return std::string();
    }
    return "data/" + known + suffix;
}

std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    // The position of a cell is its column or tier, so a blank cell has to keep its place. Cells
    // missing at the end of a line are read as empty by the callers.
    SplitString(line, ';', cells, 5, true);
    return cells;
}

// Trims the cell and takes off its link marks: the first '<', the last
// '>' and, where asked, the last '!'.
std::string TakeMarks(std::string cell, bool& left, bool& right, bool* noChain) {
    StringTrim(cell, " \t");
    // "<axe-3>" becomes "axe-3" with both flags set. The marks have to go before the caller splits
    // the cell, or they would end up in a resource name or a count.
    size_t at = cell.find('<');
    left = at != std::string::npos;
    if (left) cell.erase(at, 1);
    at = cell.rfind('>');
    right = at != std::string::npos;
    if (right) cell.erase(at, 1);
    if (noChain) {
        at = cell.rfind('!');
        *noChain = at != std::string::npos;
        if (*noChain) cell.erase(at, 1);
    }
    return cell;
}

ResourceType* ResourceNamed(const std::string& name) {
    std::string lower = name;
    StringToLower(lower);
    return FindResourceByHash(HashStringBase<32>(lower).hash);
}

std::string SignedId() { return IntToString(static_cast<int32_t>(BaseIdentifierItem::GenerateId())); }

// A link to a node that does not exist counts as not researched, which keeps the dependent node
// locked. An empty list counts as researched, but callers get here by following a link, so at
// least that link is in the list.
bool AllResearched(const std::vector<TechLink>& links, Reciper& book) {
    for (const TechLink& link : links) {
        const TechNode* node = book.GetTechNode(link.index, link.tier);
        if (!node || node->state != TECH_RESEARCHED) return false;
    }
    return true;
}

}  // namespace

void LoadTechLocale() {
    std::map<uint32_t, std::string>& table = TechLocale();
    table.clear();
    std::vector<std::string> lines;
    ReadLines("data/tech_locale.csv", lines);
    for (const std::string& line : lines) {
        std::vector<std::string> items;
        SplitStringSkipEmpty(line, ';', items, 2);
        // If a key occurs twice, the later line wins. Lines with fewer than two items are skipped.
        if (items.size() >= 2) table[HashStringBase<32>(items[0]).hash] = items[1];
    }
}

const std::string* FindTechLocaleText(uint32_t hash) {
    const std::map<uint32_t, std::string>& table = TechLocale();
    auto it = table.find(hash);
    return it == table.end() ? nullptr : &it->second;
}

float ResearchStep(int recipeCount, int craftCount) {
    // Also keeps the division below from a zero divisor.
    if (craftCount <= 0 || recipeCount <= 0) return 0.0f;
    // Repeating a craft brings less and less: for a node with two recipes the first craft adds
    // half the base value and the fourth a quarter of it, as sqrt(4) * 2 is 4.
    return Config::Instance()->techtreev2baseprocent /
           (std::sqrt(static_cast<float>(craftCount)) * static_cast<float>(recipeCount));
}

void BuildRodadTree() {
    const LevelConfig* level = LevelConfig::Instance();
    if (!level->IsTreeMode()) return;
    Reciper* book = Reciper::Instance();
    // Cleared before the file is looked for, so a planet without a table ends up with an empty
    // tree and not with the previous level's.
    for (std::vector<RodadTreeEntry>& column : book->rodadTree) column.clear();
    const std::string path = PlanetFile(level->planetType.ToString(), "_crafttree.csv");
    std::vector<std::string> lines;
    if (!path.empty()) ReadLines(path, lines);
    // The first line names the columns.
    for (size_t row = 1; row < lines.size(); ++row) {
        const std::vector<std::string> cells = Cells(lines[row]);
        for (int column = 0; column < Reciper::RODAD_COLUMNS; ++column) {
            // Every line adds an entry to every column, blank or not. A row number therefore means
            // the same line in all columns, which the sideways links depend on.
            RodadTreeEntry entry;
            const std::string cell = static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)] : "";
            std::vector<std::string> parts;
            // "axe-3" asks for three crafts of the axe's recipe; without a number the entry keeps
            // its default count. No chain flag is passed, so '!' is not a mark in this table.
            SplitStringSkipEmpty(TakeMarks(cell, entry.linkLeft, entry.linkRight, nullptr), '-', parts, 2);
            if (!parts.empty())
                if (const ResourceType* resource = ResourceNamed(parts[0])) entry.recipe = resource->producingRecipe;
            if (parts.size() > 1) entry.count = StringToInt(parts[1]);
            book->rodadTree[column].push_back(entry);
        }
    }
    // Links look to the right and downwards, so they can only be made once all rows are in.
    book->LinkRodadTree();
}

// Connects entries that hold a recipe to their nearest neighbours that hold one, stepping over
// blank cells. '<' links to the left and '>' to the right within the row, and the next recipe
// below is linked without any mark. The marked entry becomes the predecessor: with "axe>" in
// column 0, column 1 blank and a saw in column 2, the saw waits for the axe.
void Reciper::LinkRodadTree() {
    for (std::vector<RodadTreeEntry>& column : rodadTree)
        for (RodadTreeEntry& entry : column) {
            // All lists are emptied before the first link is made, because linking also writes to
            // the predecessors of entries the main loop has not reached yet.
            entry.successors.clear();
            entry.predecessors.clear();
        }
    // Stores the link at both ends, so successors and predecessors mirror each other.
    // RodadTreeLink takes the row first, then the column.
    auto link = [this](int row, int from, int toRow, int to) {
        rodadTree[from][static_cast<size_t>(row)].successors.push_back(RodadTreeLink{toRow, to});
        rodadTree[to][static_cast<size_t>(toRow)].predecessors.push_back(RodadTreeLink{row, from});
    };
    auto hasRecipe = [this](int column, int row) {
        return row >= 0 && static_cast<size_t>(row) < rodadTree[column].size() &&
               rodadTree[column][static_cast<size_t>(row)].recipe != nullptr;
    };
    for (int column = 0; column < RODAD_COLUMNS; ++column) {
        for (int row = 0; row < static_cast<int>(rodadTree[column].size()); ++row) {
            RodadTreeEntry& entry = rodadTree[column][static_cast<size_t>(row)];
            if (!entry.recipe) continue;
            // AnnounceRecipe and OnRodadQuestCompleted find the entry again through this position.
            // A recipe that stands in several cells keeps the last one visited: the rightmost
            // column and, within it, the lowest row.
            entry.recipe->treeRow = row;
            entry.recipe->treeColumn = column;
            if (entry.linkLeft)
                for (int other = column - 1; other >= 0; --other)
                    if (hasRecipe(other, row)) {
                        link(row, column, row, other);
                        break;
                    }
            if (entry.linkRight)
                for (int other = column + 1; other < RODAD_COLUMNS; ++other)
                    if (hasRecipe(other, row)) {
                        link(row, column, row, other);
                        break;
                    }
            for (int below = row + 1; below < static_cast<int>(rodadTree[column].size()); ++below)
                if (hasRecipe(column, below)) {
                    link(row, column, below, column);
                    break;
                }
        }
    }
}

// Makes one node per line and tier from the planet's table. Unlike the craft tree, the first line
// is already data and a cell may hold several recipes.
void TechTreeBuilder::Build() {
    const LevelConfig* level = LevelConfig::Instance();
    if (!level->IsTreeMode()) return;
    // Has to come before the nodes are read, since their titles are looked up while they are
    // built.
    LoadTechLocale();
    Reciper* book = Reciper::Instance();
    // The nodes are built anew, so the state and progress they had reached are gone after this.
    for (std::vector<TechNode>& tier : book->techTree) tier.clear();
    const std::string path = PlanetFile(level->planetName, "_techtree.csv");
    std::vector<std::string> lines;
    // The default table serves three cases: a planet not in the list, no file for it, or a file
    // that does not open.
    if ((path.empty() || !FileSystemHelper::Instance()->FileExists(path.c_str())) ||
        !ReadLines(path, lines))
        ReadLines("data/default_techtree.csv", lines);
    for (const std::string& line : lines) {
        const std::vector<std::string> cells = Cells(line);
        for (int tier = 0; tier < Reciper::TECH_TIERS; ++tier) {
            TechNode node;
            node.tier = tier;
            // The size before the push equals the line's position in the file, because blank cells
            // get a node too. The same index in two tiers thus means the same line.
            node.index = static_cast<int32_t>(book->techTree[tier].size());
            bool noChain = false;
            const std::string cell = static_cast<size_t>(tier) < cells.size() ? cells[static_cast<size_t>(tier)] : "";
            std::vector<std::string> items;
            SplitStringSkipEmpty(TakeMarks(cell, node.linkLeft, node.linkRight, &noChain), ',', items, 4);
            node.chainDown = !noChain;
            size_t first = 0;
            // The first item is a node name only when others follow: "tools,axe,saw" is the node
            // "tools" with two recipes, while "axe" alone is an unnamed node with one.
            if (items.size() >= 2) {
                node.name = HashStringBase<32>(items[0]);
                if (const std::string* title = FindTechLocaleText(node.name.hash)) node.title = *title;
                first = 1;
            }
            for (size_t i = first; i < items.size(); ++i) {
                const ResourceType* resource = ResourceNamed(items[i]);
                if (!resource) {
                    engLog::Instance()->Write(engLog::Message(
                        engLog::LEVEL_CRITICAL, "Error: (TechTreeBuilder) '" + items[i] + "' resource not found."));
                    continue;
                }
                Recipe* recipe = resource->producingRecipe;
                // A recipe that is not allowed is left out without a message. If none remains, the
                // node keeps its place but is passed over when links are made.
                if (!recipe || !recipe->allowed) continue;
                recipe->onTechTree = true;
                node.recipes.push_back(recipe);
            }
            book->techTree[tier].push_back(node);
        }
    }
    book->LinkTechTree();
}

// Works like LinkRodadTree with tiers in place of columns, except that the link downwards can be
// turned off by a '!' in the cell. Nodes without recipes neither get links nor stop the search for
// the next neighbour.
void Reciper::LinkTechTree() {
    for (std::vector<TechNode>& tier : techTree)
        for (TechNode& node : tier) {
            node.successors.clear();
            node.predecessors.clear();
        }
    auto hasRecipes = [this](int tier, int index) {
        return index >= 0 && static_cast<size_t>(index) < techTree[tier].size() &&
               !techTree[tier][static_cast<size_t>(index)].recipes.empty();
    };
    // TechLink takes the index first and the tier second, the reverse of this lambda's parameters.
    auto link = [this](int tier, int index, int otherTier, int otherIndex) {
        techTree[tier][static_cast<size_t>(index)].successors.push_back(TechLink{otherIndex, otherTier});
        techTree[otherTier][static_cast<size_t>(otherIndex)].predecessors.push_back(TechLink{index, tier});
    };
    for (int tier = 0; tier < TECH_TIERS; ++tier) {
        for (int index = 0; index < static_cast<int>(techTree[tier].size()); ++index) {
            TechNode& node = techTree[tier][static_cast<size_t>(index)];
            if (node.recipes.empty()) continue;
            for (Recipe* recipe : node.recipes) {
                // The recipe keeps its node's coordinates and not a pointer; AdvanceTechResearch
                // turns them back into a node after each craft. With a recipe in several nodes,
                // the last one visited gets its progress.
                recipe->techIndex = index;
                recipe->techTier = tier;
            }
            if (node.linkLeft)
                for (int other = tier - 1; other >= 0; --other)
                    if (hasRecipes(other, index)) {
                        link(tier, index, other, index);
                        break;
                    }
            if (node.linkRight)
                for (int other = tier + 1; other < TECH_TIERS; ++other)
                    if (hasRecipes(other, index)) {
                        link(tier, index, other, index);
                        break;
                    }
            if (node.chainDown)
                for (int below = index + 1; below < static_cast<int>(techTree[tier].size()); ++below)
                    if (hasRecipes(tier, below)) {
                        link(tier, index, tier, below);
                        break;
                    }
        }
    }
}

// In tree mode both builders clear and refill their vectors, so pointers to entries or nodes taken
// before this call must not be used after it.
void Reciper::ReloadTrees() {
    BuildRodadTree();
    TechTreeBuilder::Build();
    TechTreeDialog::ReleaseSharedLayout();
}

// Reads the locale table as it stands, so LoadTechLocale has to run first after a language change.
// Research state and progress are left alone, and nodes without a text get an empty title.
void Reciper::RelocalizeTechNodes() {
    for (std::vector<TechNode>& tier : techTree)
        for (TechNode& node : tier) {
            const std::string* title = FindTechLocaleText(node.name.hash);
            node.title = title ? *title : std::string();
        }
}

// Recipes that are not on the tree carry -1 as row and column, so passing their position here
// gives null.
RodadTreeEntry* Reciper::GetRodadTreeEntry(int column, int row) {
    if (column < 0 || column >= RODAD_COLUMNS || row < 0 || static_cast<size_t>(row) >= rodadTree[column].size())
        return nullptr;
    return &rodadTree[column][static_cast<size_t>(row)];
}

// Ready means that all predecessors are enabled and crafted; an entry without predecessors is
// ready at once. Whether the recipe itself is already enabled is not checked here but in
// AnnounceRecipe.
Recipe* Reciper::GetReadyRecipe(int column, int row) {
    const RodadTreeEntry* entry = GetRodadTreeEntry(column, row);
    if (!entry || !entry->recipe) return nullptr;
    for (const RodadTreeLink& link : entry->predecessors) {
        const RodadTreeEntry* before = GetRodadTreeEntry(link.column, link.row);
        if (!before || !before->recipe || !before->recipe->enabled || !before->recipe->crafted) return nullptr;
    }
    return entry->recipe;
}

void Reciper::MarkRodadTreeStarts() {
    const LevelConfig* level = LevelConfig::Instance();
    if (!level->IsTreeMode()) return;
    if (!level->IsTechTreeMode()) {
        for (std::vector<RodadTreeEntry>& column : rodadTree)
            for (RodadTreeEntry& entry : column)
                if (entry.recipe && entry.predecessors.empty()) {
                    entry.recipe->treeStart = true;
                    break;
                }
    }
    // Coal is listed although it may not be enabled, in technology-tree mode too.
    if (CurrentWorld)
        if (Recipe* coal = CurrentWorld->FindRecipe(HashStringBase<32>("coal"))) coal->visible = true;
}

void Reciper::AnnounceRecipe(int recipeIndex) {
    Recipe* recipe = FindRecipeByIndex(recipeIndex);
    // An enabled recipe ends here, which keeps a second call from creating another quest for it.
    if (!CurrentWorld || !IsValidRecipeIndex(CurrentWorld->recipes, recipeIndex) || !recipe || recipe->enabled)
        return;
    // Enabling and the storage notice apply in every mode; the quest below belongs to the craft
    // tree alone.
    recipe->SetEnabled(true);
    if (Game* game = Game::PeekInstance()) game->NotifyStorageChanged(recipe->product);
    const ResourceType* product = recipe->GetProduct();
    if (!LevelConfig::Instance()->IsRodadTreeMode() || !product) return;

    std::string questName = "%1_%2";
    FormatArg(questName, product->name.ToString());
    FormatArg(questName, SignedId());
    QuestsManager* quests = QuestsManager::Instance();
    QuestInstance* quest = quests->CreateQuest(questName);
    quest->file = product->file;
    // Ties the quest to the recipe: RefreshTrees looks for a quest with this index to tell whether
    // the craft is still pending.
    quest->recipeIndex = recipe->index;
    quest->randomAwards = 0;
    quest->awards.experience = 20;
    const RodadTreeEntry* entry = GetRodadTreeEntry(recipe->treeColumn, recipe->treeRow);
    // The count comes from the tree cell, so "axe-3" asks for three. A recipe without a cell asks
    // for one.
    const int32_t required = entry ? entry->count : 1;

    // Shared by the branches below that want the product made. The spell branch leaves it out and
    // asks for casts alone.
    auto craft = [&]() {
        Ref<QuestRequireRodad> require(new QuestRequireRodad());
        require->resources.push_back(product->index);
        require->requiredCount = required;
        quest->requirements.push_back(require);
    };
    const std::string shown = product->titleKey.empty() ? product->title : product->titleKey;
    const bool magic = product->properties.bits.Has(PROPERTY_MAGIC);
    const bool arrow = product->properties.bits.Has(PROPERTY_ARROW);
    const char* title = "%RodadItemTitle,%1";
    const char* description = "%RodadItem";
    // The order of the tests decides: a magic creature item that also has an equip slot gets the
    // spell quest, because magic is tested first. Arrows are kept out of the equip branch and end
    // in the last one, which asks for crafting only.
    if (product->application == APPLICATION_BLOCK || product->application == APPLICATION_FURNITURE) {
        title = "%RodadAndBuildItemTitle,%1";
        description = "%RodadAndBuildItem";
        craft();
        Ref<QuestRequireBuildBlock> build(new QuestRequireBuildBlock());
        if (BlockType* block = CurrentWorld->GetBlockType(product->buildBlockIndex)) build->blocks.push_back(block);
        build->requiredCount = required;
        quest->requirements.push_back(build);
    } else if (product->application == APPLICATION_CREATURE && magic) {
        title = "%UseMagicItemTitle,%1";
        description = "%UseMagicItem";
        Ref<QuestRequireCastSpell> cast(new QuestRequireCastSpell());
        const std::vector<int32_t>& named = product->properties.FindValue(PROPERTY_MAGIC_ITEM).propertyIds;
        cast->props.push_back(named.empty() ? 0 : named.front());
        cast->requiredCount = required;
        quest->requirements.push_back(cast);
    } else if (product->application == APPLICATION_CREATURE && product->equipSlot != SLOT_NONE && !arrow) {
        title = "%RodadAndEquipItemTitle,%1";
        description = "%RodadAndEquipItem";
        craft();
        Ref<QuestRequireCharItemClass> wear(new QuestRequireCharItemClass());
        wear->resources.push_back(product->index);
        quest->requirements.push_back(wear);
    } else if (product->application == APPLICATION_FOOD) {
        title = "%RodadFoodTitle,%1";
        description = "%RodadFood";
        craft();
    } else {
        craft();
    }
    quest->titleKey = title;
    FormatArg(quest->titleKey, shown);
    quest->descKey = description;
    // Runs once the keys and requirements are in place, and the quest is activated last, when it
    // is complete.
    quest->FormatText();
    quests->ActivateQuest(quest);
}

void Reciper::OnRodadQuestCompleted(int recipeIndex, std::vector<Recipe*>& opened) {
    if (!LevelConfig::Instance()->IsRodadTreeMode()) return;
    Recipe* recipe = CurrentWorld && IsValidRecipeIndex(CurrentWorld->recipes, recipeIndex)
                         ? &CurrentWorld->recipes[static_cast<size_t>(recipeIndex)]
                         : nullptr;
    const RodadTreeEntry* entry = recipe ? GetRodadTreeEntry(recipe->treeColumn, recipe->treeRow) : nullptr;
    if (!entry) return;
    // Must be set before the loop, since GetReadyRecipe looks at this flag when it checks the
    // successors' predecessors.
    recipe->crafted = true;
    for (const RodadTreeLink& link : entry->successors) {
        Recipe* ready = GetReadyRecipe(link.column, link.row);
        if (!ready) continue;
        AnnounceRecipe(ready->index);
        // Added even when AnnounceRecipe returned early because the recipe was already enabled, so
        // the list holds what is ready, not just what is new.
        opened.push_back(ready);
    }
}

// Takes the index before the tier, as TechLink does. Recipes outside the tree carry -1 for both
// and get null.
TechNode* Reciper::GetTechNode(int index, int tier) {
    if (tier < 0 || tier >= TECH_TIERS || index < 0 || static_cast<size_t>(index) >= techTree[tier].size())
        return nullptr;
    return &techTree[tier][static_cast<size_t>(index)];
}

TechNode* Reciper::FindTechNodeByHash(uint32_t hash) {
    for (std::vector<TechNode>& tier : techTree)
        for (TechNode& node : tier)
            if (node.name.hash == hash) return &node;
    return nullptr;
}

void Reciper::StartResearch(TechNode& node) {
    // Nodes already in research or done are left as they are, so callers may pass them again
    // without a second quest.
    if (node.state != TECH_LOCKED || node.recipes.empty()) return;
    const ResourceType* icon = node.recipes.front()->GetProduct();
    // Checked before the state changes: if the first recipe has no product, the node stays locked
    // and nothing is enabled.
    if (!icon) return;
    node.previousState = TECH_LOCKED;
    node.state = TECH_RESEARCHING;
    for (Recipe* recipe : node.recipes) recipe->SetEnabled(true);

    std::string questName = "%1_%2";
    FormatArg(questName, node.name.ToString());
    FormatArg(questName, SignedId());
    QuestsManager* quests = QuestsManager::Instance();
    QuestInstance* quest = quests->CreateQuest(questName);
    quest->file = icon->file;
    // The quest stands for a node and not for one recipe; the requirement below names the node by
    // index and tier.
    quest->recipeIndex = -1;
    quest->randomAwards = 0;
    quest->awards.experience = 200;
    quest->titleKey = "%ExploreTechnologyTitle,#%1";
    FormatArg(quest->titleKey, node.name.ToString());
    quest->descKey = "%ExploreTechnology";
    Ref<QuestRequireTechnology> require(new QuestRequireTechnology());
    require->techIndex = node.index;
    require->tier = node.tier;
    quest->requirements.push_back(require);
    quest->FormatText();
    quests->ActivateQuest(quest);
    quests->ActivateQuestsByTech(node.name.hash);
}

void Recipe::AdvanceTechResearch(bool perUnit) {
    if (!LevelConfig::Instance()->IsTechTreeMode()) return;
    Reciper* book = Reciper::Instance();
    TechNode* node = book->GetTechNode(techIndex, techTier);
    // Crafts for a locked or finished node add no progress and send no technology event.
    if (!node || node->state != TECH_RESEARCHING) return;
    crafted = true;
    float step = ResearchStep(static_cast<int>(node->recipes.size()), rodadCount);
    // Spreads one craft over its units: with a product count of 4 each unit adds a quarter of the
    // step. ParseRecipe keeps the count at 1 or more, so the division holds.
    if (perUnit) step /= static_cast<float>(productCount);
    node->progress += step;
    // Completion comes before the event, so quests that look at the node see its final state.
    if (node->progress >= Reciper::RESEARCH_DONE) book->CompleteResearch(*node);
    QuestsManager::Instance()->OnGameEvent(QUEST_EVENT_TECHNOLOGY, {TaggedValue::FromIntPair({techIndex, techTier})});
}

void Reciper::CompleteResearch(TechNode& node) {
    if (node.state == TECH_RESEARCHED) return;
    node.previousState = node.state;
    // The last step can overshoot, so the progress is set to a full 1.
    node.progress = 1.0f;
    node.state = TECH_RESEARCHED;
    // The loop runs over a copy and does not depend on the node's own list while StartResearch
    // enables recipes and activates quests.
    const std::vector<TechLink> successors = node.successors;
    for (const TechLink& link : successors) {
        TechNode* next = GetTechNode(link.index, link.tier);
        // With predecessors A and B, finishing A leaves the successor locked and finishing B
        // starts it. The state set above is what makes this node count as done.
        if (next && next->state == TECH_LOCKED && AllResearched(next->predecessors, *this)) StartResearch(*next);
    }
}

// Gates are compared for equality, so a rise from level 3 to 5 needs a call for 4 as well.
// Predecessors are not asked for here.
void Reciper::StartResearchForLevel(int level) {
    for (std::vector<TechNode>& tier : techTree)
        for (TechNode& node : tier)
            if (node.levelGate == level) StartResearch(node);
}

// Sets the states directly instead of going through StartResearch, so no research quests are
// created. Every node is marked done, but recipes that are not allowed or whose product is
// unavailable stay off.
void Reciper::ResearchAll() {
    for (std::vector<TechNode>& tier : techTree) {
        for (TechNode& node : tier) {
            node.state = TECH_RESEARCHED;
            node.progress = 1.0f;
            for (Recipe* recipe : node.recipes) {
                ResourceType* product = recipe->GetProduct();
                if (!recipe->allowed || !product || !product->available) continue;
                recipe->SetEnabled(true);
                product->unseen = false;
            }
        }
    }
}

// Afterwards previousState equals state in all nodes, so a later difference shows what has changed
// since.
void Reciper::SnapshotTechStates() {
    for (std::vector<TechNode>& tier : techTree)
        for (TechNode& node : tier) node.previousState = node.state;
}

float Reciper::PendingResearchProgress(const TechLink& link) {
    const TechNode* node = GetTechNode(link.index, link.tier);
    if (!node) return 0.0f;
    const int count = static_cast<int>(node->recipes.size());
    float total = 0.0f;
    for (const Recipe* recipe : node->recipes) {
        // Forecasts the progress the queued crafts would add, without what the node already has.
        // Counting starts at 1 because OnCrafted raises the count before the step is taken: with
        // three crafts done and two queued, the steps are those of the fourth and fifth.
        const int queued = recipe->CountQueuedCrafts();
        for (int i = 1; i <= queued; ++i)
            total += ResearchStep(count, recipe->rodadCount + i) / static_cast<float>(recipe->productCount);
    }
    return total;
}

bool Reciper::AllTechRecipesCrafted() const {
    if (!LevelConfig::Instance()->IsTechTreeMode()) return false;
    for (const std::vector<TechNode>& tier : techTree)
        for (const TechNode& node : tier)
            for (const Recipe* recipe : node.recipes)
                if (recipe->rodadCount <= 0) return false;
    return true;
}

// Brings recipes and trees back into agreement when their states do not match, for instance an
// enabled recipe whose quest is gone or a researched node whose successors are still locked.
void Reciper::RefreshTrees() {
    const LevelConfig* level = LevelConfig::Instance();
    if (level->IsRodadTreeMode()) {
        for (int column = 0; column < RODAD_COLUMNS; ++column) {
            for (RodadTreeEntry& entry : rodadTree[column]) {
                Recipe* recipe = entry.recipe;
                if (!recipe || recipe->crafted) continue;
                if (!recipe->enabled) {
                    for (const RodadTreeLink& link : entry.successors) {
                        const RodadTreeEntry* next = GetRodadTreeEntry(link.column, link.row);
                        // An enabled successor shows that play has already passed this recipe, so
                        // it is enabled and marked crafted without a quest.
                        if (next && next->recipe && next->recipe->enabled) {
                            recipe->SetEnabled(true);
                            recipe->crafted = true;
                            break;
                        }
                    }
                    continue;
                }
                // The quest still exists, so the craft is simply not finished yet.
                if (QuestsManager::Instance()->FindQuestOfRecipe(recipe->index)) continue;
                std::vector<Recipe*> opened;
                // Enabled, not crafted and without a quest: treated as if its quest had just been
                // completed, which opens the successors. The list of opened recipes is not used
                // here.
                OnRodadQuestCompleted(recipe->index, opened);
                // Ends the walk through this column, so one call completes at most one such recipe
                // per column.
                break;
            }
        }
    } else if (level->IsTechTreeMode()) {
        for (std::vector<TechNode>& tier : techTree) {
            for (TechNode& node : tier) {
                if (node.state != TECH_RESEARCHING && node.state != TECH_RESEARCHED) continue;
                // A node in research or done must have its recipes enabled; this catches up those
                // that are not.
                for (Recipe* recipe : node.recipes)
                    if (!recipe->enabled) recipe->SetEnabled(true);
                if (node.state != TECH_RESEARCHED) continue;
                const std::vector<TechLink> successors = node.successors;
                for (const TechLink& link : successors) {
                    TechNode* next = GetTechNode(link.index, link.tier);
                    if (next && next->state == TECH_LOCKED && AllResearched(next->predecessors, *this))
                        StartResearch(*next);
                }
            }
        }
    }
}
