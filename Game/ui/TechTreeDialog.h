// The technology chart: the technologies of the four tiers as boxes linked by
// arrows on a chart wider than the screen, scrolled by dragging, flicking,
// pinching, the slider or the held "prev" and "next" buttons. Each box shows
// the technology's state, its research progress, why it is locked, and the
// recipes it opens as icons that page through long lists; a click on an icon
// of an open technology asks for the inventory on that recipe.
//
// The chart's layout and its generated boxes are shared by every chart of the
// run, built once and dropped when a new level or a language change makes
// them stale.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"

class Swyper;
class engLayoutHint;
class engLayoutSlider;
struct TechNode;

class TechTreeDialog : public Dialog {
public:
    // Clips the chart to "cut" while its container draws.
    class ItemDrawListener : public engLayout::Listener {
    public:
        explicit ItemDrawListener(TechTreeDialog* owner) : dialog(owner) {}
        bool DrawObject(engLayoutObject* object, bool before) override;

        TechTreeDialog* dialog;
    };

    static constexpr float COLUMN_GAP = 80.0f;
    static constexpr float TIER_GAP = 35.0f;
    // Boxes of even columns sit this much lower than their odd neighbours.
    static constexpr float EVEN_COLUMN_DROP = 20.0f;
    static constexpr const char* ANIMATE_TIMER = "animate";

    // The chart's layout is its own shared one.
    TechTreeDialog();
    // Stops the fade timer and leaves the shared layout alive.
    ~TechTreeDialog() override;

    // Builds the shared layout and the boxes when there are none.
    static void BuildLayout();
    // The next chart builds its layout and boxes again.
    static void ReleaseSharedLayout();

    void Open() override;
    // "go_inventory" for a click on an open technology's recipe, else 0.
    int OnButton(const engLayoutRequest& event) override;
    int Update(float dt) override;
    bool OnInput(int kind, int x, int y) override;

    void ScrollTo(float fraction);
    // The swyper moved the chart to point; the slider follows silently.
    void ApplySwipe(const vec2<float>& point, float fraction);
    // The recipe icons of the box for its technology's current page.
    void FillIcons(engLayoutObject* box, const TechNode& node);
    // The pictures of the new states start fading in.
    void OnAnimateTimer();

    // How far the zoomed chart reaches past its view; 0 when it does not.
    float ScrollRange() const;
    Swyper* GetSwyper() const { return swyper.Get(); }

    // Layouts are owned, not counted: the chart deletes its own.
    static inline std::unique_ptr<engLayout> sharedLayout;
    static inline engLayoutObject* container = nullptr;
    static inline vec2<float> contentOrigin;
    // One per shown technology, in tier order and node order.
    static inline std::vector<engLayoutObject*> boxes;
    static inline float columnPitch = 0.0f;
    static inline vec2<float> contentSize;
    // Kept between openings.
    static inline float scrollFraction = 0.0f;

    // The recipe picked in the chart; -1 none.
    int32_t selectedRecipe = -1;
    engLayoutObject* prevButton = nullptr;
    engLayoutObject* nextButton = nullptr;
    int32_t scrollDirection = 0;
    bool scrollHeld = false;
    engLayoutObject* clip = nullptr;
    engLayoutSlider* slider = nullptr;
    SharedRef<engLayoutHint> hint;
    vec2<int> pressPoint;
    std::vector<engLayoutObject*> fadingIn;
    engLayoutObject* viewArea = nullptr;
    Ref<Swyper> swyper;

private:
    // Container and slider placed for the fraction; boxes outside the view
    // hidden; "prev" and "next" shown where there is more to see.
    void PlaceAndCull(float fraction, float offsetX, float offsetY, bool bothAxes);
};
