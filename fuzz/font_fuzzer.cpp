// Bitmap fonts and the colour tags: the input as a font description, its
// substitution table, the font list and "data/colors.xml"; the font loaded,
// the input measured and laid out with it as text, saved back and read again.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "framework/core/TextConverter.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    engine.files.clear();
    fuzzsupport::PutInput(L"fonts/font_1.fnt", data, size);
    fuzzsupport::PutInput(L"fonts/font_1.txt", data, size);
    fuzzsupport::PutInput(L"fonts/_fonts.txt", data, size);
    fuzzsupport::PutInput(L"data/colors.xml", data, size);
    engine.PutFile(L"fonts/font_1.png", "png");

    FontRegistry::ClearInstance();
    FontRegistry* registry = FontRegistry::Instance();
    registry->Load();
    registry->FindColorTag("red");

    engFont font;
    font.SetFileName(std::string("fonts/font_1.fnt"));
    if (!font.Load()) return 0;
    // The glyphs and pairs a text meets are what matters, not its length.
    std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 256));
    text = text.substr(0, text.find('\0'));
    const std::wstring wide = TextConverter::Instance()->Utf8ToWide(text.c_str());
    std::vector<QuadVertices> quads;
    font.GetTextSize(text.c_str());
    font.GetTextSize(wide.c_str());
    font.BuildQuads(vec2<float>(0, 0), wide.c_str(), &quads);
    for (int align : {0, 1, 2, 0x8000 | 1, 0x10000 | 2})
        font.BuildQuadsInRect(FloatRect{0, 0, 100, 40}, align, text.c_str(), &quads);
    font.SaveDescription(L"fonts/font_2.fnt");
    engFont again;
    again.LoadDescription(L"fonts/font_2.fnt");
    return 0;
}
