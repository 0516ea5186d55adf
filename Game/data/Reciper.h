// The recipe book: it decides when recipes become available. In sandbox mode
// it hands recipes out group by group; in the tree modes it drops new start
// recipes of the craft tree as "recipe" objects; in every mode it drops skill
// scrolls as the colony gathers resources. It holds the craft tree (five
// columns) and the technology tree (four tiers) and saves its counters and
// the research progress with the game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class Recipe;
class engFile;

struct RodadTreeLink {
    int32_t row = 0;
    int32_t column = 0;
};

// One cell of a craft-tree column.
struct RodadTreeEntry {
    // The recipe producing the cell's resource; null for an empty cell or a
    // resource nothing produces.
    Recipe* recipe = nullptr;
    std::vector<RodadTreeLink> successors;
    std::vector<RodadTreeLink> predecessors;
    int32_t count = 1;
    bool linkLeft = false;
    bool linkRight = false;
};

struct TechLink {
    int32_t index = 0;
    int32_t tier = 0;
};

enum TechState : int32_t {
    TECH_LOCKED = 0,
    TECH_RESEARCHING = 1,
    TECH_RESEARCHED = 2,
};

// One node of a technology tier: the recipes it researches.
struct TechNode {
    HashStringBase<32> name;
    std::string title;
    int32_t index = 0;
    int32_t tier = 0;
    std::vector<Recipe*> recipes;
    std::vector<TechLink> successors;
    std::vector<TechLink> predecessors;
    float progress = 0.0f;
    int32_t state = TECH_LOCKED;
    int32_t previousState = TECH_LOCKED;
    // The clan level whose reaching starts the research; -1 none.
    int32_t levelGate = -1;
    bool linkLeft = false;
    bool linkRight = false;
    bool chainDown = true;
    // The page of recipe icons the technology chart shows; 0 first.
    int32_t iconPage = 0;
};

class Reciper : public ReferenceCount, public IInstance<Reciper> {
public:
    static constexpr int RODAD_COLUMNS = 5;
    static constexpr int TECH_TIERS = 4;
    // A node is complete once research reaches this.
    static constexpr float RESEARCH_DONE = 0.96f;

    // In sandbox mode every allowed recipe of the current World is shown,
    // not enabled, to be handed out by EnableRecipeGroup.
    Reciper();
    Reciper(const Reciper&) = delete;
    Reciper& operator=(const Reciper&) = delete;

    // Sandbox unlocking: the recipe enabled, or -1.
    int EnableRecipeGroup();
    // Counts a gain and drops new recipes and skill scrolls at the cell
    // ((0, 0) for none). resource -1 counts nothing but may still drop.
    void OnResourceGained(const vec2<int>& cell, int resource);

    // A random allowed recipe's product that lacks "magic"; -1 when none.
    int RandomPrizeResource();

    void Save(engFile& stream);
    // False when the stream ends early; values read before stay.
    bool Load(engFile& stream);

    // The trees, rebuilt for every level (tree modes only).
    void ReloadTrees();
    void RelocalizeTechNodes();
    RodadTreeEntry* GetRodadTreeEntry(int column, int row);
    // The entry's recipe once every recipe leading to it is enabled and
    // crafted; null otherwise.
    Recipe* GetReadyRecipe(int column, int row);
    void MarkRodadTreeStarts();
    // Enables a recipe and, in craft-tree mode, creates its craft quest.
    void AnnounceRecipe(int recipeIndex);
    // Advances the craft tree past a completed craft quest; the recipes it
    // opens are appended to opened.
    void OnRodadQuestCompleted(int recipeIndex, std::vector<Recipe*>& opened);
    TechNode* GetTechNode(int index, int tier);
    TechNode* FindTechNodeByHash(uint32_t hash);
    void StartResearch(TechNode& node);
    void CompleteResearch(TechNode& node);
    void StartResearchForLevel(int level);
    void ResearchAll();
    void SnapshotTechStates();
    // What the queued crafts of the node's recipes will add.
    float PendingResearchProgress(const TechLink& node);
    bool AllTechRecipesCrafted() const;
    // Repairs the tree state after a save game was loaded.
    void RefreshTrees();

    std::vector<RodadTreeEntry> rodadTree[RODAD_COLUMNS];
    std::vector<TechNode> techTree[TECH_TIERS];
    int32_t skillScrollDrops = 1;
    int32_t gainCount = 0;
    int32_t sandboxGroup = 1;
    int32_t sandboxPicks = 0;
    int32_t recipeDrops = 1;

private:
    void DropAt(const vec2<int>& cell, int resource, int recipeIndex);
    void LinkRodadTree();
    void LinkTechTree();
    friend void BuildRodadTree();
    friend class TechTreeBuilder;
};

// Recipe queries over the current World's table.
bool CollectRecipesOfGroup(std::vector<int>& out, int group);
bool CollectCraftedRecipes(std::vector<int>& out);
// The earliest member of index's priority chain among the candidates.
int PickByPriority(const std::vector<int>& candidates, int index);
int RandomNonMagicProduct();
int RandomCraftedProduct();
int FindRecipeProducing(int resource);
bool IsRecipeEnabled(int index);
void EnableRecipe(int index);
void DisableRecipeByName(uint32_t nameHash);

// Builders of the trees from "data/<planet>_crafttree.csv" and
// "data/<planet>_techtree.csv" (else "data/default_techtree.csv").
void BuildRodadTree();
class TechTreeBuilder {
public:
    static void Build();
};
// "data/tech_locale.csv": node names to their texts.
void LoadTechLocale();
// The tech-locale text of a name hash; null when there is none.
const std::string* FindTechLocaleText(uint32_t hash);
// techtreev2baseprocent / (sqrt(craftCount) x recipeCount); 0 for no crafts.
float ResearchStep(int recipeCount, int craftCount);
