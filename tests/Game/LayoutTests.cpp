// The house rules of the source tree, read from the includes: the engine and
// the platform stand-ins know no game, the framework knows no other game
// folder (and its core nothing of its application base), and nothing but the
// program's own top includes Game/app.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Scans the Engine, Platform and Game trees below a root for include lines that cross a forbidden
// folder boundary. FindLayoutViolations walks the files, has GamePath reduce each include to a
// path below Game/, and picks the broken rule from the including file's folder and that path.
// Describe turns a finding into one line of text. One test expects no findings in the real source
// tree; the other plants a small tree and compares the exact lines, so wording and order matter
// there.
struct Violation {
    std::string file;  // relative to the root, with "/"
    int line;
    std::string include;
    std::string rule;
};

std::string Describe(const Violation& v) {
    return v.file + ":" + std::to_string(v.line) + " includes \"" + v.include + "\": " + v.rule;
}

// The match is case-sensitive, and a name without an extension gives an empty string, which is not
// in the set.
bool IsSource(const fs::path& path) {
    static const std::set<std::string> extensions = {".h", ".hpp", ".cpp", ".cc", ".inl"};
    return extensions.count(path.extension().string()) != 0;
}

// compare() cuts the range to the text's length, so a text shorter than the prefix is merely
// unequal and nothing throws.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The include as a path below Game/ when it names one ("world/World.h",
// "../data/Config.h" from a file in Game/world, "Game/world/World.h"), else "".
std::string GamePath(const std::string& include, const fs::path& fileDir, const fs::path& gameRoot,
                     const std::set<std::string>& gameFolders) {
    std::string path = include;
    if (StartsWith(path, "Game/")) return path.substr(5);
    if (StartsWith(path, "./") || StartsWith(path, "../")) {
        // Resolved on the path text alone, so the target need not exist: "../../data/Config.h" in
        // Game/framework/ui becomes Game/data/Config.h, and then "data/Config.h" relative to the
        // game root.
        const fs::path resolved = (fileDir / path).lexically_normal();
        const fs::path relative = resolved.lexically_relative(gameRoot);
        // A result that climbs out with ".." lies outside Game/ and is no game include.
        if (relative.empty() || StartsWith(relative.generic_string(), "..")) return "";
        return relative.generic_string();
    }
    const std::string first = path.substr(0, path.find('/'));
    // A bare name such as "Image.h" has no slash and counts as no game path. A first folder counts
    // only if it exists directly below Game/, which keeps "sound/Decoder.h" apart from game
    // headers while there is no Game/sound.
    if (path.find('/') != std::string::npos && gameFolders.count(first)) return path;
    return "";
}

