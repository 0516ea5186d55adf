#include "EngineImplWin32.h"

#include <S3DVertex.h>
#include <irrlicht.h>

#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace {

// Strict decoding refuses overlong forms, surrogates, values above U+10FFFF
// and cut sequences; lenient decoding puts U+FFFD in their place.
bool DecodeUtf8(const char* text, size_t length, std::wstring& out, bool lenient) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        uint32_t c = s[i];
        if (c < 0x80) {
            out.push_back(static_cast<wchar_t>(c));
            ++i;
            continue;
        }
        // Continuation bytes that follow the lead byte, and the least value
        // that needs that many (anything smaller is an overlong form).
        size_t extra = 0;
        uint32_t least = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            least = 0x10000;
        }
        c &= 0x3Fu >> extra;
        size_t k = 1;
        for (; extra != 0 && k <= extra && i + k < length && (s[i + k] & 0xC0) == 0x80; ++k)
            c = (c << 6) | (s[i + k] & 0x3F);
        bool valid = extra != 0 && k > extra && c >= least && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        if (!valid) {
            if (!lenient) return false;
            c = 0xFFFD;
        }
        out.push_back(static_cast<wchar_t>(c));
        i += k;
    }
    return true;
}

bool EncodeUtf8(const wchar_t* text, size_t length, std::string& out, bool lenient) {
    for (size_t i = 0; i < length; ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            if (!lenient) return false;
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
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

// The bytes the system calls get for a path. An embedded terminator would
// make them act on a shorter path, so it is refused.
bool SystemPath(const std::wstring& path, std::string& out) {
    if (path.empty() || path.find(L'\0') != std::wstring::npos) return false;
    return EncodeUtf8(path.data(), path.size(), out, false);
}

// Existing folders count as made, whatever mkdir says about them.
bool MakeFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0777) == 0) return true;
    struct stat info;
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CopyContent(int in, int out) {
    char buffer[65536];
    for (;;) {
        ssize_t got = read(in, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += put;
        }
    }
}

bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    // "/opt/tolvane" is no prefix of "/opt/tolvane2/x".
    return folder.back() == L'/' || path.size() == folder.size() || path[folder.size()] == L'/' ||
           path[folder.size()] == L'\\';
}

bool IsWebOrMailUrl(const char* text) {
    for (const char* scheme : {"http://", "https://", "mailto:"}) {
        size_t length = std::strlen(scheme);
        if (strncasecmp(text, scheme, length) == 0 && text[length] != 0) return true;
    }
    return false;
}

std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

bool IsAsciiLetters(const std::string& text, size_t from, size_t to, bool digitsToo) {
    for (size_t i = from; i < to; ++i) {
        char c = text[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(digitsToo && c >= '0' && c <= '9')) return false;
    }
    return true;
}

// "ll" or "ll_CC": two or three letters, then optionally a two- or
// three-character region ("es_419").
bool IsLocaleName(const std::string& name) {
    size_t bar = name.find('_');
    size_t language = bar == std::string::npos ? name.size() : bar;
    if (language < 2 || language > 3 || !IsAsciiLetters(name, 0, language, false)) return false;
    if (bar == std::string::npos) return true;
    size_t region = name.size() - bar - 1;
    return region >= 2 && region <= 3 && IsAsciiLetters(name, bar + 1, name.size(), true);
}

}  // namespace

std::wstring EngineImpl::Utf8ToWideString(const char* text) {
    std::wstring out;
    if (!text || !DecodeUtf8(text, std::strlen(text), out, false)) return std::wstring();
    if (out.size() > static_cast<size_t>(kMaxPath)) out.resize(kMaxPath);
    return out;
}

std::string EngineImpl::WideToUtf8String(const std::wstring& text) {
    std::string out;
    if (!EncodeUtf8(text.data(), text.size(), out, false)) return std::string();
    return out;
}

EngineImplWin32::EngineImplWin32() = default;

EngineImplWin32::~EngineImplWin32() {
    forgetXErrorLog();
    reapChildren(false);
    closeStartDisplay();
}

