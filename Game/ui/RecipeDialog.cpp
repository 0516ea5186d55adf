/*
 * Fills and runs the cards that describe one resource. Open looks up the resource and the recipe
 * that makes it, fills texts, stat groups and grid, then starts the fade-in; the spell and skill
 * cards replace Open with shorter versions and share the rest. The grid's pictures are not layout
 * content: FillGrid puts them in icons, Update runs their glows, and ItemDrawListener paints them
 * as the layout draws its objects. Closing takes two steps, as OnButton starts a fade-out and sets
 * closeResult, and Update reports ok once the layout has no animations left.
 */
#include "ui/RecipeDialog.h"

#include <algorithm>
#include <cmath>

#include "Platform.h"
#include "data/BlockType.h"
#include "data/GameSettings.h"
#include "data/Recipe.h"
#include "data/Reciper.h"
#include "data/ResourceType.h"
#include "framework/core/AppContext.h"
#include "framework/core/SharedNames.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TaggedValue.h"
#include "framework/core/TextConverter.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "quests/QuestsManager.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

constexpr float kFadeInSeconds = 0.2f;
constexpr float kFadeOutSeconds = 0.5f;
constexpr float kOffDesktopScale = 0.9f;
constexpr int kGridCells = 9;

std::wstring Wide(const std::string& text) { return TextConverter::Instance()->Utf8ToWide(text.c_str()); }

int Round(float value) { return static_cast<int>(std::floor(value + 0.5f)); }
int Whole(float value) { return static_cast<int>(value); }

std::wstring Number(int value) { return std::to_wstring(value); }
std::wstring Percent(int value) { return std::to_wstring(value) + L"%"; }

float Value(const ResourceType& resource, int property, float fallback) {
    return resource.properties.GetFloat(property, 1.0f, fallback);
}

// Takes a null object, so callers can pass the result of a lookup straight in and a layout that
// lacks the object just shows nothing for it.
void Send(engLayoutObject* object, int kind, const TaggedValue& value) {
    if (object) object->ApplyValue(kind, value);
}

// The resource placed in the grid cell (1 to 9) by the recipe; -1 none.
int IngredientAt(const Recipe& recipe, int cell) {
    // The first ingredient listed for the cell wins.
    for (const RecipeIngredient& ingredient : recipe.ingredients)
        if (ingredient.cell == cell) return ingredient.resource;
    return -1;
}

}  // namespace

// Indexed by StatKind, so the order must follow the enum. The strings are looked up as vars in the
// layout and must keep the layout's spelling, "minning" included.
const char* const RecipeDialog::STAT_OBJECTS[STAT_KIND_COUNT] = {
    "armor", "damage", "durability", "feeding", "minning", "comfort", "lumbering", "healing", "accuracy", "distance"};

RecipeDialog::StatScales RecipeDialog::statScales;
bool RecipeDialog::statScalesFixed = false;

RecipeDialog::RecipeDialog(const std::string& layoutName) : Dialog(false, layoutName) {
    hint = SharedRef<engLayoutHint>(new engLayoutHint(layout, "", 0.3f, engLayoutHint::TRIGGER_REST_OR_PRESS));
    hint->RegisterHints();
    if (layout) {
        // The layout owns its listener.
        layout->SetListener(new ItemDrawListener(this));
        const GameSettings* settings = GameSettings::PeekInstance();
        // Set before any Open, because StartAppearance reads the layout's scale both for centring
        // and as the end of the zoom.
        if (settings && !settings->IsDesktopDevice()) layout->SetScale(kOffDesktopScale);
    }
}

RecipeDialog::~RecipeDialog() {
    // The layout outlives this body for a moment: its listener must not
    // reach back into a card being taken apart.
    if (layout) layout->SetListener(nullptr);
    hint = SharedRef<engLayoutHint>();
    icons.clear();
}

// ---- Layout helpers -----------------------------------------------------------------

engLayoutObject* RecipeDialog::Find(const char* var) const { return layout ? layout->FindObject(var) : nullptr; }

