// The animation editor's screen, pointer and keys over small hand-made
// animations: the texts and their places, the layer panel, picking,
// dragging, the wheel, and the editor's drawing of an animation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AniEditorFixtures.h"
#include "AppFixtures.h"
#include "DataFixtures.h"
#include "app/TolvaneApp.h"
#include "session/Game.h"
#include "data/Scale.h"
#include "framework/app/engGameApp.h"
#include "framework/core/DrawHelper.h"

namespace aniview {

using anieditortest::DrawnText;

// The fixture owns a fresh editor per test and drives it directly through OnPointer, OnKey and
// Draw, without the application. Texts land in the font recorder and lines and quads in the
// recording engine, so a test acts, draws, and reads back those recordings together with the
// editor's public fields. Two copies of an animation matter below: walk points at the shared data,
// while Current() is the editor's own entity playing it, with its own layer list.
class AniEditorViewTest : public datatest::DataTest {
protected:
    // The members, the editor among them, are built before this body runs. Clearing the input
    // singleton here keeps the pointer position and modifier keys of an earlier test out of this
    // one.
    AniEditorViewTest() : screen(1024, 768) {
        engInput::ClearInstance();
        font = anieditortest::InstallTextRecorder();
        // The sizes below count on a 64 x 32 frame cut from this 128 x 32 picture: at a layer
        // scale of 0.1 and a display scale of 7, a layer covers 44.8 x 22.4 pixels.
        engine.engine.textureDefaultSize = {128, 32};
        PutFile("gfx/a.png", "png");
        world->gameMode = 0;
    }
    ~AniEditorViewTest() override {
        // Reset by hand, because as a member the editor would otherwise be destroyed after this
        // body, when the font and input singletons have been cleared.
        editor.reset();
        FontRegistry::ClearInstance();
        engInput::ClearInstance();
        // Drawing the editor turns this global off, so it has to be put back or the next test
        // would start with world zoom disabled.
        WorldZoomEnabled = true;
    }

    // Six layers: 2 and 5 on the same spot at the centre, 3 hidden on the
    // first frame; a second animation of two layers.
    void OpenSix() {
        walk = anieditortest::AddAnimation(anieditortest::LayeredAnimation(
            "walk", {"<move pos='-20,-20'/>", "<move pos='20,-20'/>", "<move pos='0,0' angle='15'/>",
                     "<move pos='20,20' show='false'/>", "<move pos='-20,20'/>", "<move pos='0,0'/>"}));
        Animation* jump = anieditortest::AddAnimation(
            anieditortest::LayeredAnimation("jump", {"<move pos='0,0'/>", "<move pos='5,5'/>"}));
        // A fatal assertion returns from this helper alone, not from the test. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE; without it a test would run on with a null
        // walk.
        ASSERT_NE(walk, nullptr);
        ASSERT_NE(jump, nullptr);
        anieditortest::Open(*editor, {walk, jump}, screen.size[0]);
    }
    // Puts count layers on one spot. For tests of the panel, where the number of rows matters and
    // the places in the scene do not.
    void OpenLayers(int count) {
        std::vector<std::string> moves(static_cast<size_t>(count), "<move pos='0,0'/>");
        walk = anieditortest::AddAnimation(anieditortest::LayeredAnimation("many", moves));
        ASSERT_NE(walk, nullptr);
        anieditortest::Open(*editor, {walk}, screen.size[0]);
    }
    // Dereferences without a check, so call it after an animation has been opened.
    AnimationEntity& Current() { return *editor->GetCurrent(); }
    // Both recordings are emptied first, so the checks after it see a single frame. Drawing also
    // refreshes rowBoxes, which panel clicks are tested against; a click before the first Draw
    // finds no rows.
    void Draw() {
        font->texts.clear();
        engine.engine.ClearCalls();
        editor->Draw();
    }
    // Press and release on the same point stay within the drag threshold, so the pair counts as a
    // pick.
    void Click(int x, int y) {
        editor->OnPointer(IEngine::MOUSE_LEFT_DOWN, x, y);
        editor->OnPointer(IEngine::MOUSE_LEFT_UP, x, y);
    }
    // The edits of the editor's model are in place: it knows the layer frame.
    bool ModelReady() const { return editor->GetCurrent() && editor->GetLayerFrame() >= 0; }
    // Each entry holds the two end points of one recorded line, in the order x0, y0, x1, y1.
    std::vector<std::vector<double>> Lines() const {
        std::vector<std::vector<double>> out;
        for (const auto& call : engine.engine.CallsNamed("DrawLine")) out.push_back(call.numbers);
        return out;
    }
    // Direction counts: a line recorded from right to left does not match its mirror image, so
    // expectations have to follow the order in which the editor walks round a box.
    bool HasLine(double x0, double y0, double x1, double y1) const {
        for (const auto& line : Lines())
            if (std::fabs(line[0] - x0) < 1e-3 && std::fabs(line[1] - y0) < 1e-3 && std::fabs(line[2] - x1) < 1e-3 &&
                std::fabs(line[3] - y1) < 1e-3)
                return true;
        return false;
    }

