// The objects a new level starts with, as the player sees them: the real game
// over the shipped archives loads the level its loading steps generate, and
// its own frame, drawn on a real OpenGL device and read back, shows the home,
// the shop and the chests of the stamped rooms where they stand, each tinted
// by the light of its cell; a parcel dropped as the game drops one falls on
// its parachute and keeps its box when it lands. Each object is compared with
// the same frame without it (its visible flag cleared). Needs a display;
// skipped without one. The chests also stand on their rooms' floors headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../world/LitLevelParts.h"
#include "PlayingGameFixture.h"
#include "PlayingGamePixelFixture.h"
#include "objects/ItemEntity.h"
#include "objects/MainWarehouseEntity.h"
#include "objects/ParcelEntity.h"
#include "session/Game.h"
#include "world/DynamicLighting.h"
#include "world/World.h"

namespace {

// The level's own objects of a type, in the World's order.
std::vector<Ref<ItemEntity>> LevelObjectsNamed(World& w, const char* name) {
    std::vector<Ref<ItemEntity>> out;
    for (const Ref<ItemEntity>& object : w.objects)
        if (object && !object->removed && object->item && object->item->name == HashStringBase<32>(name))
            out.push_back(object);
    return out;
}

using LevelObjectFloors = gametest::PlayingGameTest;

// The stamped rooms keep their chests in the cells their layouts give: on
// the floor, one chest to a cell.
TEST_F(LevelObjectFloors, TheRoomsChestsStandOnTheirFloorsEachInItsOwnCell) {
    Load();
    World& w = *game->world;
    const std::vector<Ref<ItemEntity>> chests = LevelObjectsNamed(w, "chest");
    ASSERT_GE(chests.size(), 2u) << "the vault, required on this planet, holds two";
    for (size_t i = 0; i < chests.size(); ++i) {
        const vec2<int> at = chests[i]->GetCell();
        SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y));
        EXPECT_FALSE(w.IsBlocked(at.x, at.y, false, false, vec2<int>())) << "its own cell is free";
        EXPECT_TRUE(w.IsBlocked(at.x, at.y + 1, false, false, vec2<int>())) << "it stands on the floor";
        for (size_t j = 0; j < i; ++j) EXPECT_NE(chests[j]->GetCell(), at) << "two chests share a cell";
    }
}

// Pixels that change (summed components above 30) between two frames.
struct LevelObjectChange {
    long inside = 0;   // within the rectangle
    long outside = 0;  // elsewhere in the window
    long area = 0;     // pixels of the rectangle in the window
};

class LevelObjectPixels : public gametest::PlayingGamePixelTest {
protected:
    // The level loaded and in play for a few seconds: the home has brought
    // its first dwarf.
    void Start() {
        Load();
        Play();
        Step(120);
    }
    // Frames drawn until two in a row are the same: after the view moves or
    // the game steps, the first few draws may still change.
    void Settle() {
        std::vector<uint8_t> last = Frame();
        for (int i = 0; i < 30; ++i) {
            std::vector<uint8_t> next = Frame();
            if (next == last) return;
            last = std::move(next);
        }
        ADD_FAILURE() << "the frame does not settle";
    }
    // The view put so that the point shows at three quarters of the window's
    // width and height, clear of the interface.
    void Show(const vec2<float>& point) {
        World& w = *game->world;
        w.CenterViewOn(vec2<float>(point.x - w.viewSizeWorld.x * 0.25f, point.y - w.viewSizeWorld.y * 0.25f));
        Settle();
    }
    // The object's frame and the same frame without it.
    std::pair<std::vector<uint8_t>, std::vector<uint8_t>> WithAndWithout(ItemEntity& object) {
        object.visible = 0;
        std::vector<uint8_t> without = Frame();
        object.visible = 1;
        return {Frame(), std::move(without)};
    }
    // The change between frames a and b, split by a world rectangle.
    LevelObjectChange Change(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const vec2<float>& from,
                             const vec2<float>& to) const {
        const vec2<float> p = InWindow(from);
        const vec2<float> q = InWindow(to);
        LevelObjectChange change;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool in = x >= static_cast<int>(p.x) && x < static_cast<int>(q.x) && y >= static_cast<int>(p.y) &&
                                y < static_cast<int>(q.y);
                change.area += in;
                const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                int d = 0;
                for (int c = 0; c < 3; ++c) d += std::abs(static_cast<int>(a[at + c]) - static_cast<int>(b[at + c]));
                if (d <= 30) continue;
                if (in)
                    ++change.inside;
                else
                    ++change.outside;
            }
        return change;
    }
    // The components of frame a summed over the pixels where b and c differ
    // inside the rectangle: the object's own pixels, read in another frame.
    void SumWhere(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const std::vector<uint8_t>& c,
                  const vec2<float>& from, const vec2<float>& to, double sums[3]) const {
        const vec2<float> p = InWindow(from);
        const vec2<float> q = InWindow(to);
        for (int k = 0; k < 3; ++k) sums[k] = 0.0;
        for (int y = std::max(0, static_cast<int>(p.y)); y < std::min(height, static_cast<int>(q.y)); ++y)
            for (int x = std::max(0, static_cast<int>(p.x)); x < std::min(width, static_cast<int>(q.x)); ++x) {
                const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                int d = 0;
                for (int k = 0; k < 3; ++k) d += std::abs(static_cast<int>(b[at + k]) - static_cast<int>(c[at + k]));
                if (d > 30)
                    for (int k = 0; k < 3; ++k) sums[k] += a[at + k];
            }
    }
};

