// The source half of the content check: the rules that say which calls look
// up which kind of shipped name, and the scan that follows literals to them.
#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ContentCheck.h"
#include "ContentCheckRules.h"
#include "SourceTokens.h"

namespace contentcheck {

namespace {

using testsupport::SourceFile;
using testsupport::SourceToken;

// A literal as it reaches a lookup.
struct Value {
    // For a PROPERTY_ constant this is the word the keyword table gives it, not the constant's own
    // name.
    std::string text;
    // Points into the scanner's files, which stay unchanged while values are about. AddName
    // dereferences it, so whoever makes a value must set it.
    const SourceFile* file = nullptr;
    // AddName reads 0 as an unknown line and then leaves out where the literal is written.
    int line = 0;
    // The index within file, so it may be compared only with tokens of the same file. ScanCalls
    // uses it to tell which literals of a call a rule has taken.
    size_t token = 0;
    bool composite = false;  // joined by '+' to text made at run time
    bool property = false;   // the word of a PROPERTY_ constant
};

// The sizes are compared first because the unsigned subtraction would wrap for a tail longer than
// the text.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A null suffix accepts any file. "world/World.cpp" accepts "Game/world/World.cpp", the form in
// which ScanGameSources reports paths.
bool InFile(const SourceFile& file, const char* suffix) { return !suffix || EndsWith(file.Path(), suffix); }

// Searching backwards from position 0 can match only at the start, so the rest of a long literal
// is never searched.
bool StartsWith(const std::string& text, const char* head) { return text.rfind(head, 0) == 0; }

// Words that are no variable to follow.
bool IsKeyword(const std::string& word) {
    // "std" is listed so that Evaluate steps over it: std::string("gold") is then read as a call
    // of string, which IsTransparent knows by its bare name. Definitions also relies on the list
    // so that "if (...) {" is not taken for a function.
    static const std::set<std::string> kWords = {
        "nullptr", "true", "false", "this", "return", "const", "constexpr", "static", "auto", "char", "int", "float",
        "bool", "void", "unsigned", "double", "long", "short", "new", "delete", "sizeof", "if", "else", "for", "while",
        "switch", "case", "break", "default", "do", "std", "struct", "class", "inline", "uint32_t", "int32_t",
        "size_t", "wchar_t", "uint8_t", "uint16_t", "int64_t", "uint64_t", "static_cast", "const_cast",
        "reinterpret_cast", "dynamic_cast", "operator", "typename", "template", "using", "namespace", "throw",
        "noexcept", "override", "final", "virtual", "explicit", "mutable", "volatile", "enum", "union", "goto",
        "continue", "try", "catch", "public", "private", "protected", "friend", "typedef", "decltype", "and", "or",
        "not"};
    return kWords.count(word) > 0;
}

// Calls whose value is their argument, as far as a name goes.
bool IsTransparent(const std::string& function) {
    // Evaluate puts the values of the arguments in place of the call, so HashStringBase("gold")
    // stands for "gold". With several arguments each one contributes its names.
    static const std::set<std::string> kTransparent = {
        "HashStringBase", "string", "wstring", "string_view", "c_str", "Utf8ToWide", "WideToUtf8", "Wide",
        "Narrow", "move", "ToLower", "data",
        // Those that pick one of the names they are given.
        "PickWeightedText", "RandomItemString"};
    return kTransparent.count(function) > 0;
}

// Members of an object that stand for the object's own text.
bool IsTextMember(const std::string& member) {
    // In row.name the member is a field to look for in a table's rows, but in name.c_str() the
    // values wanted are those of name itself. This list makes Evaluate choose the second reading.
    static const std::set<std::string> kMembers = {"c_str", "data", "text", "Get", "substr", "begin", "front", "back", "at"};
    return kMembers.count(member) > 0;
}

// A "%key" or "%key,arguments" text, and no printf conversion.
bool IsTextKey(const std::string& text) {
    // The letter after '%' already rules out "%1" and "%.2f". The cast matters because isalpha is
    // undefined for a negative char, which a byte of UTF-8 text can be.
    if (text.size() < 2 || text[0] != '%' || !std::isalpha(static_cast<unsigned char>(text[1]))) return false;
    // For "%gold,%1" the comma is at 5, so 4 characters from position 1 give "gold". Without a
    // comma the count is huge and substr takes the rest.
    const std::string key = text.substr(1, text.find(',') - 1);
    // Any other character means running text, so "%d pieces" fails at the blank.
    for (char c : key)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    // Compared with the whole key, so "%s" is refused while "%sound" remains a text key.
    static const std::set<std::string> kConversions = {"d", "i", "u", "s", "f", "c", "x", "g", "p", "ld", "lu", "lld", "llu", "zu"};
    return kConversions.count(key) == 0;
}

// Accepts "kNames" and "MAX_ITEMS", but not "_1", which has no capital letter. OuterBindings
// follows a name into an unrelated file only if it has this form.
bool ConstantLike(const std::string& name) {
    if (name.size() > 1 && name[0] == 'k' && std::isupper(static_cast<unsigned char>(name[1]))) return true;
    bool upper = false;
    for (char c : name) {
        if (std::islower(static_cast<unsigned char>(c))) return false;
        upper |= std::isupper(static_cast<unsigned char>(c)) != 0;
    }
    return upper;
}

// Works on token indices throughout: ranges are half open, [begin, end), and files are named by
// their index. An index from SourceFile::Match or Block that is not below Size() means there is no
// such bracket or body, and the methods test for that before they go on.
class Scanner {
public:
    // The indexes are built from files alone, before keywords is filled. Lambdas are kept out of
    // definitionsByName, so FollowCall never enters one by its name, though FindWrappers still
    // examines them.
    explicit Scanner(std::vector<SourceFile> files_) : files(std::move(files_)) {
        for (size_t f = 0; f < files.size(); ++f) IndexOuterBindings(f);
        // Assigned once and not changed afterwards, since frames keep pointers to its elements and
        // definitionsByName keeps their indices.
        definitions = Definitions();
        for (size_t d = 0; d < definitions.size(); ++d)
            if (!definitions[d].lambda) definitionsByName[files[definitions[d].file].At(definitions[d].name).text].push_back(d);
    }

    // Needs keywords to be filled first: with an empty map a PROPERTY_ constant yields no value,
    // and the property rules would be reported as finding nothing.
    SourceScan Run();

private:
    // The tokens [begin, end) that give a name its value, in the file with that index. One name
    // may have several bindings, and their values are all collected.
    struct Binding {
        size_t file;
        size_t begin;
        size_t end;
    };

    // ---- Bindings --------------------------------------------------------------------

    // The expression that ends at the first ';' or ',' outside brackets, or at
    // an unmatched closing bracket.
    size_t ExpressionEnd(const SourceFile& file, size_t begin, size_t limit) const {
        // Brackets are jumped over as a whole, so for "Pick(a, b), c" the result is the second
        // comma and not the one inside the call.
        for (size_t i = begin; i < limit; ++i) {
            const SourceToken& t = file.At(i);
            if (t.type != SourceToken::Punctuation) continue;
            if (t.text == "(" || t.text == "[" || t.text == "{") {
                const size_t close = file.Match(i);
                // A bracket that closes at or beyond the limit, or not at all, takes everything up
                // to the limit.
                if (close >= limit) return limit;
                i = close;
                continue;
            }
            if (t.text == ";" || t.text == "," || t.text == ")" || t.text == "]" || t.text == "}") return i;
        }
        return limit;
    }