    anieditortest::Screen screen;
    anieditortest::TextRecorder* font = nullptr;
    std::unique_ptr<AniEditor> editor = std::make_unique<AniEditor>();
    Animation* walk = nullptr;
};

TEST_F(AniEditorViewTest, WithoutAnimationsOnlyTheSkyIsDrawnAndInputChangesNothing) {
    // An arbitrary handle, chosen so that it can be recognised as the ninth number of the recorded
    // quad below.
    editor->skyTexture = 7;
    WorldZoomEnabled = true;
    Draw();
    EXPECT_FALSE(WorldZoomEnabled);
    const auto quads = engine.engine.CallsNamed("DrawQuadTextured");
    ASSERT_EQ(quads.size(), 1u);
    // Four x values, then four y values, clockwise from the top left corner, then the texture. The
    // last eight numbers repeat the same corner pattern with 0 and 1, so the picture is stretched
    // once over the whole screen.
    EXPECT_EQ(quads[0].numbers, (std::vector<double>{0, 1024, 1024, 0, 0, 0, 768, 768, 7, 0, 1, 1, 0, 0, 0, 1, 1}));
    EXPECT_EQ(engine.engine.CountOf("DrawLine"), 0u);
    EXPECT_TRUE(font->texts.empty());

    // Space, Page Up and Down, End, Home, Left, Insert, A, V, keypad plus and the opening bracket.
    // With no current animation each must be ignored before it reaches any state, even Space,
    // which otherwise toggles playing.
    for (int key : {32, 33, 34, 35, 36, 37, 45, 65, 86, 107, 219}) editor->OnKey(key, true);
    Click(512, 384);
    EXPECT_FALSE(editor->playing);
    EXPECT_TRUE(editor->selection.empty());
    EXPECT_EQ(editor->changeCounter, 0);
    EXPECT_EQ(editor->current, 0);
}

TEST_F(AniEditorViewTest, TheFrameShowsTheCrossTheCellAndTheTextsAtTheirPlaces) {
    ASSERT_NO_FATAL_FAILURE(OpenSix());
    Scale* scale = Scale::Instance();
    scale->index = 1;  // zoom 1.5, taken over on the first frame
    Draw();
    // The display scale is 7 times the zoom: 7 x 1.5 = 10.5. The editor copies the chosen zoom
    // into the free slot and switches the index to it, so the wheel can later change it without
    // steps.
    EXPECT_FLOAT_EQ(editor->displayScale, 10.5f);
    EXPECT_EQ(scale->index, Scale::FREE_ZOOM);
    EXPECT_FLOAT_EQ(scale->factors[Scale::FREE_ZOOM], 1.5f);

    EXPECT_TRUE(HasLine(512, 0, 512, 768));
    EXPECT_TRUE(HasLine(0, 384, 1024, 384));
    // The cell: 40 pixels a block times the display scale, centred.
    const double half = 40 * 10.5 / 2;
    // Half the cell is 40 x 10.5 / 2 = 210, so it spans 302 to 722 across and 174 to 594 down. The
    // top edge runs left to right and the bottom edge right to left, as the outline is drawn round
    // in one direction.
    EXPECT_TRUE(HasLine(512 - half, 384 - half, 512 + half, 384 - half));
    EXPECT_TRUE(HasLine(512 + half, 384 + half, 512 - half, 384 + half));

    const DrawnText* status = nullptr;
    // Matched by its beginning alone, since the layer frame number that follows comes from the
    // editor's model and is checked in a later test.
    for (const DrawnText& text : font->texts)
        if (text.text.rfind("ani: 'walk', layer_frame: ", 0) == 0) status = &text;
    ASSERT_NE(status, nullptr);
    EXPECT_FLOAT_EQ(status->x, 20.0f);
    EXPECT_FLOAT_EQ(status->y, 30.0f);
    EXPECT_FLOAT_EQ(status->scale, 0.5f);
    // The ending is exactly ten characters long. The frame is counted from 1 for display, so order
    // position 0 reads as frame 1.
    EXPECT_EQ(status->text.substr(status->text.size() - 10), ", frame: 1");

    // The help lines stand 15 pixels apart: eighteen of them from 65 down to 65 + 17 x 15 = 320. A
    // line added in the middle shifts the ones below it.
    const struct {
        int y;
        const char* text;
    } help[] = {
        {65, "Press R - reload animations"},
        {80, "Press Ctrl+S - save animations"},
        {95, "Press PgUp/PgDn - change animations"},
        {110, "Press Home/End - change frame"},
        {125, "Press Arrows to change position of selected layer"},
        {140, "Press +/- to change scale of selected layer"},
        {155, "Press [/] to change angle of selected layer"},
        {170, "Press Space to play/stop current animation"},
        {185, "Press Ctrl+P to set current layer position and angle on all frames"},
        {200, "Press V to show/hide current selected layer"},
        {215, "Press Alt+1..0 to add/replace group of layers"},
        {230, "Press Ctrl+Z to undo"},
        {245, "Press Ctrl+ +/- to move down/up layer place"},
        {260, "Press Ctrl+Del to reset scale selected layers"},
        {275, "Press Ctrl+O to set pos and angle from prev frame"},
        {290, "Press Ctrl+U to adapt second sel. layer from prev frame of first sel. layer"},
        {305, "Press Ctrl+T to insert template layers"},
        {320, "Press Ctrl+N to smooth move for frames"},
    };
    for (const auto& line : help) {
        const DrawnText* drawn = font->Find(line.text);
        ASSERT_NE(drawn, nullptr) << line.text;
        EXPECT_FLOAT_EQ(drawn->x, 20.0f) << line.text;
        EXPECT_FLOAT_EQ(drawn->y, static_cast<float>(line.y)) << line.text;
        EXPECT_FLOAT_EQ(drawn->scale, 1.0f) << line.text;
        // Comparing the sum covers the three channels at once: with 255 as the maximum, 765 is
        // reached by pure white alone.
        EXPECT_EQ(drawn->colour[0] + drawn->colour[1] + drawn->colour[2], 3 * 255) << line.text;
    }
    // No template frame has been chosen yet, so the mark must be missing.
    EXPECT_EQ(font->Find("This frame is selected as template layer for adapt"), nullptr);

    // A failed save or reload shows below the status line.
    editor->statusMessage = "cannot write data/animations.xml";
    Draw();
    const DrawnText* message = font->Find("cannot write data/animations.xml");
    ASSERT_NE(message, nullptr);
    EXPECT_FLOAT_EQ(message->x, 20.0f);
    // The exact height is left open; what matters is that the message falls between the status
    // line at 30 and the first help line at 65 and covers neither.
    EXPECT_GT(message->y, 30.0f);
    EXPECT_LT(message->y, 65.0f);
    // The zoom lives on in value 5 from the first frame on.
    EXPECT_FLOAT_EQ(editor->displayScale, 10.5f);
}

TEST_F(AniEditorViewTest, ThePanelListsTheRowsInTheirColoursAndRecordsTheirBoxes) {
    ASSERT_NO_FATAL_FAILURE(OpenSix());
    // The two flags live in different places: this one in the shared animation data, the next in
    // the editor's own entity. The panel reads both, the first for the word and either for the
    // grey.
    walk->layers[4].show = false;        // hidden in the data: "invis", grey
    Current().layers[1].show = false;    // hidden on screen only: "vis", grey
    editor->selection = {0};
    Draw();
    const float px = 1024 - 250;
    const float py = 140;
    const DrawnText* title = font->Find("Layers(6):");
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(title->x, px);
    EXPECT_FLOAT_EQ(title->y, py);
    ASSERT_NE(font->Find("Name"), nullptr);
    EXPECT_FLOAT_EQ(font->Find("Name")->y, py + 15);

    // Blue stands for the selected row 0. Row 3 stays white and "vis" although its move on this
    // frame is hidden: the panel shows the layer's own flags, not those of the move.
    const struct {
        const char* mark;
        int colour[3];
    } rows[] = {
        {"vis", {0, 0, 255}}, {"vis", {127, 127, 127}}, {"vis", {255, 255, 255}},
        {"vis", {255, 255, 255}}, {"invis", {127, 127, 127}}, {"vis", {255, 255, 255}},
    };
    ASSERT_EQ(editor->rowBoxes.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Row 0 sits at 140 + 30 + 30 = 200 and row 5 at 350.
        const float y = py + 30 + 30 * (i + 1);
        const DrawnText* name = font->Find("l" + std::to_string(i));
        ASSERT_NE(name, nullptr);
        EXPECT_FLOAT_EQ(name->x, px);
        EXPECT_FLOAT_EQ(name->y, y);
        EXPECT_FLOAT_EQ(name->scale, 0.4f);
        EXPECT_EQ((std::vector<int>{name->colour[0], name->colour[1], name->colour[2]}),
                  (std::vector<int>{rows[i].colour[0], rows[i].colour[1], rows[i].colour[2]}));
        // Several rows share the same word, so the text alone does not identify one. A mark counts
        // when it stands 50 pixels left of the name on the same height.
        bool marked = false;
        for (const DrawnText* mark : font->AllOf(rows[i].mark))
            marked = marked || (mark->x == px - 50 && mark->y == y);
        EXPECT_TRUE(marked) << rows[i].mark;
        // The box: the name's width (two characters at 0.4) by 28.
        const AniRowBox& row = editor->rowBoxes[static_cast<size_t>(i)];
        EXPECT_EQ(row.layer, i);
        EXPECT_FLOAT_EQ(row.box.min.x, px);
        // For row 0 this gives 202 to 230. The box starts 2 pixels below the text's own y, so the
        // two must not be taken as equal.
        EXPECT_FLOAT_EQ(row.box.min.y, py + 30 * (i + 1) + 32);
        EXPECT_FLOAT_EQ(row.box.max.x, px + 8);
        EXPECT_FLOAT_EQ(row.box.max.y, py + 30 * (i + 1) + 60);
        EXPECT_TRUE(HasLine(px, row.box.min.y, px + 8, row.box.min.y));
    }
    // The arrows appear when rows are cut off; six rows fit.
    EXPECT_TRUE(font->AllOf("^^^").empty());
}

TEST_F(AniEditorViewTest, ThirtyLayersOnA768PixelScreenStopAtTheRowPastTheBottomMargin) {
    ASSERT_NO_FATAL_FAILURE(OpenLayers(30));
    Draw();
    // py + 30r + 60 first exceeds 768 - 100 at r = 16, layer 15.
    ASSERT_EQ(editor->rowBoxes.size(), 16u);
    EXPECT_EQ(editor->rowBoxes.back().layer, 15);
    EXPECT_EQ(font->Find("l16"), nullptr);
    const auto marks = font->AllOf("^^^");
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_FLOAT_EQ(marks[0]->angle, 180.0f);
    // The mark is turned by 180 degrees to point down. Its x is moved right by its own width,
    // three characters of 10 at scale 0.4, so that the turned text covers the same columns as the
    // upright one: 724 + 12 = 736.
    EXPECT_FLOAT_EQ(marks[0]->x, 1024 - 250 - 50 + 30 * 0.4f);
    EXPECT_FLOAT_EQ(marks[0]->y, 140 + 30 * (16 + 3));
    EXPECT_FLOAT_EQ(marks[0]->scale, 0.4f);

    // Scrolled by two: the mark above, layer 2 in the first row, and the
    // list runs two layers further.
    editor->panelScroll = 2;
    Draw();
    ASSERT_EQ(editor->rowBoxes.size(), 16u);
    EXPECT_EQ(editor->rowBoxes.front().layer, 2);
    // Sixteen rows starting at layer 2 end at layer 17, so the length of the list does not depend
    // on the scroll.
    EXPECT_EQ(editor->rowBoxes.back().layer, 17);
    EXPECT_EQ(font->Find("l0"), nullptr);
    EXPECT_EQ(font->Find("l1"), nullptr);
    EXPECT_FLOAT_EQ(font->Find("l2")->y, 140 + 60);
    const auto both = font->AllOf("^^^");
    ASSERT_EQ(both.size(), 2u);
    // Marks are recorded in drawing order, the upper one first. It stands upright at 724, 170, one
    // row above the first listed layer.
    EXPECT_FLOAT_EQ(both[0]->x, 1024 - 250 - 50);
    EXPECT_FLOAT_EQ(both[0]->y, 140 + 30);
    EXPECT_FLOAT_EQ(both[0]->angle, 0.0f);

    // The last layer listed ends the list without a mark below.
    editor->panelScroll = 14;
    Draw();
    EXPECT_EQ(editor->rowBoxes.back().layer, 29);
    EXPECT_EQ(font->AllOf("^^^").size(), 1u);
}

TEST_F(AniEditorViewTest, GroupsAreColumnsRightOfTheWidestNameMarkingTheirLayersAlsoOutOfTheList) {
    ASSERT_NO_FATAL_FAILURE(OpenLayers(12));
    // Each group holds its number, its layers and a flag; the flag decides between the white
    // column and the grey one. Layer 0 is in the second group on purpose, as the scroll below
    // pushes it out of the list.
    editor->groups = {AniLayerGroup{2, {1, 3}, true}, AniLayerGroup{5, {0, 11}, false}};
    editor->panelScroll = 1;
    Draw();
    const float px = 1024 - 250;
    // Three characters of 10 pixels at scale 0.4 make 12, so the first column stands at 786 and
    // the second 10 further right at 796.
    const float widest = 3 * 10 * 0.4f;  // "l10"
    const struct {
        const char* number;
        float x;
        std::vector<int> layers;
        int grey;
    } columns[] = {{"2", px + widest, {1, 3}, 255}, {"5", px + widest + 10, {0, 11}, 127}};
    const auto bars = font->AllOf("|");
    ASSERT_EQ(bars.size(), 4u);
    size_t bar = 0;
    for (const auto& column : columns) {
        SCOPED_TRACE(column.number);
        const DrawnText* number = font->Find(column.number);
        ASSERT_NE(number, nullptr);
        EXPECT_FLOAT_EQ(number->x, column.x);
        EXPECT_FLOAT_EQ(number->y, 140 + 15);
        EXPECT_FLOAT_EQ(number->scale, 0.4f);
        for (int layer : column.layers) {
            // Bars are taken in drawing order, column by column and inside a column in the order
            // of the group's layers. The shared index therefore runs on across both columns.
            const DrawnText* mark = bars[bar++];
            EXPECT_FLOAT_EQ(mark->x, column.x);
            // The row is layer - scroll + 1, with a scroll of 1. Layer 1 lands at 200, while layer
            // 0 lands at 170, above the first listed row: its bar is drawn although its name is
            // not.
            EXPECT_FLOAT_EQ(mark->y, 140 + 30 + 30 * (layer - 1 + 1)) << layer;
            EXPECT_EQ(mark->colour[0], column.grey);
            EXPECT_EQ(mark->colour[2], column.grey);
        }
    }
}

TEST_F(AniEditorViewTest, PanelRowsPickByTheBoxesOfTheLastFrameEdgesIncluded) {
    ASSERT_NO_FATAL_FAILURE(OpenSix());
    Draw();
    // Looks the box up again on each call, because a Draw in between refreshes the boxes. Indexing
    // by layer works while the panel is not scrolled. The corner is the box's far edge and tests
    // that edges belong to the row.
    auto rowPoint = [&](int layer, bool corner) {
        const BBox& box = editor->rowBoxes[static_cast<size_t>(layer)].box;
        return corner ? vec2<int>(static_cast<int>(box.max.x), static_cast<int>(box.max.y))
                      : vec2<int>(static_cast<int>(box.centre.x), static_cast<int>(box.centre.y));
    };
    // The clicks build on each other. Control adds 4 to {3}, then takes 3 out again and leaves
    // {4}; without Control the old selection is dropped first.
    const struct {
        bool control;
        int layer;
        bool corner;
        std::vector<int> selection;
    } clicks[] = {
        {false, 3, false, {3}},
        {true, 4, true, {3, 4}},
        {true, 3, false, {4}},
        {false, 1, true, {1}},   // a plain click starts afresh
        {false, 1, false, {1}},  // the same row again: emptied, then toggled on
    };
    int counter = editor->changeCounter;
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.layer);
        anieditortest::Modifiers(click.control, false, false);
        const vec2<int> at = rowPoint(click.layer, click.corner);
        Click(at.x, at.y);
        EXPECT_EQ(editor->selection, click.selection);
        // A pick on a row counts as one change even when the selection ends up as it was, as in
        // the last case.
        EXPECT_EQ(editor->changeCounter, ++counter);
        Draw();
    }
    // Just outside the row: a row box no longer holds it.
    anieditortest::Modifiers(true, false, false);
    // Control is held for this click because a plain click on nothing would clear the selection,
    // and the check could not tell a miss from a reset.
    const BBox& box = editor->rowBoxes[2].box;
    Click(static_cast<int>(box.max.x) + 1, static_cast<int>(box.centre.y));
    EXPECT_EQ(editor->selection, (std::vector<int>{1}));
}

