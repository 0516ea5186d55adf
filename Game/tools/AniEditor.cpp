/*
 * Edits sprite animations frame by frame: moving, scaling, turning and copying layer poses, with
 * undo, layer groups and template layers. Each layer exists twice, in the animation data and in
 * the entity's playing copy, and the pose edits read the copy and write both, so the two must keep
 * matching indices. An edit usually goes through GetCurrent and GetLayerFrame, takes one operation
 * id, calls PushUndo for a layer and then changes it. The selection, undo records and groups refer
 * to layers by index, not by pointer. SaveAll hands the writing to the Animator, whose animations
 * the entities are built from.
 */
#include "tools/AniEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/app/engGameApp.h"
#include "framework/core/AppContext.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLocal.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/ui/engInput.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"

namespace {

constexpr const char* TEMPLATE_FILE = "data/AniEditor/template.xml";
constexpr const wchar_t* SKY_TEXTURE = L"gfx/level_tiles/BG/sky_day";
// Kept as the editor always turned: not the exact value.
constexpr float PI_APPROX = 3.14f;

// Ids only tell one edit from the next; kept within the range a float holds
// exactly so two edits never share one.
float NextOperationId() {
    static uint32_t counter = 0;
    // Runs from 1 to 16777216 and then starts again at 1, so 0 is not handed out.
    counter = counter % (1u << 24) + 1u;
    return static_cast<float>(counter);
}

void LogWarning(const std::string& line) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_WARNING, line));
}

bool ShiftHeld() { return engInput::Instance()->shift != 0; }
bool ControlHeld() { return engInput::Instance()->control != 0; }
bool AltHeld() { return engInput::Instance()->alt != 0; }

bool SameName(const HashStringBase<32>& a, const char* text) { return StringCompareNoCase(a.text, text) == 0; }

// GetLayerFrame's -1 for "no frame" ends here as null, so edits without a frame change nothing.
// The pointer holds until the layer's moves, or the list the layer sits in, are resized.
AnimationMove* MoveAt(AnimationLayer& layer, int frame) {
    if (frame < 0 || static_cast<size_t>(frame) >= layer.moves.size()) return nullptr;
    return &layer.moves[static_cast<size_t>(frame)];
}

// One layer of the current animation in the data and in the playing copy.
struct LayerPair {
    AnimationLayer* data = nullptr;
    AnimationLayer* copy = nullptr;
    explicit operator bool() const { return data && copy; }
};

// One frame's pose in the data and in the playing copy. Test it before use: Set writes through
// both pointers without checking them.
struct MovePair {
    AnimationMove* data = nullptr;
    AnimationMove* copy = nullptr;
    explicit operator bool() const { return data && copy; }
    // The same pose into both copies.
    void Set(float x, float y, int angle) const {
        for (AnimationMove* move : {data, copy}) {
            move->x = x;
            move->y = y;
            move->angle = angle;
        }
    }
};

// The index has to exist in both lists, since the data and the playing copy are separate vectors;
// otherwise the pair is empty and tests false.
LayerPair Layers(AnimationEntity* entity, int index) {
    LayerPair pair;
    if (!entity || !entity->animation || index < 0) return pair;
    const size_t i = static_cast<size_t>(index);
    if (i >= entity->layers.size() || i >= entity->animation->layers.size()) return pair;
    pair.data = &entity->animation->layers[i];
    pair.copy = &entity->layers[i];
    return pair;
}

MovePair Moves(AnimationEntity* entity, int layer, int frame) {
    MovePair pair;
    const LayerPair layers = Layers(entity, layer);
    if (!layers) return pair;
    pair.data = MoveAt(*layers.data, frame);
    pair.copy = MoveAt(*layers.copy, frame);
    // Both or neither: a frame found on one side alone would let the two copies drift apart.
    if (!pair.data || !pair.copy) pair = MovePair();
    return pair;
}

// Positions are divided by the animation scale: one of 0 would make them
// non-finite, and they would be saved so.
bool PositionsEditable(const AnimationEntity& entity) {
    const float scale = entity.animation->scale;
    // NaN compares unequal to 0, so it needs a test of its own.
    if (scale != 0.0f && !std::isnan(scale)) return true;
    LogWarning(std::string("AniEditor: animation '") + entity.animation->name.text +
               "' has no usable scale; positions are left unchanged");
    return false;
}