void EngineImplWin32::reapChildren(bool block) {
    for (auto it = children_.begin(); it != children_.end();) {
        int status = 0;
        pid_t result = waitpid(*it, &status, block ? 0 : WNOHANG);
        if (result == 0) {
            ++it;
        } else if (result < 0 && errno == EINTR) {
            continue;
        } else {
            it = children_.erase(it);
        }
    }
}

void EngineImplWin32::onDeviceCreated() {
    cursorCache_.clear();
    currentCursor_ = 0;
    halfPixel_ = false;
}

std::wstring EngineImplWin32::normalizePath(const std::wstring& path) {
    std::wstring cut = path.substr(0, kMaxPath);
    // The user and program folders are absolute and case-sensitive here;
    // only what follows them is game-relative.
    size_t keep = 0;
    for (const std::wstring* folder : {&userFolder_, &programFolder_}) {
        if (folder->size() > keep && StartsWithFolder(cut, *folder)) keep = folder->size();
    }
    std::wstring out;
    // Paths are normalised for every existence check: one allocation each.
    out.reserve(cut.size());
    out.assign(cut, 0, keep);
    bool afterSlash = keep > 0 && out.back() == L'/';
    for (size_t i = keep; i < cut.size(); ++i) {
        wchar_t c = cut[i] == L'\\' ? L'/' : static_cast<wchar_t>(std::towlower(cut[i]));
        if (c == L'/' && afterSlash) continue;
        afterSlash = c == L'/';
        out.push_back(c);
    }
    if (keep == 0 && !out.empty() && out[0] == L'/') out.erase(0, 1);
    return out;
}

void EngineImplWin32::adjustVertices(void* vertices, int count) {
    if (!halfPixel_ || !vertices || count <= 0) return;
    auto* run = static_cast<irr::video::S3DVertex*>(vertices);
    for (int i = 0; i < count; ++i) {
        run[i].Pos.X -= 0.5f;
        run[i].Pos.Y -= 0.5f;
    }
}

bool EngineImplWin32::enableConsole(bool on) {
    consoleOpen_ = on;
    return true;
}

void EngineImplWin32::writeConsole(const wchar_t* text) {
    if (!consoleOpen_ || !text) return;
    std::string line;
    EncodeUtf8(text, std::wcslen(text), line, true);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void EngineImplWin32::getDate(EngineDate* date) {
    if (!date) return;
    std::time_t now = std::time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local)) return;
    date->month = static_cast<uint8_t>(local.tm_mon + 1);
    date->day = static_cast<uint16_t>(local.tm_mday);
    date->year = static_cast<uint16_t>(local.tm_year + 1900);
    date->dayOfWeek = static_cast<uint8_t>(local.tm_wday);
}

void EngineImplWin32::getTime(EngineTime* time) {
    if (!time) return;
    std::time_t now = std::time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local)) return;
    time->second = static_cast<uint8_t>(local.tm_sec);
    time->minute = static_cast<uint8_t>(local.tm_min);
    time->hour = static_cast<uint8_t>(local.tm_hour);
}

void EngineImplWin32::openUrl(const char* url) {
    reapChildren(false);
    if (!url || !url[0]) return;
    for (const char* c = url; *c; ++c) {
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return;
    }
    std::string target;
    if (IsWebOrMailUrl(url)) {
        target = url;
    } else {
        struct stat info;
        if (stat(url, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) return;
        // Absolute, so that a name starting with "-" cannot pass for an option.
        char* full = realpath(url, nullptr);
        if (!full) return;
        target = full;
        std::free(full);
    }
    char program[] = "xdg-open";
    char* arguments[] = {program, target.data(), nullptr};
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    if (posix_spawnp(&child, program, &actions, nullptr, arguments, environ) == 0) children_.push_back(child);
    posix_spawn_file_actions_destroy(&actions);
}

std::wstring EngineImplWin32::getUserDir(const std::wstring& product) {
    // Relative values are not data homes; the XDG rules say to ignore them.
    std::string base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && dataHome[0] == '/') {
        base = dataHome;
    } else if (home && home[0] == '/') {
        base = std::string(home) + "/.local/share";
    } else {
        return std::wstring();
    }
    std::wstring joined;
    if (!DecodeUtf8(base.data(), base.size(), joined, false)) return std::wstring();
    joined += L"/Quillmoss/";
    if (!product.empty()) joined += product + L"/";
    std::wstring dir;
    for (wchar_t c : joined) {
        if (c == L'/' && !dir.empty() && dir.back() == L'/') continue;
        dir.push_back(c);
    }
    // A cut folder would be some other folder.
    if (dir.size() > static_cast<size_t>(kMaxPath)) return std::wstring();
    return dir;
}

