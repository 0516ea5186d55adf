// The game data the build ships, loaded from the archives as the game loads
// it: tuning parameters, templates, creatures, every level file, the resource
// and recipe tables, and both trees of every planet, without one warning or
// error line and with every text key localised.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "ShippedWorldFixture.h"
#include "framework/media/SpineAnimationEntity.h"
#include "session/Animator.h"
#include "session/Sounds.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/StringTable.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "framework/media/engImage.h"
#include "world/Parallax.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Skills.h"

namespace {

// Problems reach these tests by two ways: message lines kept by the Messager, which Messages()
// copies out, and the fixture's log. A load may report through either, so several tests check
// both.
class ShippedData : public shippedtest::ShippedWorldTest {
protected:
    // The Messager may not exist, hence the null check; that counts as no messages.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        if (Messager* messager = Messager::PeekInstance())
            for (const MessageEntry& line : messager->lines) out.push_back(line.text);
        return out;
    }
    // A "%key" text localises to something other than the missing marker.
    void ExpectLocalised(const std::string& text) {
        // Testing for empty first keeps the character check from reading a text that has none.
        // Plain text passes unchecked, and for "%abc" the key looked up is "abc", without the
        // percent sign.
        if (text.empty() || text[0] != '%') return;
        EXPECT_NE(LocalizeUtf8(text.c_str() + 1), "NOT_FOUND") << text;
    }
};

// Compares the names written in the file with those the engine declares. Equal sets mean that none
// is missing and none is unknown; the separate element count shows that none is written twice,
// which a set alone would hide.
TEST_F(ShippedData, TheTuningFileSetsEveryParameterOnce) {
    engXml document;
    ASSERT_TRUE(document.LoadFile("data/world.xml"));
    std::set<std::string> written;
    int elements = 0;
    // The search starts at the first "param" but then steps to a sibling of any name, so a stray
    // element after it is counted too and breaks the expected total.
    for (engXmlNode e = document.root.FirstChildElement("param"); e.IsValid(); e = e.NextSiblingElement(), ++elements) {
        std::string name;
        e.GetAttribute("name", name);
        written.insert(name);
    }
    std::set<std::string> parameters;
// The parameter list is a macro that applies its argument to each entry. Passing this one turns
// each entry's name into a string, so the set follows the list in the code without a second copy
// of it.
#define TOLVANE_CONFIG_NAME(type, name) parameters.insert(#name);
    TOLVANE_CONFIG_PARAMETERS(TOLVANE_CONFIG_NAME)
#undef TOLVANE_CONFIG_NAME
    EXPECT_EQ(parameters.size(), 103u);
    // This compares both ways: a parameter added to the code needs an element in the file and the
    // reverse. The fixed 103 above and below must then change as well.
    EXPECT_EQ(written, parameters);
    EXPECT_EQ(elements, 103);

    const Config& config = *new Config("data/world.xml");
    // These values come from the loaded object, not from the raw XML, so they show that the
    // numbers were read and stored.
    EXPECT_GT(config.blocksize, 0);
    EXPECT_GT(config.dayLength, 0.0f);
    EXPECT_GT(config.skillscrollproportion, 0);
    EXPECT_GT(config.techtreev2baseprocent, 0.0f);
    // The message after << is built only when the check fails, so front() isn't called on an empty
    // list. The same pattern closes most tests here.
    EXPECT_TRUE(log->Problems().empty()) << log->Problems().front();
}

