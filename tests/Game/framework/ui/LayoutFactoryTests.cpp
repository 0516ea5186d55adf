// The factory registry: type words in any letter case, cut to 15
// characters, later registrations replacing earlier ones in place.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiFixtures.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutText.h"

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
        {"input", nullptr},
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
    const size_t builtIn = registry->factories.size();
    registry->Register(first);
    registry->Register(other);
    registry->Register(second);
    EXPECT_EQ(CountingFactory::deleted, 1) << "the first one is deleted";
    ASSERT_EQ(registry->factories.size(), builtIn + 2);
    EXPECT_EQ(registry->factories[builtIn], second);
    EXPECT_EQ(registry->factories[builtIn + 1], other);
    EXPECT_EQ(registry->Find("probe"), second);

    engLayoutObject* made = registry->Find("Probe")->Create("thing");
    EXPECT_EQ(made->GetClassName(), "PROBE") << "the registered word";
    EXPECT_EQ(made->GetName(), "thing");
    EXPECT_EQ(second->named, "thing");
    delete made;
    LayoutFactoryRegistry::ClearInstance();
    EXPECT_EQ(CountingFactory::deleted, 3);
}

// The widgets built so far stand in the order of the type table; each word,
// in any letter case, makes its class, which keeps the registered word.
TEST(LayoutFactory, WidgetWordsMakeTheirClassesInTheOrderOfTheTypeTable) {
    UiWorld w;
    LayoutFactoryRegistry* registry = LayoutFactoryRegistry::Instance();
    const std::vector<std::string> words = {"object", "text", "image", "button", "checkbox"};
    ASSERT_GE(registry->factories.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(registry->factories[i]->GetTypeWord(), words[i]);

    struct Case {
        const char* word;
        const char* className;
        bool (*made)(engLayoutObject*);
    };
    const Case cases[] = {
        {"TeXt", "text", [](engLayoutObject* o) { return dynamic_cast<engLayoutText*>(o) != nullptr; }},
        {"IMAGE", "image",
         [](engLayoutObject* o) { return dynamic_cast<engLayoutImage*>(o) != nullptr; }},
        {"bUtToN", "button",
         [](engLayoutObject* o) {
             auto* b = dynamic_cast<engLayoutButton*>(o);
             return b && !dynamic_cast<engLayoutCheckbox*>(o) && !b->IsCheckable();
         }},
        {"CheckBox", "checkbox",
         [](engLayoutObject* o) {
             auto* b = dynamic_cast<engLayoutCheckbox*>(o);
             return b && b->IsCheckable();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        engLayoutFactory* factory = registry->Find(c.word);
        ASSERT_NE(factory, nullptr);
        std::unique_ptr<engLayoutObject> made(factory->Create("w"));
        EXPECT_TRUE(c.made(made.get()));
        EXPECT_EQ(made->GetClassName(), c.className);
    }
}

}  // namespace
