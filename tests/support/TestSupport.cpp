/*
 * Gives tests the surroundings they run in: scratch folders on disk, zip archives built or altered
 * entry by entry, a memory-capped child process, strict text conversion, and an engine whose
 * device, desktop and display connection can be faked. The archive helpers hold their changes in
 * libzip until the archive closes, so a failed step can drop them all. Text crosses between the
 * tests' narrow strings and the engine's wide ones through one decoder and one encoder. An engine
 * is made in a fixed order: archives and environment variables first, then the object, then
 * Construct, and last Init through StartHeadless.
 */
#include "TestSupport.h"

#include <irrlicht.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    char pattern[] = "/tmp/tolvane-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    // mkdtemp fills in the X characters of pattern and creates the folder. When it fails, path_
    // becomes the shared /tmp itself, which the destructor recognises and leaves in place.
    path_ = made ? made : "/tmp";
}

TempDir::~TempDir() {
    std::error_code ec;
    // With the error code overload, a file that cannot be removed is reported in ec and ignored,
    // not thrown out of a destructor.
    if (path_ != "/tmp") fs::remove_all(path_, ec);
}

std::wstring TempDir::wpath() const { return Wide(path_); }

void TempDir::Write(const std::string& relative, const std::string& content) const {
    fs::path full = fs::path(path_) / relative;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << content;
}

// A missing file reads as an empty string, just like an empty one; Exists tells them apart.
std::string TempDir::Read(const std::string& relative) const {
    std::ifstream in(fs::path(path_) / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TempDir::Exists(const std::string& relative) const {
    return fs::exists(fs::path(path_) / relative);
}

bool MakeZip(const std::string& path,
             const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    // ZIP_TRUNCATE drops whatever archive was at path, so the result holds only the given entries.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            if (zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
                zip_discard(archive);
                return false;
            }
            continue;
        }
        // libzip reads the buffer at close time, so it must own a copy (it
        // frees none for an empty entry).
        void* copy = content.empty() ? nullptr : std::malloc(content.size());
        if (copy) std::copy(content.begin(), content.end(), static_cast<char*>(copy));
        // The final 1 hands the malloc'd copy to libzip, which frees it together with the source.
        zip_source_t* source = zip_source_buffer(archive, copy, content.size(), 1);
        // The archive takes the source over only when the add succeeds; until then it must be
        // freed here. A repeated entry name fails too, as ZIP_FL_OVERWRITE is not passed, and then
        // the whole archive is given up.
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source) zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

std::optional<std::string> ReadZipEntry(const std::string& path, const std::string& name) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) return std::nullopt;
    std::optional<std::string> out;
    zip_stat_t stat;
    if (zip_stat(archive, name.c_str(), 0, &stat) == 0)
        if (zip_file_t* file = zip_fopen(archive, name.c_str(), 0)) {
            // The buffer takes the uncompressed size from zip_stat. A short read, or the -1 of a
            // failed one, does not match that size and leaves out without a value, while an empty
            // entry matches with 0 and gives an empty string.
            std::string content(static_cast<size_t>(stat.size), '\0');
            const zip_int64_t read = content.empty() ? 0 : zip_fread(file, &content[0], content.size());
            zip_fclose(file);
            if (read == static_cast<zip_int64_t>(content.size())) out = std::move(content);
        }
    zip_close(archive);
    return out;
}