    // Whether the name at i is being given a value there; the value's tokens.
    bool BindingAt(const SourceFile& file, size_t i, size_t limit, size_t* begin, size_t* end) const {
        // In "a.name = x" or "A::name = x" the name belongs to something else, so it must not
        // count as a value of a plain variable called name.
        if (i > 0 && (file.Is(i - 1, ".") || file.Is(i - 1, "->") || file.Is(i - 1, "::"))) return false;
        size_t next = i + 1;
        // Both "names[2] = {...}" and a later "names[i] = x" give the array a value. Without '='
        // or '{' after the subscript it is only being read.
        if (file.Is(next, "[")) {
            next = file.Match(next) + 1;
            if (next >= file.Size()) return false;
            if (!file.Is(next, "=") && !file.Is(next, "{")) return false;
        }
        // Assignments count as well as declarations, so a variable set in two branches gets both
        // values.
        if (file.Is(next, "=")) {
            *begin = next + 1;
            *end = ExpressionEnd(file, *begin, limit);
            return true;
        }
        if (file.Is(next, "(") || file.Is(next, "{")) {
            // A declaration: a type before the name.
            if (i == 0) return false;
            // The token before the name separates "Type name(x)" from a plain call "name(x)". A
            // type's own body, as in "struct Row {", is no value either.
            const SourceToken& before = file.At(i - 1);
            if (before.text == "struct" || before.text == "class" || before.text == "enum" || before.text == "union" ||
                before.text == "namespace")
                return false;
            // Covers "Row name{...}", "vector<Row> name{...}" and pointers or references. "return
            // Name(x)" also has a word before it, which is why such words are excluded.
            const bool typed = (before.type == SourceToken::Identifier && !IsKeywordBeforeCall(before.text)) ||
                               before.text == ">" || before.text == "*" || before.text == "&";
            if (!typed) return false;
            // The range for a brace initialiser keeps its braces, because Evaluate recognises a
            // table of rows by them. For parentheses only the contents are kept.
            const size_t close = file.Match(next);
            if (close >= file.Size()) return false;
            *begin = file.Is(next, "{") ? next : next + 1;
            *end = file.Is(next, "{") ? close + 1 : close;
            return true;
        }
        if (file.Is(next, ":")) {
            // A range-for: the nearest open parenthesis before the name
            // follows "for".
            int depth = 0;
            // Walks back from the name. Closed pairs are counted in depth, so a parenthesis inside
            // the declaration is not mistaken for the loop's own.
            for (size_t k = i; k-- > 0;) {
                if (file.Is(k, ")")) ++depth;
                if (file.Is(k, "(")) {
                    if (depth-- > 0) continue;
                    if (!file.Is(k - 1, "for")) return false;
                    *begin = next + 1;
                    *end = file.Match(k);
                    // The loop variable takes the whole range expression as its value, so "for
                    // (const Row& row : kRows)" lets row.name be looked up in the rows of kRows.
                    return *end < file.Size();
                }
                // Reaching a statement or block border first means the ':' belongs to something
                // other than a range-for.
                if (file.Is(k, ";") || file.Is(k, "{") || file.Is(k, "}")) return false;
            }
        }
        return false;
    }

    // Words that can stand directly before a call without being its type.
    static bool IsKeywordBeforeCall(const std::string& word) {
        return word == "return" || word == "new" || word == "else" || word == "case" || word == "delete" ||
               word == "throw" || word == "do" || word == "sizeof" || word == "co_return" || word == "not";
    }

    // Records what is given a value outside function bodies, which is where Block returns Size().
    // All files share the one map, and OuterBindings later decides which of them a name may mean.
    void IndexOuterBindings(size_t f) {
        const SourceFile& file = files[f];
        for (size_t i = 0; i < file.Size(); ++i) {
            if (file.Block(i) != file.Size() || !file.IsIdentifier(i)) continue;
            size_t begin = 0, end = 0;
            if (BindingAt(file, i, file.Size(), &begin, &end))
                outer[file.At(i).text].push_back({f, begin, end});
        }
    }

    // Searches the whole body around the token, after it as well as before it, since a loop can
    // carry a later value back. The result is empty outside a function body.
    std::vector<Binding> LocalBindings(size_t f, size_t at, const std::string& name) const {
        std::vector<Binding> out;
        const SourceFile& file = files[f];
        const size_t open = file.Block(at);
        if (open >= file.Size()) return out;
        const size_t close = file.Match(open);
        for (size_t i = open; i < close && i < file.Size(); ++i) {
            if (!file.IsIdentifier(i) || file.At(i).text != name) continue;
            size_t begin = 0, end = 0;
            if (BindingAt(file, i, close, &begin, &end)) out.push_back({f, begin, end});
        }
        return out;
    }

    // Tries the likeliest places in turn and stops at the first that has a binding: files named
    // like the qualifier, the same file, files with the same stem, and last the one file that
    // declares a constant of that name.
    std::vector<Binding> OuterBindings(size_t f, const std::string& name, const std::string& qualifier) const {
        std::vector<Binding> out;
        const auto found = outer.find(name);
        if (found == outer.end()) return out;
        // Appends the bindings from the accepted files and tells whether there were any. Since the
        // search ends at the first success, bindings of different places are never mixed.
        const auto pick = [&](const std::function<bool(const SourceFile&)>& wanted) {
            for (const Binding& b : found->second)
                if (wanted(files[b.file])) out.push_back(b);
            return !out.empty();
        };
        if (!qualifier.empty() && qualifier != "std" && pick([&](const SourceFile& file) { return file.Stem() == qualifier; }))
            return out;
        if (pick([&](const SourceFile& file) { return &file == &files[f]; })) return out;
        if (pick([&](const SourceFile& file) { return file.Stem() == files[f].Stem(); })) return out;
        // An ordinary name such as "name" occurs in many unrelated files, so beyond its own stem
        // only a name written like a constant is followed.
        if (!ConstantLike(name)) return out;
        std::set<size_t> declaring;
        for (const Binding& b : found->second) declaring.insert(b.file);
        // With two declaring files there is no telling which is meant, and the result stays empty.
        if (declaring.size() == 1) out = found->second;
        return out;
    }

    // ---- Values ----------------------------------------------------------------------

    // Whether every innermost brace group of the tokens holds at most one
    // literal: a row's field then names that literal.
    bool OneLiteralARow(const SourceFile& file, size_t begin, size_t end) const {
        // Evaluate's fallback when a field's place is unknown. {{"a", 1}, {"b", 2}} passes, while
        // {{"a", "b"}} fails because the field could be either literal. Groups that hold other
        // groups are not judged, as their inner ones are visited in turn.
        for (size_t i = begin; i < end; ++i) {
            if (!file.Is(i, "{")) continue;
            const size_t close = std::min(file.Match(i), end);
            int literals = 0;
            bool inner = true;
            for (size_t k = i + 1; k < close; ++k) {
                if (file.Is(k, "{")) inner = false;
                literals += file.IsLiteral(k);
            }
            if (inner && literals > 1) return false;
        }
        return true;
    }

    // The place of the data member among the members of the struct or class
    // that declares it; -1 when no struct of the file declares it.
    int FieldIndexIn(const SourceFile& file, const std::string& field) const {
        // Gives the position a member has in a brace initialiser. In "struct Row { static const
        // int n = 2; int cost; const char* name; }" the place of name is 1, as the static member
        // takes no place.
        for (size_t i = 1; i + 1 < file.Size(); ++i) {
            // What follows and what comes before must both look like a declaration, so a mere use
            // of the name, as in "row.name;", is passed over.
            if (!file.IsIdentifier(i) || file.At(i).text != field) continue;
            if (!file.Is(i + 1, ";") && !file.Is(i + 1, "=") && !file.Is(i + 1, "{") && !file.Is(i + 1, "[")) continue;
            if (!file.IsIdentifier(i - 1) && !file.Is(i - 1, "*") && !file.Is(i - 1, "&") && !file.Is(i - 1, ">")) continue;
            size_t open = file.Size();
            // Walks back to the brace around the member and jumps over groups that are already
            // closed. An open '(' or '[' met first ends the search without a brace, as happens for
            // a parameter.
            for (size_t k = i; k-- > 0;) {
                if (file.Is(k, "}") && file.Match(k) < k) {
                    k = file.Match(k);
                    continue;
                }
                if (file.Is(k, "(") || file.Is(k, "[")) break;
                if (file.Is(k, "{")) {
                    open = k;
                    break;
                }
            }
            if (open >= file.Size()) continue;
            // The words before the brace must include struct or class. Otherwise it opens a
            // function body or a namespace, where a declaration has no place in a row.
            bool record = false;
            for (size_t k = open; k-- > 0;) {
                if (file.Is(k, ";") || file.Is(k, "{") || file.Is(k, "}") || file.Is(k, "(") || file.Is(k, "=")) break;
                record |= file.Is(k, "struct") || file.Is(k, "class");
            }
            if (!record) continue;
            int index = 0;
            bool function = false;
            bool skip = false;
            for (size_t k = open + 1; k < i; ++k) {
                if (file.Is(k, "(")) {
                    function = true;
                    k = file.Match(k);
                    continue;
                }
                // The braces of a default value, as in "int cost{3};", are jumped over so that
                // nothing inside them is counted.
                if (file.Is(k, "{")) {
                    k = file.Match(k);
                    if (function) function = false, skip = true;
                    continue;
                }
                if (file.Is(k, "static") || file.Is(k, "using") || file.Is(k, "friend") || file.Is(k, "enum")) skip = true;
                // Each member ends with a semicolon, so the index is the number of counted
                // semicolons before the field.
                if (file.Is(k, ";")) {
                    if (!function && !skip) ++index;
                    function = skip = false;
                }
            }
            return index;
        }
        return -1;
    }