bool EngineImplWin32::createDirectories(const std::wstring& path) {
    std::string bytes;
    if (!SystemPath(path, bytes)) return false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '/' && !MakeFolder(bytes.substr(0, i + 1))) return false;
    }
    return bytes.back() == '/' || MakeFolder(bytes);
}

bool EngineImplWin32::deleteFile(const std::wstring& path) {
    std::string bytes;
    return SystemPath(path, bytes) && unlink(bytes.c_str()) == 0;
}

namespace {

// After a rename, the folder entry reaches the disk only when the folder
// itself is flushed.
void FlushFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return;
    fsync(handle);
    close(handle);
}

}  // namespace

bool EngineImplWin32::copyFile(const std::wstring& from, const std::wstring& to) {
    std::string source;
    std::string target;
    if (!SystemPath(from, source) || !SystemPath(to, target)) return false;
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat sourceInfo;
    struct stat otherInfo;
    bool ok = fstat(in, &sourceInfo) == 0 && S_ISREG(sourceInfo.st_mode);
    const auto sameFile = [&sourceInfo, &otherInfo](const std::string& path) {
        return stat(path.c_str(), &otherInfo) == 0 && otherInfo.st_dev == sourceInfo.st_dev &&
               otherInfo.st_ino == sourceInfo.st_ino;
    };
    // Copying a file onto itself would truncate it first.
    if (ok && sameFile(target)) ok = false;
    if (!ok) {
        close(in);
        return false;
    }
    // Written beside the target under one name per target, flushed to disk
    // and renamed over it, so a failed or killed copy leaves the old target
    // as it was, and the next copy replaces what a killed one left.
    const std::string temporary = target + ".tmp";
    if (sameFile(temporary)) {
        // The source is that very file, as a writer's "name.tmp" moved into
        // place: it only needs to reach the disk and take the target's name.
        ok = fsync(in) == 0;
        close(in);
        if (ok && rename(temporary.c_str(), target.c_str()) != 0) ok = false;
        if (ok) FlushFolderOf(target);
        return ok;
    }
    // O_EXCL after the unlink: a link left in its place is never followed.
    unlink(temporary.c_str());
    int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ok = out >= 0 && CopyContent(in, out) && fchmod(out, sourceInfo.st_mode & 0777) == 0 && fsync(out) == 0;
    if (out >= 0 && close(out) != 0) ok = false;
    close(in);
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) ok = false;
    if (ok) FlushFolderOf(target);
    if (!ok && out >= 0) unlink(temporary.c_str());
    return ok;
}

int EngineImplWin32::utf8ToWide(const char* text, wchar_t* buffer, int size) {
    if (!text || !buffer || size <= 0) return 0;
    const size_t length = std::strlen(text);
    // Never more characters than bytes: one allocation.
    std::wstring wide;
    wide.reserve(length);
    if (!DecodeUtf8(text, length, wide, false)) return 0;
    if (wide.size() >= static_cast<size_t>(size)) return 0;
    std::copy(wide.begin(), wide.end(), buffer);
    buffer[wide.size()] = 0;
    return static_cast<int>(wide.size() + 1);
}

int EngineImplWin32::wideToUtf8(const wchar_t* text, char* buffer, int size) {
    if (!text || !buffer || size <= 0) return 0;
    const size_t length = std::wcslen(text);
    // At least a byte a character: mostly one allocation.
    std::string bytes;
    bytes.reserve(length);
    if (!EncodeUtf8(text, length, bytes, false)) return 0;
    if (bytes.size() >= static_cast<size_t>(size)) return 0;
    std::copy(bytes.begin(), bytes.end(), buffer);
    buffer[bytes.size()] = 0;
    return static_cast<int>(bytes.size() + 1);
}

