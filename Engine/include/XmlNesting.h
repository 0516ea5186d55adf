// TinyXML reads and frees a document recursively, a level of the stack for
// each level of elements: a text nested deep enough overflows the stack. The
// engine (atlas index) and the game (engXml) both measure a text first and
// refuse what nests deeper than any file of theirs would. Header only: it
// adds nothing to the engine library's interface.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

constexpr size_t kMaxXmlNesting = 512;

// The deepest nesting of elements in an XML text, never less than TinyXML
// would find: comments, character data, declarations and end tags are
// skipped as it skips them, quoted attribute values included.
inline size_t XmlNestingDepth(std::string_view text) {
    size_t depth = 0;
    size_t deepest = 0;
    size_t at = 0;
    const auto skipPast = [&text, &at](std::string_view end) {
        const size_t found = text.find(end, at);
        at = found == std::string_view::npos ? text.size() : found + end.size();
    };
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        if (rest.substr(0, 4) == "<!--") {
            at += 4;
            skipPast("-->");
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            at += 9;
            skipPast("]]>");
        } else if (rest.substr(0, 2) == "<?" || rest.substr(0, 2) == "<!") {
            at += 2;
            skipPast(">");
        } else if (rest.substr(0, 2) == "</") {
            if (depth > 0) --depth;
            at += 2;
            skipPast(">");
        } else {
            char quote = 0;
            bool opens = true;
            for (++at; at < text.size(); ++at) {
                const char c = text[at];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    opens = text[at - 1] != '/';
                    break;
                }
            }
            if (opens) deepest = std::max(deepest, ++depth);
        }
    }
    return deepest;
}