void RecipeDialog::SetText(const char* var, const std::wstring& text) const {
    Send(Find(var), engLayoutRequest::KIND_VALUE, TaggedValue::FromWideString(text));
}

void RecipeDialog::SetVisible(const char* var, bool visible) const {
    Send(Find(var), engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(visible));
}

void RecipeDialog::PlayAppearSound() {
    if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("info_appear", vec2<float>());
}

// The smaller side of the object is measured against the larger side of the picture: a 128 x 64
// picture in a 96 x 80 object gets 80 / 128 = 0.625. The cap of 1 keeps small pictures from being
// enlarged, and a resource without a picture keeps the scale 1.
void RecipeDialog::ShowResourceIcon(engLayoutObject* object, const ResourceType& resource) {
    if (!object) return;
    Send(object, engLayoutRequest::KIND_VALUE, TaggedValue::FromString(resource.file));
    float scale = 1.0f;
    if (resource.mainImage) {
        const vec2<int> picture = resource.mainImage->GetSize();
        const float larger = static_cast<float>(std::max(picture.x, picture.y));
        const vec2<float>& size = object->GetSize();
        if (larger > 0.0f) scale = std::min(1.0f, std::min(size.x, size.y) / larger);
    }
    Send(object, engLayoutRequest::KIND_SCALE, TaggedValue::FromList({TaggedValue(scale), TaggedValue(scale)}));
}

// ---- Stats --------------------------------------------------------------------------

void RecipeDialog::FixStatScales() {
    if (statScalesFixed) return;
    // Set before the world is looked at, so an Open without a world leaves the scales at 0 until
    // ForgetStatScales is called.
    statScalesFixed = true;
    statScales = StatScales();
    const World* world = CurrentWorld;
    if (!world) return;
    for (const ResourceType& resource : world->resources) {
        const PropertyBits& bits = resource.properties.bits;
        // Armor, damage and the two tool scales count only for creature resources, comfort only
        // for the others. One resource with the property is enough, as the scale is a fixed number
        // and not a maximum over the table.
        if (resource.application == APPLICATION_CREATURE) {
            if (bits.Has(PROPERTY_ARMOR)) statScales.armor = 20.0f;
            if (bits.Has(PROPERTY_ATTACK)) statScales.damage = 10.0f;
            if (bits.Has(PROPERTY_APPLY_TOOL1)) statScales.mining = 10.0f;
            if (bits.Has(PROPERTY_APPLY_TOOL2)) statScales.lumbering = 10.0f;
        } else if (bits.Has(PROPERTY_COMFORT)) {
            statScales.comfort = 10.0f;
        }
    }
}