bool EngineImplWin32::isAltDown() {
    bool answer = altKeysDown_ != 0 || altPressedSinceQuery_;
    altPressedSinceQuery_ = false;
    return answer;
}

void EngineImplWin32::observeKey(int keyCode, bool pressed) {
    unsigned bit = keyCode == 0x12 ? 1u : keyCode == 0xA4 ? 2u : keyCode == 0xA5 ? 4u : 0u;
    if (bit == 0) return;
    if (pressed) {
        altKeysDown_ |= bit;
        altPressedSinceQuery_ = true;
    } else {
        altKeysDown_ &= ~bit;
    }
}

// The system's default output at 44100 Hz; without one (no sound hardware, a
// headless machine) the start fails and the engine runs silent.
bool EngineImplWin32::initSoundDevice() {
    if (sound_.Start(44100)) return true;
    // Once: a failed start turns the sound option off for the rest of the run.
    LogMessage(L"No sound device answered: the game runs without sound");
    return false;
}

bool EngineImplWin32::getBatteryStatus(bool* onMains, int* percent) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> supplies;
    for (fs::directory_iterator it(powerSupplyFolder_, error), end; !error && it != end; it.increment(error))
        supplies.push_back(it->path());
    // BAT0 before BAT1, whatever order the folder lists them in.
    std::sort(supplies.begin(), supplies.end());
    int capacity = -1;
    bool mains = false;
    for (const fs::path& supply : supplies) {
        std::string type = FirstLine(supply / "type");
        if (type == "Battery" && capacity < 0) {
            // A mouse or a pad reports its own battery; it does not power us.
            if (FirstLine(supply / "scope") == "Device" || FirstLine(supply / "present") == "0") continue;
            std::string text = FirstLine(supply / "capacity");
            int value = -1;
            auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
            if (parsed.ec == std::errc() && parsed.ptr == text.data() + text.size() && value >= 0) capacity = value;
        } else if ((type == "Mains" || type == "USB") && FirstLine(supply / "online") == "1") {
            mains = true;
        }
    }
    if (capacity < 0 || capacity > 100) return false;
    if (onMains) *onMains = mains;
    if (percent) *percent = capacity;
    return true;
}

std::string EngineImplWin32::getLocaleName() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* candidate = std::getenv(name);
        if (candidate && candidate[0]) {
            value = candidate;
            break;
        }
    }
    if (!value) return "en";
    std::string name(value);
    name = name.substr(0, name.find_first_of(".@"));
    // "C", "POSIX" and anything unlike "ll_CC" fail the test.
    return IsLocaleName(name) ? name : "en";
}

std::wstring EngineImplWin32::getProgramFolder() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return std::wstring();
    std::string text(path, static_cast<size_t>(length));
    size_t slash = text.rfind('/');
    if (slash == std::string::npos) return std::wstring();
    text.resize(slash == 0 ? 1 : slash);
    std::wstring folder;
    DecodeUtf8(text.data(), text.size(), folder, true);
    return folder;
}

std::wstring EngineImplWin32::getCommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!text.empty() && text.back() == '\0') text.pop_back();
    std::replace(text.begin(), text.end(), '\0', ' ');
    std::wstring line;
    DecodeUtf8(text.data(), text.size(), line, true);
    return line;
}

// Xlib's macros (None, Bool, Status) would clash with the graphics library's
// names, so it comes last and only this function sees it.
#include <X11/Xlib.h>
#if TOLVANE_HAVE_XRANDR
#include <X11/extensions/Xrandr.h>
#endif

void EngineImplWin32::closeStartDisplay() {
    if (startDisplay_) XCloseDisplay(static_cast<Display*>(startDisplay_));
    startDisplay_ = nullptr;
}

namespace {

// The refresh of the screen's current mode through RandR; 0 when the server
// (or the build) cannot say.
int ScreenRefreshRate(Display* display, int screen) {
#if TOLVANE_HAVE_XRANDR
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return 0;
    XRRScreenConfiguration* config = XRRGetScreenInfo(display, XRootWindow(display, screen));
    if (!config) return 0;
    const int rate = XRRConfigCurrentRate(config);
    XRRFreeScreenConfigInfo(config);
    return rate;
#else
    (void)display;
    (void)screen;
    return 0;
#endif
}

}  // namespace