    // A table in a .cpp often has its row type in the header of the same stem, so those files are
    // tried after the table's own. With -1 Evaluate falls back on OneLiteralARow.
    int FieldIndex(size_t f, const std::string& field) const {
        const int own = FieldIndexIn(files[f], field);
        if (own >= 0) return own;
        for (const SourceFile& file : files)
            if (file.Stem() == files[f].Stem() && &file != &files[f]) {
                const int index = FieldIndexIn(file, field);
                if (index >= 0) return index;
            }
        return -1;
    }

    // The rows of a brace initialiser: its brace groups, or itself when it
    // holds none.
    std::vector<std::pair<size_t, size_t>> Rows(const SourceFile& file, size_t open) const {
        // {{"a", 1}, {"b", 2}} gives two rows, and {"a", 1} gives itself as the only one. Each
        // pair holds the positions of the two braces, as the Arguments overload with a close
        // expects.
        std::vector<std::pair<size_t, size_t>> rows;
        const size_t close = file.Match(open);
        for (size_t i = open + 1; i < close; ++i) {
            if (!file.Is(i, "{")) continue;
            rows.push_back({i, file.Match(i)});
            // Jumps to the row's end so that a group nested in the row is not taken for another
            // row.
            i = file.Match(i);
        }
        if (rows.empty()) rows.push_back({open, close});
        return rows;
    }

    // The identifiers of the header before a function body: its parameters
    // and what its member initialisers are given.
    std::set<std::string> HeaderNames(const SourceFile& file, size_t open) const {
        // The set also takes in the type words between the brackets. That does no harm, since
        // Resolve only asks whether one particular name is in it.
        std::set<std::string> names;
        for (size_t k = open; k-- > 0;) {
            if (file.Is(k, ";") || file.Is(k, "{")) break;
            if (!file.Is(k, ")") && !file.Is(k, "}")) continue;
            // A closing bracket without a partner, or one whose partner is the file's first token,
            // ends the walk; begin - 1 below would otherwise wrap.
            const size_t begin = file.Match(k);
            if (begin >= file.Size() || begin == 0) break;
            // A brace here is a member initialiser's, after its member.
            if (file.Is(k, "}") && !file.IsIdentifier(begin - 1)) break;
            for (size_t i = begin; i < k; ++i)
                if (file.IsIdentifier(i)) names.insert(file.At(i).text);
            k = begin;
        }
        return names;
    }

    // Finds what a name can stand for and appends it to out. The order is that of scope: a
    // parameter whose call is being followed, locals, a parameter of unknown value, then names
    // outside functions. A field is passed on, to be picked from the rows the name leads to.
    void Resolve(size_t f, size_t at, const std::string& name, const std::string& qualifier, int depth,
                 const std::string& field, std::vector<Value>& out) {
        // Ends long chains of names. Each step from a name to its binding adds one to depth.
        if (depth > 5 || IsKeyword(name)) return;
        if (!frames.empty() && qualifier.empty()) {
            // A parameter of a function followed from its call: what the
            // call hands it.
            const Frame frame = frames.back();
            const Definition& d = *frame.definition;
            // The frame holds only for names used inside the function it was made for. A parameter
            // that is given a value in the body is left to the local bindings below.
            if (d.file == f && at > d.open && at < d.end)
                for (size_t p = 0; p < d.parameters.size() && p < frame.arguments.size(); ++p)
                    if (d.parameters[p] == name && LocalBindings(f, at, name).empty()) {
                        // The argument is written in the caller, so its names must be read without
                        // this frame. Otherwise a caller's variable spelt like the parameter would
                        // resolve to the parameter again. The frame was copied because this
                        // destroys the original, and it is put back afterwards.
                        frames.pop_back();
                        Evaluate(frame.file, frame.arguments[p].first, frame.arguments[p].second, depth + 1,
                                 field, true, out);
                        frames.push_back(frame);
                        return;
                    }
        }
        // A qualified name cannot be a local, so it goes straight to the outer bindings.
        std::vector<Binding> bindings = qualifier.empty() ? LocalBindings(f, at, name) : std::vector<Binding>();
        if (bindings.empty() && qualifier.empty()) {
            // A parameter is given its value by the caller.
            const SourceFile& file = files[f];
            const size_t open = file.Block(at);
            // Stops here with no value, so that a file-level variable spelt like the parameter is
            // not taken for it. FindWrappers covers this case from the other side, by making the
            // function a lookup itself.
            if (open < file.Size() && HeaderNames(file, open).count(name)) return;
        }
        if (bindings.empty()) bindings = OuterBindings(f, name, qualifier);
        for (const Binding& b : bindings) {
            const std::pair<size_t, size_t> key(b.file, b.begin);
            // Guards against circles such as "a = b; b = a;". The key is removed after the visit,
            // so another path may still use the same binding.
            if (!visiting.insert(key).second) continue;
            Evaluate(b.file, b.begin, b.end, depth + 1, field, true, out);
            visiting.erase(key);
        }
    }

    // Whether the operand at i is compared with something rather than used.
    static bool Compared(const SourceFile& file, size_t i, size_t begin, size_t end) {
        // Looks at neighbours only inside the range, since a token beyond it belongs to another
        // expression. In 'type == "ore" ? "a" : "b"' this discards "ore".
        static const char* const kComparisons[] = {"==", "!=", "<", ">", "<=", ">="};
        for (const char* op : kComparisons)
            if ((i > begin && file.Is(i - 1, op)) || (i + 1 < end && file.Is(i + 1, op))) return true;
        return false;
    }

    // What a call of a function defined in the sources can return: the
    // values of its return statements, its parameters standing for what the
    // call hands them. A lookup's own result is no name.
    void FollowCall(size_t f, size_t open, const std::string& function, const std::string& qualifier, int depth,
                    const std::string& field, std::vector<Value>& out) {
        // A function that is a lookup is not entered, and the two limits end recursion and long
        // call chains: at most four calls are followed inside one another.
        if (depth > 4 || frames.size() > 3 || byFunction.count(function)) return;
        const auto found = definitionsByName.find(function);
        if (found == definitionsByName.end()) return;
        const SourceFile& file = files[f];
        std::vector<const Definition*> chosen;
        // Works like the pick of OuterBindings, but gathers definitions.
        const auto pick = [&](const std::function<bool(const SourceFile&)>& wanted) {
            for (size_t d : found->second)
                if (wanted(files[definitions[d].file])) chosen.push_back(&definitions[d]);
            return !chosen.empty();
        };
        // The same order of trust as for names: the qualifier's files, this file, files of the
        // same stem. Failing these, the function is followed only if its definitions all lie under
        // one stem.
        if (!(!qualifier.empty() && pick([&](const SourceFile& in) { return in.Stem() == qualifier; })) &&
            !pick([&](const SourceFile& in) { return &in == &file; }) &&
            !pick([&](const SourceFile& in) { return in.Stem() == file.Stem(); })) {
            std::set<std::string> stems;
            for (size_t d : found->second) stems.insert(files[definitions[d].file].Stem());
            if (stems.size() == 1) pick([](const SourceFile&) { return true; });
        }
        const auto arguments = Arguments(file, open);
        for (const Definition* d : chosen) {
            const SourceFile& in = files[d->file];
            // Overloads are told apart by the number of arguments alone. A call that leaves a
            // default argument out matches no definition here.
            if (d->parameters.size() != arguments.size()) continue;
            // The arguments stay unevaluated token ranges of the calling file. Resolve reads them
            // only if a returned expression names the parameter.
            frames.push_back({d, f, arguments});
            // Takes in each return of the body, whatever its condition, and those of lambdas
            // written inside it.
            for (size_t k = d->begin; k < d->end; ++k) {
                if (!in.Is(k, "return")) continue;
                Evaluate(d->file, k + 1, ExpressionEnd(in, k + 1, d->end), depth + 1, field, true, out);
            }
            frames.pop_back();
        }
    }

