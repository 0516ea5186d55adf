/*
 * Turns a "wish" element into time ranges and an icon, and draws the bubble that shows it. A
 * WishEntity picks its times once, in its constructor, so ranges loaded later do not reach it.
 * Draw reads visible and shownCount but leaves changing them to the code that runs the phases.
 */
#include "creatures/Wish.h"

#include <cmath>

#include "data/Scale.h"
#include "dwarves/AIManager.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Random.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "session/DrawFunctions.h"
#include "session/Sprite.h"
#include "world/generation/LevelGenerator.h"

namespace {

bool Finite(const FloatRange& range) { return std::isfinite(range.low) && std::isfinite(range.high); }

// The minimum, or a whole number of seconds within the range when it is one.
float Pick(const FloatRange& range) {
    // Both ends lose their fraction before the draw: 2.5 to 4.9 asks for 2 to 4. Equal or reversed
    // ends return low with its fraction kept.
    if (range.low < range.high)
        return static_cast<float>(RandomRange(TruncateToInt(range.low), TruncateToInt(range.high)));
    return range.low;
}

}  // namespace

Wish::Wish() : icon(new Sprite()) {}

Wish::~Wish() = default;

bool Wish::LoadXml(const engXmlNode& element) {
    if (!element.IsValid()) return true;
    const FloatRange none{0.0f, 0.0f};
    // Read into locals first, so a bad range cannot leave the three fields half replaced. The
    // name, count and icon below change even when the load then fails.
    const FloatRange readBefore = LevelGenerator::ReadRange(element, "before", none);
    const FloatRange readShow = LevelGenerator::ReadRange(element, "show", none);
    const FloatRange readInterval = LevelGenerator::ReadRange(element, "interval", none);
    name.clear();
    element.GetAttribute("name", name);
    // A missing attribute therefore means unlimited, unlike the field's initial -1.
    showCounts = 0;
    element.GetAttributeInt("showcounts", showCounts);
    std::string iconName;
    if (element.GetAttribute("icon", iconName)) {
        icon->SetImageFile(iconName);
        icon->Load();
    }
    if (!Finite(readBefore) || !Finite(readShow) || !Finite(readInterval)) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_ERROR, "wish \"" + name + "\": its times are not finite seconds"));
        return false;
    }
    before = readBefore;
    show = readShow;
    interval = readInterval;
    return true;
}

// The wish is kept as a plain pointer without a reference, so it must outlive the entity.
WishEntity::WishEntity(Wish* wish_, int value_, bool noDelay, int bubbleImage_)
    : wish(wish_), value(static_cast<uint16_t>(value_)), bubbleImage(bubbleImage_) {
    if (!wish) return;
    beforeDelay = noDelay ? 0.0f : Pick(wish->before);
    showTime = Pick(wish->show);
    interval = Pick(wish->interval);
}

void WishEntity::Draw(const vec2<float>& position) {
    if (!wish || !visible || !g_Engine) return;
    // With showCounts 3 the bubble stops at shownCount 3.
    if (wish->showCounts != 0 && shownCount >= wish->showCounts) return;
    // The default is stored, so later draws skip the lookup.
    if (bubbleImage == -1)
        if (const AIManager* board = AIManager::PeekInstance()) bubbleImage = board->thoughtCloudImage;
    g_Engine->SetColor(255, 255, 255, 255);
    int w = 0, h = 0;
    g_Engine->GetTextureSize(bubbleImage, &w, &h);
    // A bubble without width has no size to scale to.
    if (w <= 0) return;
    // A texture 100 wide and 80 high gives 0.5, so the bubble is 50 by 40 and sits 4 higher than
    // the position.
    const float factor = BUBBLE_WIDTH / static_cast<float>(w);
    const vec2<float> at(position.x, position.y - 0.1f * static_cast<float>(h) * factor);
    DrawImageZoomed(false, bubbleImage, at.x, at.y, static_cast<float>(w) * factor, static_cast<float>(h) * factor,
                    0.0f);
    Sprite* icon = wish->icon.Get();
    if (!icon || !icon->GetImage() || !icon->IsLoaded()) return;
    icon->SetScale(Scale::Instance()->GetZoom() * factor);
    icon->SetPosition(at);
    icon->Draw(true);
}
