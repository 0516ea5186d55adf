#include "session/Messager.h"

#include <cstddef>

void Messager::AddMessage(int id, const std::string& text, int category) {
    if ((category & mask) == 0) return;
    if (id >= 0) {
        for (MessageEntry& line : lines) {
            if (line.id != id) continue;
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