bool EngineImplWin32::getDesktopResolution(uint32_t* width, uint32_t* height, int32_t* bits) {
    bool wantSize = width && height;
    if (!wantSize && !bits) return false;
    Display* display = static_cast<Display*>(startDisplay_);
    // A connection kept for another display name is not this question's.
    const char* name = XDisplayName(nullptr);
    if (display && std::strcmp(XDisplayString(display), name ? name : "") != 0) {
        XCloseDisplay(display);
        display = nullptr;
    }
    startDisplay_ = nullptr;
    if (!display) display = static_cast<Display*>(connectDisplay());
    if (!display) return false;
    int screen = XDefaultScreen(display);
    int w = XDisplayWidth(display, screen);
    int h = XDisplayHeight(display, screen);
    int depth = XDefaultDepth(display, screen);
    desktopRefresh_ = ScreenRefreshRate(display, screen);
    if (windowMade_)
        XCloseDisplay(display);
    else
        startDisplay_ = display;
    bool answered = false;
    if (wantSize && w > 0 && h > 0) {
        *width = static_cast<uint32_t>(w);
        *height = static_cast<uint32_t>(h);
        answered = true;
    }
    if (bits && depth >= 1) {
        *bits = depth;
        answered = true;
    }
    return answered;
}

#include <GL/glx.h>

namespace {

// The engine whose log hears X errors (the one that made the last window),
// and the kinds of error it has logged.
EngineImplWin32* g_xErrorLog = nullptr;
struct XErrorKind {
    int request, minor, code;
};
XErrorKind g_xErrorsSeen[16];
size_t g_xErrorsSeenCount = 0;

// Xlib's default handler ends the process on any protocol error, where a
// refused request of the graphics library or of a window helper costs at
// most that one effect. Each kind of error is logged once, so a request
// refused every frame does not fill the log.
int ReportXError(Display*, XErrorEvent* error) {
    for (size_t i = 0; i < g_xErrorsSeenCount; ++i) {
        const XErrorKind& kind = g_xErrorsSeen[i];
        if (kind.request == error->request_code && kind.minor == error->minor_code &&
            kind.code == error->error_code)
            return 0;
    }
    if (g_xErrorsSeenCount == std::size(g_xErrorsSeen)) return 0;
    g_xErrorsSeen[g_xErrorsSeenCount++] = {error->request_code, error->minor_code, error->error_code};
    if (g_xErrorLog)
        g_xErrorLog->LogMessage(L"X error ignored: request %d.%d, code %d", error->request_code,
                                error->minor_code, error->error_code);
    else
        std::fprintf(stderr, "X error ignored: request %d.%d, code %d\n", error->request_code,
                     error->minor_code, error->error_code);
    return 0;
}

// Whether the GLX client and server offer an extension, by whole name.
bool GlxOffers(Display* display, const char* name) {
    const char* list = glXQueryExtensionsString(display, XDefaultScreen(display));
    if (!list) return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

// The swap interval of the current context through the forms that check
// their own support; where neither is offered the driver's default holds.
void SetSwapInterval(int interval) {
    Display* display = glXGetCurrentDisplay();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable) return;
    if (GlxOffers(display, "GLX_EXT_swap_control")) {
        auto set = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (set) set(display, drawable, interval);
    } else if (GlxOffers(display, "GLX_MESA_swap_control")) {
        auto set = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        if (set) set(static_cast<unsigned>(interval));
    }
}

}  // namespace

void EngineImplWin32::forgetXErrorLog() {
    if (g_xErrorLog == this) g_xErrorLog = nullptr;
}

void* EngineImplWin32::openDisplayConnection() { return XOpenDisplay(nullptr); }

