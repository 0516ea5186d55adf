// What TinyXML as shipped needs of a text so that outside data cannot make it
// fail badly; the engine (atlas index) and the game (engXml) both apply it.
// Header only: it adds nothing to the engine library's interface.
//
// TinyXML reads and frees a document recursively, a level of the stack for
// each level of elements: a text nested deep enough overflows the stack, so
// a text nested deeper than any file of ours is refused unparsed. And it
// steps over a UTF-8 sequence by the length its first byte announces, even
// past the end of a text cut inside one: it is given its text padded.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kMaxXmlNesting = 512;

// The text up to its first NUL, then NULs enough for TinyXML's longest step
// past its end.
inline std::string PaddedForTinyXml(std::string_view text) {
    std::string padded(text.substr(0, text.find('\0')));
    padded.append(4, '\0');
    return padded;
}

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
