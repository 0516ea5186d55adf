/*
 * Loads a bitmap font from an XML description with its glyph picture, then measures text and draws
 * it. Init parses the description, Load brings in the picture, and measuring and drawing do
 * nothing useful until both have succeeded. Measuring and drawing go through the same character
 * walk, so their spacing rules agree. Handles register with their font: they add colour, scale and
 * angle, the first one loads the picture and the last one to go unloads it. Either side may be
 * destroyed first.
 */
#include "framework/media/engFont.h"

#include <algorithm>
#include <cmath>

#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engTextFile.h"
#include "framework/core/engXml.h"
#include "framework/media/engImage.h"

namespace {

constexpr uint32_t kHalfSpace = 0x13;
constexpr uint32_t kSpace = 0x20;
constexpr uint32_t kIdeographicSpace = 0x3000;
constexpr float kRadiansPerDegree = 0.017453292f;

// Going through unsigned char keeps bytes above 0x7F positive. Where char is signed, 0xE9 would
// otherwise become 0xFFFFFFE9 and match no glyph. Each byte counts as one character; UTF-8 is not
// decoded here.
uint32_t CodeOf(char c) { return static_cast<unsigned char>(c); }
uint32_t CodeOf(wchar_t c) { return static_cast<uint32_t>(c); }

// What one character does to the pen.
struct Step {
    int advance = 0;
    const FontGlyph* glyph = nullptr;
    // The ideographic space moves 30 pixels whatever the scale.
    bool scaled = true;
};

// The next character is needed for kerning and to recognise the end of the text, where it is 0. A
// character without a glyph neither draws nor moves the pen.
Step StepOf(const engFont& font, uint32_t ch, uint32_t next) {
    Step step;
    switch (ch) {
        // The shift rounds down: a space of 7 pixels gives a half space of 3.
        case kHalfSpace: step.advance = font.GetSpaceWidth() >> 1; break;
        case kSpace:
            step.advance = font.GetSpaceWidth() + (next ? font.Kerning(kSpace, next) : 0);
            break;
        // Line breaks and the byte order mark take no room. Text is laid out as a single line.
        case 0x0A:
        case 0x0D:
        case 0xFEFF: break;
        case kIdeographicSpace:
            step.advance = 30;
            step.scaled = false;
            break;
        default:
            step.glyph = font.FindGlyph(ch);
            if (!step.glyph) break;
            // The last glyph ends where its picture ends.
            step.advance = next ? font.Kerning(ch, next) + step.glyph->advance + font.GetCharSpacing()
                                : step.glyph->w - step.glyph->dx;
    }
    return step;
}

// Visits every character with the pen offset before it; returns the width.
template <class Ch, class Visit>
int Walk(const engFont& font, const Ch* text, Visit visit) {
    // The pen counts unscaled pixels. Reading p[1] stays inside the string because p[0] is not the
    // terminator, and at the last character it yields the 0 that StepOf expects.
    int pen = 0;
    if (!text) return 0;
    for (const Ch* p = text; *p; ++p) {
        const Step step = StepOf(font, CodeOf(p[0]), CodeOf(p[1]));
        visit(step, pen);
        pen += step.advance;
    }
    return pen;
}

// One list for every Draw: a single thread draws text.
std::vector<QuadVertices>& SharedQuads() {
    static std::vector<QuadVertices> quads;
    return quads;
}

// A missing attribute keeps what the previous element gave (0 at first).
int ReadOr(const engXmlNode& node, const char* name, int previous) {
    int value = previous;
    node.GetAttributeInt(name, value);
    return value;
}

}  // namespace

// ---- engFont: life cycle ---------------------------------------------------------------------

engFont::~engFont() {
    // Handles outlive their font as invalid ones.
    for (engFontRef* ref : references) ref->font = nullptr;
    // With their font pointer cleared, handles destroyed later skip the font instead of reaching
    // into freed memory.
    references.clear();
    Release();
    // Release returns early for a font that is not valid, yet a failed LoadDescription may already
    // have created the picture. After a full Release the pointer is null and this does nothing.
    delete glyphImage;
    glyphImage = nullptr;
}

