// XML documents: parsed from a file, every element walked and every
// attribute read by each of the typed readers.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "framework/core/engXml.h"

namespace {

// Walks the tree depth first, reading the children of the node passed in but never that node's own
// text or attributes. The depth limit bounds the recursion on deeply nested input: a call at depth
// 64 still reads its children, while the call at 65 returns at once.
void ReadAll(const engXmlNode& node, int depth) {
    if (depth > 64) return;
    for (engXmlNode child = node.FirstChildElement(); child; child = child.NextSiblingElement()) {
        std::string text;
        child.GetText(text);
        for (const std::string& name : child.GetAttributeNames()) {
            // Points into name's own buffer, so it is valid only within this pass of the loop.
            const char* attribute = name.c_str();
            std::wstring wide;
            bool flag = false;
            int number = 0;
            float real = 0.0f;
            std::vector<std::string> parts;
            vec2<float> point;
            int pair[2];
            int32_t rect[4];
            TBaseColor3<int> colour3;
            TBaseColor<int> colour;
            // Each reader gets the attribute whatever its text looks like, so the number and
            // colour readers also meet malformed values; the results are discarded.
            child.GetAttribute(attribute, text);
            child.GetAttributeWide(attribute, wide);
            child.GetAttributeBool(attribute, flag);
            child.GetAttributeInt(attribute, number);
            child.GetAttributeFloat(attribute, real);
            child.GetAttributeList(attribute, parts);
            child.GetAttributeVec2(attribute, point);
            child.GetAttributeIntPair(attribute, pair);
            child.GetAttributeRect(attribute, rect);
            child.GetAttributeColor3(attribute, colour3);
            child.GetAttributeColor(attribute, colour);
        }
        ReadAll(child, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::PutInput(L"data/input.xml", data, size);
    engXml xml;
    if (xml.LoadFileWide(L"data/input.xml")) {
        ReadAll(xml.root, 0);
        // A three-step path lookup, run only on documents that loaded; its result is ignored.
        xml.root.FindElement("a/b/c");
    }
    return 0;
}
