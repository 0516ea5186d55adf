// Item definitions read from "item" elements, and the World's item list.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "SpineFixtures.h"
#include "UiFixtures.h"
#include "data/Item.h"

namespace {

// Items are read through the World, the way LoadItems fills its list, and the tests then check the
// resulting definitions. The resource table is loaded in the constructor because the parts of an
// item look up their resources by name.
class ItemTest : public datatest::DataTest {
protected:
    ItemTest() { LoadTables("<resource name='wood'/><resource name='iron'/>"); }
    // Returns a reference to the item in the world's list, so it is good only until the next
    // LoadItems. If nothing was loaded, the size check fails and the shared empty item lets the
    // test run on without indexing an empty list.
    Item& LoadOne(const std::string& element) {
        PutFile("data/items.xml", "<items>" + element + "</items>");
        world->LoadItems("data/items.xml");
        EXPECT_EQ(world->items.size(), 1u);
        static Item none;
        return world->items.empty() ? none : *world->items[0];
    }
};

TEST_F(ItemTest, AttributesAndChildrenFillTheDefinition) {
    PutFile("gfx/chest.png", "png");
    Item& item = LoadOne(
        "<item name='Chest' properties='door=left' file='gfx/chest' size='32' offsety='-4.5' light='300'"
        " light_intensity='0.5' spawn='rat' effect='smoke' effect_scale='2' animation='open' spine='box'"
        " spine_ani='idle' spine_skin='red' layout='chest_ui' align='down' draw_to_chunks='TRUE' tags=' door , chest ,'>"
        "<images><image file='gfx/a'/><image file=''/><image file='gfx/b'/></images>"
        "<params><param name='Cap' value='4'/><param name='cap' value='5'/></params>"
        "<sounds><sound play='creak' on_event='open'/></sounds>"
        "<states><state name='open' next_state='idle' loop='true' ani='a1'/><state name='shut' ani='s'/>"
        "<state name='open' ani='a2'/></states>"
        "<parts complete='done'><part name='lid' resource='wood'/><part name='lock' resource='gold'/></parts>"
        "</item>");
    EXPECT_EQ(item.name.ToString(), "Chest");
    EXPECT_TRUE(item.bits.Has(PROPERTY_DOOR));
    // One number in size fills both axes.
    EXPECT_EQ(item.size, vec2<float>(32.0f, 32.0f));
    EXPECT_FLOAT_EQ(item.offsetY, -4.5f);
    EXPECT_EQ(item.light, 44);  // 300 kept in 8 bits
    EXPECT_FLOAT_EQ(item.lightIntensity, 0.5f);
    EXPECT_EQ(item.spawn, "rat");
    EXPECT_EQ(item.effect, "smoke");
    EXPECT_FLOAT_EQ(item.effectScale, 2.0f);
    EXPECT_EQ(item.spineAni, "idle");
    EXPECT_EQ(item.spineSkin, "red");
    EXPECT_EQ(item.layout, "chest_ui");
    EXPECT_TRUE(item.alignDown);
    EXPECT_TRUE(item.drawToChunks);
    // The text ' door , chest ,' is split at the commas, trimmed, and loses its empty last entry,
    // which leaves two tags. They are kept as name hashes in signed 32 bits, hence the casts.
    EXPECT_EQ(item.tags, (std::vector<int32_t>{static_cast<int32_t>(HashStringBase<32>("door").hash),
                                               static_cast<int32_t>(HashStringBase<32>("chest").hash)}));
    // The file attribute gives the first image and the list adds two more, as the entry with an
    // empty file is skipped: 1 + 2 = 3.
    ASSERT_EQ(item.images.size(), 3u);
    EXPECT_EQ(testsupport::Narrow(item.images[0]->GetFileName()), "gfx/chest");
    // Names are hashed without regard to letter case, so 'Cap' and 'cap' are one key. The later
    // value replaces the first, and "CAP" finds it.
    EXPECT_EQ(item.params.Get(HashStringBase<32>("CAP")), "5");
    ASSERT_EQ(item.sounds.size(), 1u);
    EXPECT_EQ(item.sounds[0].play, "creak");
    EXPECT_EQ(item.sounds[0].onEvent, "open");
    // The later state of a name wins, and params hold its animation.
    ASSERT_EQ(item.states.size(), 2u);
    EXPECT_EQ(item.GetState("open").ani, "a2");
    // The first 'open' had loop='true'. The later one replaces it whole instead of merging with
    // it, so the flag is gone.
    EXPECT_FALSE(item.GetState("open").loop);
    EXPECT_EQ(item.params.Get(HashStringBase<32>("open")), "a2");
    EXPECT_EQ(item.params.Get(HashStringBase<32>("shut")), "s");
    // Asking for an unknown state adds an empty one under that name, so the list grows from 2 to
    // 3. GetState is therefore not a plain lookup.
    EXPECT_EQ(item.GetState("new").ani, "");
    EXPECT_EQ(item.states.size(), 3u);
    EXPECT_EQ(item.partsComplete, "done");
    ASSERT_EQ(item.parts.size(), 2u);
    EXPECT_EQ(item.parts[0].resource, Resource("wood"));
    // 'gold' is not in the table loaded by the constructor, and an unknown resource is stored as
    // -1.
    EXPECT_EQ(item.parts[1].resource, -1);
    EXPECT_FALSE(item.parts[0].done);
}

TEST_F(ItemTest, DefaultsOfAnEmptyElement) {
    Item& item = LoadOne("<item/>");
    EXPECT_EQ(item.size, vec2<float>(0.0f, 0.0f));
    // The two factors start at 1 and not at 0 like the other numbers, so an item that doesn't name
    // them is left unscaled.
    EXPECT_FLOAT_EQ(item.lightIntensity, 1.0f);
    EXPECT_FLOAT_EQ(item.effectScale, 1.0f);
    EXPECT_EQ(item.light, 0);
    EXPECT_FALSE(item.alignDown);
    EXPECT_TRUE(item.images.empty());
    EXPECT_TRUE(item.tags.empty());
}

TEST_F(ItemTest, PrecacheFindsTheFrameAnimationOnceOrGivesUp) {
    // The animation is registered as 'Open' and the item asks for 'open', so the lookup also has
    // to ignore letter case.
    engXml document;
    ASSERT_TRUE(document.Parse("<ani name='Open' frames='2'/>"));
    Animation* open = Animator::Instance()->AddAnimation(document.root);
    PutFile("data/items.xml", "<items><item name='a' animation='open' spine='box'/><item name='b' animation='gone'/>"
                              "<item name='c'/></items>");
    world->LoadItems("data/items.xml");
    Item& a = *world->items[0];
    EXPECT_TRUE(a.Precache());
    EXPECT_EQ(a.frameAnimation, open);
    EXPECT_EQ(a.spineAnimation, nullptr);  // the frame animation wins
    EXPECT_TRUE(a.precached);
    Item& b = *world->items[1];
    // The first failure clears precacheWanted. The next call then returns true without a new
    // search, so true means that there is nothing left to do, not that an animation was found.
    EXPECT_FALSE(b.Precache());
    EXPECT_FALSE(b.precacheWanted);
    EXPECT_TRUE(b.Precache());  // not asked again
    // An item that names no animation has nothing to look for and succeeds at once.
    EXPECT_TRUE(world->items[2]->Precache());
}

TEST_F(ItemTest, TheWorldFindsItemsByNameAndProperty) {
    PutFile("data/items.xml", "<items><item name='bed' properties='comfort'/><item name='Door' properties='door'/>"
                              "<stuff name='skipped'/><item name='gate' properties='door'/></items>");
    world->LoadItems("data/items.xml");
    // Only "item" elements count, so 'stuff' is left out and takes no index: 'gate' is at 2.
    ASSERT_EQ(world->items.size(), 3u);
    EXPECT_EQ(world->FindItem(HashStringBase<32>("door")), world->items[1].Get());
    EXPECT_EQ(world->FindItem(HashStringBase<32>("skipped")), nullptr);
    // Two items have the property and the first in file order wins, which is 'Door' before 'gate'.
    EXPECT_EQ(world->FindItemWithProperty(PROPERTY_DOOR), world->items[1].Get());
    EXPECT_EQ(world->FindItemWithProperty(PROPERTY_GRAVE), nullptr);

    // A block names its item, and the item learns its block.
    LoadBlocks("<block name='wooden_door' item='door'/>");
    EXPECT_EQ(Block("wooden_door")->item, world->items[1].Get());
    EXPECT_EQ(world->items[1]->blockTypeIndex, 0);

    // A file that can't be parsed leaves the list empty rather than keeping the items of the load
    // before.
    PutFile("data/items.xml", "<items");
    world->LoadItems("data/items.xml");
    EXPECT_TRUE(world->items.empty());
    EXPECT_EQ(Messages().back(), "Error loading xml: data/items.xml corrupt.");
}

}  // namespace

