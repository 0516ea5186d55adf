/*
 * Runs one banner at a time, from its opening to its closing animation. Show marks the banner as
 * busy, sets up the skeleton and the text's fades, and starts a timer; OnEnd clears the mark and
 * starts the closing animation. Requests made meanwhile go into a queue, from which ShowNext feeds
 * Show again.
 */
#include "ui/SpineScreenMessage.h"

#include "framework/core/TaggedValue.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engTimer.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutRequest.h"
#include "framework/ui/engLayoutSpine.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"

namespace {

constexpr const char* kBanner = "NetMessage";
// The text comes in after the banner has opened and leaves just before it
// closes.
constexpr float kFadeInDelay = 0.6f;
// The text is fully in 0.6 + 0.5 = 1.1 seconds after the start. With the 0.3 seconds of fading
// out, a banner needs at least 1.4 seconds for the two fades not to overlap.
constexpr float kFadeInTime = 0.5f;
constexpr float kFadeOutTime = 0.3f;

bool SameMessage(const std::string& skinA, const std::string& animationA, const std::string& textA,
                 const std::string& skinB, const std::string& animationB, const std::string& textB) {
    // Duration is not compared, so a repeat that differs only in its length counts as the same
    // message.
    return skinA == skinB && animationA == animationB && textA == textB;
}

}  // namespace

SpineScreenMessage::~SpineScreenMessage() {
    // The timer holds a plain pointer to us.
    if (TimerManager* timers = TimerManager::PeekInstance())
        if (auto* timer = dynamic_cast<engCallMethodTimer<SpineScreenMessage>*>(timers->FindTimer(TIMER_NAME)))
            timer->Stop(true);
}

engLayout* SpineScreenMessage::PanelLayout() {
    Game* game = Game::PeekInstance();
    return game && game->hud ? game->hud->GetLayout() : nullptr;
}

engLayoutSpine* SpineScreenMessage::FindSpine(engLayoutObject* banner) {
    return banner ? dynamic_cast<engLayoutSpine*>(banner->FindByVar("spine")) : nullptr;
}

void SpineScreenMessage::Show(const std::string& newSkin, const std::string& newAnimation, const std::string& newText,
                              float duration, bool queueIfBusy) {
    if (showing) {
        // Without queueIfBusy the message is dropped for good.
        if (!queueIfBusy) return;
        if (SameMessage(skin, animation, text, newSkin, newAnimation, newText)) return;
        for (const PendingMessage& waiting : queue)
            if (SameMessage(waiting.skin, waiting.animation, waiting.text, newSkin, newAnimation, newText)) return;
        queue.push_back({newSkin, newAnimation, newText, duration});
        return;
    }
    showing = true;
    skin = newSkin;
    // Kept until OnEnd, which builds the closing name from it: "win" would open with "win_start"
    // and close with "win_end".
    animation = newAnimation;
    text = newText;

    if (engLayout* layout = PanelLayout()) {
        layout->ThrowRequest(engLayoutRequest::KIND_VISIBLE, kBanner, TaggedValue::FromBool(true));
        engLayoutObject* banner = layout->FindObject(kBanner);
        if (engLayoutSpine* spine = FindSpine(banner)) {
            spine->SetSkin(skin.c_str());
            spine->SetAnimation((animation + "_start").c_str());
        }
        if (engLayoutObject* label = banner ? banner->FindByVar("text") : nullptr) {
            label->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
            // The text starts transparent because its fade in begins only after a delay.
            label->SetAlpha(0.0f);
            label->ApplyRequest(engLayoutRequest(nullptr, engLayoutRequest::KIND_VALUE, "",
                                                 TaggedValue::FromString(text)));
            engLayoutAnimation fade;
            engLayoutAnimation::Value* in = fade.AddValueEased(engLayoutAnimation::PROP_FADE, "SineIn");
            in->SetStart(0.0f);
            in->SetEnd(1.0f);
            in->SetDelay(kFadeInDelay);
            in->SetTime(kFadeInTime);
            engLayoutAnimation::Value* out = fade.AddValueEased(engLayoutAnimation::PROP_FADE, "SineIn");
            out->SetStart(1.0f);
            out->SetEnd(0.0f);
            // For a duration of 3 seconds the fade out begins at 2.7 and finishes at 3.0, as the
            // end timer runs out.
            out->SetDelay(duration - kFadeOutTime);
            out->SetTime(kFadeOutTime);
            layout->AddAnimation(fade, 0, label);
        }
    }

    // Started even when there is no layout to show the banner on: OnEnd is what clears showing,
    // and without it later messages would stay in the queue.
    auto* timer = new engCallMethodTimer<SpineScreenMessage>(TIMER_NAME, this, &SpineScreenMessage::OnEnd);
    timer->Start(duration, 1, true);
    TimerManager::Instance()->AddTimer(timer);
}

void SpineScreenMessage::ShowNext() {
    if (queue.empty()) return;
    // A copy, not a reference, since the erase below destroys the queue's own element.
    const PendingMessage next = queue.front();
    queue.erase(queue.begin());
    // The message has already left the queue and is passed with queueIfBusy false, so calling this
    // while a banner shows would lose it.
    Show(next.skin, next.animation, next.text, next.duration, false);
}

void SpineScreenMessage::OnEnd() {
    // Cleared before the layout is looked up, so the queue moves on even if the panel has gone
    // meanwhile.
    showing = false;
    engLayout* layout = PanelLayout();
    engLayoutObject* banner = layout ? layout->FindObject(kBanner) : nullptr;
    if (engLayoutSpine* spine = FindSpine(banner)) spine->SetAnimation((animation + "_end").c_str());
}
