/*
 * Creates the one engine object of the process and keeps its settings, strings, timing values and
 * plugin list. getEngineInterface builds the object in two steps: an empty constructor, then
 * Construct, which sets up the locale, working folder, resource tables, a windowless device for
 * file access and the first language. Setters and getters reach shared fields by numeric id, and
 * several setters do nothing once device_ or driver_ exists. Display changes are handed to
 * RequestVideoMode. User folder and language are linked, since a new product name derives the
 * folder again and rereads the language file.
 */
#include "EngineImpl.h"

#include <irrlicht.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <new>

#include "EngineImplWin32.h"

// The class gives these constants their values; the definitions here give them storage, needed as
// soon as code binds a reference to one.
const int IEngine::VERSION;
const int IEngine::INVALID_HANDLE;

namespace {

EngineImpl* g_engine = nullptr;

// Backslashes become slashes and runs of slashes one, keeping case and any
// leading slash: the form of absolute folders such as the user folder.
std::wstring CleanAbsoluteFolder(std::wstring path) {
    // The cut comes before the loop, which can only shorten the text, so the result also stays
    // within kMaxPath. For example, \home\\x//y becomes /home/x/y.
    if (path.size() > static_cast<size_t>(EngineImpl::kMaxPath)) path.resize(EngineImpl::kMaxPath);
    std::wstring out;
    out.reserve(path.size());
    for (wchar_t c : path) {
        if (c == L'\\') c = L'/';
        if (c == L'/' && !out.empty() && out.back() == L'/') continue;
        out.push_back(c);
    }
    return out;
}

}  // namespace

// An existing engine is returned whatever version is passed; the check applies to the first
// creation only. Callers must expect null on a version mismatch or when memory runs out. g_engine
// is set after Construct returns, so code run by Construct must not call this function: it would
// find no engine and build another.
ENGINE_API IEngine* getEngineInterface(int version) {
    if (g_engine) return g_engine;
    if (version != IEngine::VERSION) {
        std::fputs("Error: Invalid version on engine. Program will now terminate.\n", stderr);
        return nullptr;
    }
    EngineImplWin32* engine = new (std::nothrow) EngineImplWin32();
    if (!engine) return nullptr;
    engine->Construct();
    g_engine = engine;
    return engine;
}

EngineVideoMode EngineVideoMode::Make(uint32_t width, uint32_t height, int32_t bits) {
    EngineVideoMode mode;
    mode.width = width;
    mode.height = height;
    mode.bits = bits;
    // Any zero marks an unspecified mode and leaves aspect and pixels at their defaults, which
    // also avoids dividing by a zero height. 1920 by 1080 gives an aspect of about 1.78 and
    // 2073600 pixels.
    if (width != 0 && height != 0 && bits != 0) {
        mode.aspect = static_cast<float>(width) / static_cast<float>(height);
        mode.pixels = static_cast<int32_t>(width * height);
    }
    return mode;
}

EngineImpl::EngineImpl() = default;

// Files and images are released while both devices still exist. fileSystemDevice_ goes last
// because fileSystem_ is borrowed from it without a reference of its own. receiver_ is a member
// and so outlives this body, which lets the devices send events to it while they shut down.
EngineImpl::~EngineImpl() {
    for (EngineFileSlot& slot : files_) {
        if (slot.read) slot.read->drop();
        if (slot.write) slot.write->drop();
    }
    // Images live until the engine goes, and then go with it.
    for (EngineImageEntry& entry : images_)
        if (entry.image) entry.image->drop();
    ResetEventQueue();
    if (device_) {
        device_->closeDevice();
        // Closing only asks the device to stop; one more run lets it handle that request before
        // the reference is dropped.
        device_->run();
        device_->drop();
    }
    if (fileSystemDevice_) fileSystemDevice_->drop();
}

