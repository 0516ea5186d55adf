/*
 * Runs hint bubbles as a list of timed items, each driving one object of a layout. ShowHint only
 * registers an item and hides its bubble; the next Update shows it and lets StartEntry queue the
 * opening animation. While life remains, Place moves the bubble unless its anchor is fixed; after
 * that Update plays an exit and drops the item. Items hold plain pointers into their layout, so
 * RemoveLayoutHints has to run before a layout is destroyed.
 */
#include "session/Helper.h"

#include <algorithm>
#include <cstddef>

#include "framework/core/AppContext.h"
#include "framework/core/TextConverter.h"
#include "framework/ui/LayoutEasing.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutText.h"
#include "world/World.h"

namespace {

void AddTween(engLayoutAnimation& animation, int property, float from, float to, float delay, float time,
              EasingFunction easing) {
    engLayoutAnimation::Value* value = animation.AddValue(property, easing);
    value->SetStart(from);
    value->SetEnd(to);
    value->SetDelay(delay);
    value->SetTime(time);
}

void SetText(engLayoutObject* object, const std::string& text) {
    if (auto* label = dynamic_cast<engLayoutText*>(object))
        label->SetText(TextConverter::Instance()->Utf8ToWide(text.c_str()).c_str());
}

// The last item fills the gap, so order is not kept and index i then holds another item or lies
// past the end; a loop must not advance after this call.
void Remove(std::vector<Ref<HelpItem>>& items, size_t& i) {
    if (items[i]->bubble) items[i]->bubble->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    items[i] = items.back();
    items.pop_back();
}

}  // namespace

HelpItem* Helper::FindByBubble(const engLayoutObject* bubble) const {
    for (const Ref<HelpItem>& item : items)
        if (item->bubble == bubble) return item.Get();
    return nullptr;
}

int Helper::ShowHint(const HintRequest& request, float duration) {
    if (!request.layout) return -1;
    engLayoutObject* bubble = request.layout->FindObject(request.name + "Hint");
    if (!bubble) return -1;
    // Without reuse the running hint stays untouched; with reuse its life, position and text
    // change, but anchor and style stay.
    if (HelpItem* item = FindByBubble(bubble)) {
        if (request.reuse) {
            item->life = duration;
            item->position = request.position;
            SetText(item->textObject, request.text);
        }
        return item->id;
    }
    Ref<HelpItem> item(new HelpItem());
    item->life = duration;
    item->position = request.position;
    item->anchor = request.anchor;
    item->style = request.style;
    item->layout = request.layout;
    item->id = nextId++;
    item->bubble = bubble;
    // The cleared flag is what makes the next Update start the entry animation.
    bubble->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    item->textObject = request.layout->FindObject(request.name + "HintText");
    item->target = request.layout->FindObject(request.name + "HintTarget");
    SetText(item->textObject, request.text);
    items.push_back(item);
    return item->id;
}

void Helper::HideHint(int id) {
    if (id == -1) return;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]->id != id) continue;
        Remove(items, i);
        return;
    }
}

void Helper::SetHintPosition(int id, const vec2<float>& point) {
    if (id == -1) return;
    for (const Ref<HelpItem>& item : items)
        if (item->id == id) item->position = point;
}

void Helper::RemoveLayoutHints(const engLayout* layout) {
    for (size_t i = 0; i < items.size();) {
        if (items[i]->layout == layout)
            Remove(items, i);
        else
            ++i;
    }
}

// An item with life left comes back at the next Update, which shows it and starts its entry again.
void Helper::HideAll() {
    for (const Ref<HelpItem>& item : items)
        if (item->bubble) item->bubble->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
}