// Move angles are whole degrees; the cast cuts toward zero, so 12.9 gives 12 and -12.9 gives -12.
int TruncatedAngle(float angle) { return static_cast<int>(angle); }

}  // namespace

AniEditor::AniEditor() {
    const int* screen = g_AppContext ? g_AppContext->GetScreenSize() : nullptr;
    // The context's screen size is preferred, then the engine's video mode; with neither, the
    // width stays 0.
    int width = screen ? screen[0] : 0;
    if (!screen && g_Engine) {
        int height = 0;
        int windowed = 0;
        g_Engine->GetVideoMode(&width, &height, &windowed);
    }
    // 250 units in from the right edge: a width of 1280 puts the panel at x 1030.
    panelPosition = vec2<float>(static_cast<float>(width) - 250.0f, 140.0f);

    // Becomes the singleton and reads the file, preview layers included.
    Animator* animator = new Animator(true);
    // The entities are built over the animator's own animation objects, not over fresh ones; edits
    // to entity->animation are meant to reach the objects that Save works from.
    for (const Ref<Animation>& animation : animator->animations)
        animations.push_back(Ref<AnimationEntity>(new AnimationEntity(animation.Get())));

    if (g_Engine) skyTexture = g_Engine->LoadTexture(SKY_TEXTURE, 0);
    loaded = true;
}

AniEditor::~AniEditor() {
    if (g_Engine && skyTexture != IEngine::INVALID_HANDLE) g_Engine->DropTexture(skyTexture);
    animations.clear();
}

void AniEditor::Update(float dt) {
    // Steps the current animation alone, and just while playing; the others are not advanced here.
    if (!loaded || !playing || current < 0 || static_cast<size_t>(current) >= animations.size()) return;
    if (AnimationEntity* entity = animations[static_cast<size_t>(current)].Get()) entity->Update(dt);
}

// Null also when the entity has no animation, so callers may use entity->animation after this one
// test.
AnimationEntity* AniEditor::GetCurrent() const {
    if (current < 0 || static_cast<size_t>(current) >= animations.size()) return nullptr;
    AnimationEntity* entity = animations[static_cast<size_t>(current)].Get();
    return entity && entity->animation ? entity : nullptr;
}

int AniEditor::GetLayerFrame() const {
    AnimationEntity* entity = GetCurrent();
    if (!entity) return -1;
    const std::vector<int32_t>& order = entity->animation->order;
    if (entity->orderPosition < 0 || static_cast<size_t>(entity->orderPosition) >= order.size()) return -1;
    // The order list holds frame numbers from 1, while moves are indexed from 0. With the order 1,
    // 3, 2 at position 1 the result is 2, the third move.
    return order[static_cast<size_t>(entity->orderPosition)] - 1;
}

// ---- Undo ----------------------------------------------------------------

void AniEditor::PushUndo(int animation, int layer, int layerFrame, int kind, float operationId) {
    // Has to run before the change, because it stores the pose and scale as they are in the
    // playing copy at this moment. An animation, layer or frame that does not exist is skipped
    // without a record.
    if (animation < 0 || static_cast<size_t>(animation) >= animations.size()) return;
    AnimationEntity* entity = animations[static_cast<size_t>(animation)].Get();
    if (!entity || layer < 0 || static_cast<size_t>(layer) >= entity->layers.size()) return;
    AnimationLayer& copy = entity->layers[static_cast<size_t>(layer)];
    const AnimationMove* move = MoveAt(copy, layerFrame);
    if (!move) return;
    // Records with the same changeCounter form one run of edits. Say a held key moves two layers:
    // its first step has id 7 and stores both, since the ids match; the next step has id 8 and
    // stores nothing, so Undo returns to the pose before the key went down. An edit of another
    // kind raises the counter and so starts a new run.
    if (!undoJournal.empty() && undoJournal.back().changeCounter == changeCounter) {
        const AniUndoRecord& last = undoJournal.back();
        if (last.kind != kind)
            ++changeCounter;
        else if (last.operationId != operationId)
            return;  // a held key: the state before its first step is kept
    }
    AniUndoRecord record;
    record.x = move->x;
    record.y = move->y;
    record.angle = static_cast<float>(move->angle);
    record.scale = copy.scale.x;
    record.layer = layer;
    record.layerFrame = layerFrame;
    record.animation = animation;
    record.kind = kind;
    record.changeCounter = changeCounter;
    record.operationId = operationId;
    undoJournal.push_back(record);
}

