// The in-game panel as a player sees it: the real game over the shipped
// archives on a real OpenGL device, in play, draws its own frame (the level
// with the panel over it) and the regions where the panel's objects stand are
// compared before and after each change. Needs a display; skipped without one.
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "PlayingGamePixelFixture.h"
#include "creatures/AI.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/Worker.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"
#include "ui/SpineLayoutManager.h"
#include "world/World.h"

namespace {

struct Region {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

class PanelPixels : public gametest::PlayingGamePixelTest {
protected:
  void StartInPlay() {
    Load();
    Play();
    Step(30);
    // The pictures themselves are compared, not the time of day.
    NoLightingSwitch = true;
    panel = game->hud.Get();
    ASSERT_NE(panel, nullptr);
    // The fireflies drift over the whole screen from frame to frame;
    // the regions compared here are the panel's own objects.
    panel->fireflies.reset();
    // The panel lays out for the game's screen; the window may be smaller.
    const int *screen = app->GetScreenSize();
    screenW = static_cast<float>(screen[0]);
    screenH = static_cast<float>(screen[1]);
    ASSERT_GT(screenW, 0.0f);
    ASSERT_GT(screenH, 0.0f);
    // The engine switched to the desktop's size after the panel opened;
    // the program then lays its dialogs out again, as here.
    DialogManager::Instance()->RelayoutAll();
    // The window's size is known from its first frame.
    Frame();
    ASSERT_GT(width, 0);
  }
  // The window's pixels under the object's box: its size at the scale of
  // it and its parents, around its place on the screen.
  Region RegionOf(engLayoutObject *object) {
    Region r;
    if (!object)
      return r;
    panel->GetLayout()->Update(0.0f);
    vec2<float> scale(1.0f, 1.0f);
    for (engLayoutObject *o = object; o; o = o->GetParent()) {
      scale.x *= o->GetScale().x;
      scale.y *= o->GetScale().y;
    }
    const vec2<float> c = object->GetWorldPosition();
    const vec2<float> half(object->GetSize().x * std::abs(scale.x) * 0.5f,
                           object->GetSize().y * std::abs(scale.y) * 0.5f);
    const float sx = static_cast<float>(width) / screenW;
    const float sy = static_cast<float>(height) / screenH;
    r.x0 = std::max(0, static_cast<int>((c.x - half.x) * sx));
    r.y0 = std::max(0, static_cast<int>((c.y - half.y) * sy));
    r.x1 = std::min(width, static_cast<int>((c.x + half.x) * sx));
    r.y1 = std::min(height, static_cast<int>((c.y + half.y) * sy));
    return r;
  }
  Region RegionOf(const char *var) {
    engLayoutObject *object = panel->GetLayout()->FindObject(var);
    EXPECT_NE(object, nullptr) << var;
    return RegionOf(object);
  }
  // The mean difference per component over the region, 0 to 255.
  double Difference(const std::vector<uint8_t> &a,
                    const std::vector<uint8_t> &b, const Region &r) const {
    long sum = 0;
    long count = 0;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) {
        const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
        for (int k = 0; k < 3; ++k)
          sum += std::abs(a[at + k] - b[at + k]);
        count += 3;
      }
    return count ? static_cast<double>(sum) / static_cast<double>(count) : 0.0;
  }
  // Two plain resources (no infinity, no magic).
  std::vector<int> PlainResources() {
    std::vector<int> plain;
    for (const ResourceType &r : game->world->resources)
      if (!r.IsInfinite() && !r.properties.bits.Has(PROPERTY_MAGIC) &&
          plain.size() < 2)
        plain.push_back(r.index);
    return plain;
  }

