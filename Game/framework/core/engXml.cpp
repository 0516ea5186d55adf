/*
 * Reads, edits and writes XML on top of TinyXML. Loading brings a whole file into memory, parses
 * it and leaves root on the first element; from there nodes find attributes by name and turn their
 * text into numbers, lists or colours, while the setters build the same text from values. Node
 * handles point into the document's tree, so they hold only until it is cleared or parsed again.
 * Saving prints the tree to memory first and only then replaces the target file. Parse errors and
 * saves that fail after opening a file also leave a numbered dump.
 */
#include "framework/core/engXml.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <initializer_list>
#include <locale.h>
#include <memory>
#include <new>

#include "Platform.h"
#include "TinyXmlGuard.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engFile.h"
#include "framework/core/engLog.h"
#include "framework/core/engTextFile.h"

namespace {

// Both limits serve the wide reader and the wide writer alike, so a text cut on writing is not cut
// further on reading.
constexpr size_t MAX_ATTRIBUTE_BYTES = 1023;
constexpr size_t MAX_ATTRIBUTE_CHARS = 511;
// The engine cuts longer paths, which would make "<path>.tmp" name path itself.
constexpr size_t MAX_ENGINE_PATH = 511;

void LogError(const std::wstring& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, text));
}

// Handed over as a C string, so the text ends at its first zero character; the same holds for the
// opposite conversion below.
std::wstring Wide(const std::string& utf8) {
    return TextConverter::Instance()->Utf8ToWide(utf8.c_str());
}

std::string Utf8(const std::wstring& wide) {
    return TextConverter::Instance()->WideToUtf8(wide.c_str());
}

// Numbers are read in the C locale whatever the user's locale says.
locale_t CLocale() {
    // Made once, on first use, and kept for the life of the process. It is passed to each
    // conversion explicitly, so the global locale stays as it is.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// "%d": leading blanks and a sign; false when no digit starts the text.
// Values beyond int are limited to it.
bool ScanInt(const char* text, int& out) {
    // The end pointer stays at the start when no digit was found, and whatever follows the number
    // is ignored: "12px" gives 12.
    char* end = nullptr;
    const long value = strtol_l(text, &end, 10, CLocale());
    if (end == text) return false;
    out = value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : static_cast<int>(value));
    return true;
}

// "%lf", stored as float.
bool ScanFloat(const char* text, float& out) {
    char* end = nullptr;
    // "1e400" is already an infinity here and the plain cast keeps it; "1e39" is finite as a
    // double but above FLT_MAX, so it takes the first branch below.
    const double value = strtod_l(text, &end, CLocale());
    if (end == text) return false;
    // Beyond the float range the conversion is undefined: such a value is
    // an infinity for the reader to refuse.
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(FLT_MAX))
        out = value > 0.0 ? HUGE_VALF : -HUGE_VALF;
    else
        out = static_cast<float>(value);
    return true;
}

// Has no way to report a failure, unlike ScanInt: its callers check only how many parts there are.
int PartToInt(const std::string& part) {
    const long value = Platform::string_atoi(part.c_str(), 10);
    return value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : static_cast<int>(value));
}

// Empty parts do not count, so "1||2" has two parts and passes as a pair.
std::vector<std::string> Parts(const char* value) {
    std::vector<std::string> parts;
    SplitStringSkipEmpty(value, '|', parts, 4);
    return parts;
}

std::string Joined(std::initializer_list<std::string> parts) {
    static const char* const templates[] = {"", "%1", "%1|%2", "%1|%2|%3", "%1|%2|%3|%4"};
    // The number of parts is the index into this table, so four is the most a caller may pass. The
    // parts 10 and 20 select "%1|%2" and give "10|20".
    std::string text = templates[parts.size()];
    for (const std::string& part : parts) FormatArg(text, part);
    return text;
}

// Names must match exactly, including case. The pointer returned belongs to the attribute and
// holds only until its value is changed or it is removed.
const char* RawAttribute(const TiXmlElement* element, const char* name) {
    if (!element || !name) return nullptr;
    // Layout objects ask for many attributes each, most of them absent: the
    // length and the first letter rule out nearly every name unread.
    const size_t length = std::strlen(name);
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* candidate = a->Name();
        // The lengths are compared first, which keeps the memcmp inside both names.
        if (a->NameTStr().length() == length && candidate[0] == name[0] &&
            std::memcmp(candidate, name, length) == 0)
            return a->Value();
    }
    return nullptr;
}

