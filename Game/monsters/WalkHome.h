// The walk home that mites and scorpions share: a fresh search from where
// the creature stands to its home cell, and its end.
#pragma once

#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "monsters/Monster.h"

namespace walkhome {

// Clears the creature's value animations, movement timers and requests,
// and gives it a path container for the maker of the walk.
inline PathContainer* Prepare(Monster& self) {
    self.animations.clear();
    self.idle = false;
    self.moveTimer1 = self.moveTimer2 = 0.0f;
    self.PurgeFinished();
    if (!self.path) self.path = new PathContainer;
    return self.path.Get();
}

template <class T>
void Request(T& self, PathMaker* maker, const vec2<int>& home, void (T::*done)(bool, PathMaker*)) {
    if (PathInstance* request = self.AddRequest(maker, self.cell, home, 1)) request->SetResultCallback(&self, done);
}

inline void Arrived(Monster& self, bool found, PathMaker* maker) {
    if (maker && maker->container) self.path = maker->container;
    self.SetJob(AIAction::Leave);
    self.SetState(found ? AIAction::Walk : AIAction::None);
}

}  // namespace walkhome