TEST_F(ShippedData, TemplatesCreaturesAndEveryLevelLoadClean) {
    const XmlLoader* loader = XmlLoader::Instance();
    EXPECT_TRUE(loader->templates.loaded);
    EXPECT_FALSE(loader->creatureNodes.empty());
    const PlanetTypes* planets = PlanetTypes::Instance();
    ASSERT_FALSE(planets->planets.empty());
    for (const PlanetType& planet : planets->planets) {
        // A planet keeps the bare key, which is localised here. A level's name further down is
        // already localised, so it is compared with the missing marker directly.
        EXPECT_NE(LocalizeUtf8(planet.localName.c_str()), "NOT_FOUND") << planet.name.text;
        EXPECT_FALSE(PlanetTypes::Instance()->GetPlanetName(planet.id).empty());
    }
    new Config("data/world.xml");
    // The level files are listed by hand, so a new level must be added here to be checked.
    for (const char* file : {"levels/default.xml", "levels/1.xml", "levels/2.xml", "levels/3.xml", "levels/4.xml"}) {
        SCOPED_TRACE(file);
        const LevelConfig* level = new LevelConfig(file);
        EXPECT_FALSE(level->name.empty());
        EXPECT_NE(level->name, "NOT_FOUND");
        EXPECT_GE(level->planetId, 0);
        EXPECT_FALSE(level->planetName.empty());
        // A level stores only the template's name. Joined with its group it forms a path in the
        // templates tree: a humidityTemplate of "wet" would need the node "humidity/wet". A name
        // with no such node fails here.
        EXPECT_TRUE(loader->templates.root.FindElement(("humidity/" + level->humidityTemplate).c_str()).IsValid());
        EXPECT_TRUE(loader->templates.root.FindElement(("sizes/" + level->sizeTemplate).c_str()).IsValid());
    }
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(log->Problems().empty()) << log->Problems().front();
}

// Loads both tables as the game does and then reads the recipe file a second time as plain XML, so
// that what the loader kept can be compared with what the file says.
TEST_F(ShippedData, ResourcesAndRecipesLoadCompletely) {
    Start();
    world->LoadResourceBinds("data/rodad_resources.xml");
    world->LoadRecipes("data/recipes.xml");
    EXPECT_TRUE(Messages().empty());
    ASSERT_FALSE(world->resources.empty());
    for (const ResourceType& resource : world->resources) {
        SCOPED_TRACE(resource.name.text);
        // The stored keys are checked, not the finished titles. A title written as plain text has
        // an empty key and passes.
        ExpectLocalised(resource.titleKey);
        ExpectLocalised(resource.descKey);
        // Every resource needs at least one planet, whether from its binding or from the default
        // planets.
        EXPECT_FALSE(resource.planets.empty());
        for (const PropertyValue& value : resource.properties.values) EXPECT_NE(value.id, 0);
        // Slots, inventories and gains show it.
        ASSERT_TRUE(resource.mainImage);
        // A negative handle means the picture didn't load. The image object exists even then, so
        // the pointer check above isn't enough by itself.
        EXPECT_GE(resource.mainImage->GetImageHandle(), 0) << resource.file;
    }
    // An index of -1 means the name wasn't found.
    EXPECT_NE(world->FindResourceIndex(HashStringBase<32>("recipe")), -1);
    EXPECT_FALSE(world->ResourcesWithProperty(PROPERTY_SKILL_SCROLL).empty());

    // Every recipe element became a recipe with every ingredient it names.
    engXml document;
    ASSERT_TRUE(document.LoadFile("data/recipes.xml"));
    size_t elements = 0;
    for (engXmlNode e = document.root.FirstChildElement("recipe"); e.IsValid(); e = e.NextSiblingElement("recipe")) {
        // The recipe is looked up by the hash of its name, the way other code finds it, so an
        // element that loaded under another name fails as well.
        const Recipe* recipe = world->FindRecipe(HashStringBase<32>(ReadAttributeString(e, "name", "")));
        ASSERT_NE(recipe, nullptr) << ReadAttributeString(e, "name", "");
        std::vector<std::string> items;
        SplitStringSkipEmpty(ReadAttributeString(e, "ingredients", ""), ',', items, 9);
        // An ingredient the loader couldn't keep would leave the recipe with fewer entries than
        // the attribute lists. Only the numbers are compared, not which resources they are.
        EXPECT_EQ(recipe->ingredients.size(), items.size()) << recipe->name.text;
        ++elements;
    }
    // Each element was found above; the equal count shows that the table holds no further entries.
    EXPECT_EQ(world->recipes.size(), elements);
    EXPECT_TRUE(log->Problems().empty()) << log->Problems().front();
}

