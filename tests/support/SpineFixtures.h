// A small skeleton for the media layer's skeletal-animation tests, written
// into the recording engine's files: with an atlas ("hero.atlas" and its page)
// or without one (one picture per attachment, read through the folder
// loaders), and registry files naming it.
//
// Bones: root > body (y 10) > arm (x 5) > hand (x 10). Slots in order: body
// (region "torso" 20 x 10), arm (region "arm" 10 x 4, "red" skin: "arm_red"),
// cape (mesh "cape", four vertices on the body), box (bounding box).
// Animations: "raise" (arm 0 -> 90 degrees over 1 s), "walk" (body x 0 -> 10
// over 1 s, events "attack" at 0.5 s and "p" at 0.6 s), "hold" (arm at 40
// degrees, 1 s). TimedSkeletonJson makes skeletons of any animation names
// and lengths.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "RecordingEngine.h"

namespace spinetest {

inline const char* const kHeroJson = R"({
  "bones": [
    { "name": "root" },
    { "name": "body", "parent": "root", "y": 10 },
    { "name": "arm", "parent": "body", "x": 5 },
    { "name": "hand", "parent": "arm", "x": 10 }
  ],
  "slots": [
    { "name": "body", "bone": "body", "attachment": "torso" },
    { "name": "arm", "bone": "arm", "attachment": "arm" },
    { "name": "cape", "bone": "body", "attachment": "cape" },
    { "name": "box", "bone": "root", "attachment": "box" }
  ],
  "skins": {
    "default": {
      "body": { "torso": { "width": 20, "height": 10 } },
      "arm": { "arm": { "x": 5, "width": 10, "height": 4 } },
      "cape": { "cape": { "type": "mesh", "uvs": [0, 1, 1, 1, 1, 0, 0, 0],
                          "vertices": [-6, -4, 6, -4, 6, 4, -6, 4],
                          "triangles": [0, 1, 2, 0, 2, 3], "hull": 4 } },
      "box": { "box": { "type": "boundingbox", "vertices": [-1, -1, 1, -1, 1, 1] } }
    },
    "red": {
      "arm": { "arm": { "name": "arm_red", "x": 5, "width": 10, "height": 4 } }
    }
  },
  "events": { "attack": {}, "p": {} },
  "animations": {
    "raise": { "bones": { "arm": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 90 } ] } } },
    "walk": {
      "bones": { "body": { "translate": [ { "time": 0, "x": 0, "y": 0 }, { "time": 1, "x": 10, "y": 0 } ] } },
      "events": [ { "time": 0.5, "name": "attack" }, { "time": 0.6, "name": "p" } ]
    },
    "hold": { "bones": { "arm": { "rotate": [ { "time": 0, "angle": 40 }, { "time": 1, "angle": 40 } ] } } }
  }
})";

inline const char* const kHeroAtlas =
    "hero.png\n"
    "size: 64,64\n"
    "format: RGBA8888\n"
    "filter: Linear,Linear\n"
    "repeat: none\n"
    "torso\n  rotate: false\n  xy: 0, 0\n  size: 20, 10\n  orig: 20, 10\n  offset: 0, 0\n  index: -1\n"
    "arm\n  rotate: false\n  xy: 0, 10\n  size: 10, 4\n  orig: 10, 4\n  offset: 0, 0\n  index: -1\n"
    "arm_red\n  rotate: false\n  xy: 10, 10\n  size: 10, 4\n  orig: 10, 4\n  offset: 0, 0\n  index: -1\n"
    "cape\n  rotate: false\n  xy: 20, 0\n  size: 12, 8\n  orig: 12, 8\n  offset: 0, 0\n  index: -1\n";

// The pictures the folder loaders ask for.
inline const std::vector<std::string> kHeroPictures = {"torso", "arm", "arm_red", "cape"};