// Night, and every movable light (the dwarves' lamps) out, while it lives:
// only the sky and the fixed lamps light the level.
class LevelObjectNight {
public:
    explicit LevelObjectNight(World& w_) : w(w_), tint(w_.ambientTint) {
        w.ambientTint = TBaseColor3<int>(60, 60, 60);
        for (DLight* light : DynamicLighting::Instance()->lights) {
            kept.push_back(light->intensity);
            light->intensity = 0.0f;
        }
    }
    ~LevelObjectNight() {
        w.ambientTint = tint;
        std::vector<DLight*>& lights = DynamicLighting::Instance()->lights;
        for (size_t i = 0; i < kept.size() && i < lights.size(); ++i) lights[i]->intensity = kept[i];
    }

private:
    World& w;
    TBaseColor3<int> tint;
    std::vector<float> kept;
};

struct LevelObjectCase {
    const char* name;
    // Its cell is not yet revealed when the level starts (deep in a room).
    bool startsUnrevealed;
};

// Each of the level's homes, shops and chests: hidden while its cell is
// unrevealed, drawn in its own box once it is seen, and darker in the dark.
TEST_F(LevelObjectPixels, TheLevelsObjectsAreDrawnWhereTheyStandTintedByTheLightOfTheirCells) {
    Start();
    World& w = *game->world;
    ASSERT_NE(MainWarehouseEntity::Current(), nullptr);
    ASSERT_NE(MainWarehouseEntity::Current()->state, MainWarehouseEntity::STATE_HIDDEN) << "the home is shown";
    const float b = static_cast<float>(w.blockSize);
    const LevelObjectCase cases[] = {{"home", false}, {"shop", false}, {"chest", true}};
    for (const LevelObjectCase& c : cases) {
        const std::vector<Ref<ItemEntity>> objects = LevelObjectsNamed(w, c.name);
        ASSERT_FALSE(objects.empty()) << "the level has no " << c.name;
        std::vector<bool> unrevealed;
        for (const Ref<ItemEntity>& object : objects)
            unrevealed.push_back(w.TestCellFlag(object->GetCell().x, object->GetCell().y, CELL_UNREVEALED));
        EXPECT_EQ(unrevealed, std::vector<bool>(objects.size(), c.startsUnrevealed));
        for (size_t i = 0; i < objects.size(); ++i) {
            ItemEntity* object = objects[i].Get();
            const vec2<int> cell = object->GetCell();
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(cell.x) + ", " + std::to_string(cell.y));
            // The drawn box of its type: its size, standing on the cell's
            // floor when bottom aligned, else centred on it.
            const Item& type = *object->item;
            const vec2<float> at = object->position;
            const float bottom = type.alignDown ? (static_cast<float>(cell.y) + 1.0f) * b : at.y + type.size.y / 2;
            const vec2<float> from(at.x - type.size.x / 2, bottom - type.size.y);
            const vec2<float> to(at.x + type.size.x / 2, bottom);
            // Half a cell around it, where its picture may reach.
            const vec2<float> near(from.x - b / 2, from.y - b / 2);
            const vec2<float> nearTo(to.x + b / 2, to.y + b / 2);
            // A crystal or mushroom the level grew in its cell would stand
            // in front of it.
            if (w.GetBlockTypeAt(cell.x, cell.y)) w.SetBlock(cell.x, cell.y, -1, false);
            Show(at);
            ASSERT_GE(Change(Frame(), Frame(), from, to).area, 1) << "not in the window";

            if (w.TestCellFlag(cell.x, cell.y, CELL_UNREVEALED)) {
                const auto [hidden, without] = WithAndWithout(*object);
                EXPECT_EQ(Change(hidden, without, near, nearTo).inside, 0) << "drawn over unrevealed cells";
                // As a dwarf's light finds the room: its floor and air.
                for (int y = cell.y - 2; y <= cell.y + 1; ++y)
                    for (int x = cell.x - 2; x <= cell.x + 2; ++x) w.ClearCellFlags(x, y, CELL_UNREVEALED);
                Show(at);
            }

            if (type.spineAnimation) {
                // Its skeleton stands in its picture's place: no picture of
                // its type is drawn under it.
                const auto images = object->item->images;
                const std::vector<uint8_t> drawn = Frame();
                object->item->images.clear();
                const std::vector<uint8_t> skeletonAlone = Frame();
                object->item->images = images;
                EXPECT_EQ(Change(drawn, skeletonAlone, near, nearTo).inside, 0) << "its picture shows";
            }

            LevelObjectNight night(w);
            const TBaseColor3<int> darkLight = w.LightColorAtCell(cell);
            const std::vector<uint8_t> dark = WithAndWithout(*object).first;
            auto lamp = std::make_unique<litlevel::MovingLight>(3, at, TBaseColor3<int>(255, 255, 255));
            const TBaseColor3<int> litLight = w.LightColorAtCell(cell);
            const auto [lit, litWithout] = WithAndWithout(*object);
            lamp.reset();

            // Drawn: its box mostly covered, next to nothing beyond half a
            // cell around it.
            const LevelObjectChange drawn = Change(lit, litWithout, from, to);
            EXPECT_GT(static_cast<float>(drawn.inside), 0.25f * static_cast<float>(drawn.area));
            const LevelObjectChange around = Change(lit, litWithout, near, nearTo);
            EXPECT_LT(static_cast<float>(around.outside), 0.02f * static_cast<float>(around.inside) + 10.0f);

            // Tinted: the lamp lights its cell, and its picture, read where
            // it is drawn, is darker without it, about as much darker as the
            // light.
            ASSERT_LT(darkLight.r + darkLight.g + darkLight.b, (litLight.r + litLight.g + litLight.b) * 3 / 4);
            double litSums[3];
            double darkSums[3];
            SumWhere(lit, lit, litWithout, from, to, litSums);
            SumWhere(dark, lit, litWithout, from, to, darkSums);
            const double litSum = litSums[0] + litSums[1] + litSums[2];
            const double darkSum = darkSums[0] + darkSums[1] + darkSums[2];
            ASSERT_GT(litSum, 0.0);
            const double lightRatio = static_cast<double>(darkLight.r + darkLight.g + darkLight.b) /
                                      static_cast<double>(litLight.r + litLight.g + litLight.b);
            EXPECT_LT(darkSum / litSum, 0.85);
            EXPECT_NEAR(darkSum / litSum, lightRatio, 0.2);
        }
    }
}