// Turns property bits into display lines, with at most one line of a kind. The raw values are
// fractions or factors, so they are scaled first: armor 0.33 becomes 6.6 and shows as 7, a tool
// speed of 1.25 becomes 12.5 and is cut to 12.
std::vector<RecipeDialog::StatLine> RecipeDialog::CollectStatLines(const ResourceType& resource) {
    std::vector<StatLine> lines;
    const PropertyBits& bits = resource.properties.bits;
    const auto add = [&lines](int kind, std::wstring text) { lines.push_back(StatLine{kind, std::move(text)}); };
    if (resource.application == APPLICATION_CREATURE) {
        if (bits.Has(PROPERTY_ARMOR)) add(STAT_ARMOR, Number(Round(Value(resource, PROPERTY_ARMOR, 1.0f) * 20.0f)));
        if (bits.Has(PROPERTY_ATTACK)) {
            const float attack = Value(resource, PROPERTY_ATTACK, 1.0f);
            // Arrows and bullets show a rounded bonus, other resources a truncated plain number:
            // an attack of 0.25 reads "+3" on an arrow and "2" otherwise. With
            // PROPERTY_MAGIC_ELEXIR and neither of those bits there is no damage line.
            if (bits.Has(PROPERTY_ARROW) || bits.Has(PROPERTY_BULLET))
                add(STAT_DAMAGE, L"+" + Number(Round(attack * 10.0f)));
            else if (!bits.Has(PROPERTY_MAGIC_ELEXIR))
                add(STAT_DAMAGE, Number(Whole(attack * 10.0f)));
        }
        if (bits.Has(PROPERTY_APPLY_TOOL1))
            add(STAT_MINING, Number(Whole(Value(resource, PROPERTY_SPEED, 1.0f) * 10.0f)));
        if (bits.Has(PROPERTY_APPLY_TOOL2)) {
            const int lumbering = Whole(Value(resource, PROPERTY_SPEED, 1.0f) * 10.0f);
            // A speed below 0.1 comes out as 0 and the line is left out, whereas the mining line
            // is shown even at 0.
            if (lumbering > 0) add(STAT_LUMBERING, Number(lumbering));
        }
    }
    if (bits.Has(PROPERTY_COMFORT)) add(STAT_COMFORT, Number(Whole(Value(resource, PROPERTY_COMFORT, 1.0f) * 10.0f)));
    if (bits.Has(PROPERTY_SATIETY)) add(STAT_FEEDING, Number(Whole(Value(resource, PROPERTY_SATIETY, 1.0f))));
    if (bits.Has(PROPERTY_WALL) || bits.Has(PROPERTY_DOOR)) {
        // A wall or door without a build block still gets its line, with 0.
        const BlockType* block = resource.GetBuildBlockType();
        add(STAT_DURABILITY, Number(Whole(block ? block->extract : 0.0f)));
    }
    if (bits.Has(PROPERTY_HEALT)) add(STAT_HEALING, Percent(Round(Value(resource, PROPERTY_HEALT, 1.0f) * 10.0f)));
    if (bits.Has(PROPERTY_ATTACK) && bits.Has(PROPERTY_MISSILE)) {
        // A magic staff shows its distance but no accuracy. An accuracy of 0.85 reads "85%".
        if (!bits.Has(PROPERTY_MAGIC_STAFF))
            add(STAT_ACCURACY, Percent(Round(Value(resource, PROPERTY_ACCURACY, 1.0f) * 100.0f)));
        add(STAT_DISTANCE, Number(Round(Value(resource, PROPERTY_DISTANCE, 3.0f))));
    }
    return lines;
}

// Taken by value because placed lines are erased from the list. The first group takes each line it
// has an object for and the second is offered what is left: if gr_info1 has only "armor", a
// healing line moves on to gr_info2.
void RecipeDialog::FillStatGroups(std::vector<StatLine> lines) {
    for (const char* groupVar : {"gr_info1", "gr_info2"}) {
        engLayoutObject* group = Find(groupVar);
        if (!group) continue;
        // Judged by the lines still unplaced, so the second group is hidden when the first has
        // taken them all.
        Send(group, engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(!lines.empty()));
        // Every row is hidden first, so that only those given a line below come back.
        for (int i = 0; i < group->GetChildCount(); ++i)
            Send(group->GetChild(i), engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(false));
        for (auto line = lines.begin(); line != lines.end();) {
            engLayoutObject* object = group->FindByVar(STAT_OBJECTS[line->kind]);
            if (!object) {
                ++line;
                continue;
            }
            Send(object->FindByVar("val"), engLayoutRequest::KIND_VALUE, TaggedValue::FromWideString(line->text));
            Send(object, engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(true));
            // erase returns the line after the removed one, so the iterator moves on by hand only
            // where a line is kept.
            line = lines.erase(line);
        }
    }
}

// ---- Open ---------------------------------------------------------------------------

