// C++ source read as tokens, enough to follow a string literal from where it
// is written to the call it reaches: comments and preprocessor lines left
// out, literals joined, brackets matched, and each token's outermost
// function body known.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct SourceToken {
    enum Type { Identifier, Literal, Number, Punctuation };
    Type type;
    std::string text;  // a literal's text without quotes or prefix, escapes kept
    int line;
};

class SourceFile {
public:
    SourceFile(std::string path, const std::string& text);

    const std::string& Path() const { return path; }
    // The file name without folder and extension ("Game/ui/Shop.cpp": "Shop").
    const std::string& Stem() const { return stem; }
    const std::vector<SourceToken>& Tokens() const { return tokens; }
    size_t Size() const { return tokens.size(); }
    const SourceToken& At(size_t i) const { return tokens[i]; }
    bool Is(size_t i, const char* text) const { return i < tokens.size() && tokens[i].text == text && tokens[i].type != SourceToken::Literal; }
    bool IsIdentifier(size_t i) const { return i < tokens.size() && tokens[i].type == SourceToken::Identifier; }
    bool IsLiteral(size_t i) const { return i < tokens.size() && tokens[i].type == SourceToken::Literal; }
    // The index of the bracket matching the one at i; Size() when unmatched
    // or when i holds no bracket.
    size_t Match(size_t i) const { return match[i]; }
    // The opening brace of the outermost block around i that is no
    // namespace, class or enumeration body (a function body, or an
    // initialiser at file level); Size() outside of every such block.
    size_t Block(size_t i) const { return block[i]; }

private:
    std::string path;
    std::string stem;
    std::vector<SourceToken> tokens;
    std::vector<size_t> match;
    std::vector<size_t> block;
};

}  // namespace testsupport
