// Which world sizes a planet offers: one rule for the planet choice and the
// custom game set-up alike.
#include <gtest/gtest.h>

#include <string>

#include "CoreFixtures.h"
#include "data/XmlLoader.h"
#include "framework/core/engXml.h"

namespace {

// Checks the include and exclude lists of a size by parsing each attribute string inside a small
// element and asking about one planet. With neither list every planet is offered, and 'all' stands
// for any planet in either list. Thus include='winter' exclude='all' refuses winter, although the
// include list names it.
TEST(TemplateSizes, ExcludeBeatsIncludeAndListsIgnoreBlanksAndLetterCase) {
    coretest::FakeEngineWorld world;
    const struct {
        const char* attributes;
        const char* planet;
        bool offered;
    } cases[] = {
        {"", "winter", true},
        {"include='desert, winter'", "winter", true},
        {"include='desert'", "winter", false},
        {"include='all'", "winter", true},
        {"exclude=' winter '", "winter", false},
        {"exclude='desert'", "winter", true},
        {"include='winter' exclude='all'", "winter", false},
        {"include='winter' exclude='winter'", "winter", false},
        {"include=' , winter,'", "winter", true},
        {"exclude='Winter'", "winter", false},
        {"include='DESERT'", "desert", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        engXml xml;
        // A string that fails to parse ends the test here, before its root is used.
        ASSERT_TRUE(xml.Parse(std::string("<big ") + c.attributes + "/>"));
        EXPECT_EQ(SizeOffersPlanet(xml.root, c.planet), c.offered);
    }
}

}  // namespace