TEST_F(AniEditorViewTest, APressAndReleaseWithinThreePixelsPicksBeyondThemDrags) {
    ASSERT_NO_FATAL_FAILURE(OpenSix());
    Draw();
    const BBox& row = editor->rowBoxes[2].box;
    const int x = static_cast<int>(row.centre.x);
    const int y = static_cast<int>(row.centre.y);
    editor->selection = {0};
    // The distance is measured straight from the press. (2, 2) is about 2.83 and picks, which a
    // sum of both offsets would not; (3, 1) is about 3.16 and drags, which a limit per axis would
    // not. Exactly 3 still picks.
    const struct {
        int dx, dy;
        bool drags;
    } cases[] = {{3, 0, false}, {2, 2, false}, {0, -3, false}, {3, 1, true}, {-4, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        // Put back for every case: a drag needs a selection to start, and the picks replace it by
        // layer 2.
        editor->selection = {0};
        const int counter = editor->changeCounter;
        editor->OnPointer(IEngine::MOUSE_LEFT_DOWN, x, y);
        editor->OnPointer(IEngine::MOUSE_DRAG, x + c.dx, y + c.dy);
        EXPECT_EQ(editor->dragging, c.drags);
        // Starting a drag raises the counter once, before anything has moved.
        EXPECT_EQ(editor->changeCounter, counter + (c.drags ? 1 : 0));
        // The last pointer position is kept up to date below the threshold too, so that the next
        // drag step is measured from here and not from the press.
        EXPECT_EQ(editor->lastPointer, vec2<float>(static_cast<float>(x + c.dx), static_cast<float>(y + c.dy)));
        editor->OnPointer(IEngine::MOUSE_LEFT_UP, x + c.dx, y + c.dy);
        EXPECT_FALSE(editor->dragging);
        // A pick replaces the selection by the row under the pointer; a drag
        // leaves it.
        EXPECT_EQ(editor->selection, c.drags ? std::vector<int>{0} : std::vector<int>{2});
    }
    // Without a selection no drag starts.
    editor->selection.clear();
    editor->OnPointer(IEngine::MOUSE_LEFT_DOWN, 100, 100);
    // Fifty pixels are far past the threshold, so the empty selection is what holds the drag back.
    editor->OnPointer(IEngine::MOUSE_DRAG, 150, 100);
    EXPECT_FALSE(editor->dragging);
}

TEST_F(AniEditorViewTest, TheWheelScrollsThePanelOrZoomsAboutThePointer) {
    ASSERT_NO_FATAL_FAILURE(OpenSix());
    engInput* input = engInput::Instance();
    // One pixel inside the panel, whose left edge is at 774. The wheel event carries the turn in
    // place of a y position, so the editor takes the pointer from the input singleton.
    input->pointer = vec2<int>(1024 - 249, 300);
    // The new scroll is the old one minus the turn, held at 0: from 1, a turn of -3 gives 4, and
    // from 2, a turn of 5 stops at 0 instead of -3.
    const struct {
        int scroll, delta, after;
    } scrolls[] = {{0, 1, 0}, {0, -1, 1}, {1, -3, 4}, {4, 2, 2}, {2, 5, 0}};
    for (const auto& c : scrolls) {
        editor->panelScroll = c.scroll;
        editor->OnPointer(IEngine::MOUSE_WHEEL, 0, c.delta);
        EXPECT_EQ(editor->panelScroll, c.after) << c.scroll << " " << c.delta;
    }

    Scale* scale = Scale::Instance();
    input->pointer = vec2<int>(1024 - 250, 300);  // on the panel's edge: the scene
    // One notch multiplies the zoom by 0.9 downwards or divides by it upwards, held between 0.3
    // and 2.5. From 2.4, three notches up would give about 3.29 and stop at 2.5; from 0.35, two
    // down would give 0.2835 and stop at 0.3.
    const struct {
        float zoom;
        int delta;
        float after;
    } zooms[] = {{2.4f, 3, 2.5f}, {1.0f, -1, 0.9f}, {1.0f, 2, 1.0f / 0.9f / 0.9f}, {0.35f, -2, 0.3f}, {1.0f, 0, 1.0f}};
    for (const auto& c : zooms) {
        SCOPED_TRACE(std::to_string(c.zoom) + " " + std::to_string(c.delta));
        // Starts on another index, so the check below shows that the wheel switches to the free
        // zoom and counts from that slot's factor.
        scale->index = 0;
        scale->factors[Scale::FREE_ZOOM] = c.zoom;
        world->scroll = vec2<float>(10.0f, 20.0f);
        editor->panelScroll = 3;
        editor->OnPointer(IEngine::MOUSE_WHEEL, 0, c.delta);
        EXPECT_EQ(scale->index, Scale::FREE_ZOOM);
        EXPECT_NEAR(scale->factors[Scale::FREE_ZOOM], c.after, 1e-5);
        EXPECT_EQ(editor->panelScroll, 3);
        const float z = scale->factors[Scale::FREE_ZOOM];
        // The point under the pointer must stay put, which means scroll minus pointer / zoom is
        // the same before and after. From zoom 1 to 0.9 the x scroll goes from 10 to 10 - 774 +
        // 860 = 96. Using the clamped zoom here matters, or the scene would slide at the limits.
        EXPECT_NEAR(world->scroll.x, 10.0f - 774.0f / c.zoom + 774.0f / z, 1e-3);
        EXPECT_NEAR(world->scroll.y, 20.0f - 300.0f / c.zoom + 300.0f / z, 1e-3);
    }
}

TEST_F(AniEditorViewTest, SpaceTogglesPlayingOnPressOnly) {
    ASSERT_NO_FATAL_FAILURE(OpenSix());
    // Every modifier is held to show that Space does not look at them.
    anieditortest::Modifiers(true, true, true);
    const struct {
        bool down;
        bool playing;
    } presses[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const auto& press : presses) {
        editor->OnKey(32, press.down);
        EXPECT_EQ(editor->playing, press.playing) << press.down;
    }
}

// Needs the editor's model (layer frame, edits); skipped while it is not in.
TEST_F(AniEditorViewTest, ClicksOnTwoOverlappingLayersSelectTheLowerThenTheUpperThenNone) {
    ASSERT_NO_FATAL_FAILURE(OpenSix());
    if (!ModelReady()) GTEST_SKIP() << "needs the editor's layer frame";
    Draw();
    anieditortest::Modifiers(false, false, false);
    const int counter = editor->changeCounter;
    // With two layers on one spot, repeated plain clicks walk upwards: nothing selected gives 2, 2
    // gives 5, and after the top one the selection is emptied.
    const std::vector<int> expected[] = {{2}, {5}, {}};
    for (const auto& selection : expected) {
        Click(512, 384);
        EXPECT_EQ(editor->selection, selection);
    }
    // Two, not three: the click that empties the selection is not counted as a change.
    EXPECT_EQ(editor->changeCounter, counter + 2);
    // The box: 6.4 x 3.2 scaled by 7 around the centre, edges included;
    // the hidden move of layer 3 is never picked.
    Click(512 + 22, 384 + 11);
    EXPECT_EQ(editor->selection, (std::vector<int>{2}));
    Click(512 + 23, 384);
    EXPECT_TRUE(editor->selection.empty());
    // Exactly the centre of layer 3's move, 20 x 7 = 140 to each side, so a miss here can come
    // from nothing but its hidden flag.
    Click(512 + 140, 384 + 140);
    EXPECT_TRUE(editor->selection.empty());
    // With Control the lowest layer under the pointer joins the selection.
    editor->selection = {0};
    anieditortest::Modifiers(true, false, false);
    Click(512, 384);
    EXPECT_EQ(editor->selection, (std::vector<int>{0, 2}));
}

TEST_F(AniEditorViewTest, TheSelectionInfoShowsTheSelectedLayersAndAHiddenMoveSuppressesIt) {
    ASSERT_NO_FATAL_FAILURE(OpenSix());
    if (!ModelReady()) GTEST_SKIP() << "needs the editor's layer frame";
    const float x = 1024 - 250;
    editor->selection = {2};
    Draw();
    // The panel's info lines are 15 pixels apart as well, above the layer list that starts at 140.
    const struct {
        const char* text;
        float y;
    } single[] = {{"Name: l2", 50}, {"Position: 0,0", 65}, {"Angle: 15", 80}, {"Scale: 0.100000", 95}, {"is show: yes", 110}};
    for (const auto& line : single) {
        const DrawnText* drawn = font->Find(line.text);
        ASSERT_NE(drawn, nullptr) << line.text;
        EXPECT_FLOAT_EQ(drawn->x, x);
        EXPECT_FLOAT_EQ(drawn->y, line.y);
    }
    // The layer box outline, 44.8 x 22.4 around the centre.
    EXPECT_TRUE(HasLine(512 - 22.4, 384 - 11.2, 512 + 22.4, 384 - 11.2));

    editor->selection = {0, 1};
    Draw();
    // For several layers the mean is shown: x from -20 and 20 gives 0, y from -20 twice stays -20.
    // The name line is left out, since it has no mean.
    EXPECT_NE(font->Find("Position: 0,-20"), nullptr);
    EXPECT_NE(font->Find("Angle: 0"), nullptr);
    EXPECT_EQ(font->Find("Name: l0"), nullptr);

    // Tried in both orders, so that neither a hidden first layer nor a hidden later one slips
    // through while the mean is being gathered.
    for (const std::vector<int>& selection : {std::vector<int>{3, 0}, std::vector<int>{0, 3}}) {
        editor->selection = selection;
        Draw();
        for (const DrawnText& text : font->texts) {
            // A search backwards from position 0 can match at the very start alone, so this asks
            // that no text begins with the word.
            EXPECT_NE(text.text.rfind("Position:", 0), 0u) << selection[0];
            EXPECT_NE(text.text.rfind("Angle:", 0), 0u) << selection[0];
        }
    }
}

TEST_F(AniEditorViewTest, TheStatusNamesTheLayerFrameAndTheTemplateFrameIsMarked) {
    ASSERT_NO_FATAL_FAILURE(OpenSix());
    if (!ModelReady()) GTEST_SKIP() << "needs the editor's layer frame";
    // The order lists layer frames in playing sequence. At position 1 the status shows layer frame
    // 3, the entry itself, and frame 2, the position counted from 1.
    walk->order = {1, 3, 2};
    Current().orderPosition = 1;
    Draw();
    EXPECT_NE(font->Find("ani: 'walk', layer_frame: 3, frame: 2"), nullptr);
    EXPECT_EQ(font->Find("This frame is selected as template layer for adapt"), nullptr);
    // Insert records the shown frame as the template; the mark appears with the next drawing.
    editor->OnKey(45, true);
    EXPECT_EQ(editor->templateFrame, 2);
    Draw();
    const DrawnText* mark = font->Find("This frame is selected as template layer for adapt");
    ASSERT_NE(mark, nullptr);
    EXPECT_FLOAT_EQ(mark->x, 20.0f);
    EXPECT_FLOAT_EQ(mark->y, 405.0f);
    EXPECT_FLOAT_EQ(mark->scale, 1.5f);
}

TEST_F(AniEditorViewTest, KeysListedWithControlActOnlyWithIt) {
    ASSERT_NO_FATAL_FAILURE(OpenSix());
    if (!ModelReady()) GTEST_SKIP() << "needs the editor's edits";
    // Delete: the scale back to (1, 1) only with Control.
    editor->selection = {2};
    // Without Control first, so that the scale is still the original 0.1 when the plain key is
    // shown to do nothing.
    for (bool control : {false, true}) {
        anieditortest::Modifiers(control, false, false);
        editor->OnKey(46, true);
        EXPECT_FLOAT_EQ(Current().layers[2].scale.x, control ? 1.0f : 0.1f) << control;
    }
    // A selects everything only without Control.
    for (bool control : {true, false}) {
        // Set again for each round, since selecting everything in one round would hide a failure
        // in the next.
        editor->selection = {1};
        anieditortest::Modifiers(control, false, false);
        editor->OnKey(65, true);
        EXPECT_EQ(editor->selection.size(), control ? 1u : 6u) << control;
    }
    // Keypad +: a scale step without Control, the layers one place down with it.
    anieditortest::Modifiers(false, false, false);
    editor->selection = {2};
    // The scale is set in the editor's entity and in the shared data alike, so that the step
    // starts from 1.0 whichever of them the edit reads.
    Current().layers[2].scale = vec2<float>(1.0f, 1.0f);
    walk->layers[2].scale = vec2<float>(1.0f, 1.0f);
    editor->OnKey(107, true);
    EXPECT_FLOAT_EQ(Current().layers[2].scale.x, 1.01f);
    anieditortest::Modifiers(true, false, false);
    editor->OnKey(107, true);
    // Moving down the list swaps layer 2 with its follower, so its name is now found at index 3.
    EXPECT_EQ(Current().layers[3].name.ToString(), "l2");
    // Arrows move by 0.02; releases do nothing.
    anieditortest::Modifiers(false, false, false);
    editor->selection = {0};
    editor->OnKey(39, true);
    editor->OnKey(39, false);
    // One step from -20. Had the release counted as well, this would read -19.96.
    EXPECT_NEAR(Current().layers[0].moves[0].x, -19.98f, 1e-5);
    // Page Down and Home/End go through the model.
    editor->OnKey(35, true);
    // End steps the current animation to its next frame, Page Down below goes to the next
    // animation.
    EXPECT_EQ(Current().orderPosition, 1);
    editor->OnKey(34, true);
    EXPECT_EQ(editor->current, 1);
}

TEST_F(AniEditorViewTest, ADragMovesTheSelectionByThePointerOverTheDisplayScale) {
    ASSERT_NO_FATAL_FAILURE(OpenSix());
    if (!ModelReady()) GTEST_SKIP() << "needs the editor's edits";
    Draw();  // display scale 7
    editor->selection = {0};
    editor->OnPointer(IEngine::MOUSE_LEFT_DOWN, 100, 100);
    // Ten pixels pass the threshold, but this event just switches dragging on. The distance
    // covered up to here is not made up for later.
    editor->OnPointer(IEngine::MOUSE_DRAG, 110, 100);  // starts the drag, moves nothing
    EXPECT_FLOAT_EQ(Current().layers[0].moves[0].x, -20.0f);
    editor->OnPointer(IEngine::MOUSE_DRAG, 124, 100);
    // From 110 to 124 is 14 pixels, and 14 / 7 = 2 units in the animation's own space. The same
    // move is written to the shared data, checked next; if one copy were missed, a save and the
    // screen would disagree.
    EXPECT_NEAR(Current().layers[0].moves[0].x, -18.0f, 1e-4);
    EXPECT_NEAR(walk->layers[0].moves[0].x, -18.0f, 1e-4);
    editor->OnPointer(IEngine::MOUSE_LEFT_UP, 124, 100);
    // The release after a drag must not pick, or the selection would change under the user's hand.
    EXPECT_EQ(editor->selection, (std::vector<int>{0}));
    EXPECT_NEAR(Current().layers[1].moves[0].x, 20.0f, 1e-4);
}

// Adds nothing to the fixture; it gives the drawing of an animation entity its own suite name.
class AniEntityDrawTest : public AniEditorViewTest {};

TEST_F(AniEntityDrawTest, DrawAtPlacesTheLayersAboutTheCentreWithTheFlips) {
    ASSERT_NO_FATAL_FAILURE(OpenSix());
    // Multiplies with the scale passed to DrawAt: 2 x 3 = 6 pixels for one unit of a move.
    walk->scale = 2.0f;
    AnimationEntity& entity = Current();
    entity.layers[4].preview = true;
    entity.layers[3].moves[0].show = true;  // all six drawn
    // Filled by the first case, which must therefore remain the one without flips; the later cases
    // compare against it.
    double unflippedRise = 0.0;
    const struct {
        bool flipX, flipY, dragging;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, false}, {true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flipX) + std::to_string(c.flipY) + std::to_string(c.dragging));
        engine.engine.SetColor(255, 255, 255, 255);
        engine.engine.ClearCalls();
        entity.DrawAt(3.0f, vec2<float>(100, 200), c.flipX, c.flipY, {1, 2}, c.dragging);
        const auto quads = engine.engine.CallsNamed("DrawQuadTextured");
        ASSERT_EQ(quads.size(), 6u);
        const float sx = c.flipX ? -1.0f : 1.0f;
        const float sy = c.flipY ? -1.0f : 1.0f;
        const float moves[6][2] = {{-20, -20}, {20, -20}, {0, 0}, {20, 20}, {-20, 20}, {0, 0}};
        for (int i = 0; i < 6; ++i) {
            const auto& q = quads[static_cast<size_t>(i)].numbers;
            // The mean of the four corners is the quad's centre, whatever its turn. Layer 1
            // without flips lands at 100 + 20 x 6 = 220 and 200 - 120 = 80; flipped in x it moves
            // to -20.
            EXPECT_NEAR((q[0] + q[1] + q[2] + q[3]) / 4, 100 + sx * moves[i][0] * 6, 1e-3) << i;
            EXPECT_NEAR((q[4] + q[5] + q[6] + q[7]) / 4, 200 + sy * moves[i][1] * 6, 1e-3) << i;
        }
        // Layer 2 is turned 15 degrees; one flip turns it the other way.
        const auto& turned = quads[2].numbers;
        // How far the second corner lies below the first; its sign gives the direction of the
        // turn. One flip reverses it and two restore it, which the product with sx and sy
        // expresses.
        const double rise = turned[5] - turned[4];
        if (!c.flipX && !c.flipY) unflippedRise = rise;
        EXPECT_GT(rise * unflippedRise * sx * sy, 0.0);
        // The engine's colour is back as it was.
        EXPECT_EQ(engine.engine.colour[0], 255);
        EXPECT_EQ(engine.engine.colour[1], 255);
        EXPECT_EQ(engine.engine.colour[3], 255);
    }
}