// An extra picture is added to a resource only when it loads, so a count of two proves that the
// missile's picture was found, and the handle check proves that it is usable.
TEST_F(ShippedData, ShotArrowsFlyOnTheirSecondPictureAndAHitSoundOfTheBank) {
    Start();
    world->LoadResourceBinds("data/rodad_resources.xml");
    for (const char* name : {"arrows", "tower_arrow", "iron_arrows", "blunt_arrows"}) {
        SCOPED_TRACE(name);
        const int index = world->FindResourceIndex(HashStringBase<32>(name));
        // This must stop the test: -1 cast to size_t would become a huge index into the table.
        ASSERT_NE(index, -1);
        const ResourceType& arrow = world->resources[static_cast<size_t>(index)];
        ASSERT_EQ(arrow.images.size(), 2u) << "a missile flies on the second";
        EXPECT_GE(arrow.images[1]->GetImageHandle(), 0);
        // An arrow without its own hit sound is skipped, as it uses the common one checked at the
        // end of the test.
        if (!arrow.properties.bits.Has(PROPERTY_HIT_SOUND)) continue;
        const std::string sound = arrow.properties.FindValue(PROPERTY_HIT_SOUND).value.ToString();
        EXPECT_NE(Sounds::Instance()->GetSound(sound.c_str()), nullptr) << sound;
    }
    // The loop above passes over an arrow that lacks the property, so the two that must have it
    // are named here. Without this, losing the property from the data would go unnoticed.
    for (const char* name : {"tower_arrow", "iron_arrows"})
        EXPECT_TRUE(world->resources[static_cast<size_t>(world->FindResourceIndex(HashStringBase<32>(name)))]
                        .properties.bits.Has(PROPERTY_HIT_SOUND))
            << name;
    EXPECT_NE(Sounds::Instance()->GetSound("arrow_hit"), nullptr) << "the sound of every other hit";
}

// Runs every planet in both tree modes, so each pair builds its own level, its own trees and its
// own quests. The World is shared by all rounds, which is why each round has to undo what it
// changed.
TEST_F(ShippedData, EveryPlanetHasBothTreesAndTheirTextsExist) {
    // Started, as in the game: a resource's extra pictures load with it.
    Start();
    new Config("data/world.xml");
    world->LoadResourceBinds("data/rodad_resources.xml");
    world->LoadRecipes("data/recipes.xml");
    for (const PlanetType& planet : PlanetTypes::Instance()->planets) {
        for (int mode : {TechRodadTree, TechTree}) {
            SCOPED_TRACE(std::string(planet.name.text) + (mode == TechTree ? " technology" : " craft"));
            LevelConfig* level = new LevelConfig();
            // Mode and planet are set before the templates are applied and before the trees are
            // built, as both steps work from the level prepared here.
            level->header->techMode = mode;
            level->planetType = planet.name;
            level->ApplyTemplates();
            // Dropping the old Reciper makes Instance() build a new one, so entries from the
            // previous planet or mode can't add to the counts.
            Reciper::ClearInstance();
            Reciper* book = Reciper::Instance();
            book->ReloadTrees();
            size_t entries = 0;
            // Tree columns also hold cells without a recipe; these count as 0 so that only real
            // entries reach the minimum.
            for (const auto& column : book->rodadTree)
                for (const RodadTreeEntry& entry : column) entries += entry.recipe ? 1 : 0;
            EXPECT_GT(entries, 10u);
            size_t nodes = 0;
            for (const auto& tier : book->techTree) {
                for (const TechNode& node : tier) {
                    // A node with no recipes on this planet is passed over and needs no title.
                    if (node.recipes.empty()) continue;
                    ++nodes;
                    EXPECT_FALSE(node.title.empty()) << node.name.text;
                }
            }
            EXPECT_GT(nodes, 10u);
            // The three starting technologies must be found in both modes. One of them is used for
            // the research below.
            for (const char* start : {"basic_tools_making", "basic_timber_works", "basic_illuminating"})
                EXPECT_NE(book->FindTechNodeByHash(HashStringBase<32>(start).hash), nullptr) << start;
            // The quests the trees make find their texts.
            book->MarkRodadTreeStarts();
            // Announcing every recipe and starting one research fills the QuestsManager, whose
            // quests are then checked for texts.
            for (const auto& column : book->rodadTree)
                for (const RodadTreeEntry& entry : column)
                    if (entry.recipe) book->AnnounceRecipe(entry.recipe->index);
            book->StartResearch(*book->FindTechNodeByHash(HashStringBase<32>("basic_tools_making").hash));
            for (const Ref<QuestInstance>& quest : QuestsManager::Instance()->quests) {
                // The marker is searched for inside the text, not compared with the whole, because
                // a quest text may have it in the middle of other words.
                EXPECT_EQ(quest->titleText.find("NOT_FOUND"), std::string::npos) << quest->titleKey;
                EXPECT_EQ(quest->descText.find("NOT_FOUND"), std::string::npos) << quest->descKey;
            }
            // Quests and recipe states outlive the level, so both are cleared here. Otherwise the
            // next round would start with recipes already announced and would check old quests
            // again.
            QuestsManager::ClearInstance();
            world->ResetRecipeStates();
        }
    }
    EXPECT_TRUE(log->Problems().empty()) << log->Problems().front();
}

}  // namespace