void RecipeDialog::FillGrid(int recipeIndex, bool known) {
    // A known recipe fills icons and the hints; an unknown one only switches the marks on over
    // used cells and leaves icons as it was, which Open has emptied, so the listener has nothing
    // to draw. Without any recipe each cell gets an empty icon.
    engLayoutObject* grid = Find("recipe");
    engLayoutObject* marks = Find("qsign");
    const Recipe* recipe = FindRecipeByIndex(recipeIndex);
    if (!grid) return;
    for (int j = 0; j < grid->GetChildCount(); ++j) {
        // Children count from 0 and recipe cells from 1, so child 0 is cell 1 and child 8 is cell
        // 9.
        const int ingredient = recipe ? IngredientAt(*recipe, j + 1) : -1;
        const ResourceType* resource = GetResourceById(ingredient);
        if (recipe && !known) {
            // Where the ingredients go, not which they are.
            if (marks && j < kGridCells)
                Send(marks->GetChild(j), engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(resource != nullptr));
            continue;
        }
        ItemIcon icon;
        if (resource) {
            if (hint.Get()) hint->SetText(grid->GetChild(j), Wide(resource->title));
            // The cell works on its own clone because DrawObject changes the sprite's scale,
            // position and colour.
            if (resource->mainImage) icon.sprite = Ref<Sprite>(resource->mainImage->Clone());
            if (resource->properties.bits.Has(PROPERTY_SHINE)) {
                if (engParticleEmitterRef* glow = engParticleManager::Instance()->CreateEmitter("res_glow_invent")) {
                    icon.glow.reset(glow);
                    icon.glow->Start(icon.glow->position);
                    // A random wait, counted down in Update, keeps several glowing cells from
                    // running in step.
                    icon.glowDelay = Platform::rand_float() * 3.0f;
                }
            }
        }
        // Pushed for empty cells too: DrawObject finds an icon by the child's index, and a skipped
        // cell would shift all later pictures.
        icons.push_back(std::move(icon));
    }
}

// Every opening fades in; with openMode 1 the card also grows from nothing while flying from
// zoomStart to the screen's centre. The target is worked out from the scaled size: on a screen
// 1280 wide, a layout 500 wide at scale 0.9 lands at x = 640 - 225 = 415.
void RecipeDialog::StartAppearance() {
    engLayoutAnimation appearance;
    engLayoutAnimation::Value* fade = appearance.AddValueEased(engLayoutAnimation::PROP_FADE, "SineInOut");
    fade->SetStart(0.0f);
    fade->SetEnd(1.0f);
    fade->SetTime(kFadeInSeconds);
    if (openMode == 1) {
        const vec2<float>& scale = layout->GetScale();
        const vec2<float>& size = layout->GetSize();
        const int* screen = g_AppContext ? g_AppContext->GetScreenSize() : nullptr;
        const float w = screen ? static_cast<float>(screen[0]) : 0.0f;
        const float h = screen ? static_cast<float>(screen[1]) : 0.0f;
        const float x = std::floor(w * 0.5f + 0.5f) - std::floor(scale.x * size.x * 0.5f + 0.5f);
        const float y = std::floor(h * 0.5f + 0.5f) - std::floor(scale.y * size.y * 0.5f + 0.5f);
        engLayoutAnimation::Value* zoom = appearance.AddValueEased(engLayoutAnimation::PROP_SCALE, "SineInOut");
        zoom->SetStart(0.0f);
        // The zoom ends at the layout's own scale rather than 1, which would undo the smaller size
        // set off the desktop.
        zoom->SetEnd(scale.x);
        zoom->SetTime(zoomTime);
        engLayoutAnimation::Value* flight = appearance.AddValueEased(engLayoutAnimation::PROP_POS, "SineInOut");
        flight->SetStart(zoomStart);
        flight->SetEnd(vec2<float>(x, y));
        flight->SetTime(zoomTime);
    }
    layout->AddAnimation(appearance, 0, layout);
}

