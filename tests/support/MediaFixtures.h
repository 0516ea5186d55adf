// Small fixtures for the media tests: bitmap-font descriptions written into
// the recording engine's files, and a log listener.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "LogLines.h"
#include "RecordingEngine.h"
#include "framework/core/engLog.h"

namespace mediatest {

struct Glyph {
    int code, x, y, w, h, dx, dy, advance;
};

// A ".fnt" description with the glyphs as "char" elements and the pairs
// (c1, c2, offset) as "kerning" elements, in the order given.
inline std::string FontXml(const std::string& description, const std::vector<Glyph>& glyphs,
                           const std::vector<std::array<int, 3>>& kerning = {},
                           int spaceWidth = 6, const std::string& rootAttributes = "") {
    std::string xml = "<font FontName=\"Test\" Description=\"" + description +
                      "\" fontHeight=\"12\" spaceWidth=\"" + std::to_string(spaceWidth) + "\" " +
                      rootAttributes + ">\n";
    for (const Glyph& g : glyphs) {
        xml += "  <char code=\"" + std::to_string(g.code) + "\" x=\"" + std::to_string(g.x) +
               "\" y=\"" + std::to_string(g.y) + "\" w=\"" + std::to_string(g.w) + "\" h=\"" +
               std::to_string(g.h) + "\" dx=\"" + std::to_string(g.dx) + "\" dy=\"" +
               std::to_string(g.dy) + "\" advx=\"" + std::to_string(g.advance) + "\"/>\n";
    }
    for (const auto& k : kerning) {
        xml += "  <kerning c1=\"" + std::to_string(k[0]) + "\" c2=\"" + std::to_string(k[1]) +
               "\" offset=\"" + std::to_string(k[2]) + "\"/>\n";
    }
    return xml + "</font>\n";
}

// "fonts/font_<n>.fnt" and its glyph image beside it.
inline void PutFont(testsupport::RecordingEngine& engine, int number, const std::string& xml) {
    const std::wstring base = L"fonts/font_" + std::to_wstring(number);
    engine.PutFile(base + L".fnt", xml);
    engine.PutFile(base + L".png", "png");
}

using LogLines = testsupport::LogLines;

}  // namespace mediatest