    // The literals the tokens [begin, end) can stand for; with a field, what
    // that member of the rows they stand for holds. Without follow, only the
    // literals written there.
    void Evaluate(size_t f, size_t begin, size_t end, int depth, const std::string& field, bool follow,
                  std::vector<Value>& out) {
        // Walks the expression once from left to right and appends to out. Names are handed to
        // Resolve and calls to FollowCall, which come back here with the tokens they found, one
        // level deeper.
        const SourceFile& file = files[f];
        // The range is one whole brace initialiser and a member of its rows is wanted. A lone
        // variable's "= {...}" and a constant table both arrive in this form.
        if (!field.empty() && file.Is(begin, "{") && file.Match(begin) + 1 == end) {
            const int index = FieldIndex(f, field);
            if (index < 0) {
                // Without a known place the table can still be used if no row has two literals, as
                // the field must then mean the one that is there.
                if (OneLiteralARow(file, begin, end)) Evaluate(f, begin + 1, end - 1, depth, std::string(), follow, out);
                return;
            }
            for (const auto& [open, close] : Rows(file, begin)) {
                // With the rows {"club", 3} and {"axe", 5} and the index 0, the values are "club"
                // and "axe". The field is dropped from here on, as it has been applied.
                const auto elements = Arguments(file, open, close);
                // A row may be shorter than its type, which leaves the field at its default, so
                // there is nothing to read.
                if (static_cast<size_t>(index) < elements.size())
                    Evaluate(f, elements[static_cast<size_t>(index)].first, elements[static_cast<size_t>(index)].second,
                             depth, std::string(), follow, out);
            }
            return;
        }
        // Where the operand that ends at the next '?' began: a condition's
        // values are none of the expression's.
        std::vector<size_t> marks{out.size()};
        // The index is moved on by hand wherever a call, a subscript or a member has been dealt
        // with, so that its tokens are not read twice.
        for (size_t i = begin; i < end && i < file.Size(); ++i) {
            const SourceToken& t = file.At(i);
            if (t.type == SourceToken::Punctuation) {
                if (t.text == "(" || t.text == "{" || t.text == "[") {
                    marks.push_back(out.size());
                } else if ((t.text == ")" || t.text == "}" || t.text == "]") && marks.size() > 1) {
                    marks.pop_back();
                } else if (t.text == "?") {
                    // Drops what the condition gave. In 'a ? "x" : b ? "y" : "z"' the mark is 1
                    // after the first ':', so whatever b adds is cut back to that one value, and
                    // "x", "y" and "z" remain.
                    out.resize(std::min(out.size(), marks.back()));
                    marks.back() = out.size();
                } else if (t.text == ":" || t.text == "," || t.text == "=" || t.text == "return") {
                    // A new operand begins here, and the values before it must survive a later
                    // '?'.
                    marks.back() = out.size();
                }
            }
            if (t.type == SourceToken::Literal) {
                // A literal compared with is no value.
                if (Compared(file, i, begin, end)) continue;
                Value value;
                value.text = t.text;
                value.file = &file;
                value.line = t.line;
                // ScanCalls compares this index with the literals written in the call to see which
                // were classified.
                value.token = i;
                value.composite = (i > begin && (file.Is(i - 1, "+") || file.Is(i - 1, "+="))) ||
                                  (i + 1 < end && file.Is(i + 1, "+"));
                out.push_back(value);
                continue;
            }
            if (t.type == SourceToken::Punctuation) {
                // Reached after a call or a bracket, as in "Find(x).name", since the branch for
                // identifiers handles a plain "row.name" itself.
                if (t.text == "." || t.text == "->") {
                    // A member of something that is no name: skip it, and
                    // follow its call.
                    size_t k = i + 1;
                    if (file.IsIdentifier(k) && file.Is(k + 1, "(")) {
                        if (follow) FollowCall(f, k + 1, file.At(k).text, std::string(), depth, field, out);
                        k = file.Match(k + 1);
                    }
                    // Continues after the member, whose name would otherwise be resolved like a
                    // variable.
                    i = k;
                }
                continue;
            }
            if (t.type != SourceToken::Identifier || IsKeyword(t.text)) continue;

            std::string qualifier;
            size_t k = i;
            // Only the last qualifier is kept: "a::B::kName" gives the name kName and the
            // qualifier B.
            while (file.Is(k + 1, "::") && file.IsIdentifier(k + 2)) {
                qualifier = file.At(k).text;
                k += 2;
            }
            const std::string& name = file.At(k).text;
            size_t next = k + 1;
            // "<" may also be a comparison. It is read as template arguments only if a ">" follows
            // within a few tokens and a call or a brace comes directly after it.
            if (file.Is(next, "<")) {
                // Template arguments of a call.
                size_t close = next;
                while (close < end && close - next < 12 && !file.Is(close, ">") && !file.Is(close, ";")) ++close;
                if (file.Is(close, ">") && (file.Is(close + 1, "(") || file.Is(close + 1, "{"))) next = close + 1;
            }
            if (file.Is(next, "(") || (file.Is(next, "{") && name == "HashStringBase")) {
                const size_t close = file.Match(next);
                // The arguments of any other call are not values of this expression. They count
                // only if the function followed returns the parameter they are handed to.
                if (IsTransparent(name))
                    Evaluate(f, next + 1, close, depth, field, follow, out);
                else if (follow)
                    FollowCall(f, next, name, qualifier, depth, field, out);
                i = close;
                continue;
            }
            // The 9 is the length of "PROPERTY_", as the keyword map is keyed without the prefix.
            // A constant that is not in the map gives no value.
            if (StartsWith(name, "PROPERTY_")) {
                const auto word = keywords.find(name.substr(9));
                if (word != keywords.end() && !Compared(file, k, begin, end)) {
                    Value value;
                    value.text = word->second;
                    value.file = &file;
                    value.line = file.At(k).line;
                    value.token = k;
                    // Marks the value for the property rules alone. The same word as a plain
                    // literal would not be accepted there, nor this one by a rule of another kind.
                    value.property = true;
                    out.push_back(value);
                }
                i = k;
                continue;
            }
            // An element of an array: the array's rows.
            size_t after = next;
            // With "kRows[i].name" after now stands at the dot, so the subscript is passed over
            // and the whole table is asked for its field.
            if (file.Is(after, "[")) after = file.Match(after) + 1;
            if (file.Is(after, ".") || file.Is(after, "->")) {
                const size_t member = after + 1;
                if (file.IsIdentifier(member)) {
                    // There are three readings: a text member stands for the object itself, a data
                    // member is a field of its rows, and any other call is followed into its
                    // definition.
                    const bool call = file.Is(member + 1, "(");
                    if (follow && IsTextMember(file.At(member).text))
                        Resolve(f, k, name, qualifier, depth, field, out);
                    else if (follow && !call)
                        Resolve(f, k, name, qualifier, depth, file.At(member).text, out);
                    else if (follow && call)
                        FollowCall(f, member + 1, file.At(member).text, std::string(), depth, field, out);
                    i = call ? file.Match(member + 1) : member;
                    continue;
                }
            }
            if (follow) Resolve(f, k, name, qualifier, depth, field, out);
            // Skips a subscript as well, since the index of an array is no part of the name.
            i = after > next ? after - 1 : k;
        }
    }

    // ---- Calls -------------------------------------------------------------------------