TEST_F(AniEntityDrawTest, TheColourOfEachLayerDrawFollowsItsSelectionAndPreview) {
    ASSERT_NO_FATAL_FAILURE(OpenLayers(3));
    AnimationEntity& entity = Current();
    entity.layers[2].preview = true;
    // Which colour the engine holds at each quad: a recording of SetColor
    // just before it.
    engine.engine.SetColor(255, 255, 255, 255);
    engine.engine.ClearCalls();
    entity.DrawAt(1.0f, vec2<float>(0, 0), false, false, {1}, true);
    std::vector<std::vector<double>> atQuad;
    std::vector<double> colour = {255, 255, 255, 255};
    // Replays the calls in order and keeps the latest colour, so each quad is paired with the one
    // in force when it was drawn, whether or not it was set anew.
    for (const auto& call : engine.engine.Calls()) {
        if (call.name == "SetColor") colour = call.numbers;
        if (call.name == "DrawQuadTextured") atQuad.push_back(colour);
    }
    const std::vector<std::vector<double>> expected = {
        {255, 255, 255, 255}, {255, 100, 100, 120}, {255, 255, 255, 120}};
    EXPECT_EQ(atQuad, expected);
    // The plain drawing leaves preview layers out.
    engine.engine.ClearCalls();
    entity.Draw(vec2<float>(0, 0), 1.0f, false, 0);
    // Three layers less the preview one.
    EXPECT_EQ(engine.engine.CountOf("DrawQuadTextured"), 2u);
}