bool ChangeZipEntry(const std::string& path, const std::string& name, const std::string* content) {
    int error = 0;
    // Without ZIP_CREATE a missing archive is an error, not a new file.
    zip_t* archive = zip_open(path.c_str(), 0, &error);
    if (!archive) return false;
    // A name that is not found gives -1, which ends in zip_discard below and leaves the archive on
    // disk untouched.
    const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
    bool changed = index >= 0;
    if (changed && !content) {
        changed = zip_delete(archive, static_cast<zip_uint64_t>(index)) == 0;
    } else if (changed) {
        // libzip reads the buffer at close time: it owns a copy.
        void* copy = content->empty() ? nullptr : std::malloc(content->size());
        if (copy) std::copy(content->begin(), content->end(), static_cast<char*>(copy));
        zip_source_t* source = zip_source_buffer(archive, copy, content->size(), 1);
        changed = source && zip_file_replace(archive, static_cast<zip_uint64_t>(index), source, 0) == 0;
        if (source && !changed) zip_source_free(source);
    }
    if (!changed) {
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

// The child works on a copy of the parent's memory, so anything body writes to captured variables
// is lost. Only the exit status comes back: death by a signal, or a nonzero code, reads as false.
bool RunsWithinMemory(size_t extraBytes, const std::function<void()>& body) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
#if defined(TOLVANE_SANITIZE)
        (void)extraBytes;
#else
        // The first field of statm is the address space in pages.
        std::ifstream statm("/proc/self/statm");
        unsigned long pages = 0;
        if (!(statm >> pages)) _exit(2);
        // The cap counts what is already mapped at the fork. With 50000 pages of 4096 bytes and
        // extraBytes of 1048576, the limit is 204800000 + 1048576 = 205848576 bytes.
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                             static_cast<rlim_t>(extraBytes);
        const rlimit cap{limit, limit};
        if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(2);
#endif
        body();
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be flushed twice.
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Appends one wchar_t per code point, so it counts on a 32-bit wchar_t. On failure, out keeps what
// was decoded before the bad sequence.
bool DecodeUtf8(const char* text, std::wstring& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p++;
        int extra = 0;
        uint32_t minimum = 0;
        if (c < 0x80) {
            out.push_back(static_cast<wchar_t>(c));
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1; c &= 0x1F; minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2; c &= 0x0F; minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3; c &= 0x07; minimum = 0x10000;
        } else {
            return false;
        }
        for (int k = 0; k < extra; ++k) {
            // The terminating zero is no continuation byte, so a sequence cut off by the end of
            // the text stops here and never reads past it.
            if ((*p & 0xC0) != 0x80) return false;
            // Each step adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
            c = (c << 6) | (*p++ & 0x3F);
        }
        // The minimum catches overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte form
        // must reach.
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        out.push_back(static_cast<wchar_t>(c));
    }
    return true;
}

bool EncodeUtf8(const wchar_t* text, std::string& out) {
    for (; *text; ++text) {
        uint32_t c = static_cast<uint32_t>(*text);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

// Conversion stops at the first zero character, since the text goes through c_str; Narrow does the
// same.
std::wstring Wide(const std::string& utf8) {
    std::wstring out;
    if (!DecodeUtf8(utf8.c_str(), out)) out.clear();
    return out;
}

std::string Narrow(const std::wstring& wide) {
    std::string out;
    if (!EncodeUtf8(wide.c_str(), out)) out.clear();
    return out;
}

TestEngine::TestEngine(std::wstring programFolder, bool nullDevice)
    : programFolder_(std::move(programFolder)), nullDevice_(nullDevice) {
    // Headless engines never ask a display server anything.
    if (nullDevice_) SetFakeDesktop(1920, 1080, 32);
}

irr::IrrlichtDevice* TestEngine::createGraphicsDevice(const irr::SIrrlichtCreationParameters& p) {
    // The flag works once: it clears itself, and the failed call is not counted in createdDevices.
    if (failNextDeviceCreation) {
        failNextDeviceCreation = false;
        return nullptr;
    }
    ++createdDevices;
    if (!nullDevice_) return EngineImplWin32::createGraphicsDevice(p);
    irr::SIrrlichtCreationParameters params = p;
    params.DriverType = irr::video::EDT_NULL;
    params.Fullscreen = false;
    return irr::createDeviceEx(params);
}

void* TestEngine::openDisplayConnection() {
    // Refused attempts count too: with refusedConnections at 2, the third call is the first to
    // reach the real connection, and connectionAttempts is then 3.
    ++connectionAttempts;
    if (refusedConnections > 0) {
        --refusedConnections;
        return nullptr;
    }
    return EngineImplWin32::openDisplayConnection();
}

bool TestEngine::getDesktopResolution(uint32_t* width, uint32_t* height, int32_t* bits) {
    if (!fakeDesktop_) return EngineImplWin32::getDesktopResolution(width, height, bits);
    // Either side being zero fails the query and leaves the outputs unwritten; the bit depth is
    // not checked.
    if (fakeWidth_ == 0 || fakeHeight_ == 0) return false;
    if (width) *width = fakeWidth_;
    if (height) *height = fakeHeight_;
    if (bits) *bits = fakeBits_;
    return true;
}

std::vector<std::wstring> TestEngine::QueuedLogLines() const {
    std::vector<std::wstring> lines;
    for (int i = 0; i < eventCount_; ++i) {
        const EngineEvent& e = events_[i];
        if (e.type == IEngine::EVENT_LOG && EngineEventText(e))
            lines.emplace_back(EngineEventText(e));
    }
    return lines;
}

std::unique_ptr<TestEngine> MakeTestEngine(const std::string& programFolder, bool nullDevice) {
    // The variable belongs to the whole process and outlasts the engine, so a later call finds it
    // set and keeps it.
    if (!std::getenv("XDG_DATA_HOME"))
        setenv("XDG_DATA_HOME", (programFolder + "/xdg").c_str(), 1);
    auto engine = std::make_unique<TestEngine>(Wide(programFolder), nullDevice);
    // Construct runs once the object is complete, so virtual calls made in it reach TestEngine's
    // overrides.
    engine->Construct();
    return engine;
}

std::unique_ptr<TestEngine> MakeEngineOverArchives(const TempDir& dir, const std::string& mainPak,
                                                   const std::string& langPak, bool nullDevice) {
    namespace fs = std::filesystem;
    // copy_file throws when the target exists, so a folder can serve only one such call.
    fs::copy_file(mainPak, fs::path(dir.path()) / "main.pak");
    fs::copy_file(langPak, fs::path(dir.path()) / "lang.pak");
    // Set unconditionally, so this folder wins over a value left by an earlier engine, and
    // MakeTestEngine then leaves it alone.
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    return MakeTestEngine(dir.path(), nullDevice);
}

void StartHeadless(TestEngine& engine) {
    if (!std::getenv("ALSOFT_DRIVERS")) setenv("ALSOFT_DRIVERS", "null", 1);
    engine.SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine.Init();
}

void WriteGalleryPicture(const std::string& name, int width, int height,
                         const std::function<uint32_t(int x, int y)>& rgbAt) {
    const char* folder = std::getenv("TOLVANE_GALLERY_DIR");
    // Without a folder, or with an empty size, nothing is drawn and rgbAt is never called, so
    // callers must not rely on its side effects.
    if (!folder || !*folder || width <= 0 || height <= 0) return;
    const std::string path = std::string(folder) + "/" + name + ".ppm";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = rgbAt(x, y);
            // The shifts are 16, 8 and 0, and the cast keeps the low byte: 0x336699 is stored as
            // 33, 66, 99, the byte order P6 expects.
            for (int k = 0; k < 3; ++k) row[static_cast<size_t>(x) * 3 + k] = static_cast<uint8_t>(c >> (16 - 8 * k));
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    std::fclose(file);
}

}  // namespace testsupport
