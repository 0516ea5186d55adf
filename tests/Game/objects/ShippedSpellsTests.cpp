// The spells the build ships for the dwarves' staffs: each spell resource
// names the spell its item type casts, that type makes the spell's class,
// and every effect, sound and creature it names is shipped.
#include <gtest/gtest.h>

#include <string>

#include "ShippedWorldFixture.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "data/XmlLoader.h"
#include "objects/MFireball.h"
#include "objects/MIceArrow.h"
#include "objects/MPortalBiome.h"
#include "objects/MSpark.h"
#include "session/Effecter.h"
#include "session/Sounds.h"

namespace {

// Checks the links between the shipped resources, the item types and the spell classes in a
// started world. Both tests go from a resource name to its PROPERTY_MAGIC_ITEM value, take the
// first id there as the spell, and look up the item type that carries this id. The staff test goes
// on to construct the entity and to ask Sounds, Effecter and XmlLoader for what the type names.
// The destructor clears the first two singletons, so nothing they loaded reaches another test.
class ShippedSpells : public shippedtest::ShippedWorldTest {
protected:
    ~ShippedSpells() override {
        Effecter::ClearInstance();
        Sounds::ClearInstance();
    }
};

TEST_F(ShippedSpells, EachStaffSpellCastsItsSpellWithShippedEffectsSoundsAndCreatures) {
    Start();
    world->LoadResourceBinds("data/rodad_resources.xml");
    world->LoadItems("data/items.xml");
    // The transform case looks up a creature node in XmlLoader, so the templates are loaded before
    // the loop starts.
    XmlLoader::Instance()->LoadTemplates();
    const struct {
        const char* resource;
        int spell;
    } spells[] = {
        {"fireball_elixir", PROPERTY_MAGIC_FIREBALL},
        {"ice_arrow_elixir", PROPERTY_MAGIC_ICEARROW},
        {"spark_elixir", PROPERTY_MAGIC_SPARK},
        {"slug_elixir", PROPERTY_MAGIC_TRANSFORM},
    };
    for (const auto& s : spells) {
        SCOPED_TRACE(s.resource);
        const int index = world->FindResourceIndex(HashStringBase<32>(s.resource));
        ASSERT_GE(index, 0);
        const Properties& properties = world->resources[static_cast<size_t>(index)].properties;
        // Staff resources carry PROPERTY_MAGIC_ELEXIR, while the scrolls in the next test carry
        // PROPERTY_MAGIC.
        EXPECT_TRUE(properties.bits.Has(PROPERTY_MAGIC_ELEXIR));
        EXPECT_GT(properties.GetFloat(PROPERTY_ATTACK, 1.0f, 0.0f), 0.0f);
        EXPECT_GT(properties.GetFloat(PROPERTY_TIME, 1.0f, 0.0f), 0.0f);
        const auto& named = properties.FindValue(PROPERTY_MAGIC_ITEM).propertyIds;
        // The first element is read next, which an empty list does not have, so the test must stop
        // here.
        ASSERT_FALSE(named.empty());
        EXPECT_EQ(named[0], s.spell);
        const Item* type = world->FindItemWithProperty(s.spell);
        ASSERT_NE(type, nullptr);
        Ref<ItemEntity> made(World::ConstructEntity(type));
        switch (s.spell) {
            case PROPERTY_MAGIC_FIREBALL:
                EXPECT_NE(dynamic_cast<MFireball*>(made.Get()), nullptr);
                break;
            case PROPERTY_MAGIC_ICEARROW:
                EXPECT_NE(dynamic_cast<MIceArrow*>(made.Get()), nullptr);
                break;
            case PROPERTY_MAGIC_SPARK:
                EXPECT_NE(dynamic_cast<MSpark*>(made.Get()), nullptr);
                break;
            // Reached by the transform spell: no special class is asked for, only that the entity
            // holds the very type it was built from.
            default:
                EXPECT_EQ(made.Get()->item.Get(), type);
                break;
        }
        for (const char* sound : {"sound_cast", "sound_done"}) {
            const std::string& name = SpellParam(type, sound);
            // A type may leave a sound out, so an empty name is skipped and only a name that is
            // given has to exist.
            if (!name.empty()) {
                EXPECT_NE(Sounds::Instance()->GetSound(name.c_str()), nullptr) << name;
            }
        }
        for (const char* effect : {"effect_done", "effect_frozen"}) {
            const std::string& name = SpellParam(type, effect);
            if (!name.empty()) {
                EXPECT_GE(Effecter::Instance()->Spawn(name, {}, 0, 0, 1.0f, 93, 0, 0, 0, 0, 0), 0) << name;
            }
        }
        if (s.spell == PROPERTY_MAGIC_TRANSFORM) {
            // The transformation shows the effect named after its type.
            EXPECT_GE(Effecter::Instance()->Spawn(type->name.text, {}, 0, 0, 1.0f, 93, 0, 0, 0, 0, 0), 0);
            const std::string& kind = SpellParam(type, "dest_creature");
            // The name is hashed in the same way as the resource and type names, and an unknown
            // creature gives a node that is not valid.
            EXPECT_TRUE(XmlLoader::Instance()->GetCreatureNode(HashStringBase<32>(kind)).IsValid()) << kind;
            EXPECT_FALSE(type->FindValue(PROPERTY_CREATURE).creatureKinds.empty());
        }
        // The effect loop above skips empty names, so without this check an ice arrow that lost
        // its effect_frozen would still pass.
        if (s.spell == PROPERTY_MAGIC_ICEARROW) {
            EXPECT_FALSE(SpellParam(type, "effect_frozen").empty());
        }
    }
    EXPECT_NE(Sounds::Instance()->GetSound("tesla"), nullptr);
}

// The scrolls name item types the data has; the biome portal scroll's type
// makes the portal's class.
TEST_F(ShippedSpells, EachScrollNamesAShippedSpell) {
    Start();
    world->LoadResourceBinds("data/rodad_resources.xml");
    world->LoadItems("data/items.xml");
    const struct {
        const char* resource;
        int spell;
    } scrolls[] = {
        {"fireball_scroll", PROPERTY_MAGIC_FIREBALL},
        {"rain_scroll", PROPERTY_MAGIC_RAIN},
        {"mimp", PROPERTY_MAGIC_IMP},
        {"portal_biome", PROPERTY_MAGIC_PORTAL_BIOME},
    };
    for (const auto& s : scrolls) {
        SCOPED_TRACE(s.resource);
        const int index = world->FindResourceIndex(HashStringBase<32>(s.resource));
        ASSERT_GE(index, 0);
        const Properties& properties = world->resources[static_cast<size_t>(index)].properties;
        EXPECT_TRUE(properties.bits.Has(PROPERTY_MAGIC));
        const auto& named = properties.FindValue(PROPERTY_MAGIC_ITEM).propertyIds;
        ASSERT_FALSE(named.empty());
        EXPECT_EQ(named[0], s.spell);
        const Item* type = world->FindItemWithProperty(s.spell);
        ASSERT_NE(type, nullptr);
        // Only the portal is constructed and its class checked; for the other three scrolls it is
        // enough that a type carries the spell.
        if (s.spell == PROPERTY_MAGIC_PORTAL_BIOME) {
            Ref<ItemEntity> made(World::ConstructEntity(type));
            EXPECT_NE(dynamic_cast<MPortalBiome*>(made.Get()), nullptr);
        }
    }
}

}  // namespace