    // The arguments of the call whose '(' is at open, as token ranges.
    std::vector<std::pair<size_t, size_t>> Arguments(const SourceFile& file, size_t open) const {
        return Arguments(file, open, file.Match(open));
    }
    // Splits at the commas outside nested brackets. It serves rows of initialisers as well as
    // calls, so close is given separately. An unmatched bracket gives no arguments.
    std::vector<std::pair<size_t, size_t>> Arguments(const SourceFile& file, size_t open, size_t close) const {
        std::vector<std::pair<size_t, size_t>> out;
        if (close >= file.Size()) return out;
        size_t start = open + 1;
        for (size_t i = open + 1; i < close; ++i) {
            if (file.Is(i, "(") || file.Is(i, "[") || file.Is(i, "{")) {
                i = file.Match(i);
                continue;
            }
            if (file.Is(i, ",")) {
                out.push_back({start, i});
                start = i + 1;
            }
        }
        // "()" gives none, but once there has been a comma the last part is kept even when empty,
        // so the positions and the count stay right.
        if (start < close || !out.empty()) out.push_back({start, close});
        return out;
    }

    // Whether the parenthesis at open holds parameters (a declaration) rather
    // than arguments: at file or class level, an argument that begins with a
    // type word or ends in a typed name.
    bool Declares(const SourceFile& file, size_t name, size_t open, bool anywhere) const {
        // Inside a function body parentheses after a name are read as a call, unless anywhere is
        // set. Definitions sets it because it checks for a body itself.
        if (!anywhere && file.Block(name) != file.Size()) return false;
        // One argument that looks like a parameter is enough, such as "const char* name", "Row&
        // row" or "Row row".
        for (const auto& [begin, end] : Arguments(file, open)) {
            if (begin >= end) continue;
            static const std::set<std::string> kTypes = {"const", "int", "float", "bool", "char", "void", "unsigned",
                                                         "double", "auto", "std", "int32_t", "uint32_t", "size_t"};
            if (file.IsIdentifier(begin) && kTypes.count(file.At(begin).text)) return true;
            if (end - begin >= 2 && file.IsIdentifier(end - 1) &&
                (file.Is(end - 2, "&") || file.Is(end - 2, "*") || file.IsIdentifier(end - 2)))
                return true;
        }
        return false;
    }

    // Turns a value into an asked name, or into a problem if it is only part of a name that no
    // table lists. found grows only when a name is really added, and the callers report a rule
    // whose count stays at 0.
    void AddName(SourceScan& scan, Kind kind, const Value& value, const std::string& where, int* found,
                 bool numberedRule = false) {
        if (value.text.empty()) return;  // no name: nothing is looked up
        Asked asked;
        asked.kind = kind;
        asked.name = value.text;
        asked.where = where;
        // where may be "Game/a.cpp:12 FindItem", so it is cut at the blank before comparing. A
        // literal that came through a constant elsewhere gets its own place added, as both are
        // needed to mend a finding.
        if (value.file && value.line && (value.file->Path() + ":" + std::to_string(value.line)) != where.substr(0, where.find(' ')))
            asked.where += " (written at " + value.file->Path() + ":" + std::to_string(value.line) + ")";
        if (kind == Kind::Text) {
            // A "%key,%1" text names the key before its arguments.
            if (!asked.name.empty() && asked.name[0] == '%') asked.name.erase(0, 1);
            // "%gold,%1" has become "gold,%1" and now becomes "gold". This has to come before the
            // test for "%1" below, which would otherwise discard the key.
            asked.name = asked.name.substr(0, asked.name.find(','));
        }
        // A "%1" template is filled at run time.
        for (size_t at = asked.name.find('%'); at != std::string::npos; at = asked.name.find('%', at + 1))
            if (at + 1 < asked.name.size() && std::isdigit(static_cast<unsigned char>(asked.name[at + 1]))) return;
        // Compares the literal as written, not the shortened name, and in the file where it is
        // written, not the one with the call.
        for (const PassedLiteral& passed : kPassedLiterals)
            if (InFile(*value.file, passed.file) && value.text == passed.literal) return;
        // The prefix comes from a rule that is itself numbered, so it needs no entry in the
        // tables, and firstNumber keeps its default of 1.
        if (numberedRule) {
            asked.numbered = true;
        } else if (value.composite) {
            // A listed prefix is asked for as a numbered name: "cave_goblins_hatch" starts at 1,
            // so the first numbered name must exist, not the bare prefix.
            for (const NumberedName& numbered : kNumberedNames)
                if (InFile(*value.file, numbered.file) && value.text == numbered.prefix) {
                    asked.numbered = true;
                    asked.firstNumber = numbered.firstNumber;
                }
            if (!asked.numbered) {
                for (const RunTimeName& runtime : kRunTimeNames)
                    if (InFile(*value.file, runtime.file) && value.text == runtime.literal) return;
                // Such a part cannot be checked as a name, so it is reported for someone to list
                // rather than passed over in silence.
                scan.problems.push_back(where + ": \"" + value.text + "\" reaches a lookup of " + KindName(kind) +
                                        " as part of a name made at run time; list it with the numbered or the "
                                        "run-time names");
                return;
            }
        }
        scan.names.push_back(asked);
        ++*found;
    }

    // These kinds are asked for with PROPERTY_ constants, the others with literals. ScanCalls and
    // ScanReturns take a value only if both sides agree on this.
    static bool IsPropertyKind(Kind kind) {
        return kind == Kind::BlockProperty || kind == Kind::ItemProperty || kind == Kind::ResourceProperty ||
               kind == Kind::SkillProperty;
    }

    // ---- Lookup functions ----------------------------------------------------------------

    // A function that looks up the name its argument-th argument stands for:
    // a listed lookup, or a function that hands a parameter on to one.
    struct Lookup {
        std::string function;
        int argument;
        Kind kind;
        // Null for a wrapper and for a rule that holds in any file.
        const char* file;  // a listed rule's files
        bool numbered;
        // An index into kCallRules that wrappers inherit, so a name found through a wrapper also
        // counts for the rule it ends at.
        size_t rule;  // the listed rule at the bottom
        // Where a wrapper is known by its name: its class, and the files of
        // its definition unless its name is defined nowhere else.
        std::string qualifier;
        std::string stem;
        // Stays true for the listed rules. A wrapper has it only if its name is defined under a
        // single stem and it is no lambda.
        bool everywhere = true;
        std::string onlyFile;  // a lambda's file
        bool literalOnly = false;
        bool hashed = false;
        // Empty for a listed rule, which is how Run tells the wrappers apart.
        std::string definedAt;
    };

    // The rules that apply to a call of function in file, written with the
    // qualifier (empty when none): those with a file of their own there,
    // else the others.
    std::vector<const Lookup*> RulesFor(const SourceFile& file, size_t at) const {
        // own collects the rules with a matching file, general the rest. The qualifier and the
        // member access are read from the tokens just before the name.
        std::vector<const Lookup*> own, general;
        const std::string& function = file.At(at).text;
        const std::string qualifier = at >= 2 && file.Is(at - 1, "::") ? file.At(at - 2).text : std::string();
        const bool member = at >= 1 && (file.Is(at - 1, ".") || file.Is(at - 1, "->"));
        const auto found = byFunction.find(function);
        if (found == byFunction.end()) return own;
        for (size_t index : found->second) {
            const Lookup& lookup = lookups[index];
            // A lambda is known only in its file and is called by its bare name, so "x.add(...)"
            // or "A::add(...)" there means another function.
            if (!lookup.onlyFile.empty() && (lookup.onlyFile != file.Path() || member || !qualifier.empty())) continue;
            if (lookup.file) {
                if (InFile(file, lookup.file)) own.push_back(&lookup);
                continue;
            }
            // Several places define this name, so the wrapper holds only in files with the stem of
            // its definition or of its class, and for calls written with that class before them.
            if (!lookup.everywhere && file.Stem() != lookup.stem && file.Stem() != lookup.qualifier &&
                (lookup.qualifier.empty() || qualifier != lookup.qualifier))
                continue;
            general.push_back(&lookup);
        }
        // In session/Animator.cpp a hashed FindAnimation thus asks for a frame animation only, and
        // not for a skeleton as well.
        return own.empty() ? general : own;
    }

    // Refuses a lookup that is already known. FindWrappers depends on this: it sees the same
    // wrappers again in each round and stops when the number no longer grows.
    void AddLookup(Lookup lookup) {
        for (const Lookup& known : lookups)
            if (known.function == lookup.function && known.argument == lookup.argument && known.kind == lookup.kind &&
                known.stem == lookup.stem && known.qualifier == lookup.qualifier && known.file == lookup.file)
                return;
        // The size before the push is the index the new lookup will have.
        byFunction[lookup.function].push_back(lookups.size());
        lookups.push_back(std::move(lookup));
    }