void engFont::Init() {
    if (valid) return;
    // LoadDescription keeps the current value when an attribute is missing, so both spacings need
    // a defined start.
    lineSpacing = 0;
    charSpacing = 0;
    // A failed load leaves the font invalid, so a later Init tries again.
    valid = LoadDescription(fileName.c_str());
}

void engFont::Release() {
    if (!valid) return;
    // Comes first because Unload still needs the picture that is deleted below.
    Unload();
    valid = false;
    glyphs.clear();
    glyphIndex.clear();
    substitutions.clear();
    quickGlyph.clear();
    quickKerning.clear();
    delete glyphImage;
    glyphImage = nullptr;
}

bool engFont::Load() {
    if (!valid) return false;
    if (loaded) return true;
    glyphImage->Load();
    // The loop after this line refreshes each handle's height from its scale, whether or not the
    // picture turned out valid.
    loaded = glyphImage->IsValid();
    for (engFontRef* ref : references) ref->UpdateHeightFromScale();
    return loaded;
}

// Drops just the picture's data. The parsed description stays, so Load can bring the font back
// without reading the XML again.
void engFont::Unload() {
    if (!loaded) return;
    glyphImage->Unload();
    loaded = false;
}

// The caller owns the handle; the font keeps a plain pointer and does not delete it.
engFontRef* engFont::CreateRef() {
    Load();
    // The handle enters the set in its constructor.
    return new engFontRef(this);
}

// ---- engFont: description files -----------------------------------------------------------

bool engFont::LoadDescription(const wchar_t* path) {
    engXml xml;
    if (!path || !xml.LoadFileWide(path) || !xml.root) return false;
    const engXmlNode& root = xml.root;
    root.GetAttribute("FontName", fontName);
    root.GetAttribute("Description", description);
    int flag = 0;
    // A missing flag repeats the one before it. The carried value is unmasked, while the stored
    // one keeps its low eight bits: 300 is stored as 44.
    for (int i = 0; i < 16; ++i) {
        const std::string name = "CharFlag" + IntToString(i);
        flag = ReadOr(root, name.c_str(), flag);
        charFlags[i] = flag & 0xFF;
    }
    charBorderLeft = ReadOr(root, "charBorderLeft", 0);
    charBorderRight = ReadOr(root, "charBorderRight", 0);
    charBorderUp = ReadOr(root, "charBorderUp", 0);
    charBorderDown = ReadOr(root, "charBorderDown", 0);
    fontHeight = ReadOr(root, "fontHeight", fontHeight);
    fontWidth = ReadOr(root, "fontWidth", fontWidth);
    fontWeight = ReadOr(root, "fontWeight", fontWeight);
    charSpacing = ReadOr(root, "charDx", charSpacing);
    lineSpacing = ReadOr(root, "lineDy", lineSpacing);
    imageWidth = ReadOr(root, "imgWidth", imageWidth);
    imageHeight = ReadOr(root, "imgHeight", imageHeight);

    glyphs.clear();
    glyphIndex.clear();
    // Attributes are inherited from character to character, so a file may list just what changes.
    // If code 65 gives w 10 and code 66 gives no w, both are 10 wide.
    FontGlyph previous;
    for (engXmlNode c = root.FirstChildElement("char"); c; c = c.NextSiblingElement("char")) {
        // Values are cut to the field widths.
        FontGlyph g;
        g.code = static_cast<uint16_t>(ReadOr(c, "code", previous.code));
        g.x = static_cast<uint16_t>(ReadOr(c, "x", previous.x));
        g.y = static_cast<uint16_t>(ReadOr(c, "y", previous.y));
        g.w = static_cast<uint8_t>(ReadOr(c, "w", previous.w));
        g.h = static_cast<uint8_t>(ReadOr(c, "h", previous.h));
        g.dx = ReadOr(c, "dx", previous.dx);
        g.dy = ReadOr(c, "dy", previous.dy);
        g.advance = static_cast<uint8_t>(ReadOr(c, "advx", previous.advance));
        // An index, not a pointer, since the vector may move its contents as it grows. If a code
        // appears twice the later glyph is the one found, though both stay in the list.
        glyphIndex[g.code] = static_cast<int>(glyphs.size());
        glyphs.push_back(g);
        previous = g;
    }

    kerning.clear();
    // Pairs inherit missing attributes from the pair before, as the characters do.
    FontKerningPair last;
    for (engXmlNode k = root.FirstChildElement("kerning"); k;
         k = k.NextSiblingElement("kerning")) {
        FontKerningPair pair;
        pair.first = static_cast<uint16_t>(ReadOr(k, "c1", last.first));
        pair.second = static_cast<uint16_t>(ReadOr(k, "c2", last.second));
        pair.offset = ReadOr(k, "offset", last.offset);
        kerning.push_back(pair);
        last = pair;
    }
    spaceWidth = ReadOr(root, "spaceWidth", spaceWidth);

    // The description, the substitution list and the picture share one base name: a path ending in
    // menu.fnt leads to menu.txt and to a picture named menu.
    std::wstring base = path;
    const size_t fnt = base.find(L".fnt");
    if (fnt != std::wstring::npos) base.erase(fnt);
    substitutions.clear();
    ReadSubstitutions(base + L".txt");
    // Must follow the glyphs, the kerning pairs and the substitutions, because the tables store
    // the answers that the lookups give at this moment.
    BuildQuickTables();

    delete glyphImage;
    glyphImage = new engImage();
    glyphImage->SetFileName(base);
    return glyphImage->IsValid();
}