namespace {

TEST_F(ShippedData, BlocksItemsBordersSoundsAndBackgroundsLoadClean) {
    // Started, as in the game: a resource's extra pictures load with it.
    Start();
    // The tables load from the least dependent to the most: item parts refer to resources by
    // index, and a block type points to its item and its primary resource, so blocks come last.
    world->LoadResourceBinds("data/rodad_resources.xml");
    world->LoadRecipes("data/recipes.xml");
    world->LoadItems("data/items.xml");
    world->LoadBlocks("data/blocks.xml");
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(log->Problems().empty()) << log->Problems().front();

    ASSERT_FALSE(world->items.empty());
    for (const Ref<Item>& item : world->items) {
        SCOPED_TRACE(item->name.text);
        for (const auto& image : item->images) EXPECT_TRUE(image->IsValid());
        // A part keeps -1 when its resource isn't in the table, so this catches a misspelled name.
        for (const ItemPart& part : item->parts) EXPECT_NE(part.resource, -1) << part.name;
    }

    // Every block that names pictures, a border or an item finds them.
    engXml document;
    ASSERT_TRUE(document.LoadFile("data/blocks.xml"));
    // After the first "block" the loop takes every sibling whatever its name, so each element at
    // that level must be a block that was loaded.
    for (engXmlNode e = document.root.FirstChildElement("block"); e; e = e.NextSiblingElement()) {
        const std::string name = ReadAttributeString(e, "name", "");
        SCOPED_TRACE(name);
        const BlockType* type = FindBlockTypeByHash(HashStringBase<32>(name).hash);
        ASSERT_NE(type, nullptr);
        // An absent attribute and an empty one count the same, as not written.
        const auto written = [&](const char* attribute) { return !ReadAttributeString(e, attribute, "").empty(); };
        // Each comparison works both ways. A written attribute that found nothing fails, and so
        // does a block that has a picture, border, item or resource the file doesn't name.
        EXPECT_EQ(!type->images.empty(), written("file"));
        EXPECT_EQ(bool(type->border), written("border"));
        EXPECT_EQ(bool(type->grassBorder), written("grass_border"));
        EXPECT_EQ(type->item != nullptr, written("item"));
        EXPECT_EQ(type->primaryResource != nullptr, written("resource"));
    }
    const BlockType* dirt = FindBlockTypeByHash(HashStringBase<32>("dirt").hash);
    ASSERT_NE(dirt, nullptr);
    EXPECT_TRUE(dirt->properties.bits.Has(PROPERTY_DIRT));
    EXPECT_TRUE(dirt->border);
    const BlockType* farm = FindBlockTypeByHash(HashStringBase<32>("farm").hash);
    ASSERT_NE(farm, nullptr);
    EXPECT_TRUE(farm->properties.bits.Has(PROPERTY_FARM));
    // Layers 1 and 2 are used below, so at least three must exist before they are indexed.
    ASSERT_GE(farm->layers.size(), 3u);
    EXPECT_NE(farm->layers[2].firstImage, nullptr);
    // Its second layer names the decoration skeleton, which plays all three
    // animations the farm asks for.
    SpineAnimation* gate = SpineAnimator::Instance()->FindAnimation(HashStringBase<32>(farm->layers[1].file));
    ASSERT_NE(gate, nullptr);
    Ref<SpineAnimationEntity> decoration(SpineAnimator::Instance()->CreateEntity(gate));
    for (const char* name : {"main", "arrive", "destroy"})
        EXPECT_TRUE(decoration->SetAnimationByName(name, false)) << name;

    // Borders: every image set has its pictures; one border animates.
    ASSERT_NE(Borderer::Instance()->Find(HashStringBase<32>("snow_surface")), nullptr);
    // Most of the work sits in inner loops that also pass when they have nothing to visit. This
    // flag proves that at least one border has an animation.
    bool animated = false;
    for (const Ref<Border>& border : Borderer::Instance()->borders) {
        SCOPED_TRACE(border->name.text);
        EXPECT_FALSE(border->imageSets.empty());
        for (const BorderImageSet& set : border->imageSets) EXPECT_FALSE(set.images.empty());
        for (const Ref<Animation>& animation : border->animations) {
            animated = true;
            ASSERT_FALSE(animation->layers.empty());
            // Picture paths are stored without their ending, so ".png" is added before the file is
            // looked for. Sound files further down are stored in full and checked as they are.
            EXPECT_TRUE(FileSystemHelper::Instance()->FileExists((animation->layers[0].file + ".png").c_str()));
        }
    }
    EXPECT_TRUE(animated);

    // Every bound sound is in the bank, and every named block exists.
    for (const auto& kind : SoundBinder::Instance()->bindings)
        for (const SoundBinding& binding : kind) {
            EXPECT_NE(binding.sound, nullptr);
            for (uint32_t hash : binding.blockHashes) EXPECT_NE(FindBlockTypeByHash(hash), nullptr);
            for (int32_t id : binding.propertyIds) EXPECT_NE(id, 0);
        }
    for (const Ref<Sound>& sound : Sounds::Instance()->sounds)
        for (const std::string& file : sound->files)
            EXPECT_TRUE(FileSystemHelper::Instance()->FileExists(file.c_str())) << file;
    // The sounds the game plays by name, one sound with numbered variants.
    for (const char* name :
         {"day_gameplay", "night_gameplay", "menu", "item_fly", "drop_money", "take_magic", "take_scroll", "take_bonus",
          "enemy_attack", "build_rady", "new_event", "new_quest", "quest_completed", "door", "dig", "crash"})
        EXPECT_NE(Sounds::Instance()->GetSound(name), nullptr) << name;
    // More than one file means that the numbered variants were gathered under the single name
    // "crash" and not registered as separate sounds.
    EXPECT_GT(Sounds::Instance()->GetSound("crash")->files.size(), 1u);
    // Music can be ambient too, so it is left out; at least one ambient sound that isn't music
    // must remain.
    bool ambient = false;
    for (const Ref<Sound>& sound : Sounds::Instance()->sounds)
        ambient = ambient || (sound->ambient && !sound->Has(PROPERTY_MUSIC));
    EXPECT_TRUE(ambient);

    // Every frame animation's strips and masks exist; the beetle nest's is there.
    ASSERT_FALSE(Animator::Instance()->animations.empty());
    EXPECT_NE(Animator::Instance()->FindAnimation(HashStringBase<32>("beetle_nest_die")), nullptr);
    for (const Ref<Animation>& animation : Animator::Instance()->animations)
        for (const AnimationLayer& layer : animation->layers)
            for (const std::string& file : {layer.file, layer.mask}) {
                // An empty name, as for a layer without a mask, is skipped; with ".png" added it
                // would be looked for as a file.
                if (!file.empty()) {
                    EXPECT_TRUE(FileSystemHelper::Instance()->FileExists((file + ".png").c_str())) << file;
                }
            }
    // The binding must also have reached the block type itself, whose sounds are indexed by kind.
    EXPECT_NE(FindBlockTypeByHash(HashStringBase<32>("stone").hash)->sounds[SOUND_HIT], nullptr);

    // Every planet has backgrounds whose pictures exist; a layer that plays
    // a skeleton names a registered one instead.
    for (const PlanetType& planet : PlanetTypes::Instance()->planets) {
        SCOPED_TRACE(planet.name.text);
        // A new object for each planet keeps the layers of one planet out of the check of the
        // next.
        Backgrounds* backgrounds = new Backgrounds();
        backgrounds->Load(planet.name.ToString());
        ASSERT_FALSE(backgrounds->layers.empty());
        for (const BackgroundLayer* layer : backgrounds->layers) {
            if (!layer->skeletonName.empty()) {
                EXPECT_NE(SpineAnimator::Instance()->FindAnimation(HashStringBase<32>(layer->skeletonName)), nullptr)
                    << layer->skeletonName;
                // A layer with a skeleton is finished here, since its pictures aren't what it
                // shows.
                continue;
            }
            for (const auto& picture : layer->pictures) {
                ASSERT_TRUE(picture);
                EXPECT_TRUE(picture->IsValid());
            }
        }
    }
    EXPECT_TRUE(log->Problems().empty()) << log->Problems().front();
}

}  // namespace

