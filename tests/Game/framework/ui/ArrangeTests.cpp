// Arrange objects: the size they take, where their visible children go in
// rows and columns, the alignment across, minimum and maximum sizes, the
// size event, passing the size on to the parent, and what they write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixtures.h"
#include "framework/ui/engLayoutArrange.h"
#include "framework/ui/engLayoutFactory.h"

namespace {

using uitest::DrainEvents;

struct ArrangeWorld : uitest::UiWorld {
    // This body runs before the layout member and the UiWorld base are destroyed, so the layout is
    // released while the world around it still exists.
    ~ArrangeWorld() { layout.Release(); }
    // An arrange "a" with children of the sizes given ("w|h" each).
    engLayoutArrange* Make(const std::string& attributes, const std::vector<const char*>& sizes) {
        // The attributes go into the tag as they are, so they must be complete name="value" pairs.
        // The children are named c0, c1 and so on in the order of the sizes.
        std::string xml = "<obj class=\"arrange\" name=\"a\" var=\"a\" center=\"400|300\" " + attributes + ">";
        for (size_t i = 0; i < sizes.size(); ++i)
            xml += "<obj class=\"object\" name=\"c" + std::to_string(i) + "\" size=\"" + sizes[i] + "\"/>";
        // The cast gives null if the object made is of another type, so a caller that is not sure
        // of its XML has to check the result.
        auto* arrange = dynamic_cast<engLayoutArrange*>(uitest::MakeObject(layout, xml + "</obj>"));
        return arrange;
    }
    engLayout layout;
};

// Positions in child order, measured from the parent's centre. Hidden children are listed too,
// with whatever place they last had.
std::vector<vec2<float>> Places(const engLayoutObject& parent) {
    std::vector<vec2<float>> out;
    for (int i = 0; i < parent.GetChildCount(); ++i) out.push_back(parent.GetChild(i)->GetPosition());
    return out;
}

TEST(LayoutArrange, SizesItselfToItsVisibleChildrenAndPlacesThemInARow) {
    struct Case {
        const char* what;
        const char* attributes;
        // One child per entry, as "w|h". An empty list makes an arrange without children, which
        // still takes the smallest size of 30 by 30.
        std::vector<const char*> sizes;
        vec2<float> size;
        std::vector<vec2<float>> places;
    };
    // Three children of 40 with two gaps of 5 need 130, so the row starts at -65 and the first
    // centre is at -45. The column is 20 + 5 + 20 = 45 high and as wide as its widest child. With
    // a minimum of 200 the 130 stay centred; with a maximum of 100 the row starts at the left
    // edge, -50, so the centres are -30, 15 and 60. A left border of 10 moves the content by half
    // of it, 5. A 0 in min or max sets no limit on that axis.
    const Case cases[] = {
        {"three in a row, raised to 30 high", "spacing=\"5\"", {"40|20", "40|20", "40|20"}, {130, 30},
         {{-45, 0}, {0, 0}, {45, 0}}},
        {"a column", "orient=\"1\" spacing=\"5\"", {"40|20", "60|20"}, {60, 45}, {{0, -12.5f}, {0, 12.5f}}},
        {"empty", "", {}, {30, 30}, {}},
        {"empty with wide borders", "border=\"25|0|15|0\"", {}, {40, 30}, {}},
        {"a minimum keeps the content centred", "spacing=\"5\" min=\"200|0\"", {"40|20", "40|20", "40|20"},
         {200, 30}, {{-45, 0}, {0, 0}, {45, 0}}},
        {"a maximum lets the content overflow right", "spacing=\"5\" max=\"100|0\"",
         {"40|20", "40|20", "40|20"}, {100, 30}, {{-30, 0}, {15, 0}, {60, 0}}},
        {"borders shift the row", "border=\"10|0|0|0\"", {"40|20"}, {50, 30}, {{5, 0}}},
        {"another orient places nothing", "orient=\"2\"", {"40|20"}, {30, 30}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrangeWorld w;
        engLayoutArrange* arrange = w.Make(c.attributes, c.sizes);
        // Stops the test here on null, since the lines below would use the pointer.
        ASSERT_NE(arrange, nullptr);
        EXPECT_EQ(arrange->GetSize(), c.size);
        EXPECT_EQ(Places(*arrange), c.places);
    }
}

TEST(LayoutArrange, AlignmentAcrossTheRow) {
    struct Case {
        int align;
        const char* border;
        float small, tall;  // y of a 20-high and a 40-high child
    };
    // With top 10 and bottom 4 the arrange is 54 high.
    const Case cases[] = {
        {0, "0|10|0|4", -7, 3},
        {1, "0|10|0|4", 3, 3},
        {2, "0|10|0|4", 13, 3},
        {32769, "0|10|0|4", 10, 10},  // the top border, from the centre
        {32769, "0|0|0|0", 0, 0},     // the centre line
    };
    for (const Case& c : cases) {
        ArrangeWorld w;
        engLayoutArrange* arrange = w.Make("align=\"" + std::to_string(c.align) + "\" border=\"" + c.border + "\"",
                                           {"40|20", "40|40"});
        EXPECT_EQ(arrange->GetChild(0)->GetPosition().y, c.small) << c.align << " " << c.border;
        EXPECT_EQ(arrange->GetChild(1)->GetPosition().y, c.tall) << c.align << " " << c.border;
    }
}

TEST(LayoutArrange, AHiddenChildTakesNoRoomAndShowingItRearrangesAtTheNextUpdate) {
    ArrangeWorld w;
    engLayoutArrange* arrange = w.Make("spacing=\"5\"", {"40|20", "40|20", "40|20"});
    // Creating the arrange may already have queued events. They are dropped so that the new size
    // is what remains to be read below.
    w.layout.ClearEvents();
    arrange->GetChild(1)->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    // The update does the new layout: 40 + 5 + 40 = 85, with the first centre at -42.5 + 20 =
    // -22.5. The hidden child's gap goes with it, otherwise the width would be 90.
    arrange->Update(0.0f);
    EXPECT_EQ(arrange->GetSize(), vec2<float>(85, 30));
    EXPECT_EQ(arrange->GetChild(0)->GetPosition().x, -22.5f);
    EXPECT_EQ(arrange->GetChild(2)->GetPosition().x, 22.5f);
    EXPECT_EQ(DrainEvents(w.layout), std::vector<std::string>{"a 9 85|30"}) << "the new size";
    // Changing the flag does not lay out at once. Size and places stay as they were until the next
    // Update, so code that reads them in between sees the old ones.
    arrange->GetChild(1)->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
    EXPECT_EQ(arrange->GetSize(), vec2<float>(85, 30)) << "not before the update";
    arrange->Update(0.0f);
    EXPECT_EQ(arrange->GetSize(), vec2<float>(130, 30));
    EXPECT_EQ(Places(*arrange), (std::vector<vec2<float>>{{-45, 0}, {0, 0}, {45, 0}}));
}

TEST(LayoutArrange, ChildrenCannotMoveThemselvesAndTheirNewSizesRearrange) {
    ArrangeWorld w;
    engLayoutArrange* arrange = w.Make("spacing=\"5\"", {"40|20", "40|20"});
    engLayoutObject* first = arrange->GetChild(0);
    // The child's own move is undone within the call, without an Update. Its place is the one the
    // row gives it: -42.5 + 20 = -22.5.
    first->SetPosition(100.0f, 100.0f);
    EXPECT_EQ(first->GetPosition(), vec2<float>(-22.5f, 0)) << "put back";
    // A new size, unlike a move, is kept. It marks the arrange dirty and the row is worked out at
    // the next Update: 60 + 5 + 40 = 105.
    first->SetSize(60.0f, 20.0f);
    EXPECT_TRUE(arrange->IsDirty());
    arrange->Update(0.0f);
    EXPECT_EQ(arrange->GetSize(), vec2<float>(105, 30));
    // The scaled width counts: 60 * 0.5 + 5 + 40 = 75. The height stays at the lowest value, 30.
    first->SetScale(0.5f);
    arrange->Update(0.0f);
    EXPECT_EQ(arrange->GetSize(), vec2<float>(75, 30)) << "size times scale";
}

TEST(LayoutArrange, MinimumAndMaximumSettersKeepTheirOrder) {
    engLayoutArrange arrange;
    arrange.SetMaxSize(vec2<int>(100, 0));
    // On x the minimum is cut to the maximum of 100. On y the maximum of 0 is no limit, so -5 is
    // merely raised to 0.
    arrange.SetMinSize(vec2<int>(150, -5));
    EXPECT_EQ(arrange.GetMinSize(), vec2<int>(100, 0)) << "within the maximum, at least 0";
    // The setter called later gives way: 50 is below the minimum already set, so the maximum ends
    // at 100 again.
    arrange.SetMaxSize(vec2<int>(50, 0));
    EXPECT_EQ(arrange.GetMaxSize(), vec2<int>(100, 0)) << "at least the minimum";
    engLayoutArrange other;
    other.SetMinSize(vec2<int>(20, 20));
    // Once there is a minimum, a maximum of 0 is raised to it as well, and so does not stay "no
    // limit" here.
    other.SetMaxSize(vec2<int>(0, 0));
    EXPECT_EQ(other.GetMaxSize(), vec2<int>(20, 20));
}

TEST(LayoutArrange, PassesItsSizeAndPositionOnToItsParentButNeverToAnArrange) {
    ArrangeWorld w;
    auto* panel = uitest::MakeObject(
        w.layout,
        "<obj class=\"object\" name=\"panel\" center=\"200|200\" size=\"10|10\">"
        "<obj class=\"arrange\" name=\"list\" center=\"5|5\" spacing=\"5\">"
        "<obj class=\"object\" name=\"x\" size=\"40|20\"/><obj class=\"object\" name=\"y\" size=\"40|20\"/>"
        "</obj></obj>");
    auto* list = dynamic_cast<engLayoutArrange*>(panel->GetChild(0));
    ASSERT_NE(list, nullptr);
    // From here on the list sits at its parent's centre and the panel takes the list's size, 40 +
    // 5 + 40 = 85 by 30. The list's former place (5, 5) is dropped and not added to the panel.
    list->SetResizeParent(true);
    EXPECT_TRUE(list->GetResizeParent());
    EXPECT_EQ(list->GetPosition(), vec2<float>(0, 0));
    EXPECT_EQ(panel->GetSize(), vec2<float>(85, 30));
    // A move of the list goes to the panel instead: (200, 200) plus (10, -5) is (210, 195), while
    // the list stays at (0, 0).
    list->SetPosition(10.0f, -5.0f);
    EXPECT_EQ(list->GetPosition(), vec2<float>(0, 0));
    EXPECT_EQ(panel->GetPosition(), vec2<float>(210, 195));
    list->GetChild(0)->SetSize(80.0f, 50.0f);
    // Updating the panel reaches the list below it, which lays out again and hands its size up: 80
    // + 5 + 40 = 125 wide, and 50 high for the tallest child.
    panel->Update(0.0f);
    EXPECT_EQ(panel->GetSize(), vec2<float>(125, 50));

    // Neither the panel's size nor the list's place is written.
    engXml out;
    engXmlNode element = out.CreateRoot("obj");
    panel->SaveToXml(element);
    const std::string printed = uitest::PrintElement(element);
    EXPECT_EQ(printed.find("size=\"125|50\""), std::string::npos) << printed;
    // "angle=" has to follow the name directly, which shows that no "center=" was written between
    // them.
    EXPECT_NE(printed.find("<obj class=\"arrange\" name=\"list\" angle="), std::string::npos) << printed;
    EXPECT_NE(printed.find(" respar=\"1\""), std::string::npos) << printed;

    // Inside another arrange, or directly in the layout, it stays off.
    engLayoutArrange* outer = w.Make("", {});
    auto* inner = static_cast<engLayoutArrange*>(LayoutFactoryRegistry::Instance()->Find("arrange")->Create("inner"));
    outer->AddChild(inner, false, false);
    inner->SetResizeParent(true);
    EXPECT_FALSE(inner->GetResizeParent());
    // An arrange placed directly in the layout has no parent object that could take its size, so
    // the setting is refused.
    engLayoutArrange* top = w.Make("", {});
    top->SetResizeParent(true);
    EXPECT_FALSE(top->GetResizeParent());
}

TEST(LayoutArrange, AnArrangeWithResparMovedIntoAnotherArrangeTurnsItOff) {
    ArrangeWorld w;
    auto* panel = uitest::MakeObject(w.layout, "<obj class=\"object\" name=\"panel\">"
                                               "<obj class=\"arrange\" name=\"list\" respar=\"1\"/></obj>");
    auto* list = dynamic_cast<engLayoutArrange*>(panel->GetChild(0));
    ASSERT_TRUE(list->GetResizeParent());
    // Taken out with false the list stays alive, as it must, because the same object is added to
    // the other arrange below.
    panel->RemoveChild(list, false);
    engLayoutArrange* outer = w.Make("", {});
    // Being added is what turns the setting off. Nobody calls SetResizeParent here, so the check
    // cannot live in that setter alone.
    outer->AddChild(list, false, false);
    EXPECT_FALSE(list->GetResizeParent());
}

TEST(LayoutArrange, WritesOrientAlignAndBorderAlwaysAndTheRestWhenSet) {
    // Spacing, min and max are left out at their defaults. In the last case min has three parts
    // where two are read and border has three where four are read, so both are ignored as a whole
    // and the defaults are written.
    const std::pair<const char*, const char*> cases[] = {
        {"", " orient=\"0\" align=\"32769\" border=\"0|0|0|0\""},
        {"orient=\"1\" spacing=\"-2\" align=\"1\" min=\"10|0\" max=\"0|90\" border=\"1|2|3|4\"",
         " orient=\"1\" spacing=\"-2\" align=\"1\" min=\"10|0\" max=\"0|90\" border=\"1|2|3|4\""},
        // Parts beyond the form are not read.
        {"min=\"10|20|30\" border=\"1|2|3\"", " orient=\"0\" align=\"32769\" border=\"0|0|0|0\""},
    };
    for (const auto& [attributes, written] : cases) {
        ArrangeWorld w;
        engLayoutArrange* arrange = w.Make(attributes, {"40|20"});
        engXml out;
        engXmlNode element = out.CreateRoot("obj");
        arrange->SaveToXml(element);
        const std::string printed = uitest::PrintElement(element);
        // The text before and after is part of the search, so an extra attribute anywhere in this
        // run would make it fail, not just a wrong value.
        EXPECT_NE(printed.find(std::string("before=\"0\"") + written + " var=\"a\""), std::string::npos) << printed;
        // The first and the last hit being the same means there is no second "size=", which the
        // arrange's own would be.
        EXPECT_EQ(printed.find("size="), printed.rfind("size=")) << "only the child's size: " << printed;
        // The search starts at the child's element, because the arrange itself may well write its
        // centre.
        EXPECT_EQ(printed.find("center=", printed.find("<obj class=\"object\"")), std::string::npos)
            << "children's places are not written: " << printed;
    }
}

}  // namespace