void AniEditor::Undo() {
    AnimationEntity* entity = GetCurrent();
    if (undoJournal.empty() || !entity) return;
    // The frame on show picks the records: edits made to other frames stay in the journal until
    // their frame is shown.
    const int lf = GetLayerFrame();
    bool restored = false;
    float id = 0.0f;
    for (;;) {
        // Searched from the newest record backwards. The first hit fixes the operation id, and the
        // loop goes on as long as the next hit for this animation and frame has that id, so an
        // edit of three layers is taken back in one call.
        auto found = std::find_if(undoJournal.rbegin(), undoJournal.rend(), [&](const AniUndoRecord& r) {
            return r.animation == current && r.layerFrame == lf;
        });
        if (found == undoJournal.rend()) return;
        if (restored && found->operationId != id) return;
        // A copy, because the erase below invalidates the iterator and the element is still
        // needed.
        const AniUndoRecord record = *found;
        id = record.operationId;
        restored = true;
        // A reverse iterator's base() points one element past the one it names. For the record at
        // index 3, found.base() is index 4 and std::next(found).base() is index 3, the one to
        // remove.
        undoJournal.erase(std::next(found).base());
        const LayerPair layers = Layers(entity, record.layer);
        // The layer is no longer there: its record is dropped and the search goes on.
        if (!layers) continue;
        for (AnimationLayer* layer : {layers.data, layers.copy}) {
            // A record holds pose and scale together, so both come back whatever kind of edit it
            // was.
            layer->scale = vec2<float>(record.scale, record.scale);
            if (AnimationMove* move = MoveAt(*layer, record.layerFrame)) {
                move->x = record.x;
                move->y = record.y;
                move->angle = TruncatedAngle(record.angle);
            }
        }
    }
}

// ---- Moves, scale and turn -------------------------------------------------

void AniEditor::MoveSelected(const vec2<float>& delta, int kind) {
    // With Control held the same movement goes to all layers and frames instead of the selection.
    if (ControlHeld()) {
        MoveAll(delta, kind);
        return;
    }
    AnimationEntity* entity = GetCurrent();
    if (!entity || !PositionsEditable(*entity)) return;
    const int lf = GetLayerFrame();
    const float scale = entity->animation->scale;
    // One id for the whole step, taken outside the loop; an id for each layer would make PushUndo
    // treat the second layer as a repeat and skip it.
    const float id = NextOperationId();
    for (int layer : selection) {
        const MovePair move = Moves(entity, layer, lf);
        if (!move) continue;
        PushUndo(current, layer, lf, kind, id);
        // The delta is in scaled units and positions are unscaled: a delta of 10 at scale 2 moves
        // the layer by 5.
        move.Set(move.copy->x + delta.x / scale, move.copy->y + delta.y / scale, move.copy->angle);
    }
}

void AniEditor::MoveAll(const vec2<float>& delta, int kind) {
    AnimationEntity* entity = GetCurrent();
    if (!entity || !PositionsEditable(*entity)) return;
    const float scale = entity->animation->scale;
    // Shared by all records of this call, as PushUndo expects of one operation, even though they
    // cover many frames.
    const float id = NextOperationId();
    for (size_t layer = 0; layer < entity->layers.size(); ++layer) {
        const int index = static_cast<int>(layer);
        for (size_t j = 0; j < entity->layers[layer].moves.size(); ++j) {
            const MovePair move = Moves(entity, index, static_cast<int>(j));
            if (!move) continue;
            PushUndo(current, index, static_cast<int>(j), kind, id);
            move.Set(move.copy->x + delta.x / scale, move.copy->y + delta.y / scale, move.copy->angle);
        }
    }
}