namespace {

// The lit world's data: one edge mask per shape row, the crack frames, the
// cave backgrounds of every underground layer and the day gradient. This
// engine has no video driver, so the pictures are checked as files.
TEST_F(ShippedData, MasksCracksCavesAndTheGradientLoadClean) {
    // This test doesn't call Start(). It loads the templates itself and then the tables, resources
    // before the blocks that refer to them.
    XmlLoader::Instance()->LoadTemplates();
    world->LoadResourceBinds("data/rodad_resources.xml");
    world->LoadBlocks("data/blocks.xml");
    world->LoadMasks("data/masks.xml");
    EXPECT_TRUE(Messages().empty());
    FileSystemHelper* files = FileSystemHelper::Instance();
    // The mask file is read again as XML because the image objects can't prove here that their
    // pictures exist. The file names are taken from its elements and looked for with ".png" added.
    engXml masks;
    ASSERT_TRUE(masks.LoadFile("data/masks.xml"));
    ASSERT_EQ(world->edgeImages.size(), 14u);
    for (engXmlNode e = masks.root.FirstChildElement("mask"); e; e = e.NextSiblingElement("mask"))
        EXPECT_TRUE(files->FileExists((ReadAttributeString(e, "file", "") + ".png").c_str()));
    // The crack frames are numbered from 1, so the names run from crack1.png to crack4.png.
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(files->FileExists(("gfx/level_tiles/cracks/crack" + std::to_string(n) + ".png").c_str())) << n;
    ASSERT_FALSE(world->undergroundLayers.empty());
    // Every underground layer needs exactly two backgrounds; a name that was dropped or added in
    // the data changes the count.
    for (const UndergroundLayer& layer : world->undergroundLayers) EXPECT_EQ(layer.backgrounds.size(), 2u);
    EXPECT_TRUE(files->FileExists("gfx/templates/day_night.png"));
    // The blocks that show the light and composite rules.
    for (const char* name : {"window", "torch_holder", "lava", "stone_pillar", "plank_bridge"})
        EXPECT_NE(world->FindBlockType(HashStringBase<32>(name)), nullptr) << name;
    const BlockType* pillar = world->FindBlockType(HashStringBase<32>("stone_pillar"));
    // The two container kinds are told apart here: the pillar is a column with two trunk parts and
    // the bridge is a row.
    EXPECT_EQ(pillar->containerKind, CONTAINER_COLUMN);
    EXPECT_EQ(pillar->trunkParts.size(), 2u);
    EXPECT_EQ(world->FindBlockType(HashStringBase<32>("plank_bridge"))->containerKind, CONTAINER_ROW);
    EXPECT_TRUE(world->FindBlockType(HashStringBase<32>("torch_holder"))->properties.bits.Has(PROPERTY_TWO_LAYERS));
}

}  // namespace

