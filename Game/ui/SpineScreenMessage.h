// The announcement banner over the game screen: the panel's "NetMessage"
// object, its skeleton "spine" opening and closing and its "text" fading in
// and out, one banner at a time; announcements that come while one shows
// wait their turn.
#pragma once

#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class engLayout;
class engLayoutObject;
class engLayoutSpine;

class SpineScreenMessage : public ReferenceCount, public IInstance<SpineScreenMessage> {
public:
    struct PendingMessage {
        std::string skin;
        std::string animation;
        std::string text;
        float duration = 0.0f;
    };

    // The end timer's name.
    static constexpr const char* TIMER_NAME = "end";

    SpineScreenMessage() = default;
    SpineScreenMessage(const SpineScreenMessage&) = delete;
    SpineScreenMessage& operator=(const SpineScreenMessage&) = delete;
    ~SpineScreenMessage() override;

    // Shows the banner at once when none shows. While one shows, a new
    // announcement waits in the queue unless queueIfBusy is false or the
    // same one (skin, animation and text) shows or waits already. text is
    // UTF-8, already localised; the banner ends after duration seconds.
    void Show(const std::string& skin, const std::string& animation, const std::string& text, float duration,
              bool queueIfBusy);
    // Shows the oldest waiting announcement; called every frame in which
    // no banner shows.
    void ShowNext();
    // The end timer: the banner plays its closing animation.
    void OnEnd();

    // A banner is on screen and its end timer is pending.
    bool showing = false;
    std::string animation;
    std::string skin;
    std::string text;
    std::vector<PendingMessage> queue;

private:
    // The in-game panel's layout; null without a game or a panel.
    static engLayout* PanelLayout();
    // "spine" of "NetMessage" when it is a skeleton; null otherwise.
    static engLayoutSpine* FindSpine(engLayoutObject* banner);
};