// Process-wide: every dump of a run carries the time of the first one.
struct DumpStamp {
    bool taken = false;
    EngineDate date{};
    EngineTime time{};
    // Tells apart the dumps of one run, which would otherwise share a file name because they share
    // the time.
    int counter = 0;
};

DumpStamp& Stamp() {
    static DumpStamp stamp;
    return stamp;
}

std::string Number(const char* format, int value) {
    // An int needs at most 11 characters and the terminator, and the formats used here pad to four
    // digits at most.
    char buffer[64];
    Platform::string_format(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

// ---- engXmlNode --------------------------------------------------------------

std::string engXmlNode::GetName() const {
    return element ? std::string(element->Value()) : std::string();
}

bool engXmlNode::GetText(std::string& out) const {
    if (!element) return false;
    // Only the first child is looked at: an element that starts with a child element or a comment
    // gives false, even when text follows it.
    const TiXmlNode* first = element->FirstChild();
    const TiXmlText* text = first ? first->ToText() : nullptr;
    if (!text) return false;
    out = text->Value();
    return true;
}

bool engXmlNode::GetAttribute(const char* name, std::string& out) const {
    const char* value = RawAttribute(element, name);
    if (!value) return false;
    out = value;
    return true;
}

bool engXmlNode::GetAttributeWide(const char* name, std::wstring& out) const {
    std::string value;
    if (!GetAttribute(name, value)) return false;
    // Which limit bites depends on the text: 600 two-byte letters are cut here to 1022 bytes,
    // which is 511 letters, while 600 ASCII letters pass here and are cut to 511 after the
    // conversion.
    CutUtf8(value, MAX_ATTRIBUTE_BYTES);
    std::wstring wide = Wide(value);
    if (wide.size() > MAX_ATTRIBUTE_CHARS) wide.resize(MAX_ATTRIBUTE_CHARS);
    out = wide;
    return true;
}

bool engXmlNode::GetAttributeBool(const char* name, bool& out) const {
    const char* text = RawAttribute(element, name);
    if (!text) return false;
    int value = 0;
    // "2" and "-1" both count as true. The word "true" holds no number, so out keeps its value
    // although the method returns true.
    if (ScanInt(text, value)) out = value != 0;
    return true;
}

bool engXmlNode::GetAttributeInt(const char* name, int& out) const {
    const char* value = RawAttribute(element, name);
    if (!value) return false;
    // The scan result is not passed on: the return value tells only that the attribute exists, so
    // a default the caller put into out survives text that is no number.
    ScanInt(value, out);
    return true;
}

bool engXmlNode::GetAttributeFloat(const char* name, float& out) const {
    const char* value = RawAttribute(element, name);
    if (!value) return false;
    // May store an infinity, for instance from "1e39", so a caller that needs a finite number has
    // to test for it.
    ScanFloat(value, out);
    return true;
}

bool engXmlNode::GetAttributeList(const char* name, std::vector<std::string>& out) const {
    const char* value = RawAttribute(element, name);
    if (!value) return false;
    SplitStringSkipEmpty(value, '|', out, 0);
    return true;
}

bool engXmlNode::GetAttributeVec2(const char* name, vec2<float>& out) const {
    const char* value = RawAttribute(element, name);
    if (!value) return false;
    // Read in place, as every layout object has a few of these: a number
    // never runs on into a '|', so each part reads as it would cut out.
    const char* parts[2] = {nullptr, nullptr};
    int count = 0;
    // With "|3||4" the leading bar is skipped, the first part starts at the 3, both bars in the
    // middle are skipped, and the second part starts at the 4.
    for (const char* p = value; *p;) {
        if (*p == '|') {
            ++p;
            continue;
        }
        // Reached only at the start of a part, so "3|4|" is still accepted, while the 5 in "3|4|5"
        // makes the read fail.
        if (count == 2) return false;
        parts[count++] = p;
        while (*p && *p != '|') ++p;
    }
    if (count != 2) return false;
    out = vec2<float>(Platform::string_atof(parts[0]), Platform::string_atof(parts[1]));
    return true;
}

bool engXmlNode::GetAttributeIntPair(const char* name, int (&out)[2]) const {
    const char* value = RawAttribute(element, name);
    if (!value) return false;
    const std::vector<std::string> parts = Parts(value);
    // Checked before anything is stored, so a wrong number of parts leaves both values of the
    // caller as they were.
    if (parts.size() != 2) return false;
    out[0] = PartToInt(parts[0]);
    out[1] = PartToInt(parts[1]);
    return true;
}

bool engXmlNode::GetAttributeRect(const char* name, int32_t (&out)[4]) const {
    const char* value = RawAttribute(element, name);
    if (!value) return false;
    const std::vector<std::string> parts = Parts(value);
    if (parts.size() != 4) return false;
    for (int i = 0; i < 4; ++i) out[i] = PartToInt(parts[static_cast<size_t>(i)]);
    return true;
}

bool engXmlNode::GetAttributeColor3(const char* name, TBaseColor3<int>& out) const {
    const char* value = RawAttribute(element, name);
    if (!value) return false;
    const std::vector<std::string> parts = Parts(value);
    if (parts.size() < 3) return false;
    // Components are stored as read, not limited to 0..255.
    out.r = PartToInt(parts[0]);
    out.g = PartToInt(parts[1]);
    out.b = PartToInt(parts[2]);
    return true;
}

bool engXmlNode::GetAttributeColor(const char* name, TBaseColor<int>& out) const {
    const char* value = RawAttribute(element, name);
    if (!value) return false;
    const std::vector<std::string> parts = Parts(value);
    if (parts.size() < 3) return false;
    out.r = PartToInt(parts[0]);
    out.g = PartToInt(parts[1]);
    out.b = PartToInt(parts[2]);
    // "10|20|30" gives alpha 255 and "10|20|30|64" gives 64, so colours stored without alpha come
    // out opaque.
    out.a = parts.size() > 3 ? PartToInt(parts[3]) : 255;
    return true;
}

std::vector<std::string> engXmlNode::GetAttributeNames() const {
    std::vector<std::string> names;
    if (!element) return names;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        names.emplace_back(a->Name());
    return names;
}

void engXmlNode::SetAttribute(const char* name, const std::string& utf8) {
    // The other attribute setters all end here, so this one test covers a null handle or name for
    // each of them.
    if (element && name) element->SetAttribute(name, utf8.c_str());
}

void engXmlNode::SetAttributeWide(const char* name, const std::wstring& text) {
    // Characters are cut before the conversion and bytes after it: 511 three-byte characters make
    // 1533 bytes, of which 1023 remain, or 341 characters.
    std::wstring wide = text.substr(0, MAX_ATTRIBUTE_CHARS);
    std::string utf8 = Utf8(wide);
    CutUtf8(utf8, MAX_ATTRIBUTE_BYTES);
    SetAttribute(name, utf8);
}

void engXmlNode::SetAttributeBool(const char* name, bool value) {
    SetAttributeInt(name, value ? 1 : 0);
}

void engXmlNode::SetAttributeByte(const char* name, uint8_t value) {
    // Widened to int on the way, so 65 is stored as the digits "65" and not as a letter.
    SetAttributeInt(name, value);
}

void engXmlNode::SetAttributeUShort(const char* name, uint16_t value) {
    SetAttributeInt(name, value);
}

void engXmlNode::SetAttributeInt(const char* name, int value) {
    SetAttribute(name, Number("%d", value));
}

void engXmlNode::SetAttributeFloat(const char* name, float value) {
    SetAttribute(name, FloatToString(value));
}

void engXmlNode::SetAttributeVec2(const char* name, const vec2<float>& value) {
    SetAttribute(name, Joined({FloatToString(value.x), FloatToString(value.y)}));
}

void engXmlNode::SetAttributeIntPair(const char* name, const int (&value)[2]) {
    SetAttribute(name, Joined({IntToString(value[0]), IntToString(value[1])}));
}

void engXmlNode::SetAttributeRect(const char* name, const int32_t (&value)[4]) {
    SetAttribute(name, Joined({IntToString(value[0]), IntToString(value[1]),
                               IntToString(value[2]), IntToString(value[3])}));
}

void engXmlNode::SetAttributeColor(const char* name, const TBaseColor<int>& value) {
    // Leaving out an alpha of 255 loses nothing, because GetAttributeColor puts 255 back when the
    // fourth part is absent.
    if (value.a == 255) {
        SetAttribute(name, Joined({IntToString(value.r), IntToString(value.g),
                                   IntToString(value.b)}));
    } else {
        SetAttribute(name, Joined({IntToString(value.r), IntToString(value.g),
                                   IntToString(value.b), IntToString(value.a)}));
    }
}

engXmlNode engXmlNode::FirstChildElement() const {
    return engXmlNode(element ? element->FirstChildElement() : nullptr);
}

engXmlNode engXmlNode::FirstChildElement(const char* name) const {
    // A null name gives a null handle; it does not stand for a child of any name.
    return engXmlNode(element && name ? element->FirstChildElement(name) : nullptr);
}

engXmlNode engXmlNode::NextSiblingElement() const {
    return engXmlNode(element ? element->NextSiblingElement() : nullptr);
}

engXmlNode engXmlNode::NextSiblingElement(const char* name) const {
    return engXmlNode(element && name ? element->NextSiblingElement(name) : nullptr);
}

engXmlNode engXmlNode::FindElement(const char* path) const {
    if (!element) return engXmlNode();
    // Walked in place: descriptions are read this way for every creature
    // made, so the path is never copied or split.
    const auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
    TiXmlElement* at = element;
    // A null path acts like an empty one and gives this element.
    const char* step = path ? path : "";
    while (*step) {
        if (isSeparator(*step)) {
            ++step;
            continue;
        }
        const char* end = step;
        while (*end && !isSeparator(*end)) ++end;
        const size_t length = static_cast<size_t>(end - step);
        // Each step takes the first child of that name and never goes back: "a/b" finds nothing
        // when the first a has no b, even if a second a has one.
        TiXmlElement* child = at->FirstChildElement();
        while (child) {
            const char* name = child->Value();
            // The last test refuses longer names: for the step "item", the child "items" agrees in
            // four characters but has an 's' where the name should end. That character may be read
            // because the first four are known to match.
            if (name[0] == step[0] && std::strncmp(name, step, length) == 0 && name[length] == 0) break;
            child = child->NextSiblingElement();
        }
        if (!child) return engXmlNode();
        at = child;
        step = end;
    }
    return engXmlNode(at);
}

engXmlNode engXmlNode::AddChildElement(const char* name) {
    if (!element || !name) return engXmlNode();
    // The tree takes ownership of the new element and frees it, so the handle returned must not
    // delete it.
    TiXmlNode* added = element->LinkEndChild(new TiXmlElement(name));
    return engXmlNode(added ? added->ToElement() : nullptr);
}

// ---- engXml ------------------------------------------------------------------

bool engXml::Load(engFile& file) {
    // Comes before the first check, so a file that cannot be read leaves an empty document and not
    // the previous one.
    Clear();
    if (!file.CanRead()) return false;
    int size = file.GetSize();
    if (size < 0) size = 0;
    // A short file is only reported here; its bytes still go to Parse, which decides the result.
    if (size < 10) {
        std::wstring line = L"engXml::Load() Error loading xml from file '%1'. Too small file size %2";
        FormatArg(line, std::wstring(file.GetPath()));
        FormatArg(line, WStringFromInt(size));
        LogError(line);
    }
    // The extra byte is for the terminator. The nothrow form returns null when memory runs out,
    // which the check below relies on.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
    if (!buffer) {
        std::wstring line = L"engXml::Load() Can't read file '%1'";
        LogError(FormatArg(line, std::wstring(file.GetPath())));
        return false;
    }
    unsigned got = 0;
    if (size > 0) file.Read(buffer.get(), static_cast<unsigned>(size), &got);
    // The terminator goes behind the bytes that really arrived, so after a short read the unfilled
    // rest of the buffer is not parsed.
    buffer[got] = 0;
    if (!Parse(buffer.get())) {
        std::wstring line = L"engXml::Load() Error parse from file '%1'";
        LogError(FormatArg(line, std::wstring(file.GetPath())));
    }
    return loaded;
}

bool engXml::LoadFile(const std::string& utf8Path) {
    engFile file;
    // The result is not looked at, because Load asks the file itself whether it can be read.
    file.OpenUtf8(utf8Path.c_str(), engFile::MODE_READ);
    const bool result = Load(file);
    file.Close();
    return result;
}

bool engXml::LoadFileWide(const std::wstring& path) {
    engFile file;
    file.Open(path.c_str(), engFile::MODE_READ);
    const bool result = Load(file);
    file.Close();
    return result;
}

bool engXml::Parse(const std::string& utf8Text) {
    Clear();
    // Refused unparsed: TinyXML would overflow the stack on it.
    if (XmlNestingDepth(utf8Text) > kMaxXmlNesting) {
        LogError(L"engXml::Parse() Parse error 'elements nested too deeply'");
        return loaded;
    }
    // The padded copy lives only until the end of this statement, which is enough: TinyXML copies
    // names and values into its own nodes.
    document.Parse(PaddedForTinyXml(utf8Text).c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error()) {
        std::vector<std::string> lines;
        SplitStringSkipEmpty(utf8Text, '\n', lines, 0);
        WriteErrorDump(lines);
        // What was read before the error goes; the error itself stays.
        document.Clear();
        loaded = false;
        root = engXmlNode();
        LogError(L"engXml::Parse() Parse error '" + Wide(document.ErrorDesc()));
        return loaded;
    }
    root = engXmlNode(document.FirstChildElement());
    // Means that the text parsed without an error, not that it has an element: for a text holding
    // only a comment this is true while root is a null handle.
    loaded = true;
    return loaded;
}

void engXml::Clear() {
    document.Clear();
    // A later failed save dumps the document's error: not a stale one.
    document.ClearError();
    loaded = false;
    // The element behind root was freed with the document. Copies of node handles kept elsewhere
    // are not reset and must not be used after this.
    root = engXmlNode();
}

engXmlNode& engXml::CreateRoot(const char* name) {
    const char* tag = name ? name : "";
    if (TiXmlElement* existing = document.RootElement()) {
        // Only the tag changes: attributes and children stay, and handles to this element remain
        // valid.
        existing->SetValue(tag);
        root = engXmlNode(existing);
        return root;
    }
    loaded = true;
    // Children are printed in the order they are linked, and XML wants the declaration ahead of
    // the root element.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", "yes"));
    document.LinkEndChild(new TiXmlElement(tag));
    root = engXmlNode(document.FirstChildElement());
    return root;
}

bool engXml::Save(const std::string& utf8Path) { return SaveWide(Wide(utf8Path)); }

bool engXml::SaveWide(const std::wstring& path) {
    if (!g_Engine || path.empty()) return false;
    const std::wstring temporary = path + L".tmp";
    // The limit applies to the name with its suffix: a path of 507 characters just fits, one of
    // 508 is refused.
    if (temporary.size() > MAX_ENGINE_PATH) {
        std::wstring line = L"engXml::Save() Path too long '%1'";
        LogError(FormatArg(line, path));
        return false;
    }
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    // A file that cannot even be made leaves no dump: nothing was written.
    bool opened = false;
    // The whole text is printed to memory before any file is touched. If printing fails, the file
    // helper is not called and opened stays false, so no dump follows.
    const bool ok = document.Accept(&printer) &&
                    FileSystemHelper::Instance()->ReplaceFile(path, printer.CStr(), printer.Size(), &opened);
    // No lines are passed, so the dump holds only the document's error and its position.
    if (!ok && opened) WriteErrorDump({});
    return ok;
}

void engXml::WriteErrorDump(const std::vector<std::string>& lines) {
    if ((engLog::Instance()->mask & engLog::LEVEL_ERROR) == 0 || !g_Engine) return;
    DumpStamp& stamp = Stamp();
    // Only the first dump asks the engine for the time; later ones reuse it and differ by the
    // counter alone.
    if (!stamp.taken) {
        g_Engine->GetDate(&stamp.date);
        g_Engine->GetTime(&stamp.time);
        stamp.taken = true;
    }
    std::string name = "_temp/%1.%2.%3-%4:%5:%6.%7";
    FormatArg(name, Number("%04d", stamp.date.year));
    FormatArg(name, Number("%02d", stamp.date.month));
    FormatArg(name, Number("%02d", stamp.date.day));
    FormatArg(name, Number("%02d", stamp.time.hour));
    FormatArg(name, Number("%02d", stamp.time.minute));
    FormatArg(name, Number("%02d", stamp.time.second));
    // Counts from 0, so the third dump of a run ends in ".002". The number is used up even when
    // the file cannot be opened.
    FormatArg(name, Number("%03d", stamp.counter++));
    const std::wstring path = FileSystemHelper::Instance()->GetUserFolder() + Wide(name);

    engTextFile file;
    if (!file.Open(path.c_str(), engFile::MODE_WRITE)) {
        // Reported in the log only: nothing is returned, so callers go on with their own failure
        // result.
        LogError(L"Failed to save dump info to '" + path + L"'");
        return;
    }
    file.WriteString(("Parse error '" + std::string(document.ErrorDesc()) + "', row " +
                      IntToString(document.ErrorRow()) + ", col " +
                      IntToString(document.ErrorCol()) + "\n")
                         .c_str());
    if (!lines.empty()) {
        file.WriteString("----------------- text begin ----------------------\n");
        int number = 1;
        for (const std::string& line : lines) {
            // Numbers are padded to three digits, so the seventh entry starts with "007: ".
            file.WriteString((Number("%03d", number++) + ": " + line + "\n").c_str());
        }
        file.WriteString("------------------ text end -----------------------\n");
    }
    file.Close();
}