void EngineImpl::Construct() {
    // Wide character classification (towlower, iswalnum) follows the user's
    // locale; numbers never do, so LC_NUMERIC stays "C".
    const char* ctype = std::setlocale(LC_CTYPE, "");
    // setlocale returns null when the environment names a locale that is not installed. The plain
    // C locale classifies only ASCII letters, so accented ones would be lost from product names
    // and keep their case in NameHash.
    if (!ctype || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");

    images_.resize(kImageCapacity);
    textures_.resize(kTextureCapacity);
    samples_.resize(kSampleCapacity);
    music_.resize(kMusicCapacity);
    channels_.resize(kChannelCapacity);
    findPosition_ = foundNames_.end();

    programFolder_ = getProgramFolder();
    if (!programFolder_.empty()) {
        // Relative names passed to the system from here on, such as main.pak, resolve against the
        // program folder, so this must come before the archives are added. A failure is reported
        // and start-up continues.
        if (chdir(WideToUtf8String(programFolder_).c_str()) != 0)
            std::fprintf(stderr, "Engine: cannot enter the program folder\n");
    }
    commandLine_ = getCommandLine();

    receiver_ = std::make_unique<EventReceiver>(this);

    irr::SIrrlichtCreationParameters params;
    // The null driver opens no window, so files can be read before a real display is requested.
    params.DriverType = irr::video::EDT_NULL;
    params.IgnoreInput = true;
    // The receiver is there from the start, so the library's own start-up
    // lines reach the log as well.
    params.EventReceiver = receiver_.get();
    fileSystemDevice_ = irr::createDeviceEx(params);
    if (fileSystemDevice_) {
        fileSystem_ = fileSystemDevice_->getFileSystem();
        AddArchive(L"main.pak", nullptr);
        AddArchive(L"lang.pak", nullptr);
        // English is set first, so a missing or blank lang.txt still leaves a usable language.
        if (language_.empty()) {
            SetLanguage(L"English");
            ReadLanguageFile(L"lang.txt");
        }
    }
    DeriveUserFolder();
}

// Case-insensitive hash, wrapping at 32 bits. Null and the empty string both give 5381; "A" and
// "a" both give 5381 * 33 + 97 = 177670. Folding depends on LC_CTYPE, so hashes are comparable
// only while the locale stays the same.
uint32_t EngineImpl::NameHash(const wchar_t* name) {
    uint32_t hash = 5381;
    if (!name) return hash;
    for (; *name; ++name) hash = hash * 33u + static_cast<uint32_t>(std::towlower(*name));
    return hash;
}

void EngineImpl::SetLanguage(const std::wstring& language) {
    language_ = language;
    languageFolder_ = normalizePath(L"Lang/" + language + L"/");
}

// Returns false and leaves the current language alone when the file cannot be opened, its first
// line is blank, or the name exceeds 63 characters. Later lines are not looked at.
bool EngineImpl::ReadLanguageFile(const std::wstring& path) {
    irr::io::IReadFile* file = OpenReadFile(NormalizedPath(path.c_str()));
    if (!file) return false;
    // The first line without its line end and the blanks around it: an
    // editor's "english\n" names the language "english".
    std::string line;
    char c = 0;
    while (file->read(&c, 1) == 1 && c != '\r' && c != '\n') line.push_back(c);
    file->drop();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    // With two leading blanks, "  german " has its first letter at 2 and its last at 7, so 7 - 2 +
    // 1 = 6 characters are kept.
    line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
    std::wstring language = Utf8ToWideString(line.c_str());
    if (language.empty() || language.size() > 63) return false;
    SetLanguage(language);
    return true;
}

// The lang.txt in the user folder wins, and the plain one is tried only if that fails. If neither
// can be used, the language stays as it was. Setting a product after a language can therefore
// replace that language.
void EngineImpl::DeriveUserFolder() {
    userFolder_ = CleanAbsoluteFolder(getUserDir(product_));
    if (userFolder_.empty() || !ReadLanguageFile(userFolder_ + L"lang.txt"))
        ReadLanguageFile(L"lang.txt");
}

void EngineImpl::SetCallback(int id, EngineCallback callback) {
    // Ids are consecutive, so the offset from CALLBACK_INIT is the array index; ids outside the
    // range are ignored.
    if (id >= CALLBACK_INIT && id <= CALLBACK_EXTRA) callbacks_[id - CALLBACK_INIT] = callback;
}

void EngineImpl::SetString(int id, const wchar_t* text) {
    if (!text) return;
    switch (id) {
        case STRING_CAPTION:
            caption_ = text;
            if (device_) device_->setWindowCaption(caption_.c_str());
            break;
        case STRING_PRODUCT: {
            // The user folder depends on the product, so the name is frozen once the device
            // exists.
            if (device_) return;
            // The product names a folder: keep only letters, digits and blanks.
            std::wstring product;
            // Dots and slashes are dropped too, so the name cannot hold a path separator:
            // "My-Game: 2" becomes "MyGame 2".
            for (const wchar_t* p = text; *p; ++p)
                if (std::iswalnum(*p) || std::iswspace(*p)) product.push_back(*p);
            product_ = product;
            DeriveUserFolder();
            break;
        }
        case STRING_APP_VERSION:
            if (!device_) appVersion_ = text;
            break;
        case STRING_ATLAS_FOLDER:
            if (!device_) atlasFolder_ = text;
            break;
        case STRING_LANGUAGE:
            SetLanguage(text);
            break;
        default:
            break;
    }
}

// The pointers refer to the engine's own storage and last only until that string is next changed,
// so callers should copy what they keep. Unknown ids give an empty string, not null.
const wchar_t* EngineImpl::GetString(int id) {
    switch (id) {
        case STRING_ENGINE_VERSION:
            std::swprintf(versionText_, 64, L"%x.%x.%x.%x", 1, 8, 4, 0);
            return versionText_;
        case STRING_CAPTION: return caption_.c_str();
        case STRING_PRODUCT: return product_.c_str();
        case STRING_APP_VERSION: return appVersion_.c_str();
        case STRING_USER_FOLDER: return userFolder_.c_str();
        case STRING_COMMAND_LINE: return commandLine_.c_str();
        case STRING_LANGUAGE: return language_.c_str();
        case STRING_LANGUAGE_FOLDER: return languageFolder_.c_str();
        case STRING_ATLAS_FOLDER: return atlasFolder_.c_str();
        case STRING_PROGRAM_FOLDER: return programFolder_.c_str();
        case STRING_EXTRA: return extraText_.c_str();
        default: return L"";
    }
}

void EngineImpl::SetIntValue(int id, int value) {
    if (id == VALUE_RENDERER) {
        RequestVideoMode(screenWidth_, screenHeight_, fullscreen_, value, vsync_, false);
    } else if (id == VALUE_EXTERNAL_LOOP && !device_) {
        // A non-zero host window rules out fullscreen, and the choice is fixed once the device
        // exists.
        hostWindow_ = value;
        if (value != 0) fullscreen_ = false;
    }
}

int EngineImpl::GetIntValue(int id) {
    switch (id) {
        case VALUE_RENDERER: return rendererKind_;
        case VALUE_EXTERNAL_LOOP: return hostWindow_;
        case VALUE_FPS: return driver_ ? driver_->getFPS() : 0;
        case VALUE_BATCH_COUNT: return drawCalls_;
        case VALUE_VERTEX_COUNT: return verticesDrawn_;
        case VALUE_TRIANGLE_COUNT: return trianglesDrawn_;
        case VALUE_TEXTURE_MEMORY: return textureMemory_;
        case VALUE_TEXTURE_COUNT: return textureCount_;
        case VALUE_BATTERY: {
            bool onMains = false;
            int percent = 0;
            // -1 means the status could not be read, 255 means mains power, and other values are
            // the charge in percent.
            if (!getBatteryStatus(&onMains, &percent)) return -1;
            return onMains ? 255 : percent;
        }
        default: return 0;  // device and display class, native handle
    }
}

void EngineImpl::SetOption(int id, int value) {
    const bool on = value != 0;
    switch (id) {
        case OPTION_HIDE_CURSOR:
            if (cursorControl_) cursorControl_->setVisible(value == 0);
            break;
        case OPTION_VSYNC:
            RequestVideoMode(screenWidth_, screenHeight_, fullscreen_, rendererKind_, on, false);
            break;
        case OPTION_CONSOLE:
            // The new value is stored only if enableConsole succeeds, so GetOption reports the
            // state actually reached.
            if (value != consoleOption_ && enableConsole(on)) consoleOption_ = value;
            break;
        case OPTION_LETTERBOX:
            if (value != letterboxOption_) {
                // Stored even when windowed, but a mode request follows only in fullscreen. The
                // field must be set first, because RequestVideoMode does not receive it as an
                // argument.
                letterboxOption_ = value;
                if (fullscreen_)
                    RequestVideoMode(screenWidth_, screenHeight_, fullscreen_, rendererKind_,
                                     vsync_, true);
            }
            break;
        case OPTION_DEBUG_TEST: debugTest_ = value; break;
        case OPTION_ANTIALIAS:
            if (on != antialias_) {
                antialias_ = on;
                RequestVideoMode(screenWidth_, screenHeight_, fullscreen_, rendererKind_, vsync_,
                                 true);
            }
            break;
        case OPTION_AUTO_FULLSCREEN: autoFullscreen_ = on; break;
        case OPTION_NO_SOUND: noSound_ = value; break;
        case OPTION_NO_ATLAS:
            if (!driver_) noAtlas_ = value;
            break;
        case OPTION_16BIT:
            if (!driver_) colour16_ = on;
            break;
        case OPTION_DEPTH_BUFFER:
            if (!device_) depthBuffer_ = value;
            break;
        case OPTION_PLATFORM_TOGGLE:
            if (!device_ && value != platformToggle_ && platformToggle(value)) platformToggle_ = value;
            break;
        case OPTION_KEEP_WINDOWED:
            keepWindowed_ = on;
            // Switching this option off again does not bring autoFullscreen_ back.
            if (on) autoFullscreen_ = false;
            break;
        case OPTION_DIALOG_MODE:
            if (!device_) dialogMode_ = value;
            break;
        default: break;  // read-only and unassigned ids
    }
}

int EngineImpl::GetOption(int id) {
    switch (id) {
        case OPTION_HIDE_CURSOR: return (cursorControl_ && !cursorControl_->isVisible()) ? 1 : 0;
        case OPTION_WINDOW_INACTIVE: return windowActive_ ? 0 : 1;
        case OPTION_VSYNC: return vsync_ ? 1 : 0;
        case OPTION_CONSOLE: return consoleOption_;
        case OPTION_LETTERBOX: return letterboxOption_;
        case OPTION_DEBUG_TEST: return debugTest_;
        case OPTION_ANTIALIAS: return antialias_ ? 1 : 0;
        case OPTION_AUTO_FULLSCREEN: return autoFullscreen_ ? 1 : 0;
        // Reports whether sound is running, not the value stored by SetOption, so the two can
        // differ.
        case OPTION_NO_SOUND: return soundRunning_ ? 0 : 1;
        case OPTION_NO_ATLAS: return noAtlas_;
        case OPTION_16BIT: return colour16_ ? 1 : 0;
        case OPTION_DEPTH_BUFFER: return depthBuffer_;
        case OPTION_PLATFORM_TOGGLE: return platformToggle_;
        case OPTION_DEVICE_FLAG: return deviceFlag_;
        case OPTION_KEEP_WINDOWED: return keepWindowed_ ? 1 : 0;
        case OPTION_DIALOG_MODE: return dialogMode_;
        default: return 0;
    }
}

float EngineImpl::GetTimeSeconds() { return static_cast<float>(currentTime_) * 0.001f; }

float EngineImpl::GetFrameDelta() { return frameDelta_; }

// Prints only while the console option is on; LogMessage has no such test and also posts its text
// to the log.
void EngineImpl::PrintConsole(const wchar_t* text) {
    if (consoleOption_ && text) writeConsole(text);
}

void EngineImpl::LogMessage(const wchar_t* format, ...) {
    // Formatted wide, then cut to the 511 characters a log line holds.
    wchar_t buffer[2048];
    va_list arguments;
    va_start(arguments, format);
    int written = std::vswprintf(buffer, 2048, format, arguments);
    va_end(arguments);
    // A negative result means an error or text too long for the buffer, and a terminator is then
    // not guaranteed.
    if (written < 0) buffer[2047] = L'\0';
    buffer[kMaxPath] = L'\0';
    writeConsole(buffer);
    PostLogText(buffer);
}

// The list holds plain pointers and the engine does not delete them, so a plugin must stay alive
// until it is removed. Null and repeated plugins are ignored. OnAdded comes before
// OnDeviceCreated, which is called at once if the device already exists.
void EngineImpl::AddPlugin(IEnginePlugin* plugin) {
    if (!plugin) return;
    for (IEnginePlugin* p : plugins_)
        if (p == plugin) return;
    plugins_.push_back(plugin);
    std::wstring name = Utf8ToWideString(plugin->GetName());
    if (name.size() > 127) name.resize(127);
    LogMessage(L"Plugin added: %ls", name.c_str());
    plugin->OnAdded();
    if (device_) plugin->OnDeviceCreated();
}

void EngineImpl::RemovePlugin(IEnginePlugin* plugin) {
    if (!plugin) return;
    for (auto it = plugins_.begin(); it != plugins_.end(); ++it) {
        if (*it != plugin) continue;
        // Erased before the callbacks, so a plugin that removes itself again from one of them is
        // no longer found. The erase invalidates the iterator, hence the return without another
        // loop step.
        plugins_.erase(it);
        if (device_) plugin->OnDeviceLost();
        plugin->OnRemoved();
        return;
    }
}
