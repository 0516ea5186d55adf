// The factory registry: type words in any letter case, cut to 15
// characters, later registrations replacing earlier ones in place.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "UiFixtures.h"
#include "framework/ui/engLayoutArrange.h"
#include "framework/ui/engLayoutBar.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutEffect.h"
#include "framework/ui/engLayoutGroup.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutImageScroll.h"
#include "framework/ui/engLayoutInput.h"
#include "framework/ui/engLayoutSound.h"
#include "framework/ui/engLayoutSpine.h"
#include "framework/ui/engLayoutTarget.h"
#include "framework/ui/engLayoutText.h"

namespace {

using uitest::UiWorld;

// A factory that counts what it makes and when it goes.
class CountingFactory : public engLayoutFactory {
public:
    explicit CountingFactory(const char* word) : engLayoutFactory(word) {}
    // The count is the tests' only view of ownership: they never delete a factory themselves, so
    // each increase comes from the registry.
    ~CountingFactory() override { ++deleted; }
    engLayoutObject* Create(const char* name) override {
        engLayoutObject* object = new uitest::Probe();
        // Setup gives the object its name and the registered word, then calls OnCreated. A factory
        // that left this call out would make objects without a class, which cannot be cloned.
        Setup(object, name);
        return object;
    }
    // The name is read here to show that it is already set when the hook runs.
    void OnCreated(engLayoutObject* object) override { named = object->GetName(); }

    std::string named;
    // Static, because it must be readable after the factories themselves are gone.
    static inline int deleted = 0;
};

TEST(LayoutFactory, WordsMatchInAnyLetterCaseAndByTheirFirstFifteenCharacters) {
    UiWorld w;
    LayoutFactoryRegistry* registry = LayoutFactoryRegistry::Instance();
    // Exactly fifteen characters, the longest word that is kept whole.
    auto* wide = new CountingFactory("fifteenletters0");
    registry->Register(wide);
    struct Case {
        const char* word;
        engLayoutFactory* expected;
    };
    engLayoutFactory* object = registry->factories.at(0);
    // Cutting happens before the comparison, and the comparison is of whole words.
    // "FIFTEENLETTERS0 and more" is cut to fifteen characters and matches, while "fifteenletters",
    // with fourteen, is no match for a longer word. "objects" is too short to be cut and so
    // differs from "object". Null and empty words find nothing.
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
        {"inputs", nullptr},
    };
    for (const Case& c : cases) {
        // The null word needs a label of its own in the trace.
        SCOPED_TRACE(c.word ? c.word : "(null)");
        EXPECT_EQ(registry->Find(c.word), c.expected);
    }
    EXPECT_EQ(object->GetTypeWord(), "object");
}

TEST(LayoutFactory, ASecondRegistrationReplacesTheFirstAtItsPosition) {
    UiWorld w;
    // The counter is shared by the whole test program, so what other tests left in it must go
    // first.
    CountingFactory::deleted = 0;
    LayoutFactoryRegistry* registry = LayoutFactoryRegistry::Instance();
    auto* first = new CountingFactory("probe");
    auto* other = new CountingFactory("other");
    auto* second = new CountingFactory("PROBE");
    // Counting from the built-in factories keeps the positions below right when more types are
    // added.
    const size_t builtIn = registry->factories.size();
    registry->Register(first);
    registry->Register(other);
    registry->Register(second);
    EXPECT_EQ(CountingFactory::deleted, 1) << "the first one is deleted";
    // Three registrations add two entries: "PROBE" equals "probe" when letter case is ignored and
    // takes over its place, in front of "other".
    ASSERT_EQ(registry->factories.size(), builtIn + 2);
    EXPECT_EQ(registry->factories[builtIn], second);
    EXPECT_EQ(registry->factories[builtIn + 1], other);
    EXPECT_EQ(registry->Find("probe"), second);

    engLayoutObject* made = registry->Find("Probe")->Create("thing");
    // The object keeps the word of the factory that made it, "PROBE", and not the "Probe" that was
    // searched for.
    EXPECT_EQ(made->GetClassName(), "PROBE") << "the registered word";
    EXPECT_EQ(made->GetName(), "thing");
    EXPECT_EQ(second->named, "thing");
    // A made object belongs to the caller; neither the factory nor the registry deletes it.
    delete made;
    LayoutFactoryRegistry::ClearInstance();
    // One was deleted by the replacement, and the two still registered go with the registry.
    EXPECT_EQ(CountingFactory::deleted, 3);
}

