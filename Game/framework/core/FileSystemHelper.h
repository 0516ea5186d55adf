// The game program's thin layer over the engine's files and folders: UTF-8
// paths in, engine paths out. It adds no path rules; the engine normalises.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class FileSystemHelper : public ReferenceCount, public IInstance<FileSystemHelper> {
public:
    bool MountArchive(const std::string& path);
    bool MountArchive(const std::wstring& path);

    // Files only, bare names in the engine's order. The text returned lives
    // in lastFound: valid until the next FindFirst or FindNext.
    const char* FindFirst(const std::string& mask);
    const char* FindNext();
    // Whole listings; both end the engine's listing when done.
    std::vector<std::string>& ListFiles(std::vector<std::string>& out, const std::string& mask);
    std::vector<std::wstring>& ListFilesWide(std::vector<std::wstring>& out,
                                             const std::wstring& mask);

    std::wstring GetLanguageFolder();
    std::wstring GetUserFolder();

    // Plainly or under the language folder.
    bool FileExists(const char* path);
    bool DeleteFile(const char* path);
    // Copy, then delete the source; a failed copy leaves both files alone.
    bool MoveFile(const wchar_t* source, const wchar_t* target);
    // Writes the bytes to "<path>.tmp", checks its size (the engine's close
    // reports nothing) and only then puts the file in place of path. False
    // when any step fails; path is then untouched and the temporary gone.
    // opened tells whether the temporary file could be made at all.
    bool ReplaceFile(const std::wstring& path, const char* bytes, size_t size, bool* opened = nullptr);
    // The first half of ReplaceFile, for files that must all be complete
    // before any of them replaces its old self: "<path>.tmp" written and its
    // size checked. False when any step fails; the temporary is then gone.
    bool WriteTemporaryFile(const std::wstring& path, const char* bytes, size_t size, bool* opened = nullptr);

    std::string lastFound;

private:
    const char* Keep(const wchar_t* name);
};

// folder without "/" and then "\" at either end, "/", name.
std::string JoinPath(const std::string& folder, const std::string& name);

// The name the engine's file operations give a path (the user or program
// folder kept as it is, the rest in the engine's lower-case normal form).
// Copy and delete take paths as given, so a file written through an open
// must be copied or deleted under this name.
std::wstring EngineNormalPath(const std::wstring& path);

// While one is alive, whether a file exists is asked of the engine once per
// name: building many copies of one layout asks about the same few pictures
// hundreds of times. Only for stretches in which no file comes or goes.
class FileLookupScope {
public:
    FileLookupScope();
    ~FileLookupScope();
    FileLookupScope(const FileLookupScope&) = delete;
    FileLookupScope& operator=(const FileLookupScope&) = delete;

    // The engine's answer, kept while a scope is open.
    static bool Exists(const std::wstring& path);
    // The same for a UTF-8 path, kept under that spelling.
    static bool Exists(const char* path);

private:
    FileLookupScope* outer;
    std::unordered_map<std::wstring, bool> answers;
    std::unordered_map<std::string, bool> utf8Answers;
};
