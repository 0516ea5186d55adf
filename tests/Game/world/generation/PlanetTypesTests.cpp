// The planet list of the templates file and its queries.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "world/generation/PlanetTypes.h"

namespace {

// Checks how the planet list is read from the templates file and queried by id and by name. The
// fixture writes four planets before a test asks PlanetTypes::Instance() for them. The instance is
// shared and keeps what it loaded, so a test that rewrites the file calls ReleaseInstance before
// the next Instance().
class PlanetTypesTest : public datatest::DataTest {
protected:
    PlanetTypesTest() {
        PutFile("data/templates.xml",
                "<templates><planets>"
                "<planet id='7' name='green' temp='mild' fauna='forest' landscape='mountains' local='pl_green'/>"
                "<planet name='Desert' use='sand_data' default='TRUE'/>"
                "<planet name='frost'/>"
                "<planet id='9' name='abcdefghijklmnopqrstuvwxyz0123456789'/>"
                "</planets></templates>");
    }
};

TEST_F(PlanetTypesTest, RecordsTakeTheirDefaultsAndPositions) {
    const PlanetTypes* planets = PlanetTypes::Instance();
    ASSERT_EQ(planets->planets.size(), 4u);
    // Without "id" a planet takes its position, counting every element.
    EXPECT_EQ(planets->planets[1].id, 2);
    // The third element gets id 3: the id 7 given to the first planet does not shift the count.
    EXPECT_EQ(planets->planets[2].id, 3);
    EXPECT_TRUE(planets->planets[1].isDefault);
    EXPECT_FALSE(planets->planets[0].isDefault);

    EXPECT_EQ(planets->GetLandscapeTemplate(7), "mountains");
    // The file gives planet 3 no landscape, so it takes the default "hills".
    EXPECT_EQ(planets->GetLandscapeTemplate(3), "hills");
    EXPECT_EQ(planets->GetTemperatureTemplate(7), "mild");
    EXPECT_EQ(planets->GetFaunaTemplate(7), "forest");
    EXPECT_EQ(planets->GetLocalName(7), "pl_green");
    EXPECT_EQ(planets->GetLocalName(3), "");
    EXPECT_EQ(planets->GetTemperatureTemplate(42), "");
}

TEST_F(PlanetTypesTest, PlanetNamesAndLookups) {
    const PlanetTypes* planets = PlanetTypes::Instance();
    EXPECT_EQ(planets->GetPlanetName(2), "sand_data");  // "use" wins
    EXPECT_EQ(planets->GetPlanetName(7), "green");
    EXPECT_EQ(planets->GetPlanetName(42), "");

    // The file spells this name "Desert": the lookup ignores case.
    EXPECT_EQ(planets->FindByName(HashStringBase<32>("DESERT")), 2);
    EXPECT_EQ(planets->FindByName(HashStringBase<32>("green")), 7);
    // FindByName goes by "name" alone, though GetPlanetName(2) returns this "use" text.
    EXPECT_EQ(planets->FindByName(HashStringBase<32>("sand_data")), -1);
    // Names are kept to 31 characters: a longer text matches by those.
    EXPECT_EQ(planets->FindByName(HashStringBase<32>("abcdefghijklmnopqrstuvwxyz01234_other")), 9);
}

TEST_F(PlanetTypesTest, AMissingFileGivesNoPlanetsAndReleaseLoadsAgain) {
    PutFile("data/templates.xml", "not xml");
    PlanetTypes::ReleaseInstance();
    // A text that does not parse leaves an instance with an empty list, not a null one.
    EXPECT_TRUE(PlanetTypes::Instance()->planets.empty());
    EXPECT_EQ(PlanetTypes::Instance()->FindByName(HashStringBase<32>("green")), -1);

    PutFile("data/templates.xml", "<templates><planets><planet name='late'/></planets></templates>");
    PlanetTypes::ReleaseInstance();
    EXPECT_EQ(PlanetTypes::Instance()->FindByName(HashStringBase<32>("late")), 1);
}

}  // namespace
