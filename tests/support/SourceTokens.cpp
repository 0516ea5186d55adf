/*
 * Turns C++ text into a flat token list in one pass, then walks that list once to pair brackets
 * and find the outermost function body or initialiser around each token. The work is purely
 * lexical: no name, type or macro is resolved. The match and block tables run parallel to the
 * tokens, and the token count stands for "none" in both.
 */
#include "SourceTokens.h"

#include <cctype>

namespace testsupport {

namespace {

// The cast matters because the cctype functions are undefined for negative values, which a plain
// char can hold for bytes outside ASCII.
bool IdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IdentifierPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Every branch moves i forward, so the loop ends on malformed text too. Lines count from 1, and
// each branch that can cross a newline has to count it.
std::vector<SourceToken> Tokenise(const std::string& text) {
    std::vector<SourceToken> out;
    const size_t n = text.size();
    size_t i = 0;
    int line = 1;
    bool lineStart = true;
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // Leading blanks leave lineStart set, so an indented directive is still recognised. The
        // newline that ends it is left to the main loop, which counts it and sets lineStart again.
        if (c == '#' && lineStart) {
            // A directive runs to the end of its line and its continuations.
            while (i < n && text[i] != '\n') {
                if (text[i] == '\\' && i + 1 < n && text[i + 1] == '\n') {
                    ++line;
                    ++i;
                }
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            i += 2;
            while (i + 1 < n && !(text[i] == '*' && text[i + 1] == '/')) {
                if (text[i] == '\n') ++line;
                ++i;
            }
            // For a comment that is never closed this steps past the end, which simply ends the
            // outer loop.
            i += 2;
            continue;
        }
        if (c == '"' || c == '\'') {
            const int at = line;
            size_t j = i + 1;
            std::string value;
            // A backslash is copied together with the character after it, so an escaped quote does
            // not end the literal: "a\"b" is stored as a\"b.
            while (j < n && text[j] != c) {
                if (text[j] == '\\' && j + 1 < n) {
                    value += text[j];
                    ++j;
                }
                if (text[j] == '\n') ++line;
                value += text[j];
                ++j;
            }
            i = j + 1;
            if (c == '\'') {
                // Character constants are filed as numbers so that they neither join a
                // neighbouring string nor pass IsLiteral.
                out.push_back({SourceToken::Number, value, at});
                continue;
            }
            // "a" "b" is one literal; an L or u8 before it is its prefix.
            if (!out.empty() && out.back().type == SourceToken::Literal) {
                // The joined literal keeps the line of its first piece. Blanks and comments
                // between the pieces leave no token, so they do not prevent the join.
                out.back().text += value;
            } else {
                if (!out.empty() && out.back().type == SourceToken::Identifier &&
                    (out.back().text == "L" || out.back().text == "u8" || out.back().text == "u" ||
                     out.back().text == "U"))
                    out.pop_back();
                out.push_back({SourceToken::Literal, value, at});
            }
            continue;
        }
        if (IdentifierStart(c)) {
            size_t j = i;
            while (j < n && IdentifierPart(text[j])) ++j;
            out.push_back({SourceToken::Identifier, text.substr(i, j - i), line});
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            // Letters are accepted so that suffixes and hex digits stay with the number: 1.5e-3f
            // and 1'000 are one token each. Looking back at j - 1 stays inside the number, since
            // its first character is a digit or a period.
            size_t j = i;
            while (j < n && (IdentifierPart(text[j]) || text[j] == '.' || text[j] == '\'' ||
                             ((text[j] == '+' || text[j] == '-') && (text[j - 1] == 'e' || text[j - 1] == 'E'))))
                ++j;
            out.push_back({SourceToken::Number, text.substr(i, j - i), line});
            i = j;
            continue;
        }
        // Operators missing from this list come out one character at a time, so << is two tokens.
        static const char* const kPairs[] = {"::", "->", "==", "!=", "<=", ">=", "&&", "||", "+=", "-=", "*=", "/=", "|=", "&=", "++", "--"};
        std::string punct(1, c);
        for (const char* pair : kPairs)
            if (i + 1 < n && c == pair[0] && text[i + 1] == pair[1]) punct = pair;
        out.push_back({SourceToken::Punctuation, punct, line});
        i += punct.size();
    }
    return out;
}

}  // namespace

SourceFile::SourceFile(std::string path_, const std::string& text) : path(std::move(path_)), tokens(Tokenise(text)) {
    const size_t slash = path.find_last_of('/');
    stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Cut at the first dot, so "Shop.test.cpp" gives "Shop".
    const size_t dot = stem.find('.');
    if (dot != std::string::npos) stem.resize(dot);

    const size_t n = tokens.size();
    match.assign(n, n);
    block.assign(n, n);
    struct Open {
        size_t at;
        bool outer;  // a namespace, class or enumeration body
    };
    std::vector<Open> stack;
    size_t current = n;  // the outermost non-outer block open now
    // For "void f() { g(); }" the tokens are 0 to 9 and n is 10: match pairs 2 with 3, 4 with 9
    // and 6 with 7, while block is 10 for tokens 0 to 3 and 4 for the rest.
    for (size_t i = 0; i < n; ++i) {
        const SourceToken& t = tokens[i];
        block[i] = current;
        if (t.type != SourceToken::Punctuation) continue;
        if (t.text == "(" || t.text == "[" || t.text == "{") {
            bool outer = false;
            // Only asked outside a function body; braces nested in one keep the outermost brace as
            // their block.
            if (t.text == "{" && current == n) {
                // Back to the start of the declaration: a namespace, class,
                // struct, union or enum keyword there, with no '=' or '('
                // before the brace, makes an outer body.
                for (size_t k = i; k-- > 0;) {
                    const SourceToken& b = tokens[k];
                    if (b.type == SourceToken::Punctuation &&
                        (b.text == ";" || b.text == "{" || b.text == "}" || b.text == "=" || b.text == "(" || b.text == ")"))
                        break;
                    // "class A : public B {" reaches class and is outer; "void f() const {" stops
                    // at the parenthesis and is not. In extern "C" the literal is passed over and
                    // extern is found.
                    if (b.type == SourceToken::Identifier &&
                        (b.text == "namespace" || b.text == "class" || b.text == "struct" || b.text == "union" ||
                         b.text == "enum" || b.text == "extern")) {
                        outer = true;
                        break;
                    }
                }
            }
            stack.push_back({i, outer});
            if (t.text == "{" && !outer && current == n) {
                current = i;
                block[i] = current;
            }
        } else if (t.text == ")" || t.text == "]" || t.text == "}") {
            // A closer with nothing open keeps n as its match. Otherwise it pairs with the latest
            // opener without comparing kinds, so the brackets must be balanced.
            if (stack.empty()) continue;
            const Open open = stack.back();
            stack.pop_back();
            match[open.at] = i;
            match[i] = open.at;
            if (open.at == current) {
                current = n;
                // The closing brace belongs to its block.
                block[i] = open.at;
            }
        }
    }
}

}  // namespace testsupport