// The fifteen words stand in the order of the type table; each word, in any
// letter case, makes its class, which keeps the registered word and writes
// it back.
TEST(LayoutFactory, TheFifteenWordsMakeTheirClassesInTheOrderOfTheTypeTable) {
    UiWorld w;
    LayoutFactoryRegistry* registry = LayoutFactoryRegistry::Instance();
    struct Case {
        const char* word;
        // A second spelling in other letter case, used for the search. The results are compared
        // with "word", which shows that the spelling used by the caller is not what the object
        // keeps.
        const char* spelled;
        // A plain function pointer is enough, as the lambdas capture nothing. Comparing typeid on
        // the object itself asks for the exact class, so an object of a derived class fails where
        // a dynamic_cast would pass.
        bool (*made)(engLayoutObject*);
    };
    const Case cases[] = {
        {"object", "OBJECT", [](engLayoutObject* o) { return typeid(*o) == typeid(engLayoutObject); }},
        {"text", "TeXt", [](engLayoutObject* o) { return typeid(*o) == typeid(engLayoutText); }},
        {"input", "Input", [](engLayoutObject* o) { return typeid(*o) == typeid(engLayoutInput); }},
        {"image", "IMAGE", [](engLayoutObject* o) { return typeid(*o) == typeid(engLayoutImage); }},
        {"button", "bUtToN",
         [](engLayoutObject* o) {
             // Button and checkbox share the base class engLayoutButton, so the flag is tested
             // along with the type: a button must not be checkable, a checkbox must be.
             return typeid(*o) == typeid(engLayoutButton) && !static_cast<engLayoutButton*>(o)->IsCheckable();
         }},
        {"bar", "BAR", [](engLayoutObject* o) { return typeid(*o) == typeid(engLayoutBar); }},
        {"effect", "Effect", [](engLayoutObject* o) { return typeid(*o) == typeid(engLayoutEffect); }},
        {"group", "gROUP", [](engLayoutObject* o) { return typeid(*o) == typeid(engLayoutGroup); }},
        {"checkbox", "CheckBox",
         [](engLayoutObject* o) {
             return typeid(*o) == typeid(engLayoutCheckbox) && static_cast<engLayoutButton*>(o)->IsCheckable();
         }},
        {"slider", "Slider", [](engLayoutObject* o) { return typeid(*o) == typeid(engLayoutSlider); }},
        {"target", "TARGET", [](engLayoutObject* o) { return typeid(*o) == typeid(engLayoutTarget); }},
        {"arrange", "ArRaNgE", [](engLayoutObject* o) { return typeid(*o) == typeid(engLayoutArrange); }},
        {"scroll", "Scroll", [](engLayoutObject* o) { return typeid(*o) == typeid(engLayoutImageScroll); }},
        {"sound", "SOUND", [](engLayoutObject* o) { return typeid(*o) == typeid(engLayoutSound); }},
        {"spine", "sPiNe", [](engLayoutObject* o) { return typeid(*o) == typeid(engLayoutSpine); }},
    };
    // The loop pairs rows and factories by position, so a new built-in type needs a row here at
    // the same index.
    ASSERT_EQ(registry->factories.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.spelled);
        EXPECT_EQ(registry->factories[i]->GetTypeWord(), c.word);
        engLayoutFactory* factory = registry->Find(c.spelled);
        // Finding by word must lead to the same factory that stands at this position; otherwise
        // two entries would answer to one word.
        ASSERT_EQ(factory, registry->factories[i]);
        std::unique_ptr<engLayoutObject> made(factory->Create("w"));
        EXPECT_TRUE(c.made(made.get()));
        EXPECT_EQ(made->GetClassName(), c.word);
        engXml out;
        engXmlNode element = out.CreateRoot("obj");
        // The "class" attribute is what a layout file needs to make the object again, so it must
        // hold the registered word.
        made->SaveToXml(element);
        std::string written;
        element.GetAttribute("class", written);
        EXPECT_EQ(written, c.word);
        // A copy is made by the same word.
        std::unique_ptr<engLayoutObject> copy(made->Clone());
        // Fatal, because typeid on a null object throws std::bad_typeid.
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(typeid(*copy), typeid(*made));
    }
}

}  // namespace
