// The animation editor's model over two small animations read from a data
// file in memory: undo and its merging, the pose edits in both copies,
// groups and visibility, layer templates, reload and save.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DataFixtures.h"
#include "ShippedDialogFixture.h"
#include "framework/ui/engInput.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"
#include "tools/AniEditor.h"

namespace anieditormodel {

// Layer i, move j sits at (10 i + j, -(i + 2 j)) turned i + j degrees; layer
// 3 ("hidden") is not shown. "idle" has a preview layer.
std::string FixtureFile() {
    // The tests drive the editor's model through its methods, with selection, frame and modifier
    // keys set directly. An animation exists twice, as shared data that is saved and as a playing
    // copy that is shown, and most edits have to reach both. The fixture's helpers therefore read
    // a value from both and report a difference. Edits leave records in an undo journal, which
    // Undo consumes for the current frame and a successful reload or save empties. The animation
    // file has to be in place before the editor is built, as the editor reads it then.
    const char* names[] = {"body", "head", "arm", "hidden", "helm"};
    std::string text = "<root><ani name='walk' frames='8' framerate='10' ani_scale='0.5'><layers>";
    for (int i = 0; i < 5; ++i) {
        // The strips have two pictures while the animation has eight frames. Layers 1, 2 and 3
        // each get one special attribute, so that the tests can tell them apart.
        text += std::string("<layer name='") + names[i] + "' file='gfx/" + names[i] + "' frames='2'" +
                (i == 3 ? " show='false'" : "") + (i == 1 ? " scale='0.8'" : "") + (i == 2 ? " order='21'" : "") +
                "><moves>";
        // Layer 4, move 5 therefore sits at (45, -14) turned 9 degrees, which makes a mixed-up
        // layer or frame show in the numbers.
        for (int j = 0; j < 8; ++j)
            text += "<move pos='" + std::to_string(10 * i + j) + "," + std::to_string(-(i + 2 * j)) + "' angle='" +
                    std::to_string(i + j) + "'/>";
        text += "</moves></layer>";
    }
    text += "</layers></ani>";
    // Here the base layer has fewer moves than the animation has frames, and the preview layer has
    // none.
    text += "<ani name='idle' frames='3' framerate='5'><layers>"
            "<layer name='base' file='gfx/base' frames='3'><moves><move pos='1,2'/><move pos='3,4'/></moves></layer>"
            "<layer name='ghost' file='gfx/ghost' preview='true'/>"
            "</layers></ani></root>";
    return text;
}

class AniEditorModelTest : public datatest::DataTest {
protected:
    AniEditorModelTest() {
        PutFile(Animator::FILE_NAME, FixtureFile());
        // The modifier keys live in a global input object, so keys left down by another test would
        // change what the edits do.
        SetModifiers(0, 0, 0);
        editor = new AniEditor();
    }
    ~AniEditorModelTest() override {
        editor.Reset();
        SetModifiers(0, 0, 0);
    }

    // Stands in for keys held down. In these tests control spreads a move over all frames, alt
    // with a digit stores a group and shift with a digit removes one.
    static void SetModifiers(int shift, int control, int alt) {
        engInput* input = engInput::Instance();
        input->shift = shift;
        input->control = control;
        input->alt = alt;
    }
    // The first animation whatever the current one is, unlike the helpers below, which follow the
    // editor's current index.
    AnimationEntity& Walk() { return *editor->animations[0]; }
    // A move of the playing copy, checked against the data's.
    AnimationMove Move(int layer, int frame) {
        // The pose is returned by value, so one taken before an edit still holds the old numbers
        // afterwards.
        AnimationEntity& entity = *editor->GetCurrent();
        const AnimationMove copy = entity.layers[static_cast<size_t>(layer)].moves[static_cast<size_t>(frame)];
        const AnimationMove data = entity.animation->layers[static_cast<size_t>(layer)].moves[static_cast<size_t>(frame)];
        EXPECT_EQ(copy, data) << "layer " << layer << " frame " << frame;
        return copy;
    }
    // Scale belongs to the layer as a whole, so unlike a pose it takes no frame.
    vec2<float> Scale(int layer) {
        AnimationEntity& entity = *editor->GetCurrent();
        const vec2<float> copy = entity.layers[static_cast<size_t>(layer)].scale;
        const vec2<float> data = entity.animation->layers[static_cast<size_t>(layer)].scale;
        EXPECT_EQ(copy.x, data.x);
        EXPECT_EQ(copy.y, data.y);
        return copy;
    }
    // True reads the data that gets saved, false the playing copy. Changes to the layer list have
    // to give the same order in both.
    std::vector<std::string> Names(bool data) {
        AnimationEntity& entity = *editor->GetCurrent();
        std::vector<std::string> names;
        for (const AnimationLayer& layer : data ? entity.animation->layers : entity.layers) names.push_back(layer.name.text);
        return names;
    }
    // Sets the frame directly, so the change counter that NextFrame would raise stays as it is.
    void GoToFrame(int position) { editor->GetCurrent()->orderPosition = position; }