// folder + "/hero.json" with one picture per attachment beside it, or with
// the atlas and its page instead. json replaces the skeleton text.
inline void PutHero(testsupport::RecordingEngine& engine, const std::string& folder, bool withAtlas,
                    const std::string& json = kHeroJson) {
    const std::wstring base(folder.begin(), folder.end());
    const std::wstring prefix = base.empty() ? L"" : base + L"/";
    engine.PutFile(prefix + L"hero.json", json);
    if (withAtlas) {
        engine.PutFile(prefix + L"hero.atlas", kHeroAtlas);
        engine.PutFile(prefix + L"hero.png", "png");
        return;
    }
    for (const std::string& picture : kHeroPictures)
        engine.PutFile(prefix + std::wstring(picture.begin(), picture.end()) + L".png", "png");
}

// A skeleton with one root bone and one slot showing a mesh of `vertices`
// vertices fanned from vertex 0; xs gives the vertices' x (the rest lie on a
// circle of radius 50).
inline std::string MeshSkeletonJson(int vertices, const std::vector<float>& xs = {}) {
    std::string uvs, points, triangles;
    for (int i = 0; i < vertices; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(vertices);
        const float x = i < static_cast<int>(xs.size()) ? xs[i] : 50.0f * std::cos(angle) + 0.5f;
        const float y = 50.0f * std::sin(angle);
        const std::string comma = i ? ", " : "";
        uvs += comma + std::to_string(0.5f + 0.5f * std::cos(angle)) + ", " + std::to_string(0.5f + 0.5f * std::sin(angle));
        points += comma + std::to_string(x) + ", " + std::to_string(y);
        if (i >= 2) triangles += std::string(i > 2 ? ", " : "") + "0, " + std::to_string(i - 1) + ", " + std::to_string(i);
    }
    return "{ \"bones\": [ { \"name\": \"root\" } ], \"slots\": [ { \"name\": \"skin\", \"bone\": \"root\", "
           "\"attachment\": \"cape\" } ], \"skins\": { \"default\": { \"skin\": { \"cape\": { \"type\": \"mesh\", "
           "\"uvs\": [" + uvs + "], \"vertices\": [" + points + "], \"triangles\": [" + triangles + "] } } } } }";
}

// A skeleton whose animations are the given (name, seconds) pairs: one root
// bone with a "body" bone turned from 0 to 90 degrees over each animation's
// length, and one region "torso" (20 x 10) on it.
inline std::string TimedSkeletonJson(const std::vector<std::pair<std::string, float>>& animations) {
    std::string json =
        "{ \"bones\": [ { \"name\": \"root\" }, { \"name\": \"body\", \"parent\": \"root\" } ],"
        " \"slots\": [ { \"name\": \"body\", \"bone\": \"body\", \"attachment\": \"torso\" } ],"
        " \"skins\": { \"default\": { \"body\": { \"torso\": { \"width\": 20, \"height\": 10 } } } },"
        " \"animations\": {";
    for (size_t i = 0; i < animations.size(); ++i) {
        json += std::string(i ? "," : "") + " \"" + animations[i].first +
                "\": { \"bones\": { \"body\": { \"rotate\": [ { \"time\": 0, \"angle\": 0 }, { \"time\": " +
                std::to_string(animations[i].second) + ", \"angle\": 90 } ] } } }";
    }
    return json + " } }";
}

// folder + "/" + name + ".json" of TimedSkeletonJson with its one picture.
inline void PutTimedSkeleton(testsupport::RecordingEngine& engine, const std::string& folder, const std::string& name,
                             const std::vector<std::pair<std::string, float>>& animations) {
    const std::wstring base(folder.begin(), folder.end());
    const std::wstring file(name.begin(), name.end());
    engine.PutFile(base + L"/" + file + L".json", TimedSkeletonJson(animations));
    engine.PutFile(base + L"/torso.png", "png");
}

// "data/SpineAnimations.xml" with the given entries inside "animations".
inline void PutRegistry(testsupport::RecordingEngine& engine, const std::string& entries) {
    engine.PutFile(L"data/spineanimations.xml",
                   "<?xml version=\"1.0\"?>\n<spine><animations>\n" + entries + "</animations></spine>\n");
}

}  // namespace spinetest
