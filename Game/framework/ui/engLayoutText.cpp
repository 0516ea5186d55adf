/*
 * Turns a marked-up string into styled runs, wraps and places them, and draws them with one font.
 * Rebuild is the full path: FillArguments puts the arguments in, BuildRuns cuts the result at its
 * tags, AddRun wraps each piece into runs, Layout measures and places these, and ApplyExpand
 * passes the content size on. A change that moves text without rewrapping it needs Layout alone,
 * which works out every run's box anew. AddRun wraps with the text scale it finds, while Layout
 * sets that scale afresh before measuring. Without a font, runs are still made but neither placed
 * nor drawn.
 */
#include "framework/ui/engLayoutText.h"

#include <algorithm>
#include <cmath>

#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/StringTable.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"
#include "framework/media/engFont.h"
#include "framework/media/engOBB.h"

namespace {

constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;
constexpr float kDefaultSide = 30.0f;
// Stand for a literal argument's '<' and '%' until its runs are made
// (private-use code points).
constexpr wchar_t kLiteralOpen = 0xE000;
// Neither code point may occur in ordinary text, since AddRun turns each one it meets back into
// its character.
constexpr wchar_t kLiteralPercent = 0xE001;

// The name cut as the registry cuts tag names.
std::string TagName(const std::string& lowered) {
    return lowered.substr(0, FontRegistry::TAG_NAME_LENGTH);
}

// The hash rejects most tags cheaply and the name then settles equal hashes. The name passed in
// must already be lowered and cut, because just the tag's own name is lowered here.
bool SameTag(const ColorTag& tag, const std::string& name) {
    if (tag.hash != FontRegistry::TagHash(name.c_str())) return false;
    std::string own = tag.name;
    StringToLower(own);
    return own == name;
}

}  // namespace

engLayoutText::engLayoutText() {
    size = vec2<float>(kDefaultSide, kDefaultSide);
    box.SetSize(size);
    flags &= ~((1u << FLAG_UPDATES) | (1u << FLAG_TRACKS_POINTER) | (1u << FLAG_TAKES_PRESS));
    flags |= 1u << FLAG_FITS_CONTENT;
    // Untagged text is drawn in the base style, so it starts with the object's own colour;
    // OnColorChanged keeps the two equal later.
    baseStyle.color = TBaseColor3<int>(color.r, color.g, color.b);
}

// ---- Attributes ---------------------------------------------------------------------

void engLayoutText::LoadFromXml(const engXmlNode& element) {
    // The fields are set directly and not through their setters, which would rebuild the runs once
    // per attribute.
    engLayoutObject::LoadFromXml(element);
    element.GetAttributeInt("align", align);
    element.GetAttributeInt("width", width);
    element.GetAttributeInt("height", height);
    element.GetAttributeInt("string", stringId);
    int shadow = 0;
    // When a "shadow" value is found it wins: effectType and effectValue are then not read, even
    // if the value is zero or less and sets no effect.
    if (element.GetAttributeInt("shadow", shadow)) {
        if (shadow > 0) {
            effectType = EFFECT_SHADOW;
            effectValue = shadow;
        }
    } else {
        element.GetAttributeInt("effectType", effectType);
        element.GetAttributeInt("effectValue", effectValue);
    }
    element.GetAttributeInt("expand", expand);
    element.GetAttributeInt("spacing", spacing);
    // The same split as in SetExpand: modes 0, 4 and 5 keep the flag set by the constructor, other
    // modes clear it.
    if (expand != 0 && expand != 4 && expand != 5) flags &= ~(1u << FLAG_FITS_CONTENT);
    if (usesStringId && stringId >= 0) text = TableText(stringId);
    std::string wanted;
    // The font comes last because SetFont rebuilds at once and needs the width, height and text
    // read above. A name equal to the current one changes nothing, and the font is then looked up
    // by OnLoad.
    if (element.GetAttribute("font", wanted)) SetFont(wanted.c_str());
}