    Ref<AniEditor> editor;
};

TEST_F(AniEditorModelTest, BuildsOnePlayingCopyPerAnimationWithPreviewLayersAndTheSky) {
    Animator* animator = Animator::PeekInstance();
    ASSERT_NE(animator, nullptr);
    EXPECT_TRUE(animator->editor);
    ASSERT_EQ(editor->animations.size(), 2u);
    // The same object, not an equal one: an edit made through the entity is an edit of the
    // animator's data.
    EXPECT_EQ(editor->animations[0]->animation.Get(), animator->animations[0].Get());
    EXPECT_EQ(editor->animations[1]->animation->layers.size(), 2u);  // with "ghost"
    EXPECT_TRUE(editor->loaded);
    EXPECT_EQ(editor->current, 0);
    // -1 stands for no template frame.
    EXPECT_EQ(editor->templateFrame, -1);
    EXPECT_FALSE(editor->playing);
    EXPECT_EQ(editor->panelPosition.x, 800.0f - 250.0f);
    EXPECT_EQ(editor->panelPosition.y, 140.0f);
    const auto loads = engine.engine.CallsNamed("LoadTexture");
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(loads.back().texts[0], "gfx/level_tiles/BG/sky_day");
    // Copied first, because the editor is gone by the time the dropped handle is compared.
    const int sky = editor->skyTexture;
    editor.Reset();
    const auto drops = engine.engine.CallsNamed("DropTexture");
    ASSERT_FALSE(drops.empty());
    EXPECT_EQ(drops.back().numbers[0], sky);
}

TEST_F(AniEditorModelTest, UpdateStepsTheCurrentAnimationOnlyWhilePlaying) {
    editor->Update(0.2f);
    EXPECT_EQ(Walk().orderPosition, 0);
    editor->playing = true;
    // At 10 frames a second a frame lasts 0.1 s, yet one step of 0.2 s moves on by one frame, not
    // two.
    editor->Update(0.2f);
    EXPECT_EQ(Walk().orderPosition, 1);
    EXPECT_EQ(editor->GetLayerFrame(), 1);
    // An index past the end means no current animation: the layer frame reads -1 and the first
    // animation does not move.
    editor->current = 5;
    editor->Update(0.2f);
    EXPECT_EQ(editor->GetLayerFrame(), -1);
    EXPECT_EQ(Walk().orderPosition, 1);
}

// ---- Undo ------------------------------------------------------------------

TEST_F(AniEditorModelTest, AHeldArrowKeepsOnlyThePoseBeforeItsFirstStep) {
    editor->selection = {1};
    const AnimationMove before = Move(1, 0);
    // Five steps with the same undo key merge into one record, which keeps the pose from before
    // the first.
    for (int press = 0; press < 5; ++press) editor->MoveSelected(vec2<float>(0.02f, -0.02f), AniEditor::UNDO_KEY_MOVE);
    EXPECT_EQ(editor->undoJournal.size(), 1u);
    // 0.02 divided by the animation scale of 0.5, five times.
    EXPECT_NEAR(Move(1, 0).x, before.x + 5 * 0.04f, 1e-4);
    EXPECT_NEAR(Move(1, 0).y, before.y - 5 * 0.04f, 1e-4);
    editor->Undo();
    EXPECT_EQ(Move(1, 0), before);
    EXPECT_TRUE(editor->undoJournal.empty());
}

TEST_F(AniEditorModelTest, AScaleAfterAMoveIsUndoneFirstThenTheMove) {
    editor->selection = {0};
    const AnimationMove before = Move(0, 0);
    editor->MoveSelected(vec2<float>(0.02f, 0.0f), AniEditor::UNDO_KEY_MOVE);
    const AnimationMove moved = Move(0, 0);
    editor->ScaleSelected(0.01f);
    editor->ScaleSelected(0.01f);
    EXPECT_EQ(editor->changeCounter, 1);
    // Three edits but two records: the two scale steps share one, and the move before them keeps
    // its own.
    EXPECT_EQ(editor->undoJournal.size(), 2u);
    EXPECT_NEAR(Scale(0).x, 1.02f, 1e-5);
    // The first undo takes back both scale steps together and leaves the move standing.
    editor->Undo();
    EXPECT_EQ(Scale(0).x, 1.0f);
    EXPECT_EQ(Scale(0).y, 1.0f);
    EXPECT_EQ(Move(0, 0), moved);
    editor->Undo();
    EXPECT_EQ(Move(0, 0), before);
}

TEST_F(AniEditorModelTest, UndoAfterMovingEverythingRestoresOnlyTheCurrentLayerFrame) {
    std::vector<AnimationMove> before;
    // Stored layer by layer, so layer l and frame f are found at l * 8 + f.
    for (int layer = 0; layer < 5; ++layer)
        for (int frame = 0; frame < 8; ++frame) before.push_back(Move(layer, frame));
    // Control extends the move to all frames and the empty selection to all layers, which makes 5
    // x 8 = 40 records.
    SetModifiers(0, 1, 0);
    editor->MoveSelected(vec2<float>(0.0f, 0.02f), AniEditor::UNDO_KEY_MOVE);  // nothing selected: all the same
    SetModifiers(0, 0, 0);
    EXPECT_EQ(editor->undoJournal.size(), 40u);
    GoToFrame(2);
    // Takes one record per layer for the frame on show, so five go and 35 remain. The other frames
    // keep their shift of 0.02 / 0.5 = 0.04.
    editor->Undo();
    EXPECT_EQ(editor->undoJournal.size(), 35u);
    for (int layer = 0; layer < 5; ++layer) {
        for (int frame = 0; frame < 8; ++frame) {
            const AnimationMove& was = before[static_cast<size_t>(layer * 8 + frame)];
            if (frame == 2) {
                EXPECT_EQ(Move(layer, frame), was);
            } else {
                EXPECT_NEAR(Move(layer, frame).y, was.y + 0.04f, 1e-4);
            }
        }
    }
    // The others wait for their frame.
    GoToFrame(5);
    // Going to the other animation and back must not lose or disturb the records that are left.
    editor->NextAnimation();
    editor->PreviousAnimation();
    editor->Undo();
    EXPECT_EQ(Move(4, 5), before[4 * 8 + 5]);
    EXPECT_EQ(editor->undoJournal.size(), 30u);
}

TEST_F(AniEditorModelTest, UndoOnALayerFrameWithoutRecordsChangesNothing) {
    editor->selection = {0, 1};
    editor->MoveSelected(vec2<float>(0.02f, 0.0f), AniEditor::UNDO_KEY_MOVE);
    const AnimationMove moved = Move(0, 0);
    // The two records belong to frame 0. On frame 1 the undo finds none and must leave the journal
    // whole for when the user steps back.
    editor->NextFrame();
    const AnimationMove other = Move(0, 1);
    editor->Undo();
    EXPECT_EQ(editor->undoJournal.size(), 2u);
    EXPECT_EQ(Move(0, 1), other);
    editor->PreviousFrame();
    EXPECT_EQ(Move(0, 0), moved);
    // Another animation's records are not touched either.
    editor->NextAnimation();
    editor->Undo();
    EXPECT_EQ(editor->undoJournal.size(), 2u);
}

TEST_F(AniEditorModelTest, TheJournalIsEmptiedByReloadAndSaveOnly) {
    const struct {
        const char* what;
        // A pointer to member, so that one loop can run the same check over different operations.
        void (AniEditor::*operation)();
        bool emptied;
    } cases[] = {
        {"next animation", &AniEditor::NextAnimation, false},
        {"next frame", &AniEditor::NextFrame, false},
        {"previous frame", &AniEditor::PreviousFrame, false},
        {"template frame", &AniEditor::ToggleTemplateFrame, false},
        {"reload", &AniEditor::ReloadCurrent, true},
    };
    for (const auto& c : cases) {
        // An earlier case may have left another animation current. Frame 1 leaves room to step
        // either way.
        editor->current = 0;
        GoToFrame(1);
        editor->selection = {0};
        editor->ScaleSelected(0.01f);
        ASSERT_FALSE(editor->undoJournal.empty()) << c.what;
        // Records can pile up from case to case, so the size is compared with the one just before
        // the operation, not with a fixed number.
        const size_t size = editor->undoJournal.size();
        (editor.Get()->*c.operation)();
        EXPECT_EQ(editor->undoJournal.empty(), c.emptied) << c.what;
        if (!c.emptied) {
            EXPECT_EQ(editor->undoJournal.size(), size) << c.what;
        }
    }
    editor->current = 0;
    editor->selection = {0};
    editor->ScaleSelected(0.01f);
    EXPECT_TRUE(editor->SaveAll());
    EXPECT_TRUE(editor->undoJournal.empty());
}

// ---- Edits -------------------------------------------------------------------

TEST_F(AniEditorModelTest, AnAnimationScaleOfZeroRefusesPositionEditsWithALogLine) {
    // Moves are divided by this scale, so a zero would put infinities into the pose. The edit is
    // refused instead, without a record.
    Walk().animation->scale = 0.0f;
    editor->selection = {0};
    const AnimationMove before = Move(0, 0);
    // Once for the current frame and once for all frames, which accounts for the two log lines
    // counted below.
    for (int control : {0, 1}) {
        SetModifiers(0, control, 0);
        editor->MoveSelected(vec2<float>(0.02f, 0.02f), AniEditor::UNDO_DRAG);
        EXPECT_EQ(Move(0, 0), before) << control;
        EXPECT_TRUE(std::isfinite(Move(0, 0).x));
    }
    EXPECT_TRUE(editor->undoJournal.empty());
    EXPECT_EQ(log->CountContaining(L"'walk' has no usable scale"), 2u);
    ASSERT_TRUE(editor->SaveAll());
    // Searching the written text would find a broken number in any layer, not just in the one that
    // was moved.
    const std::string saved = engine.engine.FileContent(L"data/animations.xml").value_or("");
    EXPECT_EQ(saved.find("nan"), std::string::npos);
    EXPECT_EQ(saved.find("inf"), std::string::npos);
}

TEST_F(AniEditorModelTest, ScaleStepsHaveNoLowerLimitAndEndAtTheFirstHiddenSelectedLayer) {
    // Layer 3 is hidden and ends the run: layer 0 is scaled, while layer 4 behind it stays at 1
    // although it is selected and visible.
    editor->selection = {0, 3, 4};
    editor->ScaleSelected(-0.01f);
    EXPECT_NEAR(Scale(0).x, 0.99f, 1e-6);
    EXPECT_EQ(Scale(3).x, 1.0f);
    EXPECT_EQ(Scale(4).x, 1.0f);
    // An index with no layer is passed over and does not end the run, so layer 4 is still reached.
    editor->selection = {1, 99, 4};
    // A hundred steps take 1.0 off. Layer 1 goes from 0.8 to -0.2 and layer 4 from 1.0 to 0.
    for (int i = 0; i < 100; ++i) editor->ScaleSelected(-0.01f);
    EXPECT_NEAR(Scale(1).x, 0.8f - 1.0f, 1e-4);
    EXPECT_NEAR(Scale(1).y, 0.8f - 1.0f, 1e-4);
    EXPECT_NEAR(Scale(4).x, 0.0f, 1e-4);
    // Reset means a scale of 1, not the 0.8 that the file gives layer 1.
    editor->ResetScaleSelected();
    EXPECT_EQ(Scale(1).x, 1.0f);
    EXPECT_EQ(Scale(4).y, 1.0f);
    // Later steps of the same kind merge into the first record; Reset writes none.
    EXPECT_EQ(editor->undoJournal.size(), 1u);
}

TEST_F(AniEditorModelTest, TurnsAboutTheSelectionCentreWithTheEditorsPi) {
    GoToFrame(3);
    editor->selection = {0, 4};
    // The second turn starts from what the first one left, so the old poses are read again on each
    // pass.
    for (float degrees : {1.0f, -1.0f}) {
        const AnimationMove a = Move(0, 3);
        const AnimationMove b = Move(4, 3);
        editor->RotateSelected(degrees);
        // The centre is the mean of the selected poses. On the first pass they are (3, -6) and
        // (43, -10), so it lies at (23, -8).
        const float cx = (a.x + b.x) / 2;
        const float cy = (a.y + b.y) / 2;
        // Follows the editor's own 3.14. With the exact pi the expected places would drift away
        // from the editor's as the distance grows.
        const float theta = degrees * 3.14f / 180.0f;
        for (const auto& [layer, was] : {std::pair<int, AnimationMove>{0, a}, {4, b}}) {
            const float dx = was.x - cx;
            const float dy = was.y - cy;
            EXPECT_NEAR(Move(layer, 3).x, cx + dx * std::cos(theta) + dy * std::sin(theta), 1e-5);
            EXPECT_NEAR(Move(layer, 3).y, cy + dy * std::cos(theta) - dx * std::sin(theta), 1e-5);
            // Angles are whole numbers, so the sum is cut to an int.
            EXPECT_EQ(Move(layer, 3).angle, static_cast<int>(was.angle + degrees));
        }
    }
    // The exact pi would land elsewhere: far from the centre the difference shows.
    Walk().layers[0].moves[3].x = Walk().animation->layers[0].moves[3].x = 1000.0f;
    editor->selection = {0, 4};
    const AnimationMove far = Move(0, 3);
    const AnimationMove other = Move(4, 3);
    editor->RotateSelected(1.0f);
    // The two angles differ by about 8.8e-6 radians. At some 478 units from the centre this moves
    // y by about 0.004, well over the limit checked below.
    const float exact = static_cast<float>(M_PI) / 180.0f;
    const float dy = far.y - (far.y + other.y) / 2;
    const float dx = far.x - (far.x + other.x) / 2;
    const float withPi = (far.y + other.y) / 2 + dy * std::cos(exact) - dx * std::sin(exact);
    EXPECT_GT(std::fabs(Move(0, 3).y - withPi), 1e-3);
}

TEST_F(AniEditorModelTest, PoseCopiesBetweenLayerFrames) {
    // A layer with a single move is passed over by the copy to all.
    Walk().layers[2].moves.resize(1);
    // Shortened in the data as well, because the helper compares both copies of a move.
    Walk().animation->layers[2].moves.resize(1);
    GoToFrame(3);
    editor->selection = {0, 2};
    const AnimationMove pose = Move(0, 3);
    // Copies the pose of frame 3 to the other frames of layer 0. That makes seven records, one for
    // each frame that was written.
    editor->CopyFrameToAllFrames();
    for (int frame = 0; frame < 8; ++frame) {
        EXPECT_EQ(Move(0, frame).x, pose.x) << frame;
        EXPECT_EQ(Move(0, frame).y, pose.y) << frame;
        EXPECT_EQ(Move(0, frame).angle, pose.angle) << frame;
    }
    // Layer 2 is selected too, but its one move keeps the x of 10 * 2 + 0 from the file.
    EXPECT_EQ(Move(2, 0).x, 20.0f);
    EXPECT_EQ(editor->undoJournal.size(), 7u);
    editor->Undo();  // frame 3 itself was not recorded
    EXPECT_EQ(editor->undoJournal.size(), 7u);

    editor->selection = {4};
    GoToFrame(5);
    const AnimationMove previous = Move(4, 4);
    // Frame 5 takes the pose of frame 4: x = 44 and an angle of 8.
    editor->CopyFromPreviousFrame();
    EXPECT_EQ(Move(4, 5).x, previous.x);
    EXPECT_EQ(Move(4, 5).angle, previous.angle);
    // The first frame has nothing before it, and the copy must not wrap round to the last one.
    GoToFrame(0);
    const AnimationMove first = Move(4, 0);
    editor->CopyFromPreviousFrame();
    EXPECT_EQ(Move(4, 0), first);
}

TEST_F(AniEditorModelTest, AdaptKeepsTheOtherLayersPlacementTurnedWithTheFirst) {
    const struct {
        int templateFrame;
        // The frame whose arrangement is taken as the pattern: the template frame if one is set,
        // otherwise the one before the current frame, here 5 - 1 = 4.
        int g;
    } cases[] = {{-1, 4}, {1, 1}};
    for (const auto& c : cases) {
        editor->templateFrame = c.templateFrame;
        GoToFrame(5);
        // Turns the first layer 30 degrees beyond its pattern pose. The other selected layers are
        // expected to follow by the same angle.
        Walk().layers[0].moves[5].angle = Walk().animation->layers[0].moves[5].angle = Move(0, c.g).angle + 30;
        editor->selection = {0, 1, 4};
        const AnimationMove r0 = Move(0, c.g);
        const AnimationMove r1 = Move(0, 5);
        editor->AdaptToFirstLayer();
        const float theta = 30.0f * 3.14f / 180.0f;
        // A layer's offset from the first layer in the pattern frame is turned by those 30 degrees
        // and set off from where the first layer now stands.
        for (int layer : {1, 4}) {
            const AnimationMove l0 = Move(layer, c.g);
            const float ox = l0.x - r0.x;
            const float oy = l0.y - r0.y;
            EXPECT_NEAR(Move(layer, 5).x, r1.x + ox * std::cos(theta) + oy * std::sin(theta), 1e-4) << c.g;
            EXPECT_NEAR(Move(layer, 5).y, r1.y + oy * std::cos(theta) - ox * std::sin(theta), 1e-4) << c.g;
            // The layer's own angle grows by the same difference, so it keeps its tilt against the
            // first layer.
            EXPECT_EQ(Move(layer, 5).angle, l0.angle + 30) << c.g;
        }
    }
    // At the first frame without a template frame there is nothing to adapt to.
    editor->templateFrame = -1;
    GoToFrame(0);
    const AnimationMove still = Move(1, 0);
    editor->AdaptToFirstLayer();
    EXPECT_EQ(Move(1, 0), still);
}

TEST_F(AniEditorModelTest, SmoothingRewritesTheFramesAfterTheTemplateInEqualSteps) {
    // Sets the end pose of the run. From frame 2 to frame 6 the angle now goes from 3 to 41 and x
    // from 12 to 30.
    Walk().layers[1].moves[6].angle = Walk().animation->layers[1].moves[6].angle = 41;
    Walk().layers[1].moves[6].x = Walk().animation->layers[1].moves[6].x = 30.0f;
    GoToFrame(2);
    editor->ToggleTemplateFrame();
    EXPECT_EQ(editor->templateFrame, 2);
    GoToFrame(6);
    editor->selection = {1};
    const AnimationMove from = Move(1, 2);
    // Frame 7 lies behind the current frame, the end of the run, and has to come through
    // unchanged.
    const AnimationMove seventh = Move(1, 7);
    editor->SmoothFrames();
    // Four equal steps of (30 - 12) / 4 = 4.5 give x = 16.5, 21, 25.5 and 30.
    for (int k = 3; k <= 6; ++k) {
        EXPECT_NEAR(Move(1, k).x, from.x + (k - 2) * (30.0f - from.x) / 4, 1e-4) << k;
        EXPECT_NEAR(Move(1, k).y, from.y + (k - 2) * (-(1 + 12) - from.y) / 4.0f, 1e-4) << k;
    }
    // (41 - 3) / 4 = 9.5 a step, each truncated on its predecessor.
    EXPECT_EQ(Move(1, 3).angle, 12);
    // The cut fractions add up: 12, 21, 30, 39. The last frame ends at 39 and not at the 41 it
    // had.
    EXPECT_EQ(Move(1, 6).angle, 39);
    EXPECT_EQ(Move(1, 7), seventh);
    EXPECT_EQ(editor->undoJournal.size(), 1u);
    // Toggling again on the template frame itself clears it.
    GoToFrame(2);
    editor->ToggleTemplateFrame();
    EXPECT_EQ(editor->templateFrame, -1);
}

TEST_F(AniEditorModelTest, ReorderingMovesTheSelectedBlockByOnePlaceInBothCopies) {
    const struct {
        // May be given in any order, as {3, 2} shows; afterwards it lists the new places in rising
        // order.
        std::vector<int> selection;
        bool down;
        // The selection follows the layers to their new places, so a repeated step moves the same
        // ones on.
        std::vector<int> after;
        std::vector<std::string> names;
    } cases[] = {
        {{3, 2}, true, {3, 4}, {"body", "head", "helm", "arm", "hidden"}},
        {{4}, true, {4}, {"body", "head", "arm", "hidden", "helm"}},
        {{0}, false, {0}, {"body", "head", "arm", "hidden", "helm"}},
        {{3, 1}, false, {0, 2}, {"head", "body", "hidden", "arm", "helm"}},
    };
    for (const auto& c : cases) {
        // Each case needs the file's order back. The file itself is never saved here, so a reload
        // restores it.
        editor->ReloadCurrent();
        editor->selection = c.selection;
        if (c.down)
            editor->MoveLayersDown();
        else
            editor->MoveLayersUp();
        EXPECT_EQ(editor->selection, c.after);
        // With {3, 1} moved up, hidden passes arm and head passes body: selected layers need not
        // be neighbours.
        EXPECT_EQ(Names(true), c.names);
        EXPECT_EQ(Names(false), c.names);
    }
    EXPECT_EQ(editor->changeCounter, 0);
}

TEST_F(AniEditorModelTest, AnimationAndFrameStepsStopAtTheEnds) {
    editor->selection = {1};
    editor->PreviousAnimation();
    EXPECT_EQ(editor->current, 0);
    // A step that cannot be taken does not count as a change.
    EXPECT_EQ(editor->changeCounter, 0);
    editor->NextAnimation();
    EXPECT_EQ(editor->current, 1);
    // The selection holds layer indexes, which would point at unrelated layers in another
    // animation.
    EXPECT_TRUE(editor->selection.empty());
    EXPECT_EQ(editor->changeCounter, 1);
    editor->NextAnimation();
    EXPECT_EQ(editor->current, 1);
    // The second animation has 3 frames, so four steps end at index 2. Two of them took effect,
    // which brings the counter from 1 to 3.
    for (int i = 0; i < 4; ++i) editor->NextFrame();
    EXPECT_EQ(editor->GetCurrent()->orderPosition, 2);
    EXPECT_EQ(editor->changeCounter, 3);
    editor->PreviousAnimation();
    EXPECT_EQ(Walk().orderPosition, 0);  // each keeps its own frame
    EXPECT_EQ(editor->changeCounter, 4);
    editor->PreviousFrame();
    EXPECT_EQ(editor->changeCounter, 4);
    editor->SelectAll();
    // The hidden layer 3 is selected along with the visible ones.
    EXPECT_EQ(editor->selection, (std::vector<int>{0, 1, 2, 3, 4}));
}

// ---- Groups and visibility ------------------------------------------------------

TEST_F(AniEditorModelTest, DigitsStoreSelectAndRemoveGroupsKeptInNumberOrder) {
    SetModifiers(0, 0, 1);
    editor->selection = {4, 1};
    editor->UseGroup(7);
    editor->selection = {2};
    editor->UseGroup(3);
    SetModifiers(0, 0, 0);
    ASSERT_EQ(editor->groups.size(), 2u);
    // Group 7 was stored first, so this shows that the list is sorted by number, not by time.
    EXPECT_EQ(editor->groups[0].number, 3);
    EXPECT_EQ(editor->groups[1].number, 7);
    // The layers stay in the order in which they were selected.
    EXPECT_EQ(editor->groups[1].layers, (std::vector<int>{4, 1}));
    EXPECT_TRUE(editor->groups[1].shown);

    editor->selection.clear();
    // Without a modifier the digit selects the stored layers, and this counts as a change.
    editor->UseGroup(7);
    EXPECT_EQ(editor->selection, (std::vector<int>{4, 1}));
    EXPECT_EQ(editor->changeCounter, 1);
    editor->UseGroup(5);  // no such group
    EXPECT_EQ(editor->changeCounter, 1);

    // Storing again replaces the layers and shows the group.
    editor->groups[0].shown = false;
    SetModifiers(0, 0, 1);
    editor->selection = {0};
    editor->UseGroup(3);
    EXPECT_EQ(editor->groups[0].layers, (std::vector<int>{0}));
    EXPECT_TRUE(editor->groups[0].shown);
    editor->selection.clear();
    editor->UseGroup(1);  // nothing selected: nothing stored
    EXPECT_EQ(editor->groups.size(), 2u);

    // Shift with the digit removes the group; the other one moves up to the front of the list.
    SetModifiers(1, 0, 0);
    editor->UseGroup(3);
    ASSERT_EQ(editor->groups.size(), 1u);
    EXPECT_EQ(editor->groups[0].number, 7);
}

TEST_F(AniEditorModelTest, VisibilityOfAWholeGroupIsOnScreenOnly) {
    AnimationEntity& walk = Walk();
    SetModifiers(0, 0, 1);
    editor->selection = {2, 3};
    editor->UseGroup(3);
    SetModifiers(0, 0, 0);
    // The reverse of the stored order: the selection still counts as the whole group.
    editor->selection = {3, 2};
    editor->ToggleVisibility();
    EXPECT_FALSE(editor->groups[0].shown);
    EXPECT_FALSE(walk.layers[2].show);
    EXPECT_FALSE(walk.layers[3].show);
    // The data keeps its flags, so hiding a group for a better view does not end up in the saved
    // file.
    EXPECT_TRUE(walk.animation->layers[2].show);
    EXPECT_FALSE(walk.animation->layers[3].show);
    // Showing the group again restores what the data says and does not simply switch all its
    // layers on.
    editor->ToggleVisibility();
    EXPECT_TRUE(walk.layers[2].show);
    EXPECT_FALSE(walk.layers[3].show);  // its data hides it
    EXPECT_TRUE(walk.animation->layers[2].show);
}

TEST_F(AniEditorModelTest, VisibilityOfOtherSelectionsFlipsTheDataLeavingAHiddenGroupsCopyAlone) {
    AnimationEntity& walk = Walk();
    SetModifiers(0, 0, 1);
    editor->selection = {1, 4};
    editor->UseGroup(2);
    SetModifiers(0, 0, 0);
    editor->ToggleVisibility();  // hides group 2 on screen
    ASSERT_FALSE(editor->groups[0].shown);
    // This selection is not a whole group, so the toggle now works on the data. Layer 1 also
    // belongs to the hidden group 2.
    editor->selection = {0, 1, 3};
    editor->ToggleVisibility();
    // v is layer 0's data flag (shown): every selected one is hidden in data.
    for (int layer : {0, 1, 3}) EXPECT_FALSE(walk.animation->layers[static_cast<size_t>(layer)].show) << layer;
    EXPECT_FALSE(walk.layers[0].show);
    EXPECT_FALSE(walk.layers[3].show);
    // Layer 0 is now hidden in the data, so the new value is shown for the whole selection,
    // including layer 3, which the file had hidden.
    editor->ToggleVisibility();
    for (int layer : {0, 1, 3}) EXPECT_TRUE(walk.animation->layers[static_cast<size_t>(layer)].show) << layer;
    EXPECT_TRUE(walk.layers[0].show);
    EXPECT_TRUE(walk.layers[3].show);
    EXPECT_FALSE(walk.layers[1].show);  // its group is hidden
}

// ---- Templates ---------------------------------------------------------------------

class AniEditorTemplateTest : public AniEditorModelTest {
protected:
    void Templates(const std::string& text) { PutFile("data/AniEditor/template.xml", text); }
    // Finds a layer of the playing copy by name. It also checks that the data has the same layer
    // at the same index and shares its sprite object.
    const AnimationLayer& Named(const char* name) {
        AnimationEntity& walk = *editor->GetCurrent();
        for (size_t i = 0; i < walk.layers.size(); ++i) {
            if (std::string(walk.layers[i].name.text) != name) continue;
            EXPECT_EQ(walk.animation->layers[i].name.text, std::string(name));
            EXPECT_EQ(walk.animation->layers[i].sprite.Get(), walk.layers[i].sprite.Get());
            return walk.layers[i];
        }
        ADD_FAILURE() << name;
        // A reference has to be returned even after the failure, so this empty layer is static and
        // outlives the call.
        static AnimationLayer none;
        return none;
    }
};

TEST_F(AniEditorTemplateTest, TemplatesArePlacedByTheirAnchorsOneAfterTheOther) {
    // Entries are placed in file order, so buckle can anchor on belt, which was itself just
    // inserted. An anchor that matches nothing puts the layer at the end, and case does not
    // matter, as with BODY.
    Templates("<templates>"
              "<layer name='cape' after='helm'/>"
              "<layer name='belt' before='head'/>"
              "<other name='buckle' after='belt'/>"
              "<layer name='shadow' before='nobody'/>"
              "<layer name='glow' after='BODY'/>"
              "</templates>");
    editor->InsertTemplateLayers();
    const std::vector<std::string> names = {"body", "glow", "belt", "buckle", "head", "arm", "hidden", "helm", "cape",
                                            "shadow"};
    EXPECT_EQ(Names(false), names);
    EXPECT_EQ(Names(true), names);
    // Inserting layers leaves no record, so Undo cannot take it back.
    EXPECT_TRUE(editor->undoJournal.empty());
}

TEST_F(AniEditorTemplateTest, TemplateAttributesAndTheirDefaults) {
    // The elements ahead of the first layer entry are skipped. Five of the six are therefore
    // inserted, which gives ten layers in all.
    Templates("<t><skip name='before the first layer'/>"
              "<layer details='head' name='cap' file='gfx/cap' mask='gfx/cap_mask' frames='0'/>"
              "<layer details='arm' order='1230' scale='2' frames='4' name='glove'/>"
              "<layer file='gfx/plain'/>"
              "<layer details='HELM' name='visor' scale='0.5,1.5' frames='5000'/>"
              "<layer details='missing' name='lost' frames='-3'/>"
              "</t>");
    editor->InsertTemplateLayers();
    EXPECT_EQ(editor->GetCurrent()->layers.size(), 10u);

    const AnimationLayer& head = editor->GetCurrent()->layers[1];
    ASSERT_STREQ(head.name.text, "head");
    const AnimationLayer& cap = Named("cap");
    // A frame count of 0 is treated as not given, so the strip length comes from the layer named
    // in details.
    EXPECT_EQ(cap.frames, 2);  // the base's
    EXPECT_EQ(cap.scale.x, head.scale.x);
    EXPECT_TRUE(cap.show);
    EXPECT_FALSE(cap.preview);
    EXPECT_EQ(cap.moves, head.moves);
    EXPECT_EQ(cap.file, "gfx/cap");
    EXPECT_EQ(cap.mask, "gfx/cap_mask");
    ASSERT_TRUE(cap.sprite);

    const AnimationLayer& glove = Named("glove");
    // One digit per strip frame, with 0 standing for the tenth.
    EXPECT_EQ(glove.order, (std::vector<int32_t>{1, 2, 3, 10}));
    // A single number sets both axes; the visor below gives them separately.
    EXPECT_EQ(glove.scale.x, 2.0f);
    EXPECT_EQ(glove.scale.y, 2.0f);
    EXPECT_EQ(glove.frames, 4);
    const AnimationLayer& cap2 = Named("cap");
    EXPECT_TRUE(cap2.order.empty());

    // The third entry of the file without a name, without a base.
    const AnimationLayer& plain = Named("layer3");
    // Without a base there are no moves to follow, so the layer starts hidden, with scale 1 and
    // one frame.
    EXPECT_FALSE(plain.show);
    EXPECT_TRUE(plain.moves.empty());
    EXPECT_EQ(plain.scale.x, 1.0f);
    EXPECT_EQ(plain.scale.y, 1.0f);
    EXPECT_EQ(plain.frames, 1);
    EXPECT_TRUE(plain.order.empty());

    // A strip longer than the reader accepts takes the base's frames.
    const AnimationLayer& visor = Named("visor");
    // The base is found although the template writes its name in capitals. The refused count of
    // 5000 is logged, not dropped silently.
    EXPECT_EQ(visor.frames, 2);
    EXPECT_EQ(visor.scale.x, 0.5f);
    EXPECT_EQ(visor.scale.y, 1.5f);
    EXPECT_EQ(log->CountContaining(L"'visor' frames 5000"), 1u);

    const AnimationLayer& lost = Named("lost");
    // A negative count with no base to fall back on becomes 1.
    EXPECT_EQ(lost.frames, 1);
    EXPECT_FALSE(lost.show);
}

TEST_F(AniEditorTemplateTest, AMissingOrBrokenTemplateFileInsertsNothing) {
    // No file at all, a file cut off in the middle, and a well-formed one without a layer entry.
    const char* files[] = {nullptr, "<templates><layer name='a'", "<templates><item name='a'/></templates>"};
    for (const char* file : files) {
        if (file) Templates(file);
        editor->InsertTemplateLayers();
        EXPECT_EQ(editor->GetCurrent()->layers.size(), 5u) << (file ? file : "none");
        EXPECT_EQ(editor->GetCurrent()->animation->layers.size(), 5u);
    }
}

TEST_F(AniEditorTemplateTest, InsertedLayersAreSavedAndReadBack) {
    Templates("<t><layer details='body' name='scarf' after='head' order='21'/></t>");
    editor->InsertTemplateLayers();
    ASSERT_TRUE(editor->SaveAll());
    // A second animator reads the file that was just written, so the checks see what was saved and
    // not the editor's memory.
    Ref<Animator> again(new Animator(true));
    const Animation* walk = again->FindAnimation(HashStringBase<32>("walk"));
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->layers.size(), 6u);
    EXPECT_STREQ(walk->layers[2].name.text, "scarf");
    EXPECT_EQ(walk->layers[2].order, (std::vector<int32_t>{2, 1}));
    // The new layer took over the moves of body, its base, and they were written out as its own.
    EXPECT_EQ(walk->layers[2].moves, Walk().animation->layers[0].moves);
}