void EngineImplWin32::waitForDisplay(uint32_t milliseconds) {
    timespec pause{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

void* EngineImplWin32::connectDisplay() {
    const char* name = XDisplayName(nullptr);
    const bool named = name && *name;
    // Waits of 100, 200, 300 and 400 ms use up the second.
    for (uint32_t wait = 100;; wait += 100) {
        if (void* display = openDisplayConnection()) {
            displayRetryBudget_ = kDisplayRetryBudget;
            return display;
        }
        if (!named || displayRetryBudget_ == 0) break;
        const uint32_t step = std::min(wait, displayRetryBudget_);
        displayRetryBudget_ -= step;
        waitForDisplay(step);
    }
    if (named)
        LogMessage(L"Can't connect to X display '%ls'", Utf8ToWideString(name).c_str());
    else
        LogMessage(L"Can't connect to X display: DISPLAY is not set");
    return nullptr;
}

irr::IrrlichtDevice* EngineImplWin32::createGraphicsDevice(const irr::SIrrlichtCreationParameters& p) {
    if (g_xErrorLog != this) g_xErrorsSeenCount = 0;
    g_xErrorLog = this;
    XSetErrorHandler(ReportXError);
    // The graphics library asks for vsync through GLX_SGI_swap_control
    // whether the GLX offers it or not. Where it does not (Mesa's software
    // renderer on a virtual server, for one), Mesa sends the request to the
    // server without a context, which refuses it (GLX VendorPrivate,
    // GLXBadContextTag). There the library is not asked, and the interval is
    // set once the context is current.
    irr::SIrrlichtCreationParameters params = p;
    bool setVsyncHere = false;
    // The graphics library opens a connection of its own and gives up at the
    // first refusal: it is asked only once a connection of ours was granted,
    // and asked again, a few times, when it fails all the same.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) waitForDisplay(100);
        // The start's kept connection was granted already.
        Display* probe = static_cast<Display*>(startDisplay_);
        startDisplay_ = nullptr;
        if (!probe) probe = static_cast<Display*>(connectDisplay());
        if (!probe) break;
        if (p.DriverType == irr::video::EDT_OPENGL && p.Vsync && attempt == 0) {
            setVsyncHere = !GlxOffers(probe, "GLX_SGI_swap_control");
            params.Vsync = !setVsyncHere;
        }
        XCloseDisplay(probe);
        if (irr::IrrlichtDevice* device = EngineImpl::createGraphicsDevice(params)) {
            windowMade_ = true;
            if (setVsyncHere && device->getVideoDriver() &&
                device->getVideoDriver()->getDriverType() == irr::video::EDT_OPENGL)
                SetSwapInterval(1);
            return device;
        }
    }
    windowMade_ = true;
    return nullptr;
}

// ---- Window cursor -----------------------------------------------------------------

#if TOLVANE_HAVE_XRENDER
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>
#endif

namespace {

// The largest cursor the X server shows, asked the way the graphics library
// asks for its own cursor size.
void CursorSizeLimit(Display* display, Window window, unsigned* width, unsigned* height) {
    *width = 0;
    *height = 0;
    XQueryBestCursor(display, window, 64, 64, width, height);
}

// A full-colour cursor with alpha from the image's pixels, through the X
// Render extension; 0 when the server (or the build) cannot make one.
Cursor MakeImageCursor(Display* display, Window window, irr::video::IImage* image, int hotX, int hotY) {
#if TOLVANE_HAVE_XRENDER
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XRenderQueryExtension(display, &eventBase, &errorBase) || !XRenderQueryVersion(display, &major, &minor) ||
        (major == 0 && minor < 5))
        return 0;
    XRenderPictFormat* format = XRenderFindStandardFormat(display, PictStandardARGB32);
    if (!format) return 0;
    const irr::core::dimension2du size = image->getDimension();
    // Render cursors take premultiplied alpha.
    std::vector<uint32_t> pixels(static_cast<size_t>(size.Width) * size.Height);
    for (uint32_t y = 0; y < size.Height; ++y) {
        for (uint32_t x = 0; x < size.Width; ++x) {
            const irr::video::SColor c = image->getPixel(x, y);
            const uint32_t a = c.getAlpha();
            pixels[static_cast<size_t>(y) * size.Width + x] =
                (a << 24) | ((c.getRed() * a / 255) << 16) | ((c.getGreen() * a / 255) << 8) | (c.getBlue() * a / 255);
        }
    }
    XImage* ximage = XCreateImage(display, nullptr, 32, ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), size.Width,
                                  size.Height, 32, static_cast<int>(size.Width * 4));
    if (!ximage) return 0;
    const uint32_t probe = 1;
    ximage->byte_order = *reinterpret_cast<const unsigned char*>(&probe) == 1 ? LSBFirst : MSBFirst;
    const Pixmap pixmap = XCreatePixmap(display, window, size.Width, size.Height, 32);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, ximage, 0, 0, 0, 0, size.Width, size.Height);
    XFreeGC(display, gc);
    ximage->data = nullptr;  // the pixels belong to the vector
    XDestroyImage(ximage);
    const Picture picture = XRenderCreatePicture(display, pixmap, format, 0, nullptr);
    // The server refuses a hot spot outside the cursor.
    const unsigned spotX = std::min(static_cast<unsigned>(hotX), size.Width - 1);
    const unsigned spotY = std::min(static_cast<unsigned>(hotY), size.Height - 1);
    const Cursor cursor = XRenderCreateCursor(display, picture, spotX, spotY);
    XRenderFreePicture(display, picture);
    XFreePixmap(display, pixmap);
    return cursor;