// Font and alignment are written each time, the rest when it departs from its starting value. A
// shadow is stored as effectType and effectValue, whichever attribute it was loaded from, and the
// value is dropped when there is no effect.
void engLayoutText::SaveOwnAttributes(engXmlNode& element) {
    element.SetAttribute("font", fontName);
    element.SetAttributeInt("align", align);
    if (width > 0) element.SetAttributeInt("width", width);
    if (height > 0) element.SetAttributeInt("height", height);
    if (stringId >= 0) element.SetAttributeInt("string", stringId);
    if (effectType != EFFECT_NONE) {
        element.SetAttributeInt("effectType", effectType);
        if (effectValue > 0) element.SetAttributeInt("effectValue", effectValue);
    }
    if (expand > 0) element.SetAttributeInt("expand", expand);
    if (spacing != 0) element.SetAttributeInt("spacing", spacing);
}

// ---- Life ---------------------------------------------------------------------------

std::wstring engLayoutText::TableText(int id) { return StringTable::Instance()->GetText(id); }

// Keeps a font that SetFont has already found. If the registry gives none, it fails before any run
// is made. Text that follows the table is read again, so an entry changed since LoadFromXml is
// shown.
bool engLayoutText::OnLoad() {
    if (!font) {
        font = FontRegistry::Instance()->GetFont(fontName.c_str());
        if (!font) return false;
    }
    if (usesStringId) text = TableText(stringId);
    Rebuild();
    return true;
}

// Text set by code has no table entry to read again, and without a font the text is left for
// OnLoad to fetch.
void engLayoutText::RefreshText() {
    if (!font || !usesStringId) return;
    text = TableText(stringId);
    UpdateTextScale();
    Rebuild();
}

// Kinds from KIND_VALUE upwards stand for the arguments, counted from 1: KIND_VALUE is "%1" and
// KIND_VALUE + 2 is "%3". A value that converts to a wide string sets the argument; otherwise the
// request is taken as a question and the current text is posted back.
bool engLayoutText::OnRequest(const engLayoutRequest& request) {
    if (request.kind < engLayoutRequest::KIND_VALUE) return false;
    const int n = request.kind - (engLayoutRequest::KIND_VALUE - 1);
    std::wstring value;
    if (request.value.ToWideString(value))
        SetArgument(n, value.c_str());
    else
        PostEvent(engLayoutRequest::KIND_VALUE, TaggedValue::FromWideString(GetArgument(n)));
    return true;
}

// A colour changes no widths, so the runs are patched in place and not rebuilt. Each run holds its
// own copy of its style, so both need the new colour: the base style for later runs and the copies
// for those already made.
void engLayoutText::OnColorChanged() {
    const TBaseColor3<int> own(color.r, color.g, color.b);
    baseStyle.color = own;
    for (Run& run : runs)
        if (!(run.style.flags & ColorTag::HAS_COLOR)) run.style.color = own;
}

// ---- Setters ------------------------------------------------------------------------

void engLayoutText::SetFont(const char* wanted) {
    const char* value = wanted ? wanted : "";
    // Null counts as the empty name.
    if (fontName == value) return;
    fontName = value;
    font = FontRegistry::Instance()->GetFont(value);
    // The scale depends on the new font's line height and AddRun wraps with it, so it must be set
    // before the rebuild.
    UpdateTextScale();
    Rebuild();
}

// align packs two fields: the horizontal one in bits 0 to 3 and the vertical one in bits 15 to 18,
// which 0x78000 covers. Horizontal 1 with vertical 2 gives 1 + 65536 = 65537. The new value is
// added unmasked, so it must stay within 0..15.
void engLayoutText::SetHAlign(int h) { SetAlign(h + (align & 0x78000)); }

void engLayoutText::SetVAlign(int v) { SetAlign((v << 15) | (align & 0xF)); }

// Alignment moves the runs but leaves the line breaks as they are, so no rebuild is needed.
void engLayoutText::SetAlign(int value) {
    if (value == align) return;
    align = value;
    Layout();
}