// Where a parcel is drawn, measured against the same frame without it.
struct LevelObjectParcelLook {
    long canopy = 0;  // changed pixels above the box, where the parachute hangs
    long box = 0;     // changed pixels in the box's square
    long boxArea = 0;
    long elsewhere = 0;   // changed pixels farther away
    float rowSum = 0.0f;  // window rows of all changed pixels, summed
    long count = 0;
};

class LevelObjectParcelPixels : public LevelObjectPixels {
protected:
    // The parcel's pixels in frame a against b: its box is the square of
    // half its extent on its position, the parachute above it hangs within
    // three quarters of a cell, swaying to either side.
    LevelObjectParcelLook Look(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                               const ParcelEntity& parcel) {
        const float cell = static_cast<float>(game->world->blockSize);
        const vec2<float> at = parcel.position;
        const float half = parcel.extent.x / 4.0f;
        const vec2<float> boxFrom = InWindow(vec2<float>(at.x - half, at.y - half));
        const vec2<float> boxTo = InWindow(vec2<float>(at.x + half, at.y + half));
        const vec2<float> canopyFrom = InWindow(vec2<float>(at.x - cell / 2, at.y - cell * 0.75f));
        const vec2<float> canopyTo = InWindow(vec2<float>(at.x + cell / 2, at.y - half));
        const vec2<float> nearFrom = InWindow(vec2<float>(at.x - cell / 2, at.y - cell * 0.75f));
        const vec2<float> nearTo = InWindow(vec2<float>(at.x + cell / 2, at.y + cell / 4));
        auto inside = [](int x, int y, const vec2<float>& p, const vec2<float>& q) {
            return x >= static_cast<int>(p.x) && x < static_cast<int>(q.x) && y >= static_cast<int>(p.y) &&
                   y < static_cast<int>(q.y);
        };
        LevelObjectParcelLook look;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool inBox = inside(x, y, boxFrom, boxTo);
                look.boxArea += inBox;
                const size_t k = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
                int d = 0;
                for (int c = 0; c < 3; ++c) d += std::abs(static_cast<int>(a[k + c]) - static_cast<int>(b[k + c]));
                if (d <= 30) continue;
                ++look.count;
                look.rowSum += static_cast<float>(y);
                if (inBox)
                    ++look.box;
                else if (inside(x, y, canopyFrom, canopyTo))
                    ++look.canopy;
                else if (!inside(x, y, nearFrom, nearTo))
                    ++look.elsewhere;
            }
        return look;
    }
};

