/*
 * Holds one value whose kind tells which of number, text and items counts. The setters clear the
 * old content before filling in the new, and the conversions switch on the kind, never changing
 * the value itself. Lists convert through their items, so nested lists recurse. Narrow text passes
 * through the TextConverter on its way in and out, while wide text is stored directly.
 */
#include "framework/core/TaggedValue.h"

#include <climits>
#include <cmath>

#include "Platform.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"

namespace {

// Only the letters A to Z of the text are folded, so the word must be given in lower case. "TRUE"
// matches "true", but "true1" does not, because the lengths must agree at the end.
bool EqualsIgnoreCase(const std::wstring& text, const wchar_t* word) {
    size_t i = 0;
    for (; word[i] != 0; ++i) {
        if (i >= text.size()) return false;
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != word[i]) return false;
    }
    return i == text.size();
}

// Leading blanks skipped, an optional sign, digits up to the first other
// character; 0 when nothing is readable. Limited to the int range.
int ReadDecimalInt(const std::wstring& text) {
    const long value = Platform::string_atoi(text.c_str(), 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Each byte becomes one wide character, which is right for ASCII only; UTF-8 text must go through
// the TextConverter.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

TaggedValue::TaggedValue(const int& value) : kind(KIND_INT) { number.asInt = value; }

TaggedValue::TaggedValue(const float& value) : kind(KIND_FLOAT) { number.asFloat = value; }

TaggedValue::TaggedValue(const char* text) : kind(KIND_TEXT) {
    this->text = TextConverter::Instance()->Utf8ToWide(text);
}

TaggedValue::TaggedValue(const TBaseColor<int>& color) : kind(KIND_LIST) {
    // Alpha is stored as the fourth item, so ToColor gives back all four components.
    items = {TaggedValue(color.r), TaggedValue(color.g), TaggedValue(color.b),
             TaggedValue(color.a)};
}

// The member initializers have already made this an empty value, so the assignment has a valid
// object to overwrite.
TaggedValue::TaggedValue(const TaggedValue& other) { *this = other; }

TaggedValue& TaggedValue::operator=(const TaggedValue& other) {
    if (this == &other) return *this;
    // Built aside first: other may be one of our own items.
    std::vector<TaggedValue> copies(other.items);
    kind = other.kind;
    number = other.number;
    text = WStringCopy(other.text);
    // This comes last because it destroys the old items, and other may be among them; its kind,
    // number and text have been read by now.
    items = std::move(copies);
    return *this;
}

void TaggedValue::Clear() {
    kind = KIND_EMPTY;
    // Int and float share these 32 bits, so a float reads as 0 as well.
    number.asInt = 0;
    text.clear();
    items.clear();
}

TaggedValue TaggedValue::FromBool(const bool& value) {
    TaggedValue v;
    v.SetBool(value);
    return v;
}

TaggedValue TaggedValue::FromString(const std::string& utf8) {
    TaggedValue v;
    v.SetUtf8Text(utf8);
    return v;
}

TaggedValue TaggedValue::FromWideString(const std::wstring& text) {
    TaggedValue v;
    v.kind = KIND_TEXT;
    v.text = text;
    return v;
}

TaggedValue TaggedValue::FromIntPair(const std::pair<int, int>& pair) {
    TaggedValue v;
    v.SetIntPair(pair);
    return v;
}

TaggedValue TaggedValue::FromList(const std::vector<TaggedValue>& values) {
    TaggedValue v;
    v.kind = KIND_LIST;
    v.items = values;
    return v;
}

void TaggedValue::SetBool(bool value) {
    // Without this, text or items of an earlier kind would stay behind in the value.
    Clear();
    kind = KIND_BOOL;
    number.asInt = value ? 1 : 0;
}

void TaggedValue::SetUtf8Text(const std::string& utf8) {
    Clear();
    kind = KIND_TEXT;
    text = TextConverter::Instance()->Utf8ToWide(utf8.c_str());
}

void TaggedValue::SetIntPair(const std::pair<int, int>& pair) {
    Clear();
    kind = KIND_LIST;
    items = {TaggedValue(pair.first), TaggedValue(pair.second)};
}

void TaggedValue::SetColor3(const TBaseColor3<int>& color) {
    Clear();
    kind = KIND_LIST;
    // With only three items, ToColor later fills in alpha 255.
    items = {TaggedValue(color.r), TaggedValue(color.g), TaggedValue(color.b)};
}

bool TaggedValue::ToBool(bool& out) const {
    switch (kind) {
        case KIND_BOOL:
        case KIND_INT:
            out = number.asInt != 0;
            return true;
        case KIND_FLOAT:
            out = number.asFloat != 0.0f;  // a NaN counts as true
            return true;
        case KIND_TEXT:
            if (EqualsIgnoreCase(text, L"true")) {
                out = true;
            } else if (EqualsIgnoreCase(text, L"false")) {
                out = false;
            } else {
                // Any other text counts as a number and is true from 1 upwards: "5" is true, "0",
                // "-3" and "abc" are false. An integer -3, in contrast, is true.
                out = ReadDecimalInt(text) >= 1;
            }
            return true;
        case KIND_LIST:
            // A list of one item stands for that item, at any depth. An empty list or one with
            // several items has no single value and fails.
            return items.size() == 1 && items[0].ToBool(out);
        default:
            return false;
    }
}

bool TaggedValue::ToInt(int& out) const {
    switch (kind) {
        case KIND_BOOL:
        case KIND_INT:
            out = number.asInt;
            return true;
        case KIND_FLOAT: {
            // Rounds to the nearest whole number with halves going up: 2.4 gives 2, 2.5 gives 3
            // and -2.5 gives -2.
            const float rounded = std::floor(number.asFloat + 0.5f);
            // No int stands for a NaN; beyond the int range the value is
            // limited rather than left to an undefined conversion.
            if (std::isnan(rounded)) return false;
            // The limit is 2^31 because INT_MAX has no exact float. The lower bound is exact and
            // still fits an int, hence the strict comparison there. Infinities end in these two
            // branches too.
            if (rounded >= 2147483648.0f) {
                out = INT_MAX;
            } else if (rounded < -2147483648.0f) {
                out = INT_MIN;
            } else {
                out = static_cast<int>(rounded);
            }
            return true;
        }
        case KIND_TEXT:
            // The check covers the whole text, so "12abc" fails instead of giving 12. "2.7" passes
            // and gives 2, since reading stops at the point, whereas a float 2.7 rounds to 3.
            if (!IsNumericWideText(text)) return false;
            out = ReadDecimalInt(text);
            return true;
        case KIND_LIST:
            return items.size() == 1 && items[0].ToInt(out);
        default:
            return false;
    }
}

bool TaggedValue::ToFloat(float& out) const {
    switch (kind) {
        case KIND_BOOL:
        case KIND_INT:
            // Above 2^24 a float can't hold every integer: 16777217 becomes 16777216.
            out = static_cast<float>(number.asInt);
            return true;
        case KIND_FLOAT:
            out = number.asFloat;
            return true;
        case KIND_TEXT:
            // An exponent form such as "1e5" is refused here because of its letter.
            if (!IsNumericWideText(text)) return false;
            out = Platform::string_atof(text.c_str());
            return true;
        case KIND_LIST:
            return items.size() == 1 && items[0].ToFloat(out);
        default:
            return false;
    }
}

bool TaggedValue::ToString(std::string& out) const {
    switch (kind) {
        case KIND_BOOL:
            out = number.asInt != 0 ? "true" : "false";
            return true;
        case KIND_INT:
            out = IntToString(number.asInt);
            return true;
        case KIND_FLOAT:
            out = FloatToString(number.asFloat);
            return true;
        case KIND_TEXT:
            out = TextConverter::Instance()->WideToUtf8(text.c_str());
            return true;
        case KIND_LIST: {
            // Joined aside so that out stays untouched when a later item fails. The items 1, true
            // and "a" give "1|true|a"; an empty list gives an empty text and succeeds, but one
            // empty value inside makes the whole list fail.
            std::string joined;
            for (size_t i = 0; i < items.size(); ++i) {
                std::string part;
                if (!items[i].ToString(part)) return false;
                if (i > 0) joined += '|';
                joined += part;
            }
            out = std::move(joined);
            return true;
        }
        default:
            return false;
    }
}

bool TaggedValue::ToWideString(std::wstring& out) const {
    switch (kind) {
        case KIND_BOOL:
        case KIND_INT:
        case KIND_FLOAT: {
            // Numbers and the two words are plain ASCII.
            std::string narrow;
            // The result needs no check, as ToString succeeds for these three kinds.
            ToString(narrow);
            out = Widen(narrow);
            return true;
        }
        case KIND_TEXT:
            // Handed over without the engine's conversion, so the converter's length limit doesn't
            // apply, unlike in ToString.
            out = text;
            return true;
        case KIND_LIST: {
            std::wstring joined;
            for (size_t i = 0; i < items.size(); ++i) {
                std::wstring part;
                if (!items[i].ToWideString(part)) return false;
                if (i > 0) joined += L'|';
                joined += part;
            }
            out = std::move(joined);
            return true;
        }
        default:
            return false;
    }
}

bool TaggedValue::ToColor(TBaseColor<int>& out) const {
    if (kind != KIND_LIST || items.size() < 3) return false;
    if (!items[0].ToInt(out.r)) return false;
    if (!items[1].ToInt(out.g)) return false;
    if (!items[2].ToInt(out.b)) return false;
    // A fourth item that is present must convert; 255 replaces a missing alpha, not an unreadable
    // one. Items after the fourth are ignored.
    if (items.size() >= 4) return items[3].ToInt(out.a);
    out.a = 255;
    return true;
}

bool TaggedValue::ToCell(std::pair<int, int>& out) const {
    // A boolean is refused here, although ToInt would accept it. A float 3.9 gives the cell (4,
    // 4), the text "3.9" gives (3, 3).
    switch (kind) {
        case KIND_INT:
        case KIND_FLOAT:
        case KIND_TEXT: {
            int value = 0;
            if (!ToInt(value)) return false;
            out = {value, value};
            return true;
        }
        case KIND_LIST: {
            if (items.size() < 2) return false;
            // Both coordinates are read into locals first, so out is unchanged if the second one
            // fails.
            int x = 0, y = 0;
            if (!items[0].ToInt(x) || !items[1].ToInt(y)) return false;
            out = {x, y};
            return true;
        }
        default:
            return false;
    }
}

bool TaggedValue::ToList(std::vector<TaggedValue>& out) const {
    // A single value is not wrapped into a list of one.
    if (kind != KIND_LIST) return false;
    out = items;
    return true;
}

void TaggedValue::AssignReplace(TaggedValue& target, const TaggedValue& source) {
    if (&target == &source) return;
    // The full copy exists before target changes, so source may be destroyed along with target's
    // old items.
    TaggedValue copy;
    copy.kind = source.kind;
    copy.number = source.number;
    copy.text = source.text;
    copy.items = source.items;
    target = std::move(copy);
}

bool IsNumericWideText(const std::wstring& text) {
    // The loop would let an empty text through, and ToInt would then report 0 instead of failing.
    if (text.empty()) return false;
    for (wchar_t c : text) {
        const bool digit = c >= L'0' && c <= L'9';
        // Only the characters are tested, not their order, so "1-2" and "." pass as well.
        if (!digit && c != L'+' && c != L'-' && c != L'.') return false;
    }
    return true;
}