void engLayoutText::SetWidth(int value) {
    if (value == width) return;
    width = value;
    Rebuild();
}

void engLayoutText::SetHeight(int value) {
    if (value == height) return;
    height = value;
    UpdateTextScale();
    Rebuild();
}

void engLayoutText::SetText(const wchar_t* value) {
    const wchar_t* wanted = value ? value : L"";
    if (text == wanted) return;
    text = wanted;
    Rebuild();
    if (usesStringId) StringTable::Instance()->SetText(stringId, text);
}

void engLayoutText::SetStringId(int id) {
    if (usesStringId) {
        // Checked before the same id: a fresh object (id -1) must be able to
        // leave the table to code-set text.
        if (id < 0) {
            usesStringId = false;
            stringId = id;
            text.clear();
            Rebuild();
            return;
        }
        if (id == stringId) return;
    } else {
        // The text is already set by code; a further negative id must not clear it.
        if (id < 0) return;
        usesStringId = true;
    }
    stringId = id;
    text = TableText(id);
    Rebuild();
}

void engLayoutText::SetEffectValue(int value) { effectValue = std::clamp(value, 0, 255); }

void engLayoutText::SetArgument(int n, const wchar_t* value) {
    arguments[n] = value ? value : L"";
    // Drops an earlier literal mark, so tags and "%n" in the new text count again.
    literalArguments.erase(n);
    Rebuild();
}

void engLayoutText::SetLiteralArgument(int n, const wchar_t* value) {
    arguments[n] = value ? value : L"";
    literalArguments[n] = true;
    Rebuild();
}

const wchar_t* engLayoutText::GetArgument(int n) const {
    const auto found = arguments.find(n);
    return found == arguments.end() ? L"" : found->second.c_str();
}

// Modes 1 to 3 fit the box to the content in ApplyExpand; mode 4 instead fits the text to the box
// in Layout, so the switch to it needs a new layout to show.
void engLayoutText::SetExpand(int mode) {
    if (mode == expand) return;
    expand = mode;
    ApplyExpand();
    switch (mode) {
        case 0:
            SetSize(kDefaultSide, kDefaultSide);
            SetFlag(FLAG_FITS_CONTENT, true);
            break;
        case 1:
        case 2:
        case 3: SetFlag(FLAG_FITS_CONTENT, false); break;
        case 4:
        case 5:
            SetFlag(FLAG_FITS_CONTENT, true);
            Layout();
            break;
        default: SetFlag(FLAG_FITS_CONTENT, false); break;
    }
}

// Layout goes first: the spacing changes the content height that ApplyExpand hands on.
void engLayoutText::SetSpacing(int value) {
    if (value == spacing) return;
    spacing = value;
    Layout();
    ApplyExpand();
}

// Mode 0 reports the content size as event 10, modes 1, 2 and 3 make the box follow the content's
// width, height or both, and other modes leave the box alone. The content size is the one from the
// last Layout, so this belongs after it.
void engLayoutText::ApplyExpand() {
    switch (expand) {
        case 0:
            PostEvent(10, TaggedValue::FromList({TaggedValue(contentWidth), TaggedValue(contentHeight)}));
            break;
        case 1: SetSize(contentWidth, kDefaultSide); break;
        case 2: SetSize(kDefaultSide, contentHeight); break;
        case 3: SetSize(contentWidth, contentHeight); break;
        default: break;
    }
}

// A height of 24 with a font line of 32 gives a scale of 0.75; a height below 1 keeps 1.0. Setting
// both scales again also undoes the shrink that Layout applies in expand mode 4.
void engLayoutText::UpdateTextScale() {
    // A font without a line height would make the scale infinite.
    const int lineHeight = font ? font->GetLineHeight() : 0;
    const float scale = height >= 1 && lineHeight > 0
                            ? static_cast<float>(height) / static_cast<float>(lineHeight)
                            : 1.0f;
    textScaleX = textScaleY = scale;
}

// ---- Runs ---------------------------------------------------------------------------

