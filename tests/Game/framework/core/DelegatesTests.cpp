// Callbacks: which argument packs reach which bound methods, copies of
// callbacks, and firing a held callback.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Delegates.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/iqArray.h"

namespace {

// An empty type that serves only as a pointer target; the tests care about which object arrives,
// not about its content.
struct Maker {};

// Logs every call with the values it received.
struct Target {
    void None() { log.push_back("none"); }
    void OnBool(bool found) { log.push_back(std::string("bool ") + (found ? "1" : "0")); }
    // Ends in " m" when the pointer is this target's own maker and in " ?" otherwise, so a garbled
    // pointer argument is visible in the log.
    void OnBoolMaker(bool found, Maker* maker) {
        log.push_back(std::string("bool+maker ") + (found ? "1" : "0") +
                      (maker == &theMaker ? " m" : " ?"));
    }
    // Takes the path by value and writes its steps in order: false with {4, 5} logs "path 0 m 4
    // 5".
    void OnPath(bool found, Maker* maker, iqArray<int> path) {
        std::string text = std::string("path ") + (found ? "1" : "0") +
                           (maker == &theMaker ? " m" : " ?");
        for (int step : path) text += " " + std::to_string(step);
        log.push_back(text);
    }
    void OnInt(int n) { log.push_back("int " + std::to_string(n)); }
    void OnText(const std::string& text) { log.push_back("text " + text); }

    std::vector<std::string> log;
    Maker theMaker;
};

// Lets a callback pair an object of a derived type with a method declared in its base.
struct DerivedTarget : Target {};

using Path = iqArray<int>;

TEST(Delegates, PacksReachMethodsTakingALeadingPartOfTheirValues) {
    Target t;
    const Path path{4, 5};
    // The base type itself serves as the pack without values.
    IArguments empty;
    Arguments1<bool> one(true);
    Arguments2<bool, Maker*> two(true, &t.theMaker);
    Arguments3<bool, Maker*, Path> three(false, &t.theMaker, path);
    Arguments1<int> number(9);
    Arguments1<std::string> text("hi");
    // Its first value is an int, so it reaches OnInt with the maker dropped, but not OnBool: an
    // int is not converted to bool to make a call fit.
    Arguments2<int, Maker*> intFirst(1, &t.theMaker);

    struct Case {
        const char* name;
        IArguments* args;
    };
    // The order must match the rows of the expected table, which is looked up by position. A null
    // pack behaves like the empty one and reaches just the method without parameters.
    const Case packs[] = {{"null", nullptr}, {"empty", &empty}, {"one", &one},
                          {"two", &two},     {"three", &three}, {"int", &number},
                          {"text", &text},   {"int+maker", &intFirst}};

    std::vector<std::unique_ptr<IContainer>> callbacks;
    callbacks.emplace_back(new Container(&t, &Target::None));
    callbacks.emplace_back(new Container(&t, &Target::OnBool));
    callbacks.emplace_back(new Container(&t, &Target::OnBoolMaker));
    callbacks.emplace_back(new Container(&t, &Target::OnPath));
    callbacks.emplace_back(new Container(&t, &Target::OnInt));
    // The parameter is a const reference while the pack holds a plain string; the two still count
    // as the same type.
    callbacks.emplace_back(new Container(&t, &Target::OnText));

    // Rows: the packs; columns: the callbacks above. "" means no call.
    const std::vector<std::vector<std::string>> expected = {
        {"none", "", "", "", "", ""},
        {"none", "", "", "", "", ""},
        {"none", "bool 1", "", "", "", ""},
        {"none", "bool 1", "bool+maker 1 m", "", "", ""},
        {"none", "bool 0", "bool+maker 0 m", "path 0 m 4 5", "", ""},
        {"none", "", "", "", "int 9", ""},
        {"none", "", "", "", "", "text hi"},
        {"none", "", "", "", "int 1", ""},
    };
    for (size_t p = 0; p < std::size(packs); ++p) {
        for (size_t c = 0; c < callbacks.size(); ++c) {
            // Starts every pairing with an empty log, so an entry can come only from the call
            // being checked.
            t.log.clear();
            callbacks[c]->Invoke(packs[p].args);
            // An empty cell becomes an empty list and not a list with one empty text, so a call
            // that should not happen fails the comparison.
            const std::vector<std::string> want =
                expected[p][c].empty() ? std::vector<std::string>{}
                                       : std::vector<std::string>{expected[p][c]};
            EXPECT_EQ(t.log, want) << "pack " << packs[p].name << ", callback " << c;
        }
    }
}

TEST(Delegates, PacksHoldTheirOwnCopies) {
    Target t;
    Path path{1, 2};
    Arguments3<bool, Maker*, Path> pack(true, &t.theMaker, path);
    // Changes the caller's path after the pack was built; the callback must still see {1, 2}.
    path.push_back(3);
    Container callback(&t, &Target::OnPath);
    callback.Invoke(&pack);
    EXPECT_EQ(t.log, std::vector<std::string>{"path 1 m 1 2"});
}

TEST(Delegates, CloneOutlivesItsOriginal) {
    DerivedTarget t;
    // Held by a raw pointer because the test deletes it by hand before the clone is used. The
    // clone must therefore carry its own object and method pointers.
    auto* original = new Container(&t, &Target::OnInt);
    std::unique_ptr<IContainer> clone(original->Clone());
    ASSERT_NE(clone.get(), nullptr);
    EXPECT_NE(clone.get(), original);
    delete original;
    Arguments1<int> pack(3);
    clone->Invoke(&pack);
    EXPECT_EQ(t.log, std::vector<std::string>{"int 3"});

    // A callback that cannot be copied answers null.
    struct Plain : IContainer {
        void Invoke(IArguments*) override {}
    } plain;
    EXPECT_EQ(plain.Clone(), nullptr);
}

TEST(Delegates, FireInvokesAHeldCallbackWithTheEmptyPackAndKeepsIt) {
    Target t;
    OwnedPtr<IContainer> none(new Container(&t, &Target::None));
    none.Fire();
    // A second firing gives a second entry, which shows that the first did not use up the
    // callback.
    none.Fire();
    EXPECT_EQ(t.log, (std::vector<std::string>{"none", "none"}));
    EXPECT_TRUE(none.IsValid());

    t.log.clear();
    OwnedPtr<IContainer> withArgument(new Container(&t, &Target::OnBool));
    // The empty pack has no bool to offer, so the method is not called and the log stays empty.
    withArgument.Fire();
    OwnedPtr<IContainer> empty;
    // Firing a holder without a callback does nothing.
    empty.Fire();
    EXPECT_TRUE(t.log.empty());
}

}  // namespace
