/*
 * Keeps a list of timed text lines and draws them in category colours. AddMessage filters by mask
 * and either refreshes a line with the same id or appends one; Update ages the lines and removes
 * old ones, and Draw reads the remaining times to choose a prefix.
 */
#include "session/Messager.h"

#include <algorithm>
#include <cstddef>

#include "IEngine.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/Colors.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"

void Messager::AddMessage(int id, const std::string& text, int category) {
    if ((category & mask) == 0) return;
    if (id >= 0) {
        for (MessageEntry& line : lines) {
            if (line.id != id) continue;
            // While fade is above 0, for the first second after a line is added or refreshed, a
            // repeat of its id is dropped, new text included.
            if (line.fade <= 0.0f) {
                line.text = text;
                line.life = 10.0f;
                line.fade = 1.0f;
                line.refreshed = true;
            }
            return;
        }
    }
    MessageEntry entry;
    entry.id = id;
    entry.category = category;
    entry.text = text;
    lines.push_back(entry);
}

void Messager::Update(float dt) {
    // One line goes per update, so 33 lines with a limit of 30 take three updates to shrink.
    if (static_cast<int32_t>(lines.size()) > limit) lines.erase(lines.begin());
    for (size_t i = 0; i < lines.size();) {
        lines[i].life -= dt;
        lines[i].fade -= dt;
        if (lines[i].life <= 0.0f)
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

namespace {

// Matches the whole value, not single bits: a combined category such as 6 comes out white.
TBaseColor3<int> CategoryColor(int category) {
    switch (category) {
        case 2:
        case 8: return TBaseColor3<int>(200, 0, 200);
        case 4: return TBaseColor3<int>(0, 200, 0);
        default: return TBaseColor3<int>(255, 255, 255);
    }
}

}  // namespace

void Messager::Draw() {
    if (!g_Engine || lines.empty()) return;
    int width = 0;
    int height = 0;
    g_Engine->GetVideoMode(&width, &height, nullptr);
    const FontRegistry* fonts = FontRegistry::Instance();
    engFont* font = fonts->fonts.empty() ? fonts->GetDefaultFont() : fonts->fonts.front();
    if (!font || !font->Load()) return;
    float y = 350.0f;
    for (const MessageEntry& line : lines) {
        const char* prefix = "";
        // A new line carries its mark for two seconds, while life falls from 10 to 8; a refreshed
        // one for one second, until fade reaches 0.
        if (!line.refreshed && line.life > 8.0f)
            prefix = "+ ";
        else if (line.refreshed && line.fade > 0.0f)
            prefix = "... ";
        const TBaseColor3<int> colour = CategoryColor(line.category);
        const int prefixWidth = *prefix ? font->GetTextWidth(prefix) : 0;
        // With width 1024, prefix 20 and text 200, x is 694 and the text runs from 714 to 914, so
        // it does not shift when the prefix disappears.
        const float x = static_cast<float>(width - prefixWidth - font->GetTextWidth(line.text.c_str()) - 110);
        if (*prefix) {
            g_Engine->SetColor(std::max(colour.r - 55, 0), std::max(colour.g - 55, 0),
                               std::max(colour.b - 55, 0), 255);
            font->Draw(vec2<float>(x, y), prefix);
        }
        g_Engine->SetColor(colour.r, colour.g, colour.b, 255);
        font->Draw(vec2<float>(x + static_cast<float>(prefixWidth), y), line.text.c_str());
        y += 15.0f;
    }
}