// Each line lists characters and, as its last one, the character whose glyph stands in for them. A
// line "éè=e" maps both é and è to e. A file that does not open just means no substitutions.
void engFont::ReadSubstitutions(const std::wstring& path) {
    engTextFile file(path.c_str(), engFile::MODE_MEMORY);
    if (!file.IsOpen()) return;
    std::string bytes;
    while (!file.IsEof()) {
        file.ReadLine(bytes, -1);
        std::wstring line = TextConverter::Instance()->Utf8ToWide(bytes.c_str());
        const size_t first = line.find_first_not_of(L' ');
        if (first == std::wstring::npos) continue;
        // Trimming matters at the end above all: a trailing space would otherwise be taken as the
        // target.
        line = line.substr(first, line.find_last_not_of(L' ') - first + 1);
        const wchar_t target = line.back();
        // Codes above U+FFFF have no place in the 16-bit table.
        if (static_cast<uint32_t>(target) > 0xFFFF) continue;
        for (wchar_t c : line) {
            // Stopping at the target as well makes the equals sign optional and keeps a character
            // from being mapped to itself. When a character is listed twice, the later line wins.
            if (c == L'=' || c == target) break;
            if (c != L' ' && static_cast<uint32_t>(c) <= 0xFFFF)
                substitutions[static_cast<uint16_t>(c)] = static_cast<uint16_t>(target);
        }
    }
}

// Writes the attribute names that LoadDescription reads, with every value spelled out, so nothing
// relies on inheritance when the file is read back. Substitutions live in their own text file and
// are not written.
void engFont::SaveDescription(const wchar_t* path) {
    if (!path) return;
    engXml xml;
    engXmlNode& root = xml.CreateRoot("font");
    root.SetAttribute("FontName", fontName);
    root.SetAttribute("Description", description);
    for (int i = 0; i < 16; ++i)
        root.SetAttributeInt(("CharFlag" + IntToString(i)).c_str(), charFlags[i]);
    const std::pair<const char*, int> fields[] = {
        {"charBorderLeft", charBorderLeft}, {"charBorderRight", charBorderRight},
        {"charBorderUp", charBorderUp},     {"charBorderDown", charBorderDown},
        {"fontHeight", fontHeight},         {"fontWidth", fontWidth},
        {"fontWeight", fontWeight},         {"charDx", charSpacing},
        {"lineDy", lineSpacing},            {"imgWidth", imageWidth},
        {"imgHeight", imageHeight},         {"spaceWidth", spaceWidth}};
    for (const auto& field : fields) root.SetAttributeInt(field.first, field.second);
    for (const FontGlyph& g : glyphs) {
        engXmlNode c = root.AddChildElement("char");
        // LoadDescription does not read this attribute; it goes by code.
        if (g.code >= 32 && g.code <= 122) c.SetAttributeInt("c", g.code);
        c.SetAttributeInt("code", g.code);
        c.SetAttributeInt("x", g.x);
        c.SetAttributeInt("y", g.y);
        c.SetAttributeInt("w", g.w);
        c.SetAttributeInt("h", g.h);
        c.SetAttributeInt("dx", g.dx);
        c.SetAttributeInt("dy", g.dy);
        c.SetAttributeInt("advx", g.advance);
    }
    for (const FontKerningPair& pair : kerning) {
        engXmlNode k = root.AddChildElement("kerning");
        k.SetAttributeInt("c1", pair.first);
        k.SetAttributeInt("c2", pair.second);
        k.SetAttributeInt("offset", pair.offset);
    }
    xml.SaveWide(path);
}