    static bool Mentions(const SourceFile& file, size_t begin, size_t end, const char* word) {
        for (size_t i = begin; i < end; ++i)
            if (file.Is(i, word)) return true;
        return false;
    }

    // Whether the argument is one name declared a hashed name: a parameter
    // of the function around the call, a local of it, or a constant, whose
    // declaration names the type within the few tokens before the name.
    bool HashedName(size_t f, size_t at, size_t begin, size_t end) const {
        const SourceFile& file = files[f];
        const std::string name = SoleIdentifier(file, begin, end);
        if (name.empty()) return false;
        const auto declaredHashed = [&](const SourceFile& in, size_t i) {
            // Looks back at most 8 tokens. It stops at a comma or an opening parenthesis, so the
            // type of the parameter before is not credited to this one.
            for (size_t k = i; k-- > 0 && i - k <= 8;) {
                if (in.Is(k, ";") || in.Is(k, "{") || in.Is(k, "}") || in.Is(k, ",") || in.Is(k, "(")) return false;
                if (in.Is(k, "HashStringBase")) return true;
            }
            return false;
        };
        const size_t open = file.Block(at);
        // Outside a function body there are neither parameters nor locals, and only the outer
        // bindings are left to ask.
        if (open < file.Size()) {
            // The function's header and body.
            size_t from = open;
            while (from > 0 && !file.Is(from - 1, ";") && !file.Is(from - 1, "}") && !(file.Is(from - 1, "{") && from - 1 != open))
                --from;
            for (size_t i = from; i < file.Match(open) && i < file.Size(); ++i)
                if (file.IsIdentifier(i) && file.At(i).text == name && declaredHashed(file, i)) return true;
        }
        const auto found = outer.find(name);
        if (found != outer.end())
            for (const Binding& b : found->second) {
                const SourceFile& in = files[b.file];
                // A binding begins after the '=' or the bracket, so the name stands a few tokens
                // before it. The first place where it is met decides.
                for (size_t i = b.begin; i-- > 0 && b.begin - i <= 4;)
                    if (in.IsIdentifier(i) && in.At(i).text == name) return declaredHashed(in, i);
            }
        return false;
    }

    // The one identifier the tokens hand on, through the wrappers that keep
    // a name as it is; empty when they do something else.
    std::string SoleIdentifier(const SourceFile& file, size_t begin, size_t end) const {
        // Peels one layer a turn. For "std::string(name).c_str()" the member call goes first, then
        // "std::", then "string(...)", and "name" is left.
        while (begin < end) {
            // The last four tokens are the dot, the member, "(" and ")". A member call with
            // arguments does not fit and is not peeled.
            if (end - begin >= 4 && file.Is(end - 1, ")") && file.Is(end - 2, "(") && file.Is(end - 4, ".") &&
                file.IsIdentifier(end - 3) && IsTextMember(file.At(end - 3).text)) {
                end -= 4;
                continue;
            }
            if (file.Is(begin, "std") && file.Is(begin + 1, "::")) {
                begin += 2;
                continue;
            }
            if (file.IsIdentifier(begin) && IsTransparent(file.At(begin).text)) {
                size_t open = begin + 1;
                if (file.Is(open, "<")) {
                    while (open < end && !file.Is(open, ">")) ++open;
                    ++open;
                }
                // The bracket must close at the very end. "Wide(a) + b" therefore stays as it is
                // and gives no sole name.
                if ((file.Is(open, "(") || file.Is(open, "{")) && file.Match(open) == end - 1) {
                    begin = open + 1;
                    --end;
                    continue;
                }
            }
            if (file.Is(begin, "(") && file.Match(begin) == end - 1) {
                ++begin;
                --end;
                continue;
            }
            break;
        }
        if (end == begin + 1 && file.IsIdentifier(begin)) return file.At(begin).text;
        return std::string();
    }

    // parameters and hashed run in step, one entry for each parameter. One whose name cannot be
    // read has an empty string, which matches no passed name.
    struct Definition {
        size_t file;
        size_t name;    // the function's name token
        size_t open;    // its parameter list's '('
        size_t begin;   // from the parameters' ')': initialisers and body
        size_t end;
        std::string qualifier;
        std::vector<std::string> parameters;
        std::vector<bool> hashed;  // the parameter is a hashed name
        bool lambda = false;
    };

    // Every function and lambda definition with parameters.
    std::vector<Definition> Definitions() const {
        std::vector<Definition> out;
        for (size_t f = 0; f < files.size(); ++f) {
            const SourceFile& file = files[f];
            for (size_t i = 0; i + 1 < file.Size(); ++i) {
                // Keywords are refused here, or "while (...) {" would pass for a definition.
                if (!file.IsIdentifier(i) || IsKeyword(file.At(i).text)) continue;
                size_t open = i + 1;
                bool lambda = false;
                // A lambda is known by the variable it is assigned to, as in "const auto add =
                // [&](const char* name) {...}".
                if (file.Is(open, "=") && file.Is(open + 1, "[")) {
                    const size_t capture = file.Match(open + 1);
                    if (capture >= file.Size()) continue;
                    open = capture + 1;
                    lambda = true;
                }
                if (!file.Is(open, "(")) continue;
                const size_t close = file.Match(open);
                if (close >= file.Size()) continue;
                // No parameters: a function at file or class level.
                const bool bare = close == open + 1 && file.Block(i) == file.Size();
                if (!lambda && !bare && !Declares(file, i, open, true)) continue;
                // The body: after qualifiers, a trailing type, or member
                // initialisers.
                size_t body = close + 1;
                // Passes over const, noexcept, a trailing type and the parentheses of member
                // initialisers until a '{' or ';' comes. A ';' means a mere declaration, which is
                // dropped below.
                while (body < file.Size() && !file.Is(body, "{") && !file.Is(body, ";")) {
                    if (file.Is(body, "(") || file.Is(body, "[")) {
                        body = file.Match(body) + 1;
                        continue;
                    }
                    if (file.Is(body, "{")) break;
                    // Parentheses with nothing in them give no parameter to recognise a definition
                    // by, so what may stand before the body is limited more strictly.
                    if (bare && !file.IsIdentifier(body) && !file.Is(body, ":") && !file.Is(body, "-") && !file.Is(body, ">"))
                        break;
                    if (file.IsIdentifier(body) && file.Is(body + 1, "{") && !lambda &&
                        (file.Is(body - 1, ":") || file.Is(body - 1, ","))) {
                        // A member initialiser's braces.
                        body = file.Match(body + 1) + 1;
                        continue;
                    }
                    ++body;
                }
                if (!file.Is(body, "{")) continue;
                Definition d;
                d.lambda = lambda;
                d.file = f;
                d.name = i;
                d.open = open;
                // Starts at the ')' and not at the body, so that FindWrappers also sees a
                // constructor handing its parameter on in an initialiser.
                d.begin = close;
                d.end = file.Match(body);
                if (!lambda && i >= 2 && file.Is(i - 1, "::") && file.IsIdentifier(i - 2)) d.qualifier = file.At(i - 2).text;
                for (const auto& [b, e] : bare ? std::vector<std::pair<size_t, size_t>>() : Arguments(file, open)) {
                    size_t last = e;
                    bool hashed = false;
                    for (size_t k = b; k < e; ++k) {
                        // A default value ends the declaration: in 'const char* name = "x"' the
                        // parameter's name is the token before the '='.
                        if (file.Is(k, "=")) {
                            last = k;
                            break;
                        }
                        hashed |= file.Is(k, "HashStringBase");
                    }
                    d.parameters.push_back(last > b && file.IsIdentifier(last - 1) ? file.At(last - 1).text : std::string());
                    d.hashed.push_back(hashed);
                }
                out.push_back(d);
            }
        }
        return out;
    }