namespace {

TEST_F(ItemTest, TheLayoutLoadsOnceAndGivesItsRootObjectsSize) {
    // The UI singletons are reset at both ends, so the test neither starts with UI state from an
    // earlier test nor leaves its own behind.
    uitest::ResetUiSingletons();
    PutFile("layouts/chest_ui.xml", "<root><obj class='object' name='panel' size='64|32'/></root>");
    PutFile("data/items.xml", "<items><item name='chest' layout='chest_ui'/><item name='broken' layout='gone'/>"
                              "<item name='plain'/></items>");
    world->LoadItems("data/items.xml");
    Item& chest = *world->items[0];
    chest.LoadLayout();
    ASSERT_NE(chest.layoutRef.Get(), nullptr);
    EXPECT_EQ(chest.layoutSize, vec2<float>(64.0f, 32.0f));
    engLayout* loaded = chest.layoutRef.Get();
    // The second call must keep the same layout object, which the pointer comparison checks.
    chest.LoadLayout();
    EXPECT_EQ(chest.layoutRef.Get(), loaded);

    Item& broken = *world->items[1];
    broken.LoadLayout();
    EXPECT_NE(broken.layoutRef.Get(), nullptr);  // kept, empty
    EXPECT_EQ(broken.layoutSize, vec2<float>(0.0f, 0.0f));
    // Without a layout attribute no layout is created, unlike the broken item above, whose
    // reference is set although its file is missing.
    world->items[2]->LoadLayout();
    EXPECT_EQ(world->items[2]->layoutRef.Get(), nullptr);
    uitest::ResetUiSingletons();
}

}  // namespace

namespace {

TEST_F(ItemTest, PrecacheFallsBackToTheSkeleton) {
    // The skeleton and its registry entry must exist before Precache searches. The entry's path
    // and json name together give the file put here.
    engine.engine.PutFile(L"anim/box/box.json", spinetest::kHeroJson);
    spinetest::PutRegistry(engine.engine, "<box path='anim/box/' json='box.json'/>");
    PutFile("data/items.xml", "<items><item name='a' spine='BOX'/><item name='b' spine='crate'/></items>");
    world->LoadItems("data/items.xml");
    EXPECT_TRUE(world->items[0]->Precache());
    EXPECT_EQ(world->items[0]->spineAnimation, SpineAnimator::Instance()->FindAnimation(HashStringBase<32>("box")));
    // The comparison above would also hold if both sides were null, so the skeleton is checked on
    // its own.
    EXPECT_NE(world->items[0]->spineAnimation, nullptr);
    // 'crate' is not in the registry, so this ends like a missing frame animation: false once, and
    // no longer wanted.
    EXPECT_FALSE(world->items[1]->Precache());
    EXPECT_FALSE(world->items[1]->precacheWanted);
}

}  // namespace