// ---- engFont: lookups ------------------------------------------------------------------------

void engFont::BuildQuickTables() {
    // FindGlyph and Kerning answer from these tables whenever they are filled. Emptying them
    // forces the full search, and stale answers cannot leak into the new tables.
    quickGlyph.clear();
    quickKerning.clear();
    // Built aside and moved in at the end; a half-filled member table would be consulted by the
    // very lookups that fill it. An entry of -1 means no glyph.
    std::vector<int> glyphTable(kQuickGlyphs, -1);
    for (uint32_t code = 0; code < kQuickGlyphs; ++code) {
        // Substitutes are resolved here too, so a quick lookup needs no second step.
        if (const FontGlyph* g = FindGlyph(code)) glyphTable[code] = static_cast<int>(g - glyphs.data());
    }
    std::vector<int> kerningTable;
    if (!kerning.empty()) {
        // Filled by the search itself so that a file listing its pairs out of
        // order gives the same answers as before.
        kerningTable.resize(kQuickKerning * kQuickKerning);
        for (uint32_t first = 0; first < kQuickKerning; ++first)
            for (uint32_t second = 0; second < kQuickKerning; ++second)
                kerningTable[first * kQuickKerning + second] = Kerning(first, second);
    }
    quickGlyph = std::move(glyphTable);
    quickKerning = std::move(kerningTable);
}

// Returns a pointer into the glyph list, good until that list is cleared or reloaded. The order is
// quick table, own glyph, then substitute.
const FontGlyph* engFont::FindGlyph(uint32_t code) const {
    if (code < kQuickGlyphs && !quickGlyph.empty()) {
        const int index = quickGlyph[code];
        return index < 0 ? nullptr : &glyphs[static_cast<size_t>(index)];
    }
    // Without this test the cast below would wrap: 0x10041 would become 0x0041 and find the letter
    // A.
    if (code > 0xFFFF) return nullptr;
    auto it = glyphIndex.find(static_cast<uint16_t>(code));
    if (it == glyphIndex.end()) {
        auto substitute = substitutions.find(static_cast<uint16_t>(code));
        if (substitute == substitutions.end()) return nullptr;
        // One step only: a substitute that has no glyph itself is not replaced in turn.
        it = glyphIndex.find(substitute->second);
        if (it == glyphIndex.end()) return nullptr;
    }
    return &glyphs[static_cast<size_t>(it->second)];
}

// A character drawn through a substitute counts as present. The sign test keeps a negative code
// from turning into a huge unsigned one.
bool engFont::HasGlyph(int code) const { return code >= 0 && FindGlyph(static_cast<uint32_t>(code)); }

int engFont::Kerning(uint32_t first, uint32_t second) const {
    if (first < kQuickKerning && second < kQuickKerning && !quickKerning.empty())
        return quickKerning[first * kQuickKerning + second];
    if (kerning.empty()) return 0;
    // Binary search over the pairs as the file lists them.
    int low = 0;
    // The search expects pairs ordered by first, then second character. Among (65,86), (65,87),
    // (84,97), looking for (84,97) tests the middle pair, moves low to 2 and finds it. A pair that
    // is out of order may be missed and then counts as 0.
    int high = static_cast<int>(kerning.size()) - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const FontKerningPair& pair = kerning[static_cast<size_t>(middle)];
        if (pair.first == first && pair.second == second) return pair.offset;
        if (pair.first < first || (pair.first == first && pair.second < second))
            low = middle + 1;
        else
            high = middle - 1;
    }
    return 0;
}

// The first glyph in the file sets the line height for the whole font, so the order of the
// characters there matters. The fontHeight value serves just for a font without glyphs.
int engFont::GetLineHeight() const { return glyphs.empty() ? fontHeight : glyphs.front().h; }