    // The wrappers: a definition that hands a parameter to a lookup's name
    // argument is a lookup of that parameter, until no new one turns up.
    void FindWrappers() {
        // Counts the stems that define each name. A header and a source file of one stem count
        // once, so a class split over the two still has a unique method name.
        std::map<std::string, std::set<std::string>> stems;
        for (const Definition& d : definitions) stems[files[d.file].At(d.name).text].insert(files[d.file].Stem());
        // A wrapper of a wrapper may only be recognised in the round after the inner one. The
        // rounds are limited, and usually end earlier when nothing new is found.
        for (int round = 0; round < 6; ++round) {
            const size_t before = lookups.size();
            for (const Definition& d : definitions) {
                const SourceFile& file = files[d.file];
                for (size_t i = d.begin; i + 1 < d.end; ++i) {
                    if (!file.IsIdentifier(i) || !file.Is(i + 1, "(")) continue;
                    const std::vector<const Lookup*> rules = RulesFor(file, i);
                    if (rules.empty()) continue;
                    const auto args = Arguments(file, i + 1);
                    for (const Lookup* rule : rules) {
                        // A literal-only rule is for a name many classes use, so handing a
                        // parameter to it says nothing about the function around the call.
                        if (rule->literalOnly || rule->argument >= static_cast<int>(args.size())) continue;
                        const auto& arg = args[static_cast<size_t>(rule->argument)];
                        const std::string passed = SoleIdentifier(file, arg.first, arg.second);
                        if (passed.empty()) continue;
                        const bool wrapped = Mentions(file, arg.first, arg.second, "HashStringBase");
                        for (size_t p = 0; p < d.parameters.size(); ++p) {
                            if (d.parameters[p] != passed) continue;
                            // The hashed rule applies if the name is hashed in the call itself or
                            // was already a hashed parameter. A plain parameter means the call
                            // goes to another function of that name.
                            if (rule->hashed && !wrapped && !d.hashed[p]) continue;
                            Lookup wrapper;
                            wrapper.function = file.At(d.name).text;
                            wrapper.argument = static_cast<int>(p);
                            wrapper.kind = rule->kind;
                            wrapper.file = nullptr;
                            wrapper.numbered = rule->numbered;
                            wrapper.rule = rule->rule;
                            wrapper.qualifier = d.qualifier;
                            wrapper.stem = file.Stem();
                            wrapper.everywhere = !d.lambda && stems[wrapper.function].size() == 1;
                            // A function that hashes the name itself takes a plain one from its
                            // callers, so hashing is asked of them only if the parameter is handed
                            // on as it came.
                            wrapper.hashed = rule->hashed && !wrapped;
                            if (d.lambda) wrapper.onlyFile = file.Path();
                            wrapper.definedAt = file.Path() + ":" + std::to_string(file.At(d.name).line);
                            AddLookup(wrapper);
                        }
                    }
                }
            }
            if (lookups.size() == before) break;
        }
    }

    // Goes through each call of a known lookup twice: first the rules take the values they can
    // classify, then the literals written in the call are compared with what was taken. found
    // counts names by the index of the listed rule.
    void ScanCalls(SourceScan& scan, std::vector<int>& found) {
        for (size_t f = 0; f < files.size(); ++f) {
            const SourceFile& file = files[f];
            for (size_t i = 0; i + 1 < file.Size(); ++i) {
                if (!file.IsIdentifier(i) || !file.Is(i + 1, "(")) continue;
                if (byFunction.find(file.At(i).text) == byFunction.end()) continue;
                // A standard function may share its bare name with a lookup.
                if (i >= 2 && file.Is(i - 1, "::") && file.Is(i - 2, "std")) continue;
                if (Declares(file, i, i + 1, false)) continue;
                const std::vector<const Lookup*> rules = RulesFor(file, i);
                if (rules.empty()) continue;
                const auto args = Arguments(file, i + 1);
                const std::string where = file.Path() + ":" + std::to_string(file.At(i).line) + " " + file.At(i).text;
                std::set<size_t> classified;
                // Remains false if each rule was skipped, because the argument is missing or is
                // not hashed. The call then means some other function, and its literals are no
                // problem of the scan.
                bool applies = false;
                for (const Lookup* rule : rules) {
                    if (rule->argument >= static_cast<int>(args.size())) continue;
                    std::vector<Value> values;
                    const auto& arg = args[static_cast<size_t>(rule->argument)];
                    if (rule->hashed && !Mentions(file, arg.first, arg.second, "HashStringBase") &&
                        !HashedName(f, i, arg.first, arg.second))
                        continue;
                    applies = true;
                    // A literal-only rule switches following off, so a variable handed to such a
                    // call is ignored.
                    Evaluate(f, arg.first, arg.second, 0, std::string(), !rule->literalOnly, values);
                    for (Value& value : values) {
                        // A plain literal handed to a property lookup is not taken here, and so
                        // the check below reports it.
                        if (value.property != IsPropertyKind(rule->kind)) continue;
                        // A value followed into another file has an index of that file, which
                        // could match an unrelated token of this one.
                        if (value.file == &file) classified.insert(value.token);
                        // The prefix of a numbered rule is never a whole name, even when it stands
                        // alone in the call.
                        if (rule->numbered) value.composite = true;
                        AddName(scan, rule->kind, value, where, &found[rule->rule], rule->numbered);
                    }
                }
                if (!applies) continue;
                // What the call is handed as it is written: every literal must
                // be one a rule took.
                for (const auto& [begin, end] : args) {
                    std::vector<Value> direct;
                    // Evaluates without following, since a literal reached through a variable is
                    // not written in this call.
                    Evaluate(f, begin, end, 0, std::string(), false, direct);
                    for (const Value& value : direct) {
                        if (value.property || classified.count(value.token)) continue;
                        bool known = false;
                        for (const PassedLiteral& passed : kPassedLiterals)
                            known |= InFile(file, passed.file) && value.text == passed.literal;
                        if (!known)
                            scan.problems.push_back(where + ": \"" + value.text +
                                                    "\" is handed to a lookup but no rule classifies it");
                    }
                }
            }
        }
    }

    // A rule adds the literal at each place it is written in its file. If there is none, the rule
    // is out of date and becomes a problem, so the list cannot rot unnoticed.
    void ScanMentions(SourceScan& scan) {
        for (const MentionRule& rule : kMentionRules) {
            int found = 0;
            for (const SourceFile& file : files) {
                if (!InFile(file, rule.file)) continue;
                for (size_t i = 0; i < file.Size(); ++i) {
                    if (!file.IsLiteral(i) || file.At(i).text != rule.literal) continue;
                    Value value;
                    value.text = rule.literal;
                    value.file = &file;
                    value.line = file.At(i).line;
                    value.token = i;
                    AddName(scan, rule.kind, value, file.Path() + ":" + std::to_string(value.line), &found);
                }
            }
            if (found == 0)
                scan.problems.push_back(std::string("\"") + rule.literal + "\" is no longer written in " + rule.file);
        }
    }

    // The function body of name in the file: the '{' after its parameters.
    void ScanReturns(SourceScan& scan) {
        // Evaluates each return of the named functions as if it were the argument of a lookup.
        for (const ReturnRule& rule : kReturnRules) {
            int found = 0;
            for (size_t f = 0; f < files.size(); ++f) {
                const SourceFile& file = files[f];
                if (!InFile(file, rule.file)) continue;
                for (size_t i = 0; i + 1 < file.Size(); ++i) {
                    if (!file.IsIdentifier(i) || file.At(i).text != rule.function || !file.Is(i + 1, "(")) continue;
                    // Inside a function body the name is a call of it and not its definition.
                    if (file.Block(i) != file.Size()) continue;
                    size_t open = file.Match(i + 1) + 1;
                    while (open < file.Size() && file.IsIdentifier(open)) ++open;  // const, override
                    // A ';' here means a declaration only, which has no returns to read.
                    if (!file.Is(open, "{")) continue;
                    const size_t close = file.Match(open);
                    for (size_t k = open; k < close; ++k) {
                        if (!file.Is(k, "return")) continue;
                        const size_t end = ExpressionEnd(file, k + 1, close);
                        std::vector<Value> values;
                        Evaluate(f, k + 1, end, 0, std::string(), true, values);
                        for (const Value& value : values)
                            if (value.property == IsPropertyKind(rule.kind))
                                AddName(scan, rule.kind, value,
                                        file.Path() + ":" + std::to_string(file.At(k).line) + " " + rule.function,
                                        &found);
                    }
                }
            }
            if (found == 0)
                scan.problems.push_back(std::string("the function ") + rule.function + " of " + rule.file +
                                        " returns no " + KindName(rule.kind) + " any more");
        }
    }

