// The compass and explosion the build ships: each scroll names its spell,
// the spell's type makes its class, and the arrow picture, the smoke effect
// and the sounds they use are shipped.
#include <gtest/gtest.h>

#include <string>

#include "ShippedWorldFixture.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "objects/MCompas.h"
#include "objects/MExplosion.h"
#include "session/Effecter.h"
#include "session/Sounds.h"

namespace {

// Takes each scroll through the chain a cast follows: the resource's PROPERTY_MAGIC_ITEM value
// gives the spell id, the id finds an item type, and World::ConstructEntity makes an entity from
// that type, whose class is then checked by dynamic_cast. The checks run on the shipped data
// loaded into the started world, so a broken link in the data shows up at the step where it
// breaks. The destructor clears the Effecter and Sounds singletons the test brings up, which would
// otherwise live on into the next test.
class ShippedCompassExplosion : public shippedtest::ShippedWorldTest {
protected:
    ~ShippedCompassExplosion() override {
        Effecter::ClearInstance();
        Sounds::ClearInstance();
    }
};

TEST_F(ShippedCompassExplosion, EachScrollCastsItsSpellWithShippedPicturesEffectsAndSounds) {
    Start();
    world->LoadResourceBinds("data/rodad_resources.xml");
    world->LoadItems("data/items.xml");
    const struct {
        const char* scroll;
        int spell;
        const char* sound;
    } cases[] = {
        {"compas_scroll", PROPERTY_MAGIC_COMPAS, "spell_compas"},
        {"mexplosion", PROPERTY_MAGIC_EXPLOSION, "spell_explosion"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scroll);
        const int index = world->FindResourceIndex(HashStringBase<32>(c.scroll));
        // The index is cast to size_t and used as a subscript next, so a negative result has to
        // end the test here.
        ASSERT_GE(index, 0);
        const Properties& properties = world->resources[static_cast<size_t>(index)].properties;
        EXPECT_TRUE(properties.bits.Has(PROPERTY_MAGIC));
        const auto& named = properties.FindValue(PROPERTY_MAGIC_ITEM).propertyIds;
        ASSERT_FALSE(named.empty());
        EXPECT_EQ(named[0], c.spell);
        const Item* type = world->FindItemWithProperty(c.spell);
        ASSERT_NE(type, nullptr);
        EXPECT_GT(type->GetFloat(PROPERTY_USE_MANA, 1.0f, 0.0f), 0.0f);
        Ref<ItemEntity> made(World::ConstructEntity(type));
        EXPECT_NE(Sounds::Instance()->GetSound(c.sound), nullptr);
        if (c.spell == PROPERTY_MAGIC_COMPAS) {
            auto* compass = dynamic_cast<MCompas*>(made.Get());
            ASSERT_NE(compass, nullptr);
            EXPECT_GT(type->GetFloat(PROPERTY_TIME, 0.0f, 0.0f), 0.0f);
            // The arrow's picture loads and hangs a sixth of its height down.
            const vec2<int> size = compass->arrow->GetSize();
            EXPECT_GT(size.x, 0);
            EXPECT_GT(size.y, size.x);
            // The division is done in float: a picture 100 pixels high expects a pivot near 16.67,
            // not 16.
            EXPECT_EQ(compass->arrow->pivot.y, static_cast<float>(size.y) / 6.0f);
            EXPECT_GT(compass->arrowScale, 0.0f);
            EXPECT_FALSE(SpellParam(type, "effect_scale").empty());
        } else {
            EXPECT_NE(dynamic_cast<MExplosion*>(made.Get()), nullptr);
            EXPECT_GE(SpellCast::Radius(type, 0), 1);
            EXPECT_GT(type->GetFloat(PROPERTY_ATTACK, 1.0f, 0.0f), 0.0f);
            // A negative result from Spawn counts as failure, so 0 is a good handle.
            EXPECT_GE(Effecter::Instance()->Spawn("battle_smoke1", {}, 0, 0, 2.0f, 93, 0, 1, 1, 0, 0), 0);
        }
    }
}

}  // namespace