// ---- Reload and save ---------------------------------------------------------------

TEST_F(AniEditorModelTest, ReloadReadsTheAnimationAgainKeepingTheHelmImage) {
    editor->selection = {0};
    const AnimationMove before = Move(0, 0);
    editor->MoveSelected(vec2<float>(1.0f, 1.0f), AniEditor::UNDO_KEY_MOVE);
    Ref<MaskSprite> helm(CreateMaskSprite("gfx/golden_helm", ""));
    // Changes the picture on the playing copy. A plain rebuild from the file would put the
    // original helm back, so the reload has to carry this one over.
    Walk().SetLayerImage("helm", helm.Get());
    editor->ReloadCurrent();
    EXPECT_EQ(Move(0, 0), before);
    EXPECT_EQ(Walk().FindLayer("helm")->sprite.Get(), helm.Get());
    EXPECT_TRUE(editor->undoJournal.empty());
    EXPECT_TRUE(editor->statusMessage.empty());
}

TEST_F(AniEditorModelTest, AFailedReloadKeepsTheEditsAndTheJournalAndSaysSo) {
    // The name is missing, the frame count is refused, a layer inside is refused, and the text is
    // cut off. All four have to leave the loaded animation alone.
    const char* files[] = {
        "<root><ani name='other' frames='1'/></root>",
        "<root><ani name='walk' frames='5000'/></root>",  // refused by the reader
        "<root><ani name='walk' frames='8'><layers><layer name='a' frames='-1'/></layers></ani></root>",
        "<root><ani name='walk'",
    };
    editor->selection = {0};
    editor->MoveSelected(vec2<float>(1.0f, 1.0f), AniEditor::UNDO_KEY_MOVE);
    const AnimationMove moved = Move(0, 0);
    for (const char* file : files) {
        PutFile(Animator::FILE_NAME, file);
        // Emptied first, so that the text found below comes from this attempt and not from the
        // last.
        editor->statusMessage.clear();
        editor->ReloadCurrent();
        EXPECT_EQ(Walk().animation->layers.size(), 5u) << file;
        EXPECT_EQ(Walk().animation->frames, 8) << file;
        // The edit survives because the old data is replaced only by an animation that could be
        // read in full.
        EXPECT_EQ(Move(0, 0), moved) << file;
        EXPECT_EQ(editor->undoJournal.size(), 1u) << file;
        EXPECT_NE(editor->statusMessage.find("walk"), std::string::npos) << file;
    }
}

