// XML documents over TinyXML: engXml owns one document, engXmlNode is a
// non-owning handle to one of its elements. Typed attributes are stored as
// text: numbers in the C locale, pairs, rectangles and colours as
// "|"-separated lists. Texts are UTF-8 in the document and wide in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "framework/core/Colors.h"
#include "framework/core/vec2.h"

class engFile;

class engXmlNode {
public:
    engXmlNode() = default;
    explicit engXmlNode(TiXmlElement* element_) : element(element_) {}

    bool IsValid() const { return element != nullptr; }
    explicit operator bool() const { return element != nullptr; }
    bool operator==(const engXmlNode& other) const { return element == other.element; }
    bool operator!=(const engXmlNode& other) const { return element != other.element; }

    // The element's tag; "" for a null handle.
    std::string GetName() const;
    // The content of the first child node when that node is text (CDATA
    // included); false otherwise, with out untouched.
    bool GetText(std::string& out) const;

    // Readers: false for a null handle or a missing attribute, the output
    // then untouched. "%d" and "%lf" readers accept any present text; when it
    // does not start with a number the output is left as it was.
    bool GetAttribute(const char* name, std::string& out) const;
    // Cut to 1023 UTF-8 bytes and 511 characters, never inside a character.
    bool GetAttributeWide(const char* name, std::wstring& out) const;
    bool GetAttributeBool(const char* name, bool& out) const;
    bool GetAttributeInt(const char* name, int& out) const;
    bool GetAttributeFloat(const char* name, float& out) const;
    // Non-empty "|"-separated parts, appended to out.
    bool GetAttributeList(const char* name, std::vector<std::string>& out) const;
    // Exactly 2 (4) non-empty parts; further parts make them fail.
    bool GetAttributeVec2(const char* name, vec2<float>& out) const;
    bool GetAttributeIntPair(const char* name, int (&out)[2]) const;
    bool GetAttributeRect(const char* name, int32_t (&out)[4]) const;
    // At least 3 parts r|g|b, a 4th is alpha (255 when absent); more are ignored.
    bool GetAttributeColor3(const char* name, TBaseColor3<int>& out) const;
    bool GetAttributeColor(const char* name, TBaseColor<int>& out) const;

    // Names of all attributes in document order.
    std::vector<std::string> GetAttributeNames() const;

    // Writers create the attribute or replace its value; a null handle
    // ignores them.
    void SetAttribute(const char* name, const std::string& utf8);
    void SetAttributeWide(const char* name, const std::wstring& text);
    void SetAttributeBool(const char* name, bool value);
    void SetAttributeByte(const char* name, uint8_t value);
    void SetAttributeUShort(const char* name, uint16_t value);
    void SetAttributeInt(const char* name, int value);
    void SetAttributeFloat(const char* name, float value);
    void SetAttributeVec2(const char* name, const vec2<float>& value);
    void SetAttributeIntPair(const char* name, const int (&value)[2]);
    void SetAttributeRect(const char* name, const int32_t (&value)[4]);
    // Three parts when alpha is 255, else four.
    void SetAttributeColor(const char* name, const TBaseColor<int>& value);

    // Navigation; each gives a null handle when nothing is found.
    engXmlNode FirstChildElement() const;
    engXmlNode FirstChildElement(const char* name) const;
    engXmlNode NextSiblingElement() const;
    engXmlNode NextSiblingElement(const char* name) const;
    // Child names separated by "/" or "\"; empty parts are skipped, so an
    // empty path gives this element.
    engXmlNode FindElement(const char* path) const;
    // Appends an empty element as the last child.
    engXmlNode AddChildElement(const char* name);

    TiXmlElement* element = nullptr;
};

class engXml {
public:
    engXml() = default;
    engXml(const engXml&) = delete;
    engXml& operator=(const engXml&) = delete;

    // Parses the whole of an open, readable file. Returns loaded.
    bool Load(engFile& file);
    bool LoadFile(const std::string& utf8Path);
    bool LoadFileWide(const std::wstring& path);
    // Logs a failure and writes the error dump. Returns loaded.
    bool Parse(const std::string& utf8Text);
    void Clear();
    // Renames an existing root; otherwise starts a new document with a
    // declaration and a root of that name.
    engXmlNode& CreateRoot(const char* name);

    // Prints with a four-space indent and "\n" line ends into a temporary
    // file beside path, checks what reached the disk, then replaces path with
    // it in one step. False when any step fails; path is then untouched.
    bool Save(const std::string& utf8Path);
    bool SaveWide(const std::wstring& path);

    // Writes "_temp/<date>-<time>.<counter>" in the user folder with the
    // document's last error and the given lines, when the log takes errors.
    void WriteErrorDump(const std::vector<std::string>& lines);

    bool loaded = false;
    engXmlNode root;
    TiXmlDocument document;
};
