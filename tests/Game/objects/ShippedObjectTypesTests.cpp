// The shipped world objects that draw through a layout, carry an effect or
// play a looping sound: each finds in the shipped content what its type
// names, as a played level builds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShippedWorldFixture.h"
#include "data/PropertyKeywords.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/ui/engLayout.h"
#include "objects/ItemEntity.h"
#include "session/Sounds.h"

namespace {

// Builds single objects from the shipped item types and checks the parts they end up with. Make
// finds a type by the hash of its name, constructs the entity and puts it on cell 5,5; the
// signpost and brazier tests then call Precache before they look at the layout or the effect. The
// destructor clears the Sounds singleton that the barrel's lookup uses.
class ShippedObjectTypes : public shippedtest::ShippedWorldTest {
protected:
    ShippedObjectTypes() {
        Start();
        world->LoadItems("data/items.xml");
    }
    ~ShippedObjectTypes() override { Sounds::ClearInstance(); }

    Ref<ItemEntity> Make(const char* type) {
        const Item* found = world->FindItem(HashStringBase<32>(type));
        EXPECT_NE(found, nullptr) << type;
        Ref<ItemEntity> object(World::ConstructEntity(found));
        if (object) object->SetCell(5, 5);
        return object;
    }
};

TEST_F(ShippedObjectTypes, TheSignpostDrawsItsLayoutsPicturesAndIsHitOnItsArea) {
    Ref<ItemEntity> post = Make("signpost");
    ASSERT_TRUE(post);
    ASSERT_TRUE(post->Precache());
    engLayout* layout = post->layout.Get();
    ASSERT_NE(layout, nullptr);
    EXPECT_NE(post->hintObject, nullptr);
    ASSERT_NE(post->areaObject, nullptr);
    EXPECT_EQ(post->anchorSize, vec2<float>(40.0f, 80.0f));
    std::vector<std::string> pictures;
    layout->CollectResources(pictures);
    EXPECT_GE(pictures.size(), 2u);
    for (const std::string& picture : pictures) {
        // Widens the path byte by byte, which keeps it intact only while it is plain ASCII.
        const std::wstring wide(picture.begin(), picture.end());
        const int texture = engine->LoadTexture(wide.c_str(), 0);
        EXPECT_GE(texture, 0) << picture;
        // Gives back what LoadTexture took, one drop for each load; a negative handle has nothing
        // to drop.
        if (texture >= 0) engine->DropTexture(texture);
    }
    // The hint shows only while hovered.
    EXPECT_FALSE(post->hintObject->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_TRUE(post->HitTest(post->position));
    // The anchor is 40 wide, so half of it is 20, and a point 60 pixels to the side must miss.
    EXPECT_FALSE(post->HitTest(post->position + vec2<float>(60.0f, 0.0f)));
}

TEST_F(ShippedObjectTypes, TheBrazierStartsItsShippedEffectAndTheRainBarrelNamesABankSound) {
    Ref<ItemEntity> brazier = Make("brazier");
    ASSERT_TRUE(brazier);
    ASSERT_TRUE(brazier->Precache());
    ASSERT_NE(brazier->effect, nullptr);
    EXPECT_EQ(brazier->effect->GetState(), engParticleEmitterRef::PLAYING);

    Ref<ItemEntity> barrel = Make("rain_barrel");
    ASSERT_TRUE(barrel);
    ASSERT_TRUE(barrel->HasProperty(PROPERTY_SOUND));
    // The name comes from the type itself, so the sound can be renamed in the data without
    // touching this test.
    const std::string sound = barrel->item->FindValue(PROPERTY_SOUND).value.ToString();
    EXPECT_NE(Sounds::Instance()->GetSound(sound.c_str()), nullptr) << sound;
    for (const Ref<ItemEntity>& object : {brazier, barrel})
        for (const auto& image : object->item->images) EXPECT_TRUE(image->IsValid());
}

}  // namespace