TEST_F(AniEditorModelTest, SavingWritesEveryAnimationUnderRootAndReadsBackEqual) {
    editor->selection = {1};
    editor->MoveSelected(vec2<float>(0.02f, 0.0f), AniEditor::UNDO_KEY_MOVE);
    editor->ScaleSelected(0.25f);
    ASSERT_TRUE(editor->SaveAll());
    engXml document;
    // Parsed separately, so the name of the top element is checked on the document itself and not
    // through the animator.
    ASSERT_TRUE(document.LoadFile(Animator::FILE_NAME));
    EXPECT_EQ(document.root.GetName(), "root");
    Ref<Animator> again(new Animator(true));
    ASSERT_EQ(again->animations.size(), 2u);
    for (size_t a = 0; a < 2; ++a) {
        const Animation& was = *editor->animations[a]->animation;
        const Animation& back = *again->animations[a];
        EXPECT_STREQ(back.name.text, was.name.text);
        ASSERT_EQ(back.layers.size(), was.layers.size());
        for (size_t i = 0; i < was.layers.size(); ++i) {
            EXPECT_STREQ(back.layers[i].name.text, was.layers[i].name.text);
            EXPECT_EQ(back.layers[i].preview, was.layers[i].preview);
            EXPECT_EQ(back.layers[i].show, was.layers[i].show);
            EXPECT_FLOAT_EQ(back.layers[i].scale.x, was.layers[i].scale.x);
            ASSERT_EQ(back.layers[i].moves.size(), was.layers[i].moves.size());
            for (size_t j = 0; j < was.layers[i].moves.size(); ++j) {
                // Positions go through text and may lose the last digits; angles are whole numbers
                // and have to match exactly.
                EXPECT_NEAR(back.layers[i].moves[j].x, was.layers[i].moves[j].x, 1e-5);
                EXPECT_EQ(back.layers[i].moves[j].angle, was.layers[i].moves[j].angle);
            }
        }
    }
    // Preview layers are written out with their flag, so saving does not turn them into ordinary
    // ones.
    EXPECT_TRUE(again->animations[1]->layers[1].preview);
}