  FastPanelDialog *panel = nullptr;
  float screenW = 0.0f;
  float screenH = 0.0f;
};

// A change shows where it was made; differences below this are the driver's.
constexpr double kShown = 2.0;
constexpr double kSame = 0.5;

TEST_F(PanelPixels, TheArmedSlotIsDrawnCheckedAndTheOthersStay) {
  StartInPlay();
  const std::vector<int> plain = PlainResources();
  ASSERT_EQ(plain.size(), 2u);
  World &world = *game->world;
  world.resources[static_cast<size_t>(plain[0])].stock = 1250;
  world.resources[static_cast<size_t>(plain[1])].stock = 7;
  panel->selected.Reset();
  panel->Refresh();
  const Region first = RegionOf(panel->GetSlotButton(0));
  const Region armedOne = RegionOf(panel->GetSlotButton(4));
  const Region last = RegionOf(panel->GetSlotButton(8));
  for (const Region &r : {first, armedOne, last})
    ASSERT_FALSE(r.Empty()) << "a slot is off the window";
  const std::vector<uint8_t> empty = Frame();

  panel->slots[0] = plain[0];
  panel->slots[4] = plain[1];
  panel->armed = plain[1];
  panel->Refresh();
  const std::vector<uint8_t> filled = Frame();
  EXPECT_GT(Difference(empty, filled, armedOne), kShown)
      << "the armed slot does not look checked";
  EXPECT_LT(Difference(empty, filled, last), kSame) << "the empty slot changed";

  panel->armed = -1;
  panel->Refresh();
  const std::vector<uint8_t> unarmed = Frame();
  EXPECT_GT(Difference(filled, unarmed, armedOne), kShown)
      << "the armed slot does not look checked";
  EXPECT_LT(Difference(filled, unarmed, first), kSame);
}

TEST_F(PanelPixels, ASlotShowsItsResourcesPictureAndCount) {
  StartInPlay();
  const std::vector<int> plain = PlainResources();
  ASSERT_FALSE(plain.empty());
  ResourceType &resource = game->world->resources[static_cast<size_t>(plain[0])];
  ASSERT_TRUE(resource.mainImage) << resource.file;
  panel->selected.Reset();
  engLayoutObject *slot = panel->GetSlotButton(0);
  ASSERT_NE(slot, nullptr);
  const Region count = RegionOf(slot->FindByVar("tex1"));
  Region picture = RegionOf(slot->FindByVar("ico1"));
  // The count is written over the picture's lower part.
  picture.y1 = std::min(picture.y1, count.y0);
  ASSERT_FALSE(count.Empty());
  ASSERT_FALSE(picture.Empty());
  panel->Refresh();
  const std::vector<uint8_t> empty = Frame();

  resource.stock = 1250;
  panel->slots[0] = plain[0];
  panel->Refresh();
  const std::vector<uint8_t> many = Frame();
  EXPECT_GT(Difference(empty, many, picture), kShown) << "no picture in the slot";
  EXPECT_GT(Difference(empty, many, count), kShown) << "no count in the slot";

  resource.stock = 7;
  panel->Refresh();
  const std::vector<uint8_t> few = Frame();
  EXPECT_GT(Difference(many, few, count), kShown) << "\"1.2k\" and \"7\" look alike";
  EXPECT_LT(Difference(many, few, picture), kSame) << "the picture changed with the count";
}

TEST_F(PanelPixels, TheSpeedButtonShowsOneAndAHalfAfterAChange) {
  StartInPlay();
  ASSERT_EQ(game->selectedSpeed, 1.0f);
  const Region sp15 = RegionOf("sp15");
  ASSERT_FALSE(sp15.Empty());
  const std::vector<uint8_t> before = Frame();
  engLayoutObject *button = panel->GetLayout()->FindObject("change_sp");
  ASSERT_NE(button, nullptr);
  panel->OnButton(engLayoutRequest(button, engLayoutRequest::KIND_EVENT,
                                   "change_sp", TaggedValue("click")));
  ASSERT_EQ(game->selectedSpeed, 1.5f);
  const std::vector<uint8_t> after = Frame();
  EXPECT_GT(Difference(before, after, sp15), kShown) << "\"sp15\" is not drawn";
}

TEST_F(PanelPixels, TheSpineButtonsAreDrawnAtTheirHolders) {
  StartInPlay();
  ASSERT_EQ(panel->selected.Get(), nullptr);
  // With no dwarf chosen the character panel's buttons stay out of sight,
  // and the map's button gives way to the minimap the settings show.
  const struct {
    const char *holder;
    const char *name;
    bool drawn;
  } cases[] = {
      {"spine_siege", "siege", true},   {"spine_ctree", "tech_tree", true},
      {"spine_marks", "marks", true},   {"spine_diary", "diary", true},
      {"spine_inv", "inv", true},       {"spine_minimap", "minimap_but", false},
      {"spine_rest", "rest", false},    {"spine_eat", "eat", false},
      {"spine_equip", "equip", false},  {"spine_control", "control", false},
      {"spine_equip1", "equip1", false}};
  std::vector<Region> regions;
  for (const auto &c : cases) {
    engLayoutObject *object = panel->GetLayout()->FindObject(c.holder);
    ASSERT_NE(object, nullptr) << c.holder;
    regions.push_back(RegionOf(object));
    ASSERT_FALSE(regions.back().Empty()) << c.holder << " is off the window";
  }
  const std::vector<uint8_t> with = Frame();
  for (const auto &c : cases)
    SpineLayoutManager::Instance()->Remove(HashStringBase<32>(c.name));
  const std::vector<uint8_t> without = Frame();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].holder);
    const double changed = Difference(with, without, regions[i]);
    if (cases[i].drawn) {
      EXPECT_GT(changed, kShown) << "no skeleton button drawn at the holder";
    } else {
        EXPECT_LT(changed, kSame);
    }
  }
}

TEST_F(PanelPixels, TheDayDialTurnsBetweenMorningAndNight) {
  StartInPlay();
  World &world = *game->world;
  const Region dial = RegionOf("daytime");
  ASSERT_FALSE(dial.Empty());
  world.dayPhase = 0;
  world.phaseTimer = 0.0f;
  panel->Update(0.25f);
  const std::vector<uint8_t> morning = Frame();
  world.dayPhase = 3;
  world.phaseTimer = 0.0f;
  panel->Update(0.25f);
  const std::vector<uint8_t> night = Frame();
  EXPECT_GT(Difference(morning, night, dial), kShown)
      << "the dial did not turn";
}

} // namespace