namespace {

// The water type's eleven pictures, the frame-animated and the skeletal
// block with its skins, and the parallax sets of every planet node with
// their pictures and skeleton.
TEST_F(ShippedData, WaterPicturesAnimatedBlocksAndParallaxSetsResolve) {
    // Started, as in the game: a resource's extra pictures load with it.
    Start();
    world->LoadResourceBinds("data/rodad_resources.xml");
    world->LoadRecipes("data/recipes.xml");
    world->LoadItems("data/items.xml");
    world->LoadBlocks("data/blocks.xml");
    const BlockType* water = FindBlockTypeByHash(HashStringBase<32>("water").hash);
    ASSERT_NE(water, nullptr);
    // The exact count comes first, so a layer missing from the data is noticed; the loop then
    // checks only the layers that are there.
    ASSERT_EQ(water->layers.size(), 11u);
    for (const BlockLayer& layer : water->layers) {
        ASSERT_NE(layer.firstImage, nullptr) << layer.file;
        EXPECT_TRUE(layer.firstImage->IsValid()) << layer.file;
    }

    const BlockType* lamp = FindBlockTypeByHash(HashStringBase<32>("crystal_lamp").hash);
    ASSERT_NE(lamp, nullptr);
    // A block's movement sits in one of two fields: frame strips in animation, as for the lamp,
    // and skeletons in spineAnimation, as for the plant. The lamp also needs at least one frame.
    ASSERT_NE(lamp->animation, nullptr);
    EXPECT_GT(lamp->animation->frames, 0);

    const BlockType* plant = FindBlockTypeByHash(HashStringBase<32>("crystal_plant").hash);
    ASSERT_NE(plant, nullptr);
    ASSERT_NE(plant->spineAnimation, nullptr);
    EXPECT_EQ(plant->spineSecondName, "sway");
    // The skins are one text with bars between the names. The loop below tries each name on the
    // real skeleton, so a change to the data needs both places changed here.
    EXPECT_EQ(plant->properties.FindValue(PROPERTY_SPINE_SKIN_BY_IDX).value.text, "blue|green|violet");
    Ref<SpineAnimationEntity> entity(SpineAnimator::Instance()->CreateEntity(plant->spineAnimation));
    for (const char* skin : {"blue", "green", "violet"}) EXPECT_TRUE(entity->SetSkin(skin)) << skin;
    EXPECT_TRUE(entity->SetAnimationByName("sway", true));

    engXml templates;
    ASSERT_TRUE(templates.LoadFile("data/templates.xml"));
    const engXmlNode nodes = templates.root.FirstChildElement("parallax");
    ASSERT_TRUE(nodes.FirstChildElement("all"));
    // Counts skeletal layers over all planet nodes together. It also shows that the loop really
    // met one, as layers without an animation are skipped.
    int skeletal = 0;
    for (engXmlNode node = nodes.FirstChildElement(); node; node = node.NextSiblingElement()) {
        SCOPED_TRACE(node.GetName());
        Parallax* parallax = Parallax::Instance();
        // The same Parallax object loads one node after another, so a skeletal layer left over
        // from an earlier node would be counted again and break the total of one.
        parallax->Load(node);
        ASSERT_FALSE(parallax->sets.empty());
        for (const ParallaxSet& set : parallax->sets)
            for (const ParallaxLayer& layer : set.layers) {
                if (layer.image) {
                    EXPECT_TRUE(layer.image->IsValid());
                }
                if (!layer.animation) continue;
                ++skeletal;
                // The layer's skeleton must already be playing the animation the data names, so a
                // wrong name shows up here.
                EXPECT_EQ(layer.animation->GetCurrentAnimationName(), layer.animationName);
            }
    }
    EXPECT_EQ(skeletal, 1);
    // The shared object is dropped so that the sets of the last node don't reach another test.
    Parallax::ClearInstance();
    EXPECT_TRUE(log->Problems().empty()) << log->Problems().front();
}

// What the dwarves are made from: the skill types, the dwarf's creature, its
// starting items and tools, the blocks it digs, the bubbles and the names.
TEST_F(ShippedData, TheDwarvesSkillsCreatureItemsAndBubblesLoad) {
    Start();
    LoadLevelData("levels/1.xml");
    // The list of skill types is shared and LoadSkills adds to it, so it is emptied first to make
    // the count below that of a single load. It is emptied again after the checks to leave nothing
    // behind.
    SkillTypes().clear();
    LoadSkills();
    ASSERT_EQ(SkillTypes().size(), 14u);
    // The fighters', the fisher's and the stations' crafts too, or their work
    // would grow nothing.
    for (int property : {PROPERTY_MINER, PROPERTY_LOGGER, PROPERTY_CLIMBER, PROPERTY_SWIMMER, PROPERTY_BREAK,
                         PROPERTY_SWORDSMAN, PROPERTY_ARCHER, PROPERTY_MAGE, PROPERTY_HUNTER, PROPERTY_FISHER,
                         PROPERTY_COOK, PROPERTY_SMITH, PROPERTY_CARPENTER, PROPERTY_MILLER}) {
        // Fourteen properties are asked for and each must be the first of its type. That makes
        // fourteen different types, which is the whole list.
        const SkillType* type = FindSkillTypeByProperty(property);
        ASSERT_NE(type, nullptr) << property;
        EXPECT_EQ(type->firstProperty, property);
        EXPECT_FALSE(type->title.empty()) << property;
        // The fallback is 0, so a type that lacks its own value fails the check.
        EXPECT_GT(type->properties.GetFloat(property, 0.0f, 0.0f), 0.0f) << property;
    }
    for (int station : {PROPERTY_KITCHEN, PROPERTY_SMITHY, PROPERTY_WORKBENCH, PROPERTY_MILLSTONE, PROPERTY_LAB})
        EXPECT_NE(FindSkillTypeByProperty(StationSkill(station)), nullptr) << "station " << station;
    SkillTypes().clear();

    const engXmlNode worker = XmlLoader::Instance()->GetCreatureNode(HashStringBase<32>("worker"));
    ASSERT_TRUE(worker.IsValid());
    // The value is read through a path of child elements; the empty fallback makes a missing node
    // fail the comparison.
    EXPECT_EQ(ReadChildValueString(worker, "params/ai", ""), "worker");

    // Each item has to match in two ways, the slot it is worn in and the property that makes it
    // work. The dagger goes in the weapon slot but has the same tool property as the pickaxe.
    const struct {
        const char* name;
        int slot;
        int property;
    } items[] = {{"pickaxe", SLOT_TOOL1, PROPERTY_APPLY_TOOL1},
                 {"stone_dagger", SLOT_WEAPON, PROPERTY_APPLY_TOOL1},
                 {"ordinary_shirt", SLOT_CLOTH, PROPERTY_BASE_CLOTH},
                 {"iron_helmet", SLOT_HELMET, PROPERTY_BASE_HELMET}};
    for (const auto& item : items) {
        const ResourceType* type = FindResourceByName(HashStringBase<32>(item.name));
        ASSERT_NE(type, nullptr) << item.name;
        EXPECT_EQ(type->equipSlot, item.slot) << item.name;
        EXPECT_TRUE(type->properties.bits.Has(item.property)) << item.name;
    }
    // The fallback for speed is 1, so 2 can only come from the pickaxe's own data.
    EXPECT_FLOAT_EQ(FindResourceByName(HashStringBase<32>("pickaxe"))->properties.GetFloat(PROPERTY_SPEED, 1.0f, 1.0f),
                    2.0f);
    for (const char* block : {"dirt", "stone"}) {
        const BlockType* type = FindBlockTypeByHash(HashStringBase<32>(block).hash);
        ASSERT_NE(type, nullptr) << block;
        // A block with an extract of 0 would fail here.
        EXPECT_GT(type->GetExtract(), 0.0f) << block;
    }

    Ref<AIManager> board(new AIManager());
    // Image handles below 0 mean that the cloud picture didn't load.
    EXPECT_GE(board->thoughtCloudImage, 0);
    EXPECT_GE(board->speechCloudImage, 0);
    EXPECT_FALSE(board->wishes.empty());
    EXPECT_GE(board->names.size(), 10u);
    // The test gives up its own reference first, so it no longer holds the board when the shared
    // instance is cleared.
    board.Reset();
    AIManager::ClearInstance();
}

}  // namespace