    // Literals whose form says what they are: "%key" texts and paths of
    // shipped files.
    void ScanForms(SourceScan& scan) {
        // Needs no rule to reach these literals, so it also covers paths and keys handed to
        // functions the rules do not name. A literal may be added both here and by ScanCalls, with
        // a different place.
        int texts = 0, paths = 0;
        static const char* const kFolders[] = {"data/", "levels/", "anim/", "maps/", "fonts/", "gfx/", "lang/",
                                               "Layouts/", "layouts/"};
        for (const SourceFile& file : files) {
            for (size_t i = 0; i < file.Size(); ++i) {
                if (!file.IsLiteral(i)) continue;
                const std::string& text = file.At(i).text;
                Value value;
                value.text = text;
                value.file = &file;
                value.line = file.At(i).line;
                value.token = i;
                value.composite = (i > 0 && file.Is(i - 1, "+")) || file.Is(i + 1, "+");
                const std::string where = file.Path() + ":" + std::to_string(value.line);
                if (IsTextKey(text)) {
                    AddName(scan, Kind::Text, value, where, &texts);
                    continue;
                }
                bool path = false;
                for (const char* folder : kFolders) path |= StartsWith(text, folder);
                // A wildcard, a placeholder or a blank shows that the text is a pattern or a
                // sentence and not the path of one file.
                if (!path || text.find_first_of("*<%? ") != std::string::npos) continue;
                if (text.back() == '/') continue;  // a folder
                const size_t slash = text.find_last_of('/');
                // Searches from the last slash, so a dot in a folder's name is no extension.
                // "data/a.xml" is asked for as a file, "gfx/a" as a picture, and "data/a" is
                // ignored.
                const bool extension = text.find('.', slash) != std::string::npos;
                if (extension) {
                    AddName(scan, Kind::File, value, where, &paths);
                } else if (StartsWith(text, "gfx/")) {
                    AddName(scan, Kind::Picture, value, where, &paths);
                }
            }
        }
        // A game without a single such literal is far less likely than a scan that reads nothing,
        // so an empty result is itself a problem.
        if (texts == 0) scan.problems.push_back("no \"%key\" text is written in the sources any more");
        if (paths == 0) scan.problems.push_back("no path of a shipped file is written in the sources any more");
    }

public:
    std::map<std::string, std::string> keywords;  // PROPERTY_ name without prefix -> word

private:
    // Must not change after construction: bindings, definitions and frames hold indices into it,
    // and values hold pointers.
    std::vector<SourceFile> files;
    std::vector<Definition> definitions;
    std::map<std::string, std::vector<size_t>> definitionsByName;
    // The calls being followed into the functions they call, innermost last.
    struct Frame {
        const Definition* definition;
        size_t file;  // the caller's
        std::vector<std::pair<size_t, size_t>> arguments;
    };
    // Pushed by FollowCall and lifted for a while by Resolve. Both restore it, so it is empty
    // again between expressions.
    std::vector<Frame> frames;
    // A deque: the wrapper search holds the rules it follows while it adds
    // lookups, and a growing vector would move them.
    std::deque<Lookup> lookups;
    // Indices into lookups by function name. It also tells FollowCall which functions are lookups
    // and must not be entered.
    std::map<std::string, std::vector<size_t>> byFunction;
    std::map<std::string, std::vector<Binding>> outer;
    // The bindings being evaluated at the moment, as file and first token, to stop circular
    // definitions.
    std::set<std::pair<size_t, size_t>> visiting;
};

// The listed rules go in first, as the wrappers are found from them. The calls are scanned only
// when all lookups are known, or names handed to a wrapper would be missed.
SourceScan Scanner::Run() {
    SourceScan scan;
    for (size_t r = 0; r < std::size(kCallRules); ++r) {
        const CallRule& rule = kCallRules[r];
        Lookup lookup;
        lookup.function = rule.function;
        lookup.argument = rule.argument;
        lookup.kind = rule.kind;
        lookup.file = rule.file;
        lookup.numbered = rule.numbered;
        lookup.literalOnly = rule.literalOnly;
        lookup.hashed = rule.hashed;
        // Ties each lookup, and each wrapper built on it, to its entry in the counts below.
        lookup.rule = r;
        AddLookup(lookup);
    }
    FindWrappers();
    for (const Lookup& lookup : lookups) {
        scan.lookups.insert(lookup.function);
        if (!lookup.definedAt.empty())
            scan.wrappers.push_back(lookup.function + " (argument " + std::to_string(lookup.argument + 1) + ", " +
                                    KindName(lookup.kind) + ") at " + lookup.definedAt);
    }
    std::vector<int> found(std::size(kCallRules), 0);
    ScanCalls(scan, found);
    for (size_t r = 0; r < std::size(kCallRules); ++r) {
        // Names that came through wrappers count too, so a rule is reported only if nothing at all
        // reaches it.
        if (found[r] > 0) continue;
        const CallRule& rule = kCallRules[r];
        scan.problems.push_back(std::string("no call of ") + rule.function + (rule.file ? std::string(" in ") + rule.file : "") +
                                " hands it a " + KindName(rule.kind) + " any more (argument " +
                                std::to_string(rule.argument + 1) + ")");
    }
    ScanMentions(scan);
    ScanReturns(scan);
    ScanForms(scan);
    return scan;
}

// The PROPERTY_ names and their words, from the keyword table's X-macro rows.
std::map<std::string, std::string> KeywordRows(const std::string& text) {
    // A row such as X(1, BURNS, "burns") gives BURNS the word burns: the name lies between the
    // first two commas, the word between the first and the last quote.
    std::map<std::string, std::string> out;
    size_t at = 0;
    while ((at = text.find("X(", at)) != std::string::npos) {
        at += 2;
        const size_t close = text.find(')', at);
        if (close == std::string::npos) break;
        const std::string row = text.substr(at, close - at);
        const size_t first = row.find(',');
        const size_t second = row.find(',', first + 1);
        const size_t open = row.find('"');
        const size_t end = row.rfind('"');
        // Leaves out a text in X(...) that is no row, such as the macro's own parameter list,
        // which has no quoted word.
        if (first == std::string::npos || second == std::string::npos || open == std::string::npos || end <= open)
            continue;
        std::string name = row.substr(first + 1, second - first - 1);
        // Removes the blank after the comma, as the name is later compared with the end of a
        // PROPERTY_ constant.
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
                   name.end());
        out[name] = row.substr(open + 1, end - open - 1);
    }
    return out;
}

}  // namespace

SourceScan ScanSourceTexts(const std::vector<std::pair<std::string, std::string>>& texts) {
    std::vector<SourceFile> files;
    std::map<std::string, std::string> keywords;
    for (const auto& [path, text] : texts) {
        files.emplace_back(path, text);
        // The property words come from the scanned sources themselves, so a test that uses
        // PROPERTY_ names has to pass a file with this path.
        if (EndsWith(path, "data/PropertyKeywords.h")) keywords = KeywordRows(text);
    }
    // The scanner takes the files over, and the keywords are set before Run because evaluating
    // values reads them.
    Scanner scanner(std::move(files));
    scanner.keywords = std::move(keywords);
    return scanner.Run();
}

SourceScan ScanGameSources(const std::string& gameFolder) {
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> texts;
    const fs::path root(gameFolder);
    std::error_code error;
    // The forms with an error code make a missing folder an empty walk instead of an exception.
    // The check for empty texts below then reports it.
    for (fs::recursive_directory_iterator it(root, error), end; it != end && !error; it.increment(error)) {
        const fs::path& path = it->path();
        if (!it->is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // The generic form has forward slashes on any platform, which the path endings in the
        // rules are written with.
        texts.emplace_back("Game/" + fs::relative(path, root).generic_string(), text.str());
    }
    // The order of a directory walk is unspecified. Sorting keeps the names and problems in the
    // same order from run to run.
    std::sort(texts.begin(), texts.end());
    SourceScan scan = ScanSourceTexts(texts);
    // Added after the scan, which with no files also reports its rules as finding nothing. This
    // line names the real cause.
    if (texts.empty()) scan.problems.push_back("no source file under " + gameFolder);
    return scan;
}

}  // namespace contentcheck
