// Renders the game's bitmap fonts from the DejaVu faces through FreeType:
// per font "fonts/font_N.fnt" (the XML font description) and its glyph image
// "fonts/font_N.png", plus the font list "fonts/_fonts.txt".
//   make_fonts <output folder> <face folder> <text folder> ...
// The fonts cover printable ASCII, Latin-1 and every character found in the
// text files (.xml, .csv, .txt) below the text folders.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "Files.h"
#include "Png.h"

namespace fs = std::filesystem;

namespace {

struct FontSpec {
    int number;               // the N of font_N
    const char* description;  // the name the game finds the font by
    const char* face;         // file in the face folder
    int pixels;               // nominal size
};

// Font 0 comes first because callers that take "the first font" draw
// developer and status texts with it; the fifth (index 4) draws the texts
// that float up from the world; "mainText" the countdowns over the world, at
// half scale.
const FontSpec kFonts[] = {
    {0, "system", "DejaVuSans.ttf", 16},        {1, "small", "DejaVuSans.ttf", 12},
    {2, "medium", "DejaVuSans.ttf", 20},        {3, "large", "DejaVuSans-Bold.ttf", 28},
    {4, "bold", "DejaVuSans-Bold.ttf", 18},     {5, "title", "DejaVuSerif-Bold.ttf", 40},
    {6, "mainText", "DejaVuSans-Bold.ttf", 32},
};

// Characters the font draws without a glyph, or never draws.
bool HandledWithoutGlyph(uint32_t code) {
    return code < 0x20 || code == 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0) ||
           code == 0xFEFF || code == 0x3000;
}

// Code points of UTF-8 text, with XML character references decoded; an
// invalid byte is reported and skipped.
void CollectCharacters(const std::string& text, const fs::path& file, std::set<uint32_t>* out) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        uint32_t code = 0;
        size_t length = 1;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            length = 4;
        } else {
            length = 0;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid) {
            std::fprintf(stderr, "make_fonts: '%s': invalid UTF-8 at byte %zu\n", file.c_str(), i);
            ++i;
            continue;
        }
        if (code == '&' && i + 2 < text.size() && text[i + 1] == '#') {
            const bool hex = text[i + 2] == 'x' || text[i + 2] == 'X';
            const size_t start = i + (hex ? 3 : 2);
            const size_t end = text.find(';', start);
            if (end != std::string::npos && end > start && end - start <= 8) {
                char* stop = nullptr;
                const std::string digits = text.substr(start, end - start);
                const unsigned long value = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
                if (stop && *stop == '\0') out->insert(static_cast<uint32_t>(value));
            }
        }
        out->insert(code);
        i += length;
    }
}

std::set<uint32_t> WantedCharacters(const std::vector<fs::path>& textFolders) {
    std::set<uint32_t> codes;
    for (uint32_t c = 0x21; c < 0x7F; ++c) codes.insert(c);
    for (uint32_t c = 0xA0; c <= 0xFF; ++c) codes.insert(c);
    std::vector<fs::path> files;
    for (const fs::path& folder : textFolders) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::string extension = it->path().extension().string();
            if (it->is_regular_file() &&
                (extension == ".xml" || extension == ".csv" || extension == ".txt"))
                files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CollectCharacters(text, file, &codes);
    }
    std::set<uint32_t> wanted;
    for (uint32_t code : codes) {
        if (HandledWithoutGlyph(code)) continue;
        // Font files keep 16-bit character codes.
        if (code > 0xFFFF) {
            std::fprintf(stderr, "make_fonts: U+%X is beyond 16 bits, left out\n", code);
            continue;
        }
        wanted.insert(code);
    }
    return wanted;
}

struct Glyph {
    uint32_t code;
    int width, rows, left, top, advance;
    std::vector<uint8_t> coverage;  // width x rows
    int x = 0, y = 0;               // in the glyph image
};

struct Kerning {
    uint32_t first, second;
    int offset;
};

// Free pixels between glyphs, so filtering never mixes two of them.
constexpr int kGap = 2;

// Shelf packing in code order into the narrowest power-of-two width that
// keeps the image no taller than wide.
void Place(std::vector<Glyph>& glyphs, int lineHeight, int* imageWidth, int* imageHeight) {
    for (int width = 64;; width *= 2) {
        int x = kGap, y = kGap;
        for (Glyph& g : glyphs) {
            if (x + g.width + kGap > width) {
                x = kGap;
                y += lineHeight + kGap;
            }
            g.x = x;
            g.y = y;
            x += g.width + kGap;
        }
        const int height = y + lineHeight + kGap;
        if (height <= width) {
            *imageWidth = width;
            *imageHeight = height;
            return;
        }
    }
}