#else
    (void)display;
    (void)window;
    (void)image;
    (void)hotX;
    (void)hotY;
    return 0;
#endif
}

}  // namespace

bool EngineImplWin32::setSystemCursor(irr::video::IImage* image, int hotX, int hotY) {
    // currentCursor_ is the cursor this hook put on the window, 0 for none.
    const int shown = currentCursor_;
    currentCursor_ = 0;
    // The display and window come from the OpenGL driver; the other drivers
    // keep the library's pointer.
    if (!driver_ || driver_->getDriverType() != irr::video::EDT_OPENGL) return false;
    const irr::video::SExposedVideoData& data = driver_->getExposedVideoData();
    Display* display = static_cast<Display*>(data.OpenGLLinux.X11Display);
    const Window window = static_cast<Window>(data.OpenGLLinux.X11Window);
    if (!display || window == 0) return false;

    // Back to the system arrow, or to the library's hidden pointer when it
    // was told to hide.
    auto restorePointer = [&]() {
        if (cursorControl_ && !cursorControl_->isVisible()) {
            cursorControl_->setVisible(true);
            cursorControl_->setVisible(false);
        } else {
            XUndefineCursor(display, window);
        }
    };
    // Cached cursors are kept only for the image last handed in, which the
    // engine holds a reference to: an image freed later could give its
    // address to a new image, which must not find the old picture here.
    auto forgetOthers = [&](irr::video::IImage* keep) {
        for (auto it = cursorCache_.begin(); it != cursorCache_.end();) {
            if (it->first == keep) {
                ++it;
                continue;
            }
            XFreeCursor(display, static_cast<Cursor>(it->second));
            it = cursorCache_.erase(it);
        }
    };

    Cursor cursor = 0;
    if (image) {
        const auto cached = cursorCache_.find(image);
        if (cached != cursorCache_.end()) {
            cursor = static_cast<Cursor>(cached->second);
        } else {
            const irr::core::dimension2du size = image->getDimension();
            unsigned maxWidth = 0;
            unsigned maxHeight = 0;
            CursorSizeLimit(display, window, &maxWidth, &maxHeight);
            if (size.Width == 0 || size.Height == 0 || size.Width > maxWidth || size.Height > maxHeight) {
                // Refused: the window keeps the cursor it has.
                currentCursor_ = shown;
                return false;
            }
            cursor = MakeImageCursor(display, window, image, hotX, hotY);
            forgetOthers(image);
            // Cursor ids are X resource ids, which fit in 29 bits.
            if (cursor) cursorCache_[image] = static_cast<int>(cursor);
        }
    } else {
        forgetOthers(nullptr);
    }

    if (cursor) {
        // The hook runs every frame: the server hears only of a change.
        // Outside the frame loop nothing else would send the request, hence
        // the flush.
        if (cursorVisible_) {
            if (static_cast<int>(cursor) != shown) {
                XDefineCursor(display, window, cursor);
                XFlush(display);
            }
            currentCursor_ = static_cast<int>(cursor);
        } else if (shown) {
            restorePointer();
            XFlush(display);
        }
        return true;
    }
    if (shown) {
        restorePointer();
        XFlush(display);
    }
    return false;
}