void AniEditor::ScaleSelected(float step) {
    AnimationEntity* entity = GetCurrent();
    if (!entity) return;
    const int lf = GetLayerFrame();
    const float id = NextOperationId();
    for (int layer : selection) {
        const LayerPair layers = Layers(entity, layer);
        if (!layers) continue;
        if (!layers.copy->show) return;
        PushUndo(current, layer, lf, UNDO_SCALE, id);
        // The data must come first. Both targets are computed from the copy: at scale 1.0 and step
        // 0.1 each becomes 1.1, but with the copy written first the data would be given 1.2.
        for (AnimationLayer* target : {layers.data, layers.copy})
            target->scale = vec2<float>(layers.copy->scale.x + step, layers.copy->scale.y + step);
    }
}

void AniEditor::RotateSelected(float degrees) {
    AnimationEntity* entity = GetCurrent();
    // An empty selection would divide the centre by zero below.
    if (!entity || selection.empty()) return;
    const int lf = GetLayerFrame();
    // The centre is worked out in full before the first layer moves, so that all selected layers
    // turn about the same point.
    vec2<float> centre(0.0f, 0.0f);
    for (int layer : selection) {
        if (const MovePair move = Moves(entity, layer, lf)) {
            centre.x += move.copy->x;
            centre.y += move.copy->y;
        }
    }
    centre.x /= static_cast<float>(selection.size());
    centre.y /= static_cast<float>(selection.size());
    const float theta = degrees * PI_APPROX / 180.0f;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    const float id = NextOperationId();
    for (int layer : selection) {
        const MovePair move = Moves(entity, layer, lf);
        if (!move) continue;
        PushUndo(current, layer, lf, UNDO_TURN, id);
        const float dx = move.copy->x - centre.x;
        const float dy = move.copy->y - centre.y;
        // The layer's position circles the centre and its own angle grows by the same degrees. At
        // 90 degrees an offset of (10, 0) becomes about (0, -10), so a positive angle takes +x
        // toward -y.
        move.Set(centre.x + dx * c + dy * s, centre.y + dy * c - dx * s,
                 TruncatedAngle(static_cast<float>(move.copy->angle) + degrees));
    }
}

// ---- Pose copies -------------------------------------------------------------

void AniEditor::CopyFrameToAllFrames() {
    AnimationEntity* entity = GetCurrent();
    if (!entity) return;
    const int lf = GetLayerFrame();
    const float id = NextOperationId();
    for (int layer : selection) {
        const LayerPair layers = Layers(entity, layer);
        // With fewer than two moves there is no other frame to copy to.
        if (!layers || layers.copy->moves.size() < 2) continue;
        const MovePair source = Moves(entity, layer, lf);
        if (!source) continue;
        // The source frame itself is skipped in the loop, so its pose is the same for all targets.
        const AnimationMove pose = *source.copy;
        for (size_t j = 0; j < layers.copy->moves.size(); ++j) {
            const int frame = static_cast<int>(j);
            if (frame == lf) continue;
            const MovePair target = Moves(entity, layer, frame);
            if (!target) continue;
            // Stored under the target's frame number, so each frame's old pose can be undone while
            // that frame is on show.
            PushUndo(current, layer, frame, UNDO_KEY_MOVE, id);
            target.Set(pose.x, pose.y, pose.angle);
        }
    }
}

void AniEditor::CopyFromPreviousFrame() {
    AnimationEntity* entity = GetCurrent();
    if (!entity) return;
    const int lf = GetLayerFrame();
    // The previous frame is the one before in the strip, not the one played before. With the order
    // 1, 3 at position 1, lf is 2 and the pose comes from index 1, which this order never plays.
    // Index 0 has nothing before it.
    if (lf < 1) return;
    const float id = NextOperationId();
    for (int layer : selection) {
        const MovePair previous = Moves(entity, layer, lf - 1);
        const MovePair target = Moves(entity, layer, lf);
        if (!previous || !target) continue;
        PushUndo(current, layer, lf, UNDO_KEY_MOVE, id);
        target.Set(previous.copy->x, previous.copy->y, previous.copy->angle);
    }
}

