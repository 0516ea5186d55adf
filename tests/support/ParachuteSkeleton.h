// The parachute's skeleton for the tests of creatures that come down by it,
// written into the recording engine's files under the registry name
// "parashute": the creature hangs 3 pixels right of its root; "main" loops
// for a second, "landing" plays half a second.
#pragma once

#include "SpineFixtures.h"

namespace spinetest {

inline const char* const kParachuteJson = R"({
  "bones": [ { "name": "root" }, { "name": "end", "parent": "root", "x": 3 } ],
  "slots": [ { "name": "body", "bone": "root", "attachment": "torso" } ],
  "skins": { "default": { "body": { "torso": { "width": 20, "height": 10 } } } },
  "animations": {
    "main": { "bones": { "root": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 5 } ] } } },
    "landing": { "bones": { "root": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 0.5, "angle": 20 } ] } } }
  }
})";

// The skeleton and the registry naming it; the caller clears the animator
// so that it reads them.
inline void PutParachute(testsupport::RecordingEngine& engine) {
    PutHero(engine, "anim/chute", false, kParachuteJson);
    PutRegistry(engine, "<parashute path='anim/chute/' json='hero.json'/>");
}

}  // namespace spinetest