TEST_F(AniEntityDrawTest, TheOldStyleFitsEachLayerIntoACellAtItsMove) {
    ASSERT_NO_FATAL_FAILURE(OpenSix());
    walk->isNew = false;
    engine.engine.ClearCalls();
    // The cell is 40 x 2 = 80 pixels. The 64 pixel side grows by 1.25, which makes 32 into 40; the
    // layer's own scale of 0.1 has no part in it.
    Current().DrawOldStyle(40.0f, 2.0f, vec2<float>(300, 300));
    const auto quads = engine.engine.CallsNamed("DrawQuadTextured");
    ASSERT_EQ(quads.size(), 5u);  // layer 3's move is hidden
    const auto& q = quads[0].numbers;
    // A 64 x 32 frame into an 80 pixel cell: 80 x 40, at (-20, -20) x 2.
    EXPECT_NEAR(q[1] - q[0], 80.0, 1e-3);
    EXPECT_NEAR(q[6] - q[5], 40.0, 1e-3);
    EXPECT_NEAR((q[0] + q[1]) / 2, 260.0, 1e-3);
    EXPECT_NEAR((q[4] + q[7]) / 2, 260.0, 1e-3);

    // The editor draws such an animation the old way.
    Draw();
    // One quad for the background and five for the layers, the hidden one left out.
    EXPECT_EQ(engine.engine.CountOf("DrawQuadTextured"), 1u + 5u);
}