void Helper::StartEntry(HelpItem& item) {
    engLayoutAnimation entry;
    if (item.style == HelpItem::STYLE_POP) {
        AddTween(entry, engLayoutAnimation::PROP_SCALE, 0.0f, 1.05f, 0.0f, 0.3f, LayoutEasing::SineOut);
        // The 0.3 delay starts this as the first tween ends, so the overshoot has settled after
        // 0.5 s.
        AddTween(entry, engLayoutAnimation::PROP_SCALE, 1.05f, 1.0f, 0.3f, 0.2f, LayoutEasing::SineIn);
    } else if (item.style == HelpItem::STYLE_BLINK) {
        // One blink per two seconds of life: 5 s gives n = 2 and a period of 2.5 s. Each blink
        // rises for 1 s, holds for 0.5 s and falls for 1 s, turning at 0.3 between blinks and
        // ending at 0.
        const int n = static_cast<int>(item.life * 0.5f);
        if (n <= 0) {
            item.endsWithLife = true;
            return;
        }
        const float period = item.life / static_cast<float>(n);
        for (int k = 0; k < n; ++k) {
            const float at = static_cast<float>(k) * period;
            AddTween(entry, engLayoutAnimation::PROP_FADE, k == 0 ? 0.0f : 0.3f, 1.0f, at, 0.4f * period,
                     LayoutEasing::SineIn);
            AddTween(entry, engLayoutAnimation::PROP_FADE, 1.0f, k == n - 1 ? 0.0f : 0.3f, at + 0.6f * period,
                     0.4f * period, LayoutEasing::SineOut);
        }
    } else {
        return;
    }
    item.layout->AddAnimation(entry, 0, item.bubble);
}

void Helper::Place(HelpItem& item) const {
    engLayoutObject* bubble = item.bubble;
    vec2<float> point = item.position;
    if (item.anchor == HelpItem::ANCHOR_WORLD) {
        if (CurrentWorld) point = CurrentWorld->WorldToScreen(point);
    }
    const vec2<float> scale = bubble->GetScale();
    // Moves the bubble back by the target's scaled offset, so that the target falls on the point.
    // The scale is read on each call because a pop animation changes it.
    if (item.target) {
        const vec2<float> t = item.target->GetPosition();
        point.x -= t.x * scale.x;
        point.y -= t.y * scale.y;
    }
    const vec2<float> origin = item.layout->GetPosition();
    point.x -= origin.x;
    point.y -= origin.y;
    const float half = bubble->GetSize().x * scale.x * 0.5f;
    const float screenWidth = g_AppContext ? static_cast<float>(g_AppContext->GetScreenSize()[0]) : 0.0f;
    // x counts as the bubble's middle: a 200 px bubble on a 1024 px screen stays between 100 and
    // 924. y is not limited.
    point.x = std::min(std::max(point.x, half), screenWidth - half);
    bubble->SetPosition(point);
}

void Helper::Update(float dt) {
    std::vector<const engLayoutObject*> handled;
    for (size_t i = 0; i < items.size();) {
        HelpItem& item = *items[i];
        if (std::find(handled.begin(), handled.end(), item.bubble) != handled.end()) {
            ++i;
            continue;
        }
        item.life -= dt;
        if (item.life > 0.0f) {
            if (!item.bubble->GetFlag(engLayoutObject::FLAG_VISIBLE)) {
                item.bubble->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
                StartEntry(item);
            }
            if (item.anchor != HelpItem::ANCHOR_FIXED) Place(item);
            handled.push_back(item.bubble);
            ++i;
            continue;
        }
        if (item.endsWithLife) {
            Remove(items, i);
            continue;
        }
        // Lets a blink's last fade or an exit queued earlier finish before the item is judged.
        if (item.layout->HasAnimations()) {
            ++i;
            continue;
        }
        // Exits and the last blink end at 0, so a value under 0.1 here means the closing animation
        // has played.
        if (item.bubble->GetScale().x < 0.1f || item.bubble->GetAlpha() < 0.1f) {
            Remove(items, i);
            continue;
        }
        engLayoutAnimation exit;
        // A blink gets no exit, since its own last tween fades it out.
        if (item.style == HelpItem::STYLE_POP)
            AddTween(exit, engLayoutAnimation::PROP_SCALE, 1.0f, 0.0f, 0.0f, 0.3f, LayoutEasing::SineIn);
        else if (item.style == HelpItem::STYLE_FADE)
            AddTween(exit, engLayoutAnimation::PROP_FADE, 1.0f, 0.0f, 0.0f, 0.3f, LayoutEasing::SineIn);
        if (!exit.values.empty()) item.layout->AddAnimation(exit, 0, item.bubble);
        ++i;
    }
}