// ---- engFont: measuring and drawing -----------------------------------------------------------

template <class Ch>
int engFont::WidthOf(const Ch* text) const {
    // Without the picture the width is 0, even though the glyph sizes are already known.
    if (!loaded) return 0;
    return Walk(*this, text, [](const Step&, int) {});
}

int engFont::GetTextWidth(const wchar_t* text) { return WidthOf(text); }
int engFont::GetTextWidth(const char* text) { return WidthOf(text); }

vec2<int> engFont::GetTextSize(const wchar_t* text) {
    return vec2<int>(GetTextWidth(text), GetLineHeight());
}

vec2<int> engFont::GetTextSize(const char* text) {
    return vec2<int>(GetTextWidth(text), GetLineHeight());
}

// Needs a loaded font, which the callers check. Quads are appended and the list is not cleared, so
// several strings can share it.
template <class Ch>
void engFont::QuadsOf(const vec2<float>& pos, const Ch* text, std::vector<QuadVertices>& quads) {
    const vec2<int>& picture = glyphImage->GetSize();
    const float tw = static_cast<float>(picture.x);
    const float th = static_cast<float>(picture.y);
    const int texture = glyphImage->GetTexture();
    Walk(*this, text, [&](const Step& step, int pen) {
        const FontGlyph* g = step.glyph;
        if (!g) return;
        // The glyph starts dx left of the pen. With pos.x 100, pen 20 and dx 2 it starts at 118;
        // this is also why the last glyph's advance in StepOf is w - dx.
        const float x0 = pos.x + static_cast<float>(pen - g->dx);
        const float y0 = pos.y + static_cast<float>(g->dy);
        const float x1 = x0 + g->w;
        const float y1 = y0 + g->h;
        // Pixels become fractions of the picture's real size, not of the imgWidth in the
        // description. In a picture 256 wide, a glyph at x 64 with w 16 spans 0.25 to 0.3125.
        const float u0 = g->x / tw, v0 = g->y / th;
        const float u1 = (g->x + g->w) / tw, v1 = (g->y + g->h) / th;
        QuadVertices q;
        q.vertices[0] = {x0, y0, u0, v0};
        q.vertices[1] = {x1, y0, u1, v0};
        q.vertices[2] = {x1, y1, u1, v1};
        q.vertices[3] = {x0, y1, u0, v1};
        q.texture = texture;
        quads.push_back(q);
    });
}

void engFont::BuildQuads(const vec2<float>& pos, const wchar_t* text,
                         std::vector<QuadVertices>* quads) {
    // A null list or an unloaded font leaves everything as it was.
    if (quads && loaded) QuadsOf(pos, text, *quads);
}

void engFont::BuildQuads(const vec2<float>& pos, const char* text,
                         std::vector<QuadVertices>* quads) {
    if (quads && loaded) QuadsOf(pos, text, *quads);
}

bool engFont::Draw(const vec2<float>& pos, const wchar_t* text) {
    if (!loaded) return false;
    std::vector<QuadVertices>& quads = SharedQuads();
    // The shared list still holds the previous text. Clearing it here lets one call below draw the
    // whole string.
    quads.clear();
    QuadsOf(pos, text, quads);
    DrawHelper::Instance()->DrawQuads(quads);
    return true;
}

bool engFont::Draw(const vec2<float>& pos, const char* text) {
    if (!loaded) return false;
    std::vector<QuadVertices>& quads = SharedQuads();
    quads.clear();
    QuadsOf(pos, text, quads);
    DrawHelper::Instance()->DrawQuads(quads);
    return true;
}

// The low four bits of align choose left, centre or right, and the four bits from bit 15 choose
// top, centre or bottom. 0x8001 centres both ways: in a rectangle at x 10, 100 wide, a text 40
// wide starts at 40. Text wider than the rectangle starts to the left of it when centred. Other
// values give coordinate 0, not the rectangle's edge.
template <class Ch>
vec2<float> engFont::AlignedOrigin(const FloatRect& rect, int align, const Ch* text) {
    const float tw = static_cast<float>(WidthOf(text));
    const float lh = static_cast<float>(GetLineHeight());
    vec2<float> origin;
    switch (align & 0xF) {
        case 0: origin.x = rect.x; break;
        case 1: origin.x = rect.x + (rect.width - tw) * 0.5f; break;
        case 2: origin.x = rect.x + rect.width - tw; break;
        default: origin.x = 0.0f;
    }
    switch ((align >> 15) & 0xF) {
        case 0: origin.y = rect.y; break;
        case 1: origin.y = rect.y + (rect.height - lh) * 0.5f; break;
        case 2: origin.y = rect.y + rect.height - lh; break;
        default: origin.y = 0.0f;
    }
    return origin;
}