void AniEditor::AdaptToFirstLayer() {
    AnimationEntity* entity = GetCurrent();
    if (!entity || selection.size() < 2) return;
    const int lf = GetLayerFrame();
    // The reference is the marked template frame, or the preceding strip frame when none is
    // marked.
    const int g = templateFrame != -1 ? templateFrame : lf - 1;
    if (g < 0) return;
    // The first entry leads and the others follow it, so the order of the selection matters;
    // SortSelection would change which layer leads.
    const int first = selection[0];
    const MovePair rootAtG = Moves(entity, first, g);
    const MovePair rootAtLf = Moves(entity, first, lf);
    if (!rootAtG || !rootAtLf) return;
    const float id = NextOperationId();
    for (size_t i = 1; i < selection.size(); ++i) {
        const int layer = selection[i];
        const MovePair atG = Moves(entity, layer, g);
        const MovePair atLf = Moves(entity, layer, lf);
        if (!atG || !atLf) continue;
        PushUndo(current, layer, lf, UNDO_KEY_MOVE, id);
        const AnimationMove r0 = *rootAtG.copy;
        const AnimationMove r1 = *rootAtLf.copy;
        const AnimationMove l0 = *atG.copy;
        const float d = static_cast<float>(r1.angle - r0.angle);
        const float theta = d * PI_APPROX / 180.0f;
        // The layer keeps the place it had relative to the leader in frame g, turned by as much as
        // the leader turned since. If the leader goes from (0, 0) at 0 degrees to (100, 50) at 90,
        // a layer that was at (10, 0) lands at about (100, 40), with 90 added to its angle.
        const float ox = l0.x - r0.x;
        const float oy = l0.y - r0.y;
        atLf.Set(r1.x + ox * std::cos(theta) + oy * std::sin(theta),
                 r1.y + oy * std::cos(theta) - ox * std::sin(theta),
                 TruncatedAngle(static_cast<float>(l0.angle) + d));
    }
}

void AniEditor::SmoothFrames() {
    AnimationEntity* entity = GetCurrent();
    if (!entity || selection.empty() || templateFrame == -1) return;
    const int lf = GetLayerFrame();
    const int t = templateFrame;
    const float id = NextOperationId();
    for (int layer : selection) {
        PushUndo(current, layer, lf, UNDO_KEY_MOVE, id);
        // The template frame has to lie before the shown one, which also keeps lf - t above zero
        // for the division below.
        if (t < 0 || lf < t + 1) continue;
        const MovePair first = Moves(entity, layer, t);
        const MovePair last = Moves(entity, layer, lf);
        if (!first || !last) continue;
        const AnimationMove from = *first.copy;
        const AnimationMove to = *last.copy;
        // The share of the whole change added per frame. From frame 1 at x 0 to frame 4 at x 90, s
        // is 1/3 and frames 2, 3 and 4 get about 30, 60 and 90.
        const float s = 1.0f / static_cast<float>(lf - t);
        for (int k = t + 1; k <= lf; ++k) {
            // Builds on the frame just written, so k must rise. No null test is needed: k - 1 and
            // k lie between t and lf, and both of those exist in both copies.
            const AnimationMove before = *Moves(entity, layer, k - 1).copy;
            Moves(entity, layer, k)
                .Set(before.x + s * (to.x - from.x), before.y + s * (to.y - from.y),
                     TruncatedAngle(static_cast<float>(before.angle) + s * static_cast<float>(to.angle - from.angle)));
        }
    }
}

void AniEditor::ToggleTemplateFrame() {
    if (!GetCurrent()) return;
    const int lf = GetLayerFrame();
    // Marking the marked frame again clears it. -1 means none, and with no valid frame lf is -1
    // too, so the mark is cleared then as well.
    templateFrame = lf == templateFrame ? -1 : lf;
}

// ---- Layer order and selection -------------------------------------------------

void AniEditor::SortSelection() {
    // Ascending bubble sort: after each pass the largest remaining index is in its final place, so
    // the inner loop gets shorter. The + 1 on the left side avoids the unsigned wrap that size() -
    // 1 would give for an empty selection.
    for (size_t pass = 0; pass + 1 < selection.size(); ++pass)
        for (size_t i = 0; i + 1 < selection.size() - pass; ++i)
            if (selection[i] > selection[i + 1]) std::swap(selection[i], selection[i + 1]);
}