// The game drops a parcel as a prize does, a few cells above the ground
// beside the home: it sinks under its striped parachute, box below, and once
// it has landed and opened the parachute is gone and the box stays.
TEST_F(LevelObjectParcelPixels, AParcelFallsOnItsParachuteAndKeepsItsBoxWhenItLands) {
    Start();
    World& w = *game->world;
    static int32_t content = -1;
    content = ResourceNamed("iron");
    ASSERT_GE(content, 0);
    g_ProfileAccess.packageTable = [](std::vector<std::pair<int32_t, int32_t>>& table) { table = {{content, 1}}; };
    const size_t before = w.objects.size();
    game->DropPackage();
    ASSERT_EQ(w.objects.size(), before + 1) << "no parcel was dropped";
    Ref<ItemEntity> made = w.objects.back();
    ParcelEntity* parcel = dynamic_cast<ParcelEntity*>(made.Get());
    ASSERT_NE(parcel, nullptr) << "the World's factory makes the parcel item a parcel";
    EXPECT_EQ(parcel->content, content);
    ASSERT_FALSE(w.IsBlocked(parcel->GetCell().x, parcel->GetCell().y + 1, false, false, vec2<int>()))
        << "it starts above free ground";

    // The view stays where the parcel starts: right of the interface, a third
    // of the way down.
    const vec2<float> start = parcel->position;
    const auto view = [&] {
        w.CenterViewOn(vec2<float>(start.x - w.viewSizeWorld.x * 0.25f, start.y + w.viewSizeWorld.y * 0.15f));
    };
    view();
    Step(1);
    view();
    Settle();

    // Falling, twice a second apart.
    std::vector<float> rows;
    std::vector<float> heights;
    for (int sample = 0; sample < 2; ++sample) {
        ASSERT_FALSE(parcel->touchedDown);
        view();
        Settle();
        const auto [with, without] = WithAndWithout(*parcel);
        const LevelObjectParcelLook look = Look(with, without, *parcel);
        SCOPED_TRACE("falling at " + std::to_string(parcel->position.y));
        EXPECT_GT(look.box, look.boxArea / 3) << "the box is drawn on its position";
        EXPECT_GT(look.canopy, look.box) << "the parachute is drawn above it";
        EXPECT_LT(look.elsewhere, look.count / 50 + 5) << "nothing of it far from its position";
        ASSERT_GT(look.count, 0);
        rows.push_back(look.rowSum / static_cast<float>(look.count));
        heights.push_back(InWindow(parcel->position).y);
        Step(60);
    }
    EXPECT_GT(heights[1], heights[0]) << "it falls";
    EXPECT_NEAR(rows[1] - rows[0], heights[1] - heights[0], 3.0f) << "its picture moves down with it";

    // Landed, opened and the parachute's fade over.
    int frames = 0;
    for (; frames < 60 * 30 && !(parcel->opened && !parcel->IsAnimating()); ++frames) Step(1);
    ASSERT_TRUE(parcel->opened) << "not open after " << frames << " frames";
    ASSERT_FALSE(parcel->IsAnimating());
    EXPECT_TRUE(parcel->landed);
    EXPECT_FALSE(parcel->removed);
    EXPECT_TRUE(w.IsBlocked(parcel->GetCell().x, parcel->GetCell().y + 1, false, false, vec2<int>()))
        << "it lies on the ground";
    view();
    Settle();
    const auto [with, without] = WithAndWithout(*parcel);
    const LevelObjectParcelLook look = Look(with, without, *parcel);
    EXPECT_GT(look.box, look.boxArea / 3) << "the box stays";
    EXPECT_EQ(look.canopy, 0) << "the parachute is gone";
    EXPECT_LT(look.elsewhere, 5);
}

}  // namespace
