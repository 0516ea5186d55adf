// Particle effect files for tests, written from a few overrides: every
// system channel and every emitter channel present, flat at its default
// unless the test gives points of its own.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace particletest {

using Points = std::vector<std::pair<float, float>>;

inline std::string Curve(const std::string& name, const Points& points) {
    std::string xml = "<" + name + ">";
    for (const auto& p : points)
        xml += "<Point x=\"" + std::to_string(p.first) + "\" y=\"" + std::to_string(p.second) + "\"/>";
    return xml + "</" + name + ">";
}

// The fifteen system channels; overrides replace a channel's points. Unlike
// an effect's defaults, the tint is off and the emission range 0, so that
// colours come from the gradients and directions from the angles alone.
inline std::string SystemChannels(const std::map<std::string, Points>& overrides = {}) {
    const std::pair<const char*, float> defaults[] = {
        {"Life", 100},       {"Number", 100},       {"Size", 100},          {"Velocity", 100},
        {"Weight", 100},     {"Spin", 100},         {"MotionRand", 100},    {"Zoom", 100},
        {"Visibility", 100}, {"TintStrength", 0},   {"EmissionAngle", 0},   {"EmissionRange", 0},
        {"Angle", 0},        {"X", 50},             {"Y", 50}};
    std::string xml;
    for (const auto& d : defaults) {
        auto it = overrides.find(d.first);
        xml += Curve(d.first, it != overrides.end() ? it->second : Points{{0.0f, d.second}});
    }
    return xml;
}

// One "ParticleSystem" element: base values of its channels (Variation 0,
// OverLife flat at 100 unless overridden as "<name>OverLife").
inline std::string Emitter(const std::string& attributes,
                           const std::map<std::string, Points>& overrides = {},
                           const std::string& children = "") {
    const std::pair<const char*, float> bases[] = {{"Life", 30},    {"Number", 10}, {"Size", 50},
                                                   {"Velocity", 0}, {"Weight", 0},  {"Spin", 0},
                                                   {"MotionRand", 0}};
    auto points = [&](const std::string& name, const Points& fallback) {
        auto it = overrides.find(name);
        return it != overrides.end() ? it->second : fallback;
    };
    std::string xml = "<ParticleSystem " + attributes + ">" + children;
    xml += Curve("Visibility", points("Visibility", {{0, 100}}));
    for (const auto& b : bases) {
        const std::string name = b.first;
        xml += Curve(name, points(name, {{0, b.second}}));
        xml += Curve(name + "Variation", points(name + "Variation", {{0, 0}}));
        if (name != "Life" && name != "Number")
            xml += Curve(name + "OverLife", points(name + "OverLife", {{0, 100}, {1, 100}}));
    }
    return xml + "</ParticleSystem>";
}

inline std::string Effect(const std::string& shape, const std::string& emitters,
                          const std::map<std::string, Points>& system = {},
                          const std::string& rootAttributes = "") {
    return "<Effect " + rootAttributes + "><Shape " + shape + "/>" + SystemChannels(system) +
           emitters + "</Effect>";
}

}  // namespace particletest
