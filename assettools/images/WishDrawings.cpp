// The dwarves' thought and speech bubbles and the icons of the wishes of
// "data/wishes.xml", drawn inside it.
#include "Drawing.h"

namespace assets {
namespace {

constexpr Rgba kCloud = Hex(0xf4f2ec);
constexpr Rgba kCloudShade = Hex(0xc8c4bc);

// Puffs round a body, with two small puffs trailing down to the dwarf.
void Cloud(Canvas& c) {
    const float puffs[][3] = {{20, 26, 14}, {36, 18, 16}, {50, 28, 13}, {32, 34, 16}};
    for (const auto& p : puffs) c.FillCircle(p[0], p[1], p[2] + 1.2f, palette::Ink);
    c.FillCircle(14, 50, 4.2f, palette::Ink);
    c.FillCircle(8, 56, 2.6f, palette::Ink);
    for (const auto& p : puffs) c.FillCircle(p[0], p[1] + 1.5f, p[2], kCloudShade);
    for (const auto& p : puffs) c.FillCircle(p[0], p[1], p[2] - 1.0f, kCloud);
    c.FillCircle(14, 50, 3.2f, kCloud);
    c.FillCircle(8, 56, 1.6f, kCloud);
}

// A rounded speech balloon whose pointed tail leans down to the speaker.
void SpeechCloud(Canvas& c) {
    const auto tail = [](float grow) {
        return [grow](float x, float y) {
            // The triangle (12, 40) (26, 40) (10, 58), widened by grow.
            const float t = (y - 40.0f) / 18.0f;
            if (y < 38.0f || t > 1.0f + grow * 0.05f) return false;
            const float left = 12.0f - 2.0f * t - grow;
            const float right = 26.0f - 16.0f * t + grow;
            return x >= left && x <= right;
        };
    };
    c.FillRoundRect(3, 7, 58, 36, 14, palette::Ink);
    c.Fill(6, 36, 30, 62, palette::Ink, tail(1.2f));
    c.FillRoundRect(4, 8, 56, 34, 13, kCloudShade);
    c.FillRoundRect(4, 8, 56, 32, 13, kCloud);
    c.Fill(6, 36, 30, 62, kCloud, tail(0.0f));
}

void Drumstick(Canvas& c) {  // hungry
    c.FillEllipse(19, 13, 10, 8, palette::Ink);
    c.FillEllipse(19, 13, 9, 7, palette::Iron);
    c.Line(12, 19, 6, 25, 3.5f, palette::Ink);
    c.Line(12, 19, 6, 25, 2.0f, palette::Light);
    c.FillCircle(5, 26, 2.6f, palette::Light);
}

void Moon(Canvas& c) {  // sleepy: a crescent
    const auto crescent = [](float grow) {
        return [grow](float x, float y) {
            const float r = 10.0f + grow;
            const bool inDisc = (x - 16) * (x - 16) + (y - 16) * (y - 16) < r * r;
            const float cut = 8.5f - grow;
            return inDisc && (x - 21) * (x - 21) + (y - 12) * (y - 12) >= cut * cut;
        };
    };
    c.Fill(4, 4, 28, 28, palette::Ink, crescent(1.0f));
    c.Fill(4, 4, 28, 28, palette::Gold, crescent(0.0f));
}

void Bed(Canvas& c) {  // no bed
    c.FillRect(3, 16, 26, 8, palette::Ink);
    c.FillRect(4, 17, 24, 6, palette::Wood);
    c.FillRect(4, 13, 8, 5, palette::Light);
    c.Line(4, 4, 28, 28, 3.0f, Hex(0xc03028));
}

void House(Canvas& c) {  // no home
    c.FillRect(7, 15, 18, 13, palette::Ink);
    c.FillRect(8, 16, 16, 11, palette::Wood);
    for (int row = 0; row < 9; ++row) c.FillRect(16 - row - 2, 6 + row, 2 * row + 4, 1, palette::Ink);
    c.FillRect(14, 20, 4, 7, palette::Ink);
    c.Line(4, 4, 28, 28, 3.0f, Hex(0xc03028));
}

void Exclamation(Canvas& c) {  // scared
    c.FillRoundRect(13, 3, 6, 18, 3, palette::Ink);
    c.FillRoundRect(14, 4, 4, 16, 2, Hex(0xd83830));
    c.FillCircle(16, 26, 3.2f, palette::Ink);
    c.FillCircle(16, 26, 2.2f, Hex(0xd83830));
}

void Dots(Canvas& c) {  // thinking
    for (int i = 0; i < 3; ++i) {
        c.FillCircle(7.0f + 9.0f * static_cast<float>(i), 16, 3.6f, palette::Ink);
        c.FillCircle(7.0f + 9.0f * static_cast<float>(i), 16, 2.6f, palette::Button);
    }
}

void NoWay(Canvas& c) {  // no way there
    c.FillCircle(16, 16, 12, palette::Ink);
    c.FillCircle(16, 16, 10.5f, Hex(0xd83830));
    c.FillRect(8, 14, 16, 4, palette::Light);
}

void Waves(Canvas& c) {  // stuck in water: a head over two waves
    c.FillCircle(16, 10, 6.2f, palette::Ink);
    c.FillCircle(16, 10, 5.0f, palette::Light);
    for (int i = 0; i < 2; ++i) {
        const float y = 19.0f + 6.0f * static_cast<float>(i);
        c.Line(3, y, 10, y - 2, 3.2f, palette::Ink);
        c.Line(10, y - 2, 17, y, 3.2f, palette::Ink);
        c.Line(17, y, 24, y - 2, 3.2f, palette::Ink);
        c.Line(24, y - 2, 29, y, 3.2f, palette::Ink);
        c.Line(3, y, 10, y - 2, 1.8f, Hex(0x3a7ed8));
        c.Line(10, y - 2, 17, y, 1.8f, Hex(0x3a7ed8));
        c.Line(17, y, 24, y - 2, 1.8f, Hex(0x3a7ed8));
        c.Line(24, y - 2, 29, y, 1.8f, Hex(0x3a7ed8));
    }
}

}  // namespace

std::vector<Drawing> WishDrawings() {
    return {
        {"gfx/characters/ico_char_emot/cloud", 64, 64, Drawing::Files, nullptr, Cloud},
        {"gfx/characters/ico_char_emot/cloud_speach", 64, 64, Drawing::Files, nullptr, SpeechCloud},
        {"gfx/characters/ico_char_emot/hangry", 32, 32, Drawing::Files, nullptr, Drumstick},
        {"gfx/characters/ico_char_emot/want_sleep", 32, 32, Drawing::Files, nullptr, Moon},
        {"gfx/characters/ico_char_emot/nobed", 32, 32, Drawing::Files, nullptr, Bed},
        {"gfx/characters/ico_char_emot/need_home", 32, 32, Drawing::Files, nullptr, House},
        {"gfx/characters/ico_char_emot/scared", 32, 32, Drawing::Files, nullptr, Exclamation},
        {"gfx/characters/ico_char_emot/thinking", 32, 32, Drawing::Files, nullptr, Dots},
        {"gfx/characters/ico_char_emot/noway", 32, 32, Drawing::Files, nullptr, NoWay},
        {"gfx/characters/ico_char_emot/inwater", 32, 32, Drawing::Files, nullptr, Waves},
    };
}

}  // namespace assets