void engLayoutText::Rebuild() {
    // AddRun carries this width from piece to piece, so a fresh set of runs must start from zero.
    lineWidth = 0.0f;
    runs.clear();
    BuildRuns(FillArguments(text));
    Layout();
    ApplyExpand();
}

// Each replacement works on the result of those before it, so a plain argument may itself hold a
// higher "%n": with 1 = "%2 gold" and 2 = "50", "%1" becomes "%2 gold" and then "50 gold". A lower
// number inside a later argument stays as it is.
std::wstring engLayoutText::FillArguments(const std::wstring& source) const {
    std::wstring work = source;
    for (const auto& [n, replacement] : arguments) {
        if (!literalArguments.count(n)) {
            WStringReplaceAll(work, L"%" + std::to_wstring(n), replacement);
            continue;
        }
        // Its '<' and '%' stand for themselves: kept from the tag parser and
        // from the arguments replaced after it.
        std::wstring kept = replacement;
        // Works on a copy, so GetArgument still returns the text as it was given.
        for (wchar_t& letter : kept) {
            if (letter == L'<') letter = kLiteralOpen;
            if (letter == L'%') letter = kLiteralPercent;
        }
        WStringReplaceAll(work, L"%" + std::to_wstring(n), kept);
    }
    return work;
}