void AniEditor::MoveLayersDown() {
    AnimationEntity* entity = GetCurrent();
    if (!entity || selection.empty()) return;
    SortSelection();
    // After sorting, back() is the lowest layer on the list; if it has no neighbour below, the
    // whole block stays put.
    if (!Layers(entity, selection.back() + 1)) return;
    // From the back, so that a block moves as one. With 1 and 2 selected, 2 swaps with 3, then 1
    // with 2, and the selection becomes 2 and 3. Starting at the front, the first layer would be
    // swapped down twice.
    for (size_t i = selection.size(); i-- > 0;) {
        const LayerPair here = Layers(entity, selection[i]);
        const LayerPair below = Layers(entity, selection[i] + 1);
        if (!here || !below) continue;
        std::swap(*here.data, *below.data);
        std::swap(*here.copy, *below.copy);
        selection[i] += 1;
    }
}

void AniEditor::MoveLayersUp() {
    AnimationEntity* entity = GetCurrent();
    if (!entity || selection.empty()) return;
    SortSelection();
    if (selection.front() - 1 < 0) return;
    // From the front, for the mirrored reason: with 1 and 2 selected, 1 swaps with 0 first, which
    // frees the place that 2 then takes.
    for (size_t i = 0; i < selection.size(); ++i) {
        const LayerPair here = Layers(entity, selection[i]);
        const LayerPair above = Layers(entity, selection[i] - 1);
        if (!here || !above) continue;
        std::swap(*here.data, *above.data);
        std::swap(*here.copy, *above.copy);
        selection[i] -= 1;
    }
}

void AniEditor::SelectAll() {
    AnimationEntity* entity = GetCurrent();
    if (!entity) return;
    selection.clear();
    for (size_t i = 0; i < entity->layers.size(); ++i) selection.push_back(static_cast<int>(i));
}

void AniEditor::UseGroup(int number) {
    if (!GetCurrent()) return;
    auto numbered = [number](const AniLayerGroup& group) { return group.number == number; };
    // Alt stores the selection under the number, Shift deletes that group, and the plain key
    // selects its layers. Alt is tested first, so it wins when both are held.
    if (!AltHeld()) {
        auto found = std::find_if(groups.begin(), groups.end(), numbered);
        if (ShiftHeld()) {
            if (found != groups.end()) groups.erase(found);
        } else if (found != groups.end()) {
            // Other layers are selected from here on, so the next edit has to begin a new undo
            // run; otherwise PushUndo could take it for the same held key and store nothing.
            ++changeCounter;
            selection = found->layers;
        }
    } else if (!selection.empty()) {
        bool any = false;
        for (AniLayerGroup& group : groups) {
            if (group.number != number) continue;
            group.layers = selection;
            group.shown = true;
            any = true;
        }
        if (!any) {
            AniLayerGroup group;
            group.number = number;
            group.layers = selection;
            group.shown = true;
            groups.push_back(group);
        }
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const AniLayerGroup& a, const AniLayerGroup& b) { return a.number < b.number; });
}

void AniEditor::ToggleVisibility() {
    AnimationEntity* entity = GetCurrent();
    if (!entity || selection.empty()) return;
    auto firstGroupOf = [this](int layer) -> AniLayerGroup* {
        for (AniLayerGroup& group : groups)
            if (std::find(group.layers.begin(), group.layers.end(), layer) != group.layers.end()) return &group;
        return nullptr;
    };
    AniLayerGroup* group = nullptr;
    // When the selected layers belong to different groups, the group found for the last of them is
    // taken.
    for (int layer : selection)
        if (AniLayerGroup* found = firstGroupOf(layer)) group = found;
    // Equal sizes plus each selected layer being found in the group make the selection count as
    // the whole group; part of a group takes the single-layer path below.
    bool whole = group && group->layers.size() == selection.size();
    for (size_t i = 0; whole && i < selection.size(); ++i)
        whole = std::find(group->layers.begin(), group->layers.end(), selection[i]) != group->layers.end();
    if (whole) {
        // A group hides and reveals on screen only; the data keeps its flags.
        group->shown = !group->shown;
        // Revealing does not show everything: a layer whose own flag in the data is off stays
        // hidden when its group comes back.
        for (int layer : selection)
            if (const LayerPair layers = Layers(entity, layer)) layers.copy->show = group->shown && layers.data->show;
        return;
    }
    const LayerPair first = Layers(entity, selection[0]);
    if (!first) return;
    // The first selected layer decides for all. With the first shown and the second hidden, both
    // end up hidden.
    const bool shown = first.data->show;
    for (int layer : selection) {
        const LayerPair layers = Layers(entity, layer);
        if (!layers) continue;
        layers.data->show = !shown;
        const AniLayerGroup* owner = firstGroupOf(layer);
        // A layer in a hidden group changes in the data alone; it shows or hides on screen once
        // the group is revealed.
        if (!owner || owner->shown) layers.copy->show = !shown;
    }
}