bool engFont::DrawInRect(const FloatRect& rect, int align, const wchar_t* text) {
    // Position is all the rectangle decides; the text is neither wrapped nor shrunk to fit.
    return DrawTransformed(AlignedOrigin(rect, align, text), text, 0.0f, vec2<float>(1.0f, 1.0f));
}

bool engFont::DrawInRect(const FloatRect& rect, int align, const char* text) {
    return DrawTransformed(AlignedOrigin(rect, align, text), text, 0.0f, vec2<float>(1.0f, 1.0f));
}

void engFont::BuildQuadsInRect(const FloatRect& rect, int align, const wchar_t* text,
                               std::vector<QuadVertices>* quads) {
    BuildQuads(AlignedOrigin(rect, align, text), text, quads);
}

void engFont::BuildQuadsInRect(const FloatRect& rect, int align, const char* text,
                               std::vector<QuadVertices>* quads) {
    BuildQuads(AlignedOrigin(rect, align, text), text, quads);
}

// Draws glyph by glyph and moves its own pen along the rotated baseline. The pen offset from Walk
// is ignored, since it is unscaled, unrotated and whole pixels. The result tells just whether the
// font was loaded.
template <class Ch>
bool engFont::TransformedOf(const vec2<float>& pos, const Ch* text, float angle,
                            const vec2<float>& scale) {
    if (!loaded) return false;
    // Turning by 360 minus the angle reverses the sense of rotation. At angle 90, c is near 0 and
    // s near -1, so the pen moves towards smaller y.
    const float theta = 360.0f - angle;
    const float c = std::cos(theta * kRadiansPerDegree);
    const float s = std::sin(theta * kRadiansPerDegree);
    vec2<float> pen = pos;
    Walk(*this, text, [&](const Step& step, int) {
        // Kept as a float so that small scales do not lose pixels: an advance of 7 at scale 0.5
        // moves 3.5.
        const float along = step.scaled ? scale.x * static_cast<float>(step.advance)
                                        : static_cast<float>(step.advance);
        if (const FontGlyph* g = step.glyph) {
            const float dx = static_cast<float>(g->dx);
            const float dy = static_cast<float>(g->dy);
            // The glyph's offset (-dx, dy) is rotated with the baseline, then scaled. At angle 90,
            // dx 2 and dy 3 become +3 in x and +2 in y.
            const vec2<float> at(pen.x + (-dx * c - dy * s) * scale.x,
                                 pen.y + (dy * c - dx * s) * scale.y);
            const ImageRect source{g->x, g->y, g->w, g->h};
            glyphImage->DrawRegionTransformed(at, theta, scale,
                                              vec2<float>(g->w * 0.5f, g->h * 0.5f), source, 0);
        }
        pen.x += c * along;
        pen.y += s * along;
    });
    return true;
}

bool engFont::DrawTransformed(const vec2<float>& pos, const wchar_t* text, float angle,
                              const vec2<float>& scale) {
    return TransformedOf(pos, text, angle, scale);
}

bool engFont::DrawTransformed(const vec2<float>& pos, const char* text, float angle,
                              const vec2<float>& scale) {
    return TransformedOf(pos, text, angle, scale);
}

// ---- engFontRef -------------------------------------------------------------------------------

engFontRef::engFontRef(engFont* font_)
    : engColoredItem(TBaseColor<int>(255, 255, 255, 255)), font(font_) {
    // A handle may be made without a font; it stays invalid, draws nothing and measures 0 wide.
    if (!font) return;
    font->references.insert(this);
    font->Load();
    // Load refreshes the handles' heights, but returns early if the picture is already there, so a
    // later handle has to set its own.
    height = static_cast<float>(font->GetLineHeight()) * scaleY;
}