TEST_F(AniEditorModelTest, ALayerOrderOfEveryStripFrameSurvivesASave) {
    // "21" and "12" on a two-frame strip of an eight-frame animation: the
    // second is 1..frames, and without it the layer would follow the
    // animation's frames past the end of its strip.
    Walk().animation->layers[2].order = {1, 2};
    ASSERT_TRUE(editor->SaveAll());
    Ref<Animator> again(new Animator(true));
    const Animation* walk = again->FindAnimation(HashStringBase<32>("walk"));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->layers[2].order, (std::vector<int32_t>{1, 2}));
    // A layer that had no order must not gain one from the save.
    EXPECT_TRUE(walk->layers[0].order.empty());
}

TEST_F(AniEditorModelTest, AFailedSaveKeepsTheJournalAndSaysSo) {
    editor->selection = {1};
    editor->ScaleSelected(0.25f);
    // Kept to show that a refused write leaves the old file as it was, not emptied or half
    // written.
    const std::string before = engine.engine.FileContent(L"data/animations.xml").value_or("");
    engine.engine.refuseWrite = 1;
    EXPECT_FALSE(editor->SaveAll());
    EXPECT_EQ(editor->undoJournal.size(), 1u);
    EXPECT_NE(editor->statusMessage.find("data/animations.xml"), std::string::npos);
    EXPECT_EQ(engine.engine.FileContent(L"data/animations.xml").value_or(""), before);
    engine.engine.refuseWrite = 0;
    // A second try needs no new edit. Its success clears the message left by the failure.
    EXPECT_TRUE(editor->SaveAll());
    EXPECT_TRUE(editor->statusMessage.empty());
}

