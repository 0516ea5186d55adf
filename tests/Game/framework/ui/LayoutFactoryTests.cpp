// The factory registry: type words in any letter case, cut to 15
// characters, later registrations replacing earlier ones in place.
#include <gtest/gtest.h>

#include <string>

#include "UiFixtures.h"

namespace {

using uitest::UiWorld;

// A factory that counts what it makes and when it goes.
class CountingFactory : public engLayoutFactory {
public:
    explicit CountingFactory(const char* word) : engLayoutFactory(word) {}
    ~CountingFactory() override { ++deleted; }
    engLayoutObject* Create(const char* name) override {
        engLayoutObject* object = new uitest::Probe();
        Setup(object, name);
        return object;
    }
    void OnCreated(engLayoutObject* object) override { named = object->GetName(); }

    std::string named;
    static inline int deleted = 0;
};

TEST(LayoutFactory, WordsMatchInAnyLetterCaseAndByTheirFirstFifteenCharacters) {
    UiWorld w;
    LayoutFactoryRegistry* registry = LayoutFactoryRegistry::Instance();
    auto* wide = new CountingFactory("fifteenletters0");
    registry->Register(wide);
    struct Case {
        const char* word;
        engLayoutFactory* expected;
    };
    engLayoutFactory* object = registry->factories.at(0);
    const Case cases[] = {
        {"object", object},
        {"OBJECT", object},
        {"oBjEcT", object},
        {"objects", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
        {"fifteenletters0", wide},
        {"FIFTEENLETTERS0 and more", wide},
        {"fifteenletters", nullptr},
        {"button", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word ? c.word : "(null)");
        EXPECT_EQ(registry->Find(c.word), c.expected);
    }
    EXPECT_EQ(object->GetTypeWord(), "object");
}

TEST(LayoutFactory, ASecondRegistrationReplacesTheFirstAtItsPosition) {
    UiWorld w;
    CountingFactory::deleted = 0;
    LayoutFactoryRegistry* registry = LayoutFactoryRegistry::Instance();
    auto* first = new CountingFactory("probe");
    auto* other = new CountingFactory("other");
    auto* second = new CountingFactory("PROBE");
    registry->Register(first);
    registry->Register(other);
    registry->Register(second);
    EXPECT_EQ(CountingFactory::deleted, 1) << "the first one is deleted";
    ASSERT_EQ(registry->factories.size(), 3u);
    EXPECT_EQ(registry->factories[1], second);
    EXPECT_EQ(registry->factories[2], other);
    EXPECT_EQ(registry->Find("probe"), second);

    engLayoutObject* made = registry->Find("Probe")->Create("thing");
    EXPECT_EQ(made->GetClassName(), "PROBE") << "the registered word";
    EXPECT_EQ(made->GetName(), "thing");
    EXPECT_EQ(second->named, "thing");
    delete made;
    LayoutFactoryRegistry::ClearInstance();
    EXPECT_EQ(CountingFactory::deleted, 3);
}

}  // namespace