engFontRef::~engFontRef() {
    if (font) {
        // The handle must leave the set before the test, or the set would never be empty here. The
        // last one out frees the picture while the font stays usable.
        font->references.erase(this);
        if (font->references.empty()) font->Unload();
    }
    font = nullptr;
}

bool engFontRef::IsValid() const { return font && font->IsValid(); }

template <class Ch>
bool engFontRef::DrawWith(float x, float y, const Ch* text, int shadow) {
    if (!IsValid() || !g_Engine) return false;
    const vec2<float> scale(scaleX, scaleY);
    // The shadow goes first so that the text covers it. It is opaque black and sits 2 pixels right
    // and down, whatever the scale or the text's own alpha.
    if (shadow == 1) {
        g_Engine->SetColor(0, 0, 0, 255);
        font->DrawTransformed(vec2<float>(x + 2.0f, y + 2.0f), text, angle, scale);
    }
    // Set after the shadow, which has changed the engine's colour.
    g_Engine->SetColor(color.r, color.g, color.b, color.a);
    return font->DrawTransformed(vec2<float>(x, y), text, angle, scale);
}

// The overloads convert their coordinates step by step until they reach the float version, which
// hands over to DrawWith.
bool engFontRef::Draw(const vec2<float>& p, const wchar_t* text, int shadow) {
    return Draw(p.x, p.y, text, shadow);
}
bool engFontRef::Draw(const vec2<float>& p, const char* text, int shadow) {
    return Draw(p.x, p.y, text, shadow);
}
bool engFontRef::Draw(const vec2<int>& p, const wchar_t* text, int shadow) {
    return Draw(p.x, p.y, text, shadow);
}
bool engFontRef::Draw(const vec2<int>& p, const char* text, int shadow) {
    return Draw(p.x, p.y, text, shadow);
}
bool engFontRef::Draw(float x, float y, const wchar_t* text, int shadow) {
    return DrawWith(x, y, text, shadow);
}
bool engFontRef::Draw(float x, float y, const char* text, int shadow) {
    return DrawWith(x, y, text, shadow);
}
bool engFontRef::Draw(int x, int y, const wchar_t* text, int shadow) {
    return Draw(static_cast<float>(x), static_cast<float>(y), text, shadow);
}
bool engFontRef::Draw(int x, int y, const char* text, int shadow) {
    return Draw(static_cast<float>(x), static_cast<float>(y), text, shadow);
}

float engFontRef::GetTextWidth(const wchar_t* text) {
    return IsValid() ? static_cast<float>(font->GetTextWidth(text)) * scaleX : 0.0f;
}

float engFontRef::GetTextWidth(const char* text) {
    return IsValid() ? static_cast<float>(font->GetTextWidth(text)) * scaleX : 0.0f;
}

vec2<float> engFontRef::GetTextSize(const wchar_t* text) {
    // The height is the handle's own value and does not depend on the text; an empty string still
    // has it.
    return vec2<float>(GetTextWidth(text), height);
}

vec2<float> engFontRef::GetTextSize(const char* text) {
    return vec2<float>(GetTextWidth(text), height);
}

// Height and scale describe the same thing, so each setter updates the other. With a line height
// of 20, a height of 30 gives scale 1.5.
void engFontRef::SetHeight(float value) {
    if (value == height) return;
    height = value;
    if (IsValid()) UpdateScaleFromHeight();
}

void engFontRef::SetScale(float value) {
    if (value == scaleX) return;
    // Both axes take the same factor; at a line height of 20, scale 0.5 makes the height 10.
    scaleX = scaleY = value;
    if (IsValid()) UpdateHeightFromScale();
}

int engFontRef::UpdateScaleFromHeight() {
    const int lineHeight = font ? font->GetLineHeight() : 0;
    // A font without a height cannot be scaled to one.
    scaleX = scaleY = lineHeight > 0 ? height / static_cast<float>(lineHeight) : 1.0f;
    return lineHeight;
}

// Also called by engFont::Load for each registered handle. The return value is the unscaled line
// height, 0 without a font.
int engFontRef::UpdateHeightFromScale() {
    const int lineHeight = font ? font->GetLineHeight() : 0;
    height = static_cast<float>(lineHeight) * scaleY;
    return lineHeight;
}