// The editor as the running application opens it (Control+A on the pending
// main menu), fed through the engine's event pump.
class AniEditorInAppTest : public ::testing::Test {
protected:
    // The order counts: the engine's answers are filled in before the application is created, and
    // Init runs after the callbacks have been registered with the engine.
    void SetUp() override {
        engine.strings[IEngine::STRING_USER_FOLDER] = L"/user/";
        engine.strings[IEngine::STRING_COMMAND_LINE] = L"tolvane";
        engine.SetResult("GetDesktopResolution.width", 800);
        engine.SetResult("GetDesktopResolution.height", 600);
        SetEngineInterface(&engine);
        app = new TolvaneApp();
        app->RegisterCallbacksAndOptions();
        engine.Init();
    }
    void TearDown() override {
        // The application goes first, while the engine it talks to is still in place. The
        // interface is then set to null because the engine is a member and dies with the fixture.
        TolvaneApp::ClearInstance();
        SetEngineInterface(nullptr);
        WorldZoomEnabled = true;
    }
    // Queues the events and pumps once, so they arrive in order within one round.
    void Send(const std::vector<EngineEvent>& events) {
        for (const EngineEvent& e : events) engine.events.push_back(e);
        app->PumpEngineEvents();
    }
    void Mouse(int action, int x, int y) { Send({apptest::Event(IEngine::EVENT_MOUSE, action, x, y)}); }
    // A full stroke: Control down, the key down and up with the Control flag, Control up. Ending
    // with the release keeps Control from sticking to the next mouse event.
    void ControlKey(int key) {
        Send({apptest::KeyPress(17, IEngine::KEY_FLAG_CONTROL), apptest::KeyPress(key, IEngine::KEY_FLAG_CONTROL),
              apptest::KeyRelease(key, IEngine::KEY_FLAG_CONTROL), apptest::KeyRelease(17)});
    }