void engLayoutText::BuildRuns(std::wstring work) {
    // Without markup the tags show as plain text, but the piece still goes through AddRun for
    // wrapping and to restore the literal characters.
    if (!markup) {
        AddRun(work.c_str(), baseStyle);
        return;
    }
    // The loop keeps the text not yet made into runs in work and takes at least one '<' out per
    // pass, so it ends. With "b" a known tag, "a<b>c</b>d" gives "a" in the base style, "c" in the
    // style of "b" and "d" in the base style again.
    styleStack.assign(1, baseStyle);
    for (;;) {
        const size_t open = work.find(L'<');
        if (open == std::wstring::npos) break;
        const size_t close = work.find(L'>', open + 1);
        if (close == std::wstring::npos) {
            // A '<' with no '>' after it is dropped and the text around it is shown: "2 < 3" loses
            // the sign and keeps both blanks.
            work.erase(open, 1);
            continue;
        }
        std::string tag = TextConverter::Instance()->WideToUtf8(
            work.substr(open + 1, close - open - 1).c_str());
        StringToLower(tag);
        work.erase(open, close - open + 1);
        // The text before the tag is made into runs before the tag acts, so it takes the style in
        // force up to that point.
        if (open > 0) {
            AddRun(work.substr(0, open).c_str(), styleStack.back());
            work.erase(0, open);
        }
        if (tag.empty()) continue;
        if (tag == "br") {
            NewLine();
        } else if (tag[0] == '/') {
            // "</>" names nothing: the base style at the bottom always stays.
            const std::string closing = TagName(tag.substr(1));
            if (closing.empty()) continue;
            // The search runs from the bottom, so of two open styles with one name the outer one
            // goes first. Text uses the top of the stack alone: closing a style further down
            // leaves the current one in force.
            for (size_t i = 1; i < styleStack.size(); ++i) {
                if (SameTag(styleStack[i], closing)) {
                    styleStack.erase(styleStack.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
        } else if (const ColorTag* found = FontRegistry::Instance()->FindColorTag(TagName(tag).c_str())) {
            // The tag's style replaces the one below it as a whole; nothing is merged. An unknown
            // tag has already been cut from the text and changes nothing.
            styleStack.push_back(*found);
        }
    }
    // Made even when nothing is left, so there is at least one run, and a text ending in "<br>"
    // gets an empty run for its last line.
    AddRun(work.c_str(), styleStack.back());
}

void engLayoutText::AddRun(const wchar_t* piece, const ColorTag& style) {
    std::wstring rest = piece ? piece : L"";
    // Restored before anything is measured, so the widths are those of the characters shown.
    std::replace(rest.begin(), rest.end(), kLiteralOpen, L'<');
    std::replace(rest.begin(), rest.end(), kLiteralPercent, L'%');
    auto append = [this, &style](std::wstring runText, bool endsLine) {
        Run run;
        run.text = std::move(runText);
        run.style = style;
        run.endsLine = endsLine;
        runs.push_back(std::move(run));
    };
    // Without a font nothing can be measured, and width 0 means no wrapping: the piece stays one
    // run.
    if (!font || width == 0) {
        append(std::move(rest), false);
        return;
    }
    const float sx = textScaleX;
    const float limit = static_cast<float>(width);
    auto widthOf = [this](const std::wstring& s) {
        return static_cast<float>(font->GetTextWidth(s.c_str()));
    };
    auto prefixWidth = [&](size_t count) {
        // lineWidth is kept in the font's unscaled units, so the scale is applied to the sum.
        return (lineWidth + widthOf(rest.substr(0, count))) * sx;
    };
    for (;;) {
        // The break is looked for before the whole rest is measured: measuring
        // the rest for every line made long texts cost the square of their length.
        size_t breakAt = 0;  // none
        bool crossed = false;
        if (LanguageWrapsAnywhere) {
            // The line keeps the character that crosses the width.
            for (size_t k = 1; k < rest.size(); ++k) {
                // With characters 10 wide, an empty line and a width of 35, the first prefix past
                // 36 has four characters, so the line takes four and is 40 wide.
                if (prefixWidth(k) > limit + 1.0f) {
                    breakAt = k;
                    crossed = true;
                    break;
                }
            }
        } else {
            // Before the last space that still fits.
            for (size_t d = rest.find(L' '); d != std::wstring::npos; d = rest.find(L' ', d + 1)) {
                // A blank at the very front is no break, since a breakAt of 0 stands for none.
                // With characters 10 wide and a width of 60, "aaa bbb ccc" breaks after "aaa", as
                // "aaa bbb" would need 70, and then after "bbb" for the same reason.
                if (d == 0) continue;
                if (prefixWidth(d) > limit + 1.0f) {
                    crossed = true;
                    break;
                }
                breakAt = d;
            }
        }
        // A prefix that crossed the limit already proves the rest too wide, so the whole rest is
        // measured just when none did.
        if (!crossed && (lineWidth + widthOf(rest)) * sx <= limit) break;
        // With no break point the run before, if there is one, ends its line and the rest goes
        // whole onto the next. A single word longer than the width therefore stays in one piece
        // and sticks out.
        if (breakAt < 1) {
            if (!runs.empty()) {
                runs.back().endsLine = true;
                lineWidth = 0.0f;
                // If the rest is all blanks the search finds nothing, and the minimum then takes
                // its full length.
                rest.erase(0, std::min(rest.find_first_not_of(L' '), rest.size()));
            }
            break;
        }
        std::wstring line = rest.substr(0, breakAt);
        lineWidth = 0.0f;
        if (LanguageWrapsAnywhere) {
            WStringTrim(line);
            rest.erase(0, breakAt);
            WStringTrim(rest);
        } else {
            // The blank at the break goes with neither line; the next one starts at the word after
            // it.
            rest.erase(0, breakAt + 1);
        }
        append(std::move(line), true);
    }
    // The last part leaves its line open, so the next piece continues after it and counts its
    // width.
    lineWidth += widthOf(rest);
    append(std::move(rest), false);
}

void engLayoutText::NewLine() {
    // Marks the last run and adds none, so a "<br>" before any text or straight after another
    // opens no blank line.
    if (!runs.empty()) runs.back().endsLine = true;
    lineWidth = 0.0f;
}

// ---- Layout -------------------------------------------------------------------------

void engLayoutText::MeasureRuns(float sx, float sy, float space, float& maxWidth,
                                float& totalHeight) {
    // Places each run from the left of its line and the top of the block, before any alignment or
    // world transform. The font must be set.
    lineWidths.clear();
    maxWidth = 0.0f;
    totalHeight = 0.0f;
    float pen = 0.0f;
    for (size_t i = 0; i < runs.size(); ++i) {
        Run& run = runs[i];
        const vec2<int> measured = font->GetTextSize(run.text.c_str());
        float h = static_cast<float>(measured.y) * sy;
        float w = static_cast<float>(measured.x) * sx;
        float dy = 0.0f;
        if (run.style.flags & ColorTag::HAS_SCALE) {
            // Centres a scaled run on its plain height: with h 20, sy 1 and a style scale of 1.5
            // the offset is (30 - 20) * -1 * 0.5 = -5, so the run reaches from -5 to 25 around the
            // plain 0 to 20.
            dy = (run.style.scale * h - h) * (-sy) * 0.5f;
            h *= run.style.scale;
            w *= run.style.scale;
        }
        run.x = pen;
        run.y = totalHeight + dy;
        run.w = w;
        run.h = h;
        pen += w;
        if (run.endsLine) {
            lineWidths.push_back(pen);
            maxWidth = std::max(maxWidth, pen);
            pen = 0.0f;
            // A line is as high as the run that ends it. Spacing is added between lines and not
            // after the last run: two lines of 20 with spacing 4 come to 44.
            totalHeight += static_cast<float>(spacing) + h;
        } else if (i + 1 == runs.size()) {
            lineWidths.push_back(pen);
            maxWidth = std::max(maxWidth, pen);
            totalHeight += h;
        } else if (!run.text.empty() && run.text.back() != L' ') {
            // The next run starts one space width further left.
            pen -= space;
        }
    }
}

vec2<float> engLayoutText::WorldRotateScale(float x, float y) const {
    // The point is turned first and scaled along the world axes afterwards: at 90 degrees and
    // scale 1, (10, 0) becomes (0, -10).
    const float a = world.GetAngle() * kRadiansPerDegree;
    const float co = std::cos(a);
    const float si = std::sin(a);
    const vec2<float>& s = world.GetScale();
    return vec2<float>(s.x * (co * x + si * y), s.y * (-si * x + co * y));
}

void engLayoutText::Layout() {
    // Cleared first, so a text without a font reports no parts.
    glyphCount = 0;
    if (!font) return;
    // Starts from the unshrunk scale; otherwise each call in expand mode 4 would shrink what the
    // last one had shrunk already.
    UpdateTextScale();
    const float bw = size.x;
    const float bh = size.y;
    // Positions are relative to the box's centre, so the text starts at its top left corner, half
    // a size away.
    vec2<float> origin(-bw * 0.5f, -bh * 0.5f);
    const float space = static_cast<float>(font->GetTextWidth(L" ")) * textScaleX;
    float maxWidth = 0.0f;
    float totalHeight = 0.0f;
    MeasureRuns(textScaleX, textScaleY, space, maxWidth, totalHeight);
    if (expand == 4) {
        const float boxW = std::max(bw, kDefaultSide);
        const float boxH = std::max(bh, kDefaultSide);
        // One shrink: the spacing does not shrink, so measuring again until
        // it fits might never end.
        if (maxWidth > boxW || totalHeight > boxH) {
            // The worse of the two ratios decides: content of 200 by 40 in a box of 100 by 50
            // gives the larger of 0.8 and 2, so the scale is halved.
            const float m = std::max(totalHeight / boxH, maxWidth / boxW);
            textScaleX /= m;
            textScaleY /= m;
            MeasureRuns(textScaleX, textScaleY, space, maxWidth, totalHeight);
        }
    }
    const int h = align & 0xF;
    const int v = (align >> 15) & 0xF;
    // 1 centres the block and 2 moves it to the far side; other values leave it at the left or
    // top. The block may be larger than the box, and the shift is then negative.
    if (h == 1) origin.x += (bw - maxWidth) * 0.5f;
    if (h == 2) origin.x += bw - maxWidth;
    if (v == 1) origin.y += (bh - totalHeight) * 0.5f;
    if (v == 2) origin.y += bh - totalHeight;

    const vec2<float>& worldScale = world.GetScale();
    size_t line = 0;
    int glyphs = 0;
    for (Run& run : runs) {
        const float lw = line < lineWidths.size() ? lineWidths[line] : 0.0f;
        // The origin aligns the block by its widest line and this offset aligns each line within
        // it. For a centred line of 50 in a block of 80 and a box of 100, the shifts of 10 and 15
        // add up to the 25 that centre the line.
        const float offset = h == 1 ? (maxWidth - lw) * 0.5f : h == 2 ? maxWidth - lw : 0.0f;
        const vec2<float> placed =
            WorldRotateScale(run.x + offset + origin.x, run.y + origin.y);
        // Overwriting the box is sound because MeasureRuns has just set it afresh, so repeated
        // layouts do not add up.
        run.x = placed.x;
        run.y = placed.y;
        run.w *= worldScale.x;
        run.h *= worldScale.y;
        if (run.endsLine) ++line;
        glyphs += static_cast<int>(run.text.size());
    }
    contentWidth = maxWidth;
    contentHeight = totalHeight;
    // OnDraw draws each run twice when there is a shadow, so its characters count double.
    glyphCount = effectType == EFFECT_SHADOW ? glyphs * 2 : glyphs;
    OnLaidOut();
}

// ---- Drawing ------------------------------------------------------------------------

void engLayoutText::OnDraw() {
    if (!font) return;
    const vec2<float> p = world.GetPosition();
    const float a = world.GetAngle();
    const vec2<float>& worldScale = world.GetScale();
    // Turned and scaled like the text, so the shadow keeps its place relative to the letters when
    // the object rotates.
    const vec2<float> shadowShift = WorldRotateScale(2.0f, 2.0f);
    for (const Run& run : runs) {
        vec2<float> scale(worldScale.x * textScaleX, worldScale.y * textScaleY);
        if (run.style.flags & ColorTag::HAS_SCALE) {
            scale.x *= run.style.scale;
            scale.y *= run.style.scale;
        }
        const vec2<float> pos(run.x + p.x, run.y + p.y);
        if (effectType != EFFECT_NONE) {
            int shade = effectValue;
            if (run.style.flags & ColorTag::HAS_EFFECT) shade += run.style.effect;
            // The shadow is black, with the effect value plus the tag's own as its opacity; 200
            // and 100 are held at 255. It is drawn before the text so that the text lies on top.
            ApplyDrawColor(TBaseColor<int>(0, 0, 0, std::clamp(shade, 0, 255)));
            if (effectType == EFFECT_SHADOW)
                font->DrawTransformed(vec2<float>(pos.x + shadowShift.x, pos.y + shadowShift.y),
                                      run.text.c_str(), a, scale);
        }
        // Set for each run, since the shadow and the run before may have left another draw colour.
        if (run.style.flags & ColorTag::HAS_COLOR)
            ApplyDrawColor(TBaseColor<int>(run.style.color.r, run.style.color.g, run.style.color.b, 255));
        else
            ApplyDrawColor();
        font->DrawTransformed(pos, run.text.c_str(), a, scale);
    }
}

void engLayoutText::OnDrawContent() {
    const int h = align & 0xF;
    if (width < 1 || h > 2 || !g_Engine) return;
    const float extra = static_cast<float>(width) - size.x;
    // Lines the wrap outline up with the aligned side of the box: a width of 300 on a box of 200
    // is shifted by 50 for left alignment, so it spans -100 to 200 and shares the box's left edge.
    // Right alignment mirrors this and centred text needs no shift.
    const float shift = h == 0 ? extra * 0.5f : h == 2 ? -extra * 0.5f : 0.0f;
    engOBB outline;
    outline.SetSize(static_cast<float>(width), size.y);
    outline.Update(Matrix3::Translation(vec2<float>(shift, 0.0f)).Multiply(GetWorldMatrix()));
    g_Engine->SetColor(200, 0, 200, 255);
    outline.Draw();
}