bool WriteFont(FT_Library library, const fs::path& faceFolder, const FontSpec& style,
               const std::set<uint32_t>& wanted, const fs::path& out) {
    FT_Face face = nullptr;
    const std::string facePath = (faceFolder / style.face).string();
    if (FT_New_Face(library, facePath.c_str(), 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(style.pixels)) != 0) {
        std::fprintf(stderr, "make_fonts: cannot use the face '%s'\n", facePath.c_str());
        if (face) FT_Done_Face(face);
        return false;
    }

    std::vector<Glyph> glyphs;
    int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    int descent = static_cast<int>(-(face->size->metrics.descender >> 6));
    int spaceWidth = style.pixels / 3;
    if (FT_Load_Char(face, ' ', FT_LOAD_DEFAULT) == 0)
        spaceWidth = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    for (uint32_t code : wanted) {
        if (FT_Get_Char_Index(face, code) == 0) {
            std::fprintf(stderr, "make_fonts: %s has no glyph for U+%04X, left out\n", style.face,
                         code);
            continue;
        }
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) {
            std::fprintf(stderr, "make_fonts: cannot render U+%04X of %s\n", code, style.face);
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        Glyph g;
        g.code = code;
        g.width = static_cast<int>(slot->bitmap.width);
        g.rows = static_cast<int>(slot->bitmap.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        for (int row = 0; row < g.rows; ++row) {
            const uint8_t* line = slot->bitmap.buffer + row * slot->bitmap.pitch;
            g.coverage.insert(g.coverage.end(), line, line + g.width);
        }
        if (g.rows > 0) {
            ascent = std::max(ascent, g.top);
            descent = std::max(descent, g.rows - g.top);
        }
        glyphs.push_back(std::move(g));
    }
    // Every glyph cell spans the whole line, baseline at the same row, so the
    // height of any glyph is the font's line height.
    const int lineHeight = ascent + descent;
    for (const Glyph& g : glyphs) {
        if (g.width > 255 || g.advance > 255 || g.advance < 0 || lineHeight > 255) {
            std::fprintf(stderr, "make_fonts: U+%04X of %s does not fit the font format\n",
                         g.code, style.face);
            FT_Done_Face(face);
            return false;
        }
    }

    std::vector<Kerning> kerning;
    if (FT_HAS_KERNING(face)) {
        for (const Glyph& a : glyphs) {
            for (const Glyph& b : glyphs) {
                FT_Vector delta{};
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, a.code),
                                   FT_Get_Char_Index(face, b.code), FT_KERNING_DEFAULT,
                                   &delta) != 0)
                    continue;
                const int offset = static_cast<int>(delta.x >= 0 ? (delta.x + 32) >> 6
                                                                 : -((-delta.x + 32) >> 6));
                if (offset != 0) kerning.push_back({a.code, b.code, offset});
            }
        }
    }
    // The font finds pairs by binary search over (first, second).
    std::sort(kerning.begin(), kerning.end(), [](const Kerning& a, const Kerning& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });

    int imageWidth = 0, imageHeight = 0;
    Place(glyphs, lineHeight, &imageWidth, &imageHeight);
    if (imageWidth > 65535 || imageHeight > 65535) {
        std::fprintf(stderr, "make_fonts: the glyphs of %s do not fit one image\n", style.face);
        FT_Done_Face(face);
        return false;
    }
    // White glyphs whose alpha is their coverage: text takes the draw colour.
    std::vector<uint8_t> rgba(static_cast<size_t>(imageWidth) * imageHeight * 4, 0);
    for (const Glyph& g : glyphs) {
        const int top = g.y + ascent - g.top;
        for (int row = 0; row < g.rows; ++row)
            for (int col = 0; col < g.width; ++col) {
                const uint8_t alpha = g.coverage[static_cast<size_t>(row) * g.width + col];
                if (!alpha) continue;
                uint8_t* p = &rgba[(static_cast<size_t>(top + row) * imageWidth + g.x + col) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = alpha;
            }
    }

    const std::string base = "fonts/font_" + std::to_string(style.number);
    if (!assets::WritePng((out / (base + ".png")).string(), imageWidth, imageHeight, rgba)) {
        FT_Done_Face(face);
        return false;
    }

    std::ostringstream xml;
    std::string fontName = face->family_name ? face->family_name : "";
    if (face->style_name && std::string(face->style_name) != "Book")
        fontName += std::string(" ") + face->style_name;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<font FontName=\""
        << assets::XmlEscaped(fontName) << "\" Description=\""
        << assets::XmlEscaped(style.description) << "\"";
    for (int i = 0; i < 16; ++i) xml << " CharFlag" << i << "=\"0\"";
    xml << " charBorderLeft=\"0\" charBorderRight=\"0\" charBorderUp=\"0\" charBorderDown=\"0\""
        << " fontHeight=\"" << lineHeight << "\" fontWidth=\"" << style.pixels
        << "\" fontWeight=\"" << ((face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400) << "\""
        << " charDx=\"0\" lineDy=\"0\" imgWidth=\"" << imageWidth << "\" imgHeight=\""
        << imageHeight << "\" spaceWidth=\"" << spaceWidth << "\">\n";
    for (const Glyph& g : glyphs) {
        xml << "    <char";
        if (g.code >= 32 && g.code <= 122) xml << " c=\"" << g.code << "\"";
        xml << " code=\"" << g.code << "\" x=\"" << g.x << "\" y=\"" << g.y << "\" w=\""
            << g.width << "\" h=\"" << lineHeight << "\" dx=\"" << -g.left
            << "\" dy=\"0\" advx=\"" << g.advance << "\"/>\n";
    }
    for (const Kerning& k : kerning)
        xml << "    <kerning c1=\"" << k.first << "\" c2=\"" << k.second << "\" offset=\""
            << k.offset << "\"/>\n";
    xml << "</font>\n";
    FT_Done_Face(face);

    return assets::WriteTextFile(out / (base + ".fnt"), xml.str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_fonts <output folder> <face folder> [<text folder> ...]\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path faceFolder = argv[2];
    std::vector<fs::path> textFolders(argv + 3, argv + argc);

    if (!assets::MakeEmptyFolder(out)) return 1;
    const std::set<uint32_t> wanted = WantedCharacters(textFolders);

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "make_fonts: FreeType does not start\n");
        return 1;
    }
    bool ok = true;
    std::string list;
    for (const FontSpec& style : kFonts) {
        ok = ok && WriteFont(library, faceFolder, style, wanted, out);
        // One number a line; the reader stops at the first empty line, so
        // there is none, not even after the last number.
        if (!list.empty()) list += "\n";
        list += std::to_string(style.number);
    }
    FT_Done_FreeType(library);
    return ok && assets::WriteTextFile(out / "fonts/_fonts.txt", list) ? 0 : 1;
}