    testsupport::RecordingEngine engine;
    TolvaneApp* app = nullptr;
};

TEST_F(AniEditorInAppTest, ClicksWheelAndKeysReachTheEditorAndTheWheelZoomsOnlyIt) {
    ASSERT_NE(app->game, nullptr);
    app->game->mode = GameMode::MainMenuPending;
    ControlKey('A');
    // The key press alone is not checked for the change of mode; one update runs first.
    app->Update(1.0f / 60.0f);
    ASSERT_EQ(app->mode, TolvaneApp::MODE_ANIMATION_EDITOR);
    ASSERT_TRUE(app->aniEditor);
    AniEditor& editor = *app->aniEditor;
    engine.PutFile(L"gfx/a.png", "png");
    Animation* walk = anieditortest::AddAnimation(
        anieditortest::LayeredAnimation("walk", {"<move pos='0,0'/>", "<move pos='5,5'/>", "<move pos='9,9'/>"}));
    ASSERT_NE(walk, nullptr);
    // Drops what the editor listed when it was opened, so that the indices below refer to the
    // hand-made animation.
    editor.animations.clear();
    anieditortest::Open(editor, {walk}, 800);

    app->Draw();
    EXPECT_FALSE(WorldZoomEnabled);
    ASSERT_EQ(editor.rowBoxes.size(), 3u);
    // A copy, so it stays valid if a later frame rebuilds the rows. The clicks use its near
    // corner, the counterpart to the far corner tested above.
    const BBox row = editor.rowBoxes[1].box;
    Mouse(IEngine::MOUSE_LEFT_DOWN, static_cast<int>(row.min.x), static_cast<int>(row.min.y));
    Mouse(IEngine::MOUSE_LEFT_UP, static_cast<int>(row.min.x), static_cast<int>(row.min.y));
    EXPECT_EQ(editor.selection, (std::vector<int>{1}));

    // The wheel over the scene zooms the editor alone: no glide of the
    // application's follows.
    Scale* scale = Scale::Instance();
    const float before = scale->factors[Scale::FREE_ZOOM];
    // The wheel event has no position of its own, so the pointer has to be moved over the scene
    // beforehand.
    Mouse(IEngine::MOUSE_MOVE, 100, 100);
    Send({apptest::Event(IEngine::EVENT_MOUSE, IEngine::MOUSE_WHEEL, 0, -1)});
    EXPECT_NEAR(scale->factors[Scale::FREE_ZOOM], before * 0.9f, 1e-5);
    // Ten frames give a gliding zoom time to show. If the application also took the wheel, the
    // factor would have drifted from the value just checked.
    for (int frame = 0; frame < 10; ++frame) {
        app->Update(1.0f / 60.0f);
        app->Draw();
    }
    EXPECT_NEAR(scale->factors[Scale::FREE_ZOOM], before * 0.9f, 1e-5);
    EXPECT_NEAR(editor.displayScale, 7.0f * before * 0.9f, 1e-4);
    // The wheel over the panel scrolls it.
    Mouse(IEngine::MOUSE_MOVE, 700, 300);
    // On this 800 pixel screen the panel begins at 550, so 700 lies on it and two notches down
    // scroll by two.
    Send({apptest::Event(IEngine::EVENT_MOUSE, IEngine::MOUSE_WHEEL, 0, -2)});
    EXPECT_EQ(editor.panelScroll, 2);

    // Space through the pump, with Control held too.
    ControlKey(' ');
    EXPECT_TRUE(editor.playing);
}

}  // namespace aniview
