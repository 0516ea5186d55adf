// Bars (the fill edge, the textures left and right of it, the second value,
// requests) and sliders (thumb place, dragging, "Click" and "Unclick", the
// value and its events).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "UiFixtures.h"
#include "framework/ui/engLayoutBar.h"

namespace {

using uitest::DrainEvents;

struct BarWorld : uitest::UiWorld {
    // The track is 200 by 20 and the thumb 20 by 30, wider and taller by amounts the expected
    // numbers below are worked out from. Changing a size here changes the fill edges, thumb places
    // and offsets.
    BarWorld() {
        Picture(L"gfx/track", 200, 20);
        Picture(L"gfx/fill", 200, 20);
        Picture(L"gfx/band", 200, 20);
        Picture(L"gfx/thumb", 20, 30);
        Picture(L"gfx/flat", 20, 10);
    }
    ~BarWorld() { layout.Release(); }
    // The file exists under its name with the extension, while the size is entered both with and
    // without it, so a lookup by either form finds it.
    void Picture(const std::wstring& name, int width, int height) {
        engine.PutFile(name + L".png", "png");
        engine.textureSizesByPath[name] = {width, height};
        engine.textureSizesByPath[name + L".png"] = {width, height};
    }
    template <class T>
    T* Make(const std::string& xml) {
        // Null if the XML makes another type. The events queued while making the object are
        // dropped, so each test starts with an empty queue.
        T* object = dynamic_cast<T*>(uitest::MakeObject(layout, xml));
        layout.ClearEvents();
        return object;
    }
    engLayoutBar* Bar(const std::string& attributes = "") {
        // image0 is the track, image1 the fill and image2 the band between two values. The tests
        // refer to them by these indices.
        return Make<engLayoutBar>(
            "<obj class=\"bar\" var=\"bar\" center=\"400|300\" size=\"200|20\" image0=\"gfx/track\" "
            "image1=\"gfx/fill\" image2=\"gfx/band\" " +
            attributes + "/>");
    }
    // A slider whose track is 200 wide, centred at (400, 300).
    engLayoutSlider* Slider(const std::string& attributes = "", const char* thumb = "gfx/thumb") {
        // No size is given: the slider takes it from its pictures, so another thumb can change the
        // slider's height.
        return Make<engLayoutSlider>(std::string("<obj class=\"slider\" var=\"s\" center=\"400|300\" "
                                                 "image0=\"gfx/track\" image1=\"") +
                                     thumb + "\" " + attributes + "/>");
    }
    engLayout layout;
};

// Which picture covers which span: {picture, left, right}, neighbours of
// the same picture joined.
struct Span {
    int texture;
    // Measured from the bar's centre, so a bar 200 wide runs from -100 to 100.
    float left, right;
};
bool operator==(const Span& a, const Span& b) {
    // The texture must match exactly, while the edges may differ by rounding. Comparing two
    // vectors of spans uses this operator for each pair.
    return a.texture == b.texture && std::fabs(a.left - b.left) < 1e-3f && std::fabs(a.right - b.right) < 1e-3f;
}
// googletest finds this by its name and argument type and uses it to show spans in a failure
// message.
void PrintTo(const Span& s, std::ostream* os) { *os << "{" << s.texture << ": " << s.left << ".." << s.right << "}"; }

// The top row of slices (those starting at the bar's top edge).
std::vector<Span> TopRow(const engLayoutBar& bar) {
    std::vector<Span> spans;
    // y grows downwards from the centre, so the top edge of a bar 20 high is at -10.
    const float top = -bar.GetSize().y / 2;
    for (const QuadVertices& q : bar.GetSlices()) {
        if (q.vertices[0].y != top) continue;
        // Joins a slice to the last span when the picture is the same and the edges meet exactly.
        // It looks no further back, so it relies on the slices of a row coming from left to right.
        // Vertex 0 gives the left end and vertex 1 the right.
        if (!spans.empty() && spans.back().texture == q.texture && spans.back().right == q.vertices[0].x)
            spans.back().right = q.vertices[1].x;
        else
            spans.push_back({q.texture, q.vertices[0].x, q.vertices[1].x});
    }
    return spans;
}

// ---- Bars ---------------------------------------------------------------------------

TEST(LayoutBar, TheFillEdgeRunsFromTheDeadzoneToTheOtherDeadzone) {
    BarWorld w;
    engLayoutBar* bar = w.Bar("deadzone=\"10\"");
    ASSERT_NE(bar, nullptr);
    // A width of 200 with a deadzone of 10 at each end leaves 180 to travel: x = -90 + f * 180, so
    // 0.25 gives -45.
    const std::pair<float, float> cases[] = {{0.0f, -90.0f}, {1.0f, 90.0f}, {0.5f, 0.0f}, {0.25f, -45.0f}};
    for (const auto& [f, x] : cases) EXPECT_EQ(bar->EdgeX(f), x) << f;
}

TEST(LayoutBar, TheFillCoversUpToTheValueAndTheLargerOfTwoValuesGetsTheBand) {
    struct Case {
        float value, value2;
        // Picture index (0 track, 1 fill, 2 band), left, right.
        std::vector<std::pair<int, std::pair<float, float>>> spans;
    };
    // A value v ends at -100 + 200 * v, so 0.25 is at -50 and 0.75 at 50. The fill runs to the
    // smaller value and the band from there to the larger, whichever of the two was set to it.
    // Equal values leave no band, and at 0 or 1 no empty span remains.
    const Case cases[] = {
        {0, 0, {{0, {-100, 100}}}},
        {0.5f, 0, {{1, {-100, 0}}, {0, {0, 100}}}},
        {0.25f, 0.75f, {{1, {-100, -50}}, {2, {-50, 50}}, {0, {50, 100}}}},
        {0.75f, 0.25f, {{1, {-100, -50}}, {2, {-50, 50}}, {0, {50, 100}}}},
        {0.5f, 0.5f, {{1, {-100, 0}}, {0, {0, 100}}}},
        {1, 0, {{1, {-100, 100}}}},
    };
    for (const Case& c : cases) {
        BarWorld w;
        engLayoutBar* bar = w.Bar();
        bar->SetValue(c.value);
        bar->SetValue2(c.value2);
        std::vector<Span> expected;
        // Texture numbers are looked up from the bar's images, as they are given out on loading
        // and not known in advance.
        for (const auto& [picture, span] : c.spans)
            expected.push_back({bar->GetImage(picture)->GetTexture(), span.first, span.second});
        EXPECT_EQ(TopRow(*bar), expected) << c.value << " / " << c.value2;
    }
    // A cut quad's texture coordinate follows the cut.
    BarWorld w;
    engLayoutBar* bar = w.Bar();
    bar->SetValue(0.5f);
    for (const QuadVertices& q : bar->GetSlices()) {
        // Picks the quad of the top row that ends at the cut: 0.5 of 200 from -100 is exactly 0.
        // Its right u must lie short of the picture's end, or the whole picture would be squeezed
        // into the shorter quad.
        if (q.vertices[1].x != 0.0f || q.vertices[0].y != -10.0f) continue;
        EXPECT_GT(q.vertices[1].u, q.vertices[0].u);
        EXPECT_LT(q.vertices[1].u, 1.0f);
    }
}

TEST(LayoutBar, ValuesStayWithinZeroAndOneAndAnswerTheirQueries) {
    BarWorld w;
    engLayoutBar* bar = w.Bar();
    const std::pair<float, float> cases[] = {{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.3f, 0.3f}};
    for (const auto& [given, kept] : cases) {
        bar->SetValue(given);
        EXPECT_EQ(bar->GetValue(), kept) << given;
    }
    // The second argument picks the value, 0 for the first and 1 for the second. Neither change
    // queues an event.
    bar->SendValue(TaggedValue(0.75f), 0);
    bar->SendValue(TaggedValue(0.25f), 1);
    EXPECT_EQ(bar->GetValue(), 0.75f);
    EXPECT_EQ(bar->GetValue2(), 0.25f);
    EXPECT_EQ(DrainEvents(w.layout), std::vector<std::string>{}) << "no events for changes";
    // An empty value is a question, not a change. The answer comes as an event of kind 9 for the
    // first value and 10 for the second.
    bar->SendValue(TaggedValue(), 0);
    bar->SendValue(TaggedValue(), 1);
    EXPECT_EQ(DrainEvents(w.layout), (std::vector<std::string>{"bar 9 0.750000", "bar 10 0.250000"}));
}

TEST(LayoutBar, WritesDeadzoneAndAnimationButNotItsValues) {
    BarWorld w;
    engLayoutBar* bar = w.Bar("deadzone=\"4\"");
    bar->SetValue(0.5f);
    engXml out;
    engXmlNode element = out.CreateRoot("obj");
    bar->SaveToXml(element);
    const std::string printed = uitest::PrintElement(element);
    // The deadzone stands directly between the last image and var, so a written value would break
    // this match.
    EXPECT_NE(printed.find("image2=\"gfx/band\" deadzone=\"4\" var=\"bar\""), std::string::npos) << printed;
    EXPECT_EQ(printed.find("resize="), std::string::npos);
    // An animation that cannot be made leaves no name behind.
    bar->SetAnim("gfx/none");
    EXPECT_EQ(bar->GetAnim(), "");
    EXPECT_EQ(bar->GetAnimation(), nullptr);
}

// ---- Sliders ------------------------------------------------------------------------

TEST(LayoutSlider, TheThumbTravelsBetweenTheDeadzonesAndIsTallerThanTheTrack) {
    BarWorld w;
    engLayoutSlider* slider = w.Slider();
    ASSERT_NE(slider, nullptr);
    // The height is the larger of track and thumb, 30. The offset is half of what the thumb has
    // more than the track: (30 - 20) / 2 = 5.
    EXPECT_EQ(slider->GetSize(), vec2<float>(200, 30)) << "as tall as the thumb";
    EXPECT_EQ(slider->GetOffset(), 5);
    // The thumb's centre keeps half its width, 10, from each end of the track, so it travels from
    // -90 to 90 around the slider's centre at x 400.
    const std::pair<float, float> cases[] = {{0.0f, -90.0f}, {1.0f, 90.0f}, {0.5f, 0.0f}};
    for (const auto& [value, x] : cases) {
        slider->SetValue(value);
        EXPECT_EQ(slider->GetThumbPos(), vec2<float>(400 + x, 300)) << value;
    }
    // The deadzone comes on top of the half thumb: -100 + 10 + 10 = -80 is now the left end.
    slider->SetDeadzone(10);
    slider->SetValue(0.0f);
    EXPECT_EQ(slider->GetThumbPos().x, 400 - 80);
    slider->SetDeadzone(500);
    EXPECT_EQ(slider->GetDeadzone(), 100) << "at most half the width";
}

TEST(LayoutSlider, PressingDragsReleasingAnywhereUnclicksAndAValueIsPostedOnChange) {
    BarWorld w;
    engLayoutSlider* slider = w.Slider();
    // Sets the world's pointer first and then sends the event, so that code asking for the
    // position and code handling the event see the same place.
    auto pointer = [&](int kind, int x) {
        w.PointerAt(x, 300);
        w.layout.OnPointer(kind, vec2<int>(x, 300));
    };
    pointer(IEngine::MOUSE_MOVE, 400);
    pointer(IEngine::MOUSE_LEFT_DOWN, 400);
    // The held button is kept separately from the events sent here, so the test sets it by hand.
    // It must be 0 again before the update that is to report "Unclick".
    engInput::Instance()->leftButton = 1;
    EXPECT_EQ(slider->GetValue(), 0.5f) << "a press at the centre";
    // The press moves the thumb first and then clicks, so the value's event comes before "Click".
    EXPECT_EQ(DrainEvents(w.layout), (std::vector<std::string>{"s 9 0.500000", "s 1 Click"}));
    // x 700 is far beyond the right end at 490, and the value stops at 1.
    pointer(IEngine::MOUSE_DRAG, 700);
    EXPECT_EQ(slider->GetValue(), 1.0f) << "dragged past the end";
    // The thumb's centre runs from 310 to 490, so 355 gives (355 - 310) / 180 = 0.25.
    pointer(IEngine::MOUSE_DRAG, 355);
    EXPECT_EQ(slider->GetValue(), 0.25f);
    DrainEvents(w.layout);
    // Released away from the slider: "Unclick" at the next update.
    pointer(IEngine::MOUSE_MOVE, 400);
    w.PointerAt(400, 500);
    // The release is outside the slider and queues nothing by itself. The one event read below is
    // from the move to 400, which still dragged the thumb to 0.5.
    w.layout.OnPointer(IEngine::MOUSE_LEFT_UP, vec2<int>(400, 500));
    engInput::Instance()->leftButton = 0;
    EXPECT_EQ(DrainEvents(w.layout), std::vector<std::string>{"s 9 0.500000"});
    slider->Update(0.0f);
    EXPECT_EQ(DrainEvents(w.layout), std::vector<std::string>{"s 1 Unclick"});
    slider->Update(0.0f);
    EXPECT_EQ(DrainEvents(w.layout), std::vector<std::string>{}) << "once";
    EXPECT_FALSE(slider->IsDragging());
}

TEST(LayoutSlider, SetValueReportsAChangeAndOnlyNotifyPostsIt) {
    BarWorld w;
    engLayoutSlider* slider = w.Slider("value=\"0.5\"");
    // The result tells whether the kept value changed. 2.0 is cut to 1.0, which differs from 0.5
    // and so counts as a change.
    EXPECT_FALSE(slider->SetValue(0.5f));
    EXPECT_TRUE(slider->SetValue(2.0f));
    EXPECT_EQ(slider->GetValue(), 1.0f);
    EXPECT_EQ(DrainEvents(w.layout), std::vector<std::string>{});
    // The value is already 1.0, and setting it again posts nothing even with the notifying setter.
    slider->SetValueNotify(1.0f);
    EXPECT_EQ(DrainEvents(w.layout), std::vector<std::string>{});
    slider->SetValueNotify(0.25f);
    EXPECT_EQ(DrainEvents(w.layout), std::vector<std::string>{"s 9 0.250000"});
    // A value sent from outside is taken silently, whereas the empty one below asks for it and is
    // answered with an event of kind 9.
    slider->SendValue(TaggedValue(0.75f), 0);
    EXPECT_EQ(DrainEvents(w.layout), std::vector<std::string>{});
    slider->SendValue(TaggedValue(), 0);
    EXPECT_EQ(DrainEvents(w.layout), std::vector<std::string>{"s 9 0.750000"});
}

TEST(LayoutSlider, AThumbAsWideAsTheTrackLeavesNoTravelAndTheValueZero) {
    BarWorld w;
    // As wide as the track, so the travel is 200 - 200 = 0. Working out a value from a position
    // would then divide by zero, and 0 is expected instead.
    w.Picture(L"gfx/wide", 200, 10);
    engLayoutSlider* slider = w.Slider("", "gfx/wide");
    // The centre, a point to its right and the left edge: wherever the press is, the value stays
    // 0.
    for (int x : {400, 450, 300}) {
        slider->OnPointerRaw(IEngine::MOUSE_MOVE, x, 300);
        slider->OnButton(0, true);
        slider->OnButton(0, false);
        EXPECT_EQ(slider->GetValue(), 0.0f) << x;
    }
}

TEST(LayoutSlider, WritesValueOffsetAndDeadzoneWhenAboveZero) {
    BarWorld w;
    engLayoutSlider* slider = w.Slider("value=\"0.25\" deadzone=\"3\"");
    engXml out;
    engXmlNode element = out.CreateRoot("obj");
    slider->SaveToXml(element);
    const std::string printed = uitest::PrintElement(element);
    // The offset was not in the XML. It was worked out from the pictures, (30 - 20) / 2 = 5, and
    // is written all the same.
    EXPECT_NE(printed.find("image1=\"gfx/thumb\" value=\"0.250000\" offset=\"5\" deadzone=\"3\" var=\"s\""),
              std::string::npos)
        << printed;
}

}  // namespace