std::vector<Violation> FindLayoutViolations(const fs::path& root) {
    std::vector<Violation> found;
    const fs::path gameRoot = (root / "Game").lexically_normal();
    std::set<std::string> gameFolders;
    if (fs::is_directory(gameRoot))
        for (const auto& entry : fs::directory_iterator(gameRoot))
            if (entry.is_directory()) gameFolders.insert(entry.path().filename().string());

    // Anchored at the line's start, so an include behind "//" does not match, while blanks before
    // and after the "#" do. The one capture is the path without its quotes or angle brackets.
    static const std::regex includeLine(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    for (const char* top : {"Engine", "Platform", "Game"}) {
        if (!fs::is_directory(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
            // Relative and with forward slashes, since the prefix tests below and the reported
            // names rely on that form.
            const std::string file = entry.path().lexically_relative(root).generic_string();
            const bool engineSide = !StartsWith(file, "Game/");
            const bool framework = StartsWith(file, "Game/framework/");
            const bool frameworkCore = StartsWith(file, "Game/framework/core/");
            const bool program = StartsWith(file, "Game/app/");

            std::ifstream in(entry.path());
            std::string text;
            int number = 0;
            while (std::getline(in, text)) {
                // Counted before the match is tried, so the numbers start at 1 and include lines
                // that are no includes.
                ++number;
                std::smatch match;
                if (!std::regex_search(text, match, includeLine)) continue;
                const std::string include = match[1];
                const std::string game =
                    GamePath(include, entry.path().parent_path(), gameRoot, gameFolders);
                if (game.empty()) continue;
                const std::string folder = game.substr(0, game.find('/'));
                auto add = [&](const char* rule) { found.push_back({file, number, include, rule}); };
                // The first rule that fits wins, so an include yields at most one finding: a
                // framework file including "app/TolvaneApp.h" is reported under the framework's
                // rule, not the last one. The core's rule is reached only when the target is
                // inside the framework itself.
                if (engineSide)
                    add("the engine and the platform stand-ins know no game");
                else if (framework && folder != "framework")
                    add("the framework includes no other folder of Game/");
                else if (frameworkCore && StartsWith(game, "framework/app/"))
                    add("the framework's core knows nothing of its application base");
                else if (!program && folder == "app")
                    add("nothing below the program includes Game/app");
            }
        }
    }
    // Directory iteration has no specified order, so sorting makes the result repeatable. File and
    // line suffice as the key because a line gives at most one finding.
    std::sort(found.begin(), found.end(), [](const Violation& a, const Violation& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    return found;
}

TEST(SourceLayout, EveryIncludeKeepsTheHouseRules) {
    const std::vector<Violation> found = FindLayoutViolations(TOLVANE_SOURCE_DIR);
    std::string report;
    // Gathers all findings first, so that one failing run names every include to be mended.
    for (const Violation& v : found) report += Describe(v) + "\n";
    EXPECT_TRUE(found.empty()) << report;
}

TEST(SourceLayout, NamesFileAndIncludeOfAPlantedViolation) {
    testsupport::TempDir tree;
    // Allowed: the program includes everything, game folders include the
    // framework and each other, the framework includes itself, same-folder names.
    tree.Write("Game/app/main.cpp", "#include \"world/World.h\"\n#include \"app/TolvaneApp.h\"\n");
    tree.Write("Game/world/World.cpp", "#include \"framework/core/engLog.h\"\n#include \"data/Config.h\"\n");
    tree.Write("Game/data/Config.h", "#pragma once\n");
    tree.Write("Game/framework/media/Image.cpp", "#include \"framework/core/engLog.h\"\n#include \"Image.h\"\n");
    tree.Write("Engine/src/Engine.cpp", "#include \"IEngine.h\"\n#include <irrlicht.h>\n");
    // Has a slash but must pass, because the planted tree has no Game/sound.
    tree.Write("Platform/sound/Sound.cpp", "#include \"sound/Decoder.h\"\n");
    // Planted.
    tree.Write("Engine/src/Bad.cpp", "#include \"IEngine.h\"\n#include \"framework/core/engLog.h\"\n");
    // Covers angle brackets together with the explicit "Game/" prefix.
    tree.Write("Platform/crash/Bad.cpp", "#include <Game/data/Config.h>\n");
    tree.Write("Game/framework/core/Bad.cpp", "// a comment\n#include \"world/World.h\"\n  # include \"framework/app/engGameApp.h\"\n");
    tree.Write("Game/framework/ui/Bad.h", "#include \"../../data/Config.h\"\n");
    // Recognised as a game path only because Game/app/main.cpp above makes "app" a folder of
    // Game/.
    tree.Write("Game/session/Bad.cpp", "#include \"app/TolvaneApp.h\"\n");

    std::vector<std::string> described;
    for (const Violation& v : FindLayoutViolations(tree.path())) described.push_back(Describe(v));
    const std::vector<std::string> expected = {
        "Engine/src/Bad.cpp:2 includes \"framework/core/engLog.h\": the engine and the platform stand-ins know no game",
        "Game/framework/core/Bad.cpp:2 includes \"world/World.h\": the framework includes no other folder of Game/",
        "Game/framework/core/Bad.cpp:3 includes \"framework/app/engGameApp.h\": the framework's core knows nothing of its application base",
        "Game/framework/ui/Bad.h:1 includes \"../../data/Config.h\": the framework includes no other folder of Game/",
        "Game/session/Bad.cpp:1 includes \"app/TolvaneApp.h\": nothing below the program includes Game/app",
        "Platform/crash/Bad.cpp:1 includes \"Game/data/Config.h\": the engine and the platform stand-ins know no game",
    };
    // Equality of the whole list also shows that the allowed files add nothing.
    EXPECT_EQ(described, expected);
}

}  // namespace