void AniEditor::ResetScaleSelected() {
    AnimationEntity* entity = GetCurrent();
    if (!entity) return;
    for (int layer : selection)
        if (const LayerPair layers = Layers(entity, layer))
            layers.data->scale = layers.copy->scale = vec2<float>(1.0f, 1.0f);
}

// ---- Animation and frame ------------------------------------------------------

void AniEditor::PreviousAnimation() {
    if (current <= 0) return;
    --current;
    // The selection holds layer indices of the animation being left, which would name unrelated
    // layers in the next one.
    selection.clear();
    ++changeCounter;
}

void AniEditor::NextAnimation() {
    if (current + 1 >= static_cast<int>(animations.size())) return;
    ++current;
    selection.clear();
    ++changeCounter;
}

void AniEditor::PreviousFrame() {
    AnimationEntity* entity = GetCurrent();
    if (!entity || entity->orderPosition < 1) return;
    --entity->orderPosition;
    // Starts a new undo run. Without it, an edit of the same kind in the new frame would look like
    // the held key going on, and its old pose would not be stored.
    ++changeCounter;
}

void AniEditor::NextFrame() {
    AnimationEntity* entity = GetCurrent();
    if (!entity || entity->orderPosition + 1 >= static_cast<int>(entity->animation->order.size())) return;
    // Moves along the play order, so the frame shown next need not be the next one in the strip.
    ++entity->orderPosition;
    ++changeCounter;
}

// ---- Templates ------------------------------------------------------------------

std::vector<AniTemplateLayer> AniEditor::LoadTemplates() const {
    std::vector<AniTemplateLayer> templates;
    engXml document;
    // A template file that is missing or has no root gives an empty list, and InsertTemplateLayers
    // then changes nothing.
    if (!document.LoadFile(TEMPLATE_FILE) || !document.root.IsValid()) return templates;
    int position = 0;
    for (engXmlNode element = document.root.FirstChildElement("layer"); element;
         element = element.NextSiblingElement()) {
        // Counts the layer elements from 1 to name those without a name: the second becomes
        // "layer2".
        ++position;
        AniTemplateLayer entry;
        entry.details = HashStringBase<32>(ReadAttributeString(element, "details", ""));
        entry.name = HashStringBase<32>(ReadAttributeString(element, "name", ("layer" + std::to_string(position)).c_str()));
        entry.file = ReadAttributeString(element, "file", "");
        entry.mask = ReadAttributeString(element, "mask", "");
        // A negative scale marks the attribute as absent; InsertTemplateLayers then uses the base
        // layer's scale or 1.
        entry.scale = ReadAttributeVec2(element, "scale", -1.0f, -1.0f);
        element.GetAttributeInt("frames", entry.frames);
        entry.after = ReadAttributeString(element, "after", "");
        entry.before = ReadAttributeString(element, "before", "");
        // One character per frame, with 10 written as 0: "1203" gives 1, 2, 10, 3. Other
        // characters also become 10.
        for (char c : ReadAttributeString(element, "order", ""))
            entry.order.push_back(c >= '1' && c <= '9' ? c - '0' : 10);
        templates.push_back(entry);
    }
    return templates;
}