TEST_F(AniEditorModelTest, WithoutAnimationsEveryEditDoesNothing) {
    PutFile(Animator::FILE_NAME, "<root/>");
    // The file was changed first, so this second editor finds no animations. The old one is let go
    // once the new one has been built.
    editor = new AniEditor();
    EXPECT_TRUE(editor->animations.empty());
    EXPECT_EQ(editor->GetCurrent(), nullptr);
    EXPECT_EQ(editor->GetLayerFrame(), -1);
    // Points at a layer that does not exist, so an edit that skipped its check for a current
    // animation would go wrong here.
    editor->selection = {0};
    void (AniEditor::*operations[])() = {
        &AniEditor::Undo, &AniEditor::CopyFrameToAllFrames, &AniEditor::CopyFromPreviousFrame,
        &AniEditor::AdaptToFirstLayer, &AniEditor::SmoothFrames, &AniEditor::MoveLayersDown,
        &AniEditor::MoveLayersUp, &AniEditor::SelectAll, &AniEditor::ToggleVisibility,
        &AniEditor::ResetScaleSelected, &AniEditor::ToggleTemplateFrame, &AniEditor::PreviousAnimation,
        &AniEditor::NextAnimation, &AniEditor::PreviousFrame, &AniEditor::NextFrame,
        &AniEditor::InsertTemplateLayers, &AniEditor::ReloadCurrent};
    for (auto operation : operations) (editor.Get()->*operation)();
    // The operations that take arguments do not fit the table above and are called one by one.
    editor->MoveSelected(vec2<float>(1, 1), 0);
    editor->ScaleSelected(1.0f);
    editor->RotateSelected(1.0f);
    editor->UseGroup(1);
    editor->playing = true;
    editor->Update(1.0f);
    EXPECT_TRUE(editor->undoJournal.empty());
    EXPECT_EQ(editor->current, 0);
    EXPECT_EQ(editor->templateFrame, -1);
}