void RecipeDialog::Open() {
    if (!layout || !layout->IsValid()) return;
    FixStatScales();
    icons.clear();
    // Cleared before the Update below, since an ok left from an earlier showing could make Update
    // return early and skip Dialog::Update.
    closeResult = 0;
    PlayAppearSound();
    Dialog::Open();
    Update(0.0f);

    const ResourceType* resource = GetResourceById(selectedResource);
    const int recipeIndex = resource ? FindRecipeProducing(selectedResource) : -1;
    Recipe* recipe = FindRecipeByIndex(recipeIndex);
    if (CurrentWorld && resource) {
        if (recipe) {
            // Comes before known is worked out, so that a recipe learned by this very opening can
            // show its ingredients instead of the marks.
            if (enableOnShow && !recipe->enabled) EnableRecipe(recipe->index);
            // A recipe's quest is the one that carries the recipe.
            if (QuestsManager* quests = QuestsManager::PeekInstance())
                if (const QuestInstance* quest = quests->FindQuestOfRecipe(recipe->index))
                    quests->ActivateQuestByName(quest->name);
        }
        SetText("name", Wide(resource->title));
        // FormatArg works on a copy, which leaves the resource's own text ready for the next
        // opening.
        std::string desc = resource->desc;
        FormatArg(desc, resource->descParam1);
        FormatArg(desc, resource->descParam2);
        SetText("desc", Wide(desc));
        // A recipe yielding 4 shows "x4"; a yield of one, or no recipe, sets an empty text that
        // also wipes an earlier count.
        SetText("count", recipe && recipe->productCount > 1 ? L"x" + Number(recipe->productCount) : std::wstring());

        const bool station = recipe && recipe->rodadNeed != 0;
        SetVisible("req_group", station);
        if (station) {
            const char* key = RecipeStationKey(recipe->rodadNeed);
            SetText("req_text", key ? Wide(LocalizeUtf8(key)) : std::wstring());
        }
        FillStatGroups(CollectStatLines(*resource));
        ShowResourceIcon(Find("res_ico"), *resource);
        // A resource that no recipe makes counts as known, so it shows an empty grid and not the
        // marks.
        const bool known = !recipe || recipe->enabled;
        SetVisible("qsign", !known);
        FillGrid(recipeIndex, known);
    }
    // Runs even when no resource was found, so the card still appears.
    StartAppearance();
    layout->ClearEvents();
}

// ---- Frame --------------------------------------------------------------------------

int RecipeDialog::OnButton(const engLayoutRequest& event) {
    // Clicks are dropped while an animation runs, so the card cannot be closed during its fade-in
    // and a second click cannot restart the fade-out.
    if (event.IsClick() && layout && !layout->HasAnimations()) {
        engLayoutAnimation fading;
        engLayoutAnimation::Value* fade = fading.AddValueEased(engLayoutAnimation::PROP_FADE, "SineOut");
        // Starts from the present alpha, so a card that is not fully opaque does not flash up
        // first.
        fade->SetStart(layout->GetAlpha());
        fade->SetEnd(0.0f);
        fade->SetDelay(0.0f);
        fade->SetTime(kFadeOutSeconds);
        layout->AddAnimation(fading, 0, layout);
        closeResult = HASH_OK;
    }
    // The click itself closes nothing; Update returns the result after the fade.
    return 0;
}

// Glows whose delay is still running only count down and start to advance on a later call. The ok
// is held back until the layout's animations are over, so the owner does not drop the card in the
// middle of its fade.
int RecipeDialog::Update(float dt) {
    if (hint.Get()) hint->Update(dt);
    for (ItemIcon& icon : icons) {
        if (!icon.glow) continue;
        if (icon.glowDelay > 0.0f)
            icon.glowDelay -= dt;
        else
            icon.glow->Update(dt);
    }
    if (closeResult == HASH_OK && layout && !layout->HasAnimations()) return static_cast<int>(HASH_OK);
    return Dialog::Update(dt);
}

// The hint sees the pointer even while the card takes no input yet; only the buttons wait for
// inputActive.
bool RecipeDialog::OnInput(int kind, int x, int y) {
    if (hint.Get()) hint->OnPointer(kind, x, y);
    if (!inputActive) return false;
    return Dialog::OnInput(kind, x, y);
}

// ---- Drawing ------------------------------------------------------------------------