void AniEditor::InsertTemplateLayers() {
    AnimationEntity* entity = GetCurrent();
    if (!entity) return;
    Animation& animation = *entity->animation;
    // Names are looked up in the list as it grows, so a template can take an earlier one from the
    // file as its base or anchor.
    for (const AniTemplateLayer& entry : LoadTemplates()) {
        const AnimationLayer* base = nullptr;
        if (entry.details.text[0] != 0) {
            for (const AnimationLayer& layer : animation.layers) {
                if (layer.name.hash == entry.details.hash && SameName(layer.name, entry.details.text)) {
                    base = &layer;
                    break;
                }
            }
        }
        // The position is limited by the shorter list, so it is valid for inserting into both.
        const size_t count = std::min(animation.layers.size(), entity->layers.size());
        size_t position = count;
        const std::string& anchor = entry.after.empty() ? entry.before : entry.after;
        // after wins over before when both are given. Being after the match means one index
        // further on; without a match the layer goes to the end, at count.
        const size_t offset = entry.after.empty() ? 0 : 1;
        if (!anchor.empty()) {
            for (size_t i = 0; i < count; ++i) {
                if (!SameName(animation.layers[i].name, anchor.c_str())) continue;
                if (i + offset < count) position = i + offset;
                break;
            }
        }
        AnimationLayer layer;
        layer.name = entry.name;
        int frames = entry.frames;
        // The reader refuses a whole animation with a longer strip: saving
        // one would lose the animation on the next start.
        if (frames > Animation::MAX_FRAMES) {
            LogWarning("AniEditor: template layer '" + std::string(entry.name.text) + "' frames " +
                       std::to_string(frames) + " out of range");
            frames = -1;
        }
        // The template's own frames come first, then the base layer's, then 1; the refused -1 from
        // above falls through in the same way.
        layer.frames = frames >= 1 ? frames : base ? base->frames : 1;
        if (layer.frames < 1) layer.frames = 1;
        layer.mirror = base ? base->mirror : false;
        // Without a base layer the new one starts hidden.
        layer.show = base ? base->show : false;
        layer.preview = false;
        layer.order = !entry.order.empty() ? entry.order : base ? base->order : std::vector<int32_t>();
        layer.file = entry.file;
        layer.mask = entry.mask;
        layer.sprite = CreateMaskSprite(entry.file, entry.mask);
        layer.scale = entry.scale.x > 0.0f ? entry.scale : base ? base->scale : vec2<float>(1.0f, 1.0f);
        if (base) layer.moves = base->moves;
        const auto at = static_cast<std::ptrdiff_t>(position);
        // base points into this vector and must not be used past this insert, which can move the
        // elements. The same position in both lists keeps data and copy paired by index.
        animation.layers.insert(animation.layers.begin() + at, layer);
        entity->layers.insert(entity->layers.begin() + at, layer);
    }
}

// ---- Reload and save ------------------------------------------------------------

void AniEditor::ReloadCurrent() {
    AnimationEntity* entity = GetCurrent();
    if (!entity) return;
    // Holds a reference to the helm sprite while Reload works on the layers, so that it can be put
    // back afterwards.
    Ref<MaskSprite> helm;
    const bool hadHelm = entity->FindLayer("helm") != nullptr;
    if (hadHelm) helm = entity->FindLayer("helm")->sprite;
    if (!entity->Reload()) {
        statusMessage = std::string("reload of '") + entity->animation->name.text + "' failed";
        LogWarning("AniEditor: " + statusMessage);
        return;
    }
    if (hadHelm) entity->SetLayerImage("helm", helm.Get());
    // The records describe poses from before the reload; undoing them would write old values over
    // the fresh ones. This drops the records of all animations.
    undoJournal.clear();
    statusMessage.clear();
}

bool AniEditor::SaveAll() {
    Animator* animator = Animator::PeekInstance();
    // On failure the undo journal is kept and the editor goes on with its unsaved changes.
    if (!animator || !animator->Save()) {
        statusMessage = std::string("saving ") + Animator::FILE_NAME + " failed";
        LogWarning("AniEditor: " + statusMessage);
        return false;
    }
    // A successful save ends the undo history: Undo cannot go back past it.
    undoJournal.clear();
    statusMessage.clear();
    return true;
}