// ---- The shipped animations and templates --------------------------------------------

class ShippedAniEditorTest : public dialogtest::ShippedDialogTest {};

TEST_F(ShippedAniEditorTest, TheShippedTemplatesDressTheShippedAnimations) {
    Ref<AniEditor> editor(new AniEditor());
    ASSERT_EQ(editor->animations.size(), 4u);
    // Checked by itself, so that an empty template file is not mistaken for a fault in the
    // placing.
    EXPECT_FALSE(editor->LoadTemplates().empty());
    const struct {
        int animation;
        // The full layer order after the insertion, the animation's own layers and the templates
        // together.
        std::vector<std::string> names;
        std::vector<bool> shown;
    } cases[] = {
        {0, {"spark_back", "body", "glow", "spark", "goblin_second"}, {true, true, true, true, false}},
        {3,
         {"camp", "empty", "full", "goblin", "goblin_second", "spark_back", "glow"},
         {true, true, false, true, true, false, false}},
    };
    for (const auto& c : cases) {
        editor->current = c.animation;
        editor->InsertTemplateLayers();
        AnimationEntity& entity = *editor->GetCurrent();
        ASSERT_EQ(entity.layers.size(), c.names.size()) << c.animation;
        for (size_t i = 0; i < c.names.size(); ++i) {
            const AnimationLayer& layer = entity.layers[i];
            EXPECT_EQ(layer.name.text, c.names[i]) << c.animation;
            EXPECT_EQ(layer.show, c.shown[i]) << layer.name.text;
            ASSERT_TRUE(layer.sprite) << layer.name.text;
            // A handle below 0 would mean that the picture could not be loaded.
            EXPECT_GE(layer.sprite->GetImageHandle(), 0) << layer.name.text;  // the picture is shipped
        }
    }
    // Covers the whole run, so a complaint about any shipped animation, template or picture fails
    // the test.
    EXPECT_TRUE(log->Problems().empty());
}

}  // namespace anieditormodel
