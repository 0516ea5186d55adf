// The announcement banner over the game screen. For now what the game's
// update calls of it; the banner's skeleton, text and queue of
// announcements come with the banner itself.
#pragma once

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class SpineScreenMessage : public ReferenceCount, public IInstance<SpineScreenMessage> {
public:
    SpineScreenMessage() = default;
    SpineScreenMessage(const SpineScreenMessage&) = delete;
    SpineScreenMessage& operator=(const SpineScreenMessage&) = delete;

    // Shows the oldest waiting announcement; called every frame in which
    // no banner shows. Nothing waits until announcements are queued.
    void ShowNext() {}

    // A banner is on screen.
    bool showing = false;
};