bool RecipeDialog::ItemDrawListener::DrawObject(engLayoutObject* object, bool before) {
    // Returns the object's own visible flag on every path, so the listener adds drawing without
    // changing what the layout shows. The icon is painted in the pass after the object, which puts
    // it on top.
    const bool visible = object->GetFlag(engLayoutObject::FLAG_VISIBLE);
    if (before || !owner || object->GetVar() != "ico") return visible;
    const int index = object->GetIndexInParent();
    // An unknown recipe leaves icons empty, and the bounds test then ends the drawing here.
    if (index < 0 || static_cast<size_t>(index) >= owner->icons.size()) return visible;
    ItemIcon& icon = owner->icons[static_cast<size_t>(index)];
    if (!icon.sprite) return visible;
    const float layoutScale = layout ? layout->GetScale().x : 1.0f;
    Sprite& sprite = *icon.sprite;
    const vec2<int> size = sprite.GetSize();
    const int larger = std::max(size.x, size.y);
    // Pictures up to 65 pixels keep their size and larger ones are brought down to 65: a 130 pixel
    // picture gets 0.5. The test also keeps a size of 0 out of the division.
    const float fit = larger < 66 || larger <= 0 ? 1.0f : 65.0f / static_cast<float>(larger);
    const vec2<float> at = object->GetWorldPosition();
    icon.x = at.x;
    icon.y = at.y;
    TBaseColor<int> color;
    object->GetDrawColor(color);
    icon.color = color;
    sprite.SetScale(fit * layoutScale);
    sprite.SetPosition(at);
    sprite.SetColor(color);
    sprite.Draw(false);
    if (icon.glow) {
        // Move is given an offset, not a target: from (100, 50) to (130, 50) it gets (30, 0).
        icon.glow->Move(at - icon.glow->position);
        icon.glow->SetScale(layoutScale);
        // A step of zero, because the glow's time is already advanced in RecipeDialog::Update; a
        // real step here would run it twice as fast.
        icon.glow->Update(0.0f);
        icon.glow->Draw();
    }
    return visible;
}

// ---- The spell card -----------------------------------------------------------------

void MagicDescDialog::Open() {
    // Does not go through RecipeDialog::Open, so there are no stat lines, grid or opening
    // animation of that class. The resource is reached through its recipe, and when no recipe
    // makes it the texts and icon are left untouched.
    if (!layout || !layout->IsValid()) return;
    closeResult = 0;
    PlayAppearSound();
    const int recipeIndex = selectedResource >= 0 ? FindRecipeProducing(selectedResource) : -1;
    Recipe* recipe = FindRecipeByIndex(recipeIndex);
    const ResourceType* resource = recipe ? recipe->GetProduct() : nullptr;
    World* world = CurrentWorld;
    if (world && resource) {
        if (enableOnShow && !recipe->enabled) EnableRecipe(recipe->index);
        SetText("name", Wide(resource->title));
        SetText("desc", Wide(resource->desc));
        ShowResourceIcon(Find("res_ico"), *resource);
        const bool magic = resource->properties.bits.Has(PROPERTY_MAGIC);
        if (magic) {
            const std::vector<int32_t>& named = resource->properties.FindValue(PROPERTY_MAGIC_ITEM).propertyIds;
            // The spell's cost is kept on an item, found by the first id listed in the magic
            // property, or by 0 when the list is empty. A cost of 12.8 shows as 12, and no item
            // shows as 0.
            const Item* item = world->FindItemWithProperty(named.empty() ? 0 : named.front());
            const int cost = item ? Whole(item->GetFloat(PROPERTY_USE_MANA, 1.0f, 0.0f)) : 0;
            if (engLayoutObject* mana = Find("mana"))
                Send(mana->FindByVar("manaCount"), engLayoutRequest::KIND_VALUE,
                     TaggedValue::FromWideString(Number(cost)));
        }
        SetVisible("mana", magic);
    }
    layout->ClearEvents();
    Dialog::Open();
}

// ---- The skill card -----------------------------------------------------------------

void SkillDescDialog::Open() {
    // Reads the resource directly, so unlike the spell card it needs no recipe, and enableOnShow
    // has no effect here.
    if (!layout || !layout->IsValid()) return;
    closeResult = 0;
    PlayAppearSound();
    const ResourceType* resource = GetResourceById(selectedResource);
    if (CurrentWorld && resource) {
        SetText("name", Wide(resource->title));
        SetText("desc", Wide(resource->desc));
        // This object goes by the var "ico", which the draw listener also looks for; as this Open
        // puts nothing in icons, the listener paints nothing over it.
        ShowResourceIcon(Find("ico"), *resource);
    }
    Dialog::Open();
}
