/*
 * Plays the engine for tests: an interface call is noted by name with its arguments and then
 * answered without a screen, sound or input device. An answer comes from results_ when the test
 * has put one there for that operation, otherwise from a small model of images, textures, playing
 * sounds, queued events and files. Files live in memory under normalized paths, with diskFolder as
 * an optional source for reading; writes stay in memory. Record comes first in the interface
 * methods, so calls that are refused are noted too.
 */
#include "RecordingEngine.h"
#include "TestSupport.h"

#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

// Gives the form in which texts are noted: null becomes an empty string, and text that cannot be
// encoded becomes "<invalid>", so that a bad argument still shows in the record.
std::string Utf8(const wchar_t* text) {
    std::string out;
    if (text && !EncodeUtf8(text, out)) out = "<invalid>";
    return out;
}

std::string Utf8(const std::wstring& text) { return Utf8(text.c_str()); }

// A name that is not valid UTF-8 becomes an empty string.
std::wstring WideOf(const std::string& text) {
    std::wstring out;
    if (!DecodeUtf8(text.c_str(), out)) out.clear();
    return out;
}

// Matches with "?" for one character and "*" for a run of them, without recursion: only the last
// star is remembered. "*.xml" against "a.x.xml" first tries ".x" at index 1, fails at the next
// dot, and then moves on until ".xml" fits at index 3.
bool WildcardMatch(const std::wstring& pattern, const std::wstring& name) {
    size_t p = 0, n = 0, star = std::wstring::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            // The star starts by covering nothing; resume marks the first character that it may
            // still have to take in.
            star = p++;
            resume = n;
        } else if (star != std::wstring::npos) {
            // After a mismatch the last star takes one more character and the pattern after it is
            // tried again from there. An earlier star need not be tried again, as the later one
            // can cover whatever it would.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    // Once the name is used up, only stars may be left of the pattern, since a star can stand for
    // nothing.
    return p == pattern.size();
}

std::wstring StripTrailingSlash(std::wstring text) {
    while (!text.empty() && text.back() == L'/') text.pop_back();
    return text;
}

}  // namespace

RecordingEngine::RecordingEngine() {
    // The starting answers for GetString. A test may change them through SetString, and the two
    // folder entries also steer the file lookup, because LookUp and FindFirstFile read
    // STRING_LANGUAGE_FOLDER from this map.
    strings = {
        {STRING_ENGINE_VERSION, L"1.8.4.0"},
        {STRING_CAPTION, L"Caption"},
        {STRING_PRODUCT, L"TestProduct"},
        {STRING_APP_VERSION, L"tech build"},
        {STRING_USER_FOLDER, L"/user/"},
        {STRING_COMMAND_LINE, L"tolvane"},
        {STRING_LANGUAGE, L"English"},
        {STRING_LANGUAGE_FOLDER, L"lang/english/"},
        {STRING_ATLAS_FOLDER, L"gfx_atlas"},
        {STRING_PROGRAM_FOLDER, L"/program/"},
        {STRING_EXTRA, L""},
    };
    options = {{OPTION_VSYNC, 1}, {OPTION_LETTERBOX, 1}};
    // With the position at the end, FindNextFile returns null when it is called before any search
    // was begun.
    position_ = found_.end();
}

RecordingEngine::~RecordingEngine() = default;

// ---- Recording ----------------------------------------------------------------

EngineCall& RecordingEngine::Record(const char* name) {
    // The caller fills in numbers and texts through the returned reference after this method is
    // done. While recording is off, that is one static object shared by all engines, so the
    // reference is good only until the next Record.
    static EngineCall scratch;
    if (!recording) {
        // Emptied, its room kept: a loop that draws without recording
        // allocates nothing here.
        scratch.name.clear();
        scratch.numbers.clear();
        scratch.texts.clear();
        return scratch;
    }
    calls_.push_back(EngineCall{name, {}, {}});
    return calls_.back();
}

std::vector<EngineCall> RecordingEngine::CallsNamed(const std::string& name) const {
    std::vector<EngineCall> out;
    for (const EngineCall& call : calls_)
        if (call.name == name) out.push_back(call);
    return out;
}

size_t RecordingEngine::CountOf(const std::string& name) const {
    // Counts in place, whereas CallsNamed copies each matching call with its arguments; this is
    // the cheaper one when only the number matters.
    return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(),
                                             [&](const EngineCall& c) { return c.name == name; }));
}

std::vector<std::string> RecordingEngine::CallNames(const std::set<std::string>& filter) const {
    std::vector<std::string> out;
    // An empty filter lets all names through; otherwise the names come out in call order, with
    // repeats, which lets a test compare whole sequences.
    for (const EngineCall& call : calls_)
        if (filter.empty() || filter.count(call.name)) out.push_back(call.name);
    return out;
}

// Looks for a scripted answer under the operation's name and falls back to what the model says.
// Answers are doubles, so callers cast them to int or compare them with 0 for a bool.
double RecordingEngine::Answer(const std::string& operation, double fallback) const {
    auto it = results_.find(operation);
    return it == results_.end() ? fallback : it->second;
}

// A scripted handle is returned as it stands and does not advance the counter: with 7 set for
// "LoadImage", each load returns 7, and with -1 each load fails. Without an entry the counter
// gives a new handle every time.
int RecordingEngine::Handle(const std::string& operation, int& counter) {
    auto it = results_.find(operation);
    if (it != results_.end()) return static_cast<int>(it->second);
    return counter++;
}

// ---- Lifecycle, strings, options ---------------------------------------------------

void RecordingEngine::Init() {
    Record("Init");
    // The events are queued before the init callback runs, so a callback that polls finds them
    // already there. They are queued even when initFails holds the callback back.
    events.insert(events.end(), eventsAtInit.begin(), eventsAtInit.end());
    if (!initFails && callbacks[0]) callbacks[0]();
}
void RecordingEngine::Run() { Record("Run"); }
void RecordingEngine::Quit() { Record("Quit"); }
void RecordingEngine::Update() {
    // Runs the update callback once per call; Run itself only records, so a test steps the frames
    // by calling Update and Render.
    Record("Update");
    if (callbacks[1]) callbacks[1]();
}
void RecordingEngine::Render() {
    Record("Render");
    if (callbacks[2]) callbacks[2]();
}

void RecordingEngine::SetString(int id, const wchar_t* text) {
    EngineCall& call = Record("SetString");
    call.numbers = {static_cast<double>(id)};
    call.texts = {Utf8(text)};
    // A null text is stored as an empty string, so a later GetString for this id returns "" and
    // not null.
    strings[id] = text ? text : L"";
    if (id == STRING_LANGUAGE && languageFolderFollows) {
        // With "English" the folder becomes "lang/english/". It takes effect at once for file
        // lookups, which read the folder anew each time.
        std::wstring folder = L"lang/" + strings[id] + L"/";
        for (wchar_t& c : folder) c = static_cast<wchar_t>(std::towlower(c));
        strings[STRING_LANGUAGE_FOLDER] = folder;
    }
}

void RecordingEngine::SetCallback(int id, EngineCallback callback) {
    Record("SetCallback").numbers = {static_cast<double>(id)};
    // The ids are consecutive from CALLBACK_INIT on, which gives the index: 0 is called by Init, 1
    // by Update and 2 by Render. An id outside the range is noted and otherwise ignored.
    if (id >= CALLBACK_INIT && id <= CALLBACK_EXTRA) callbacks[id - CALLBACK_INIT] = callback;
}

void RecordingEngine::SetIntValue(int id, int value) {
    Record("SetIntValue").numbers = {static_cast<double>(id), static_cast<double>(value)};
    intValues[id] = value;
}

void RecordingEngine::SetOption(int id, int value) {
    Record("SetOption").numbers = {static_cast<double>(id), static_cast<double>(value)};
    options[id] = value;
}

const wchar_t* RecordingEngine::GetString(int id) {
    Record("GetString").numbers = {static_cast<double>(id)};
    auto it = strings.find(id);
    // The pointer leads into the stored string and holds until that string is set again. An id
    // without an entry gives null, unlike the integer getters, which answer 0.
    return it == strings.end() ? nullptr : it->second.c_str();
}

int RecordingEngine::GetIntValue(int id) {
    Record("GetIntValue").numbers = {static_cast<double>(id)};
    auto it = intValues.find(id);
    return it == intValues.end() ? 0 : it->second;
}

int RecordingEngine::GetOption(int id) {
    Record("GetOption").numbers = {static_cast<double>(id)};
    auto it = options.find(id);
    return it == options.end() ? 0 : it->second;
}

void RecordingEngine::GetDate(EngineDate* out) {
    Record("GetDate");
    if (out) *out = date;
}

void RecordingEngine::GetTime(EngineTime* out) {
    Record("GetTime");
    if (out) *out = time;
}

float RecordingEngine::GetTimeSeconds() {
    Record("GetTimeSeconds");
    return timeSeconds;
}

float RecordingEngine::GetFrameDelta() {
    Record("GetFrameDelta");
    return frameDelta;
}

void RecordingEngine::PrintConsole(const wchar_t* text) {
    Record("PrintConsole").texts = {Utf8(text)};
    // A line is kept in console only while OPTION_CONSOLE is set to something other than 0; the
    // call itself is recorded either way.
    auto it = options.find(OPTION_CONSOLE);
    if (text && it != options.end() && it->second) console.emplace_back(text);
}

// ---- Text and shell -----------------------------------------------------------------

int RecordingEngine::Utf8ToWide(const char* text, wchar_t* buffer, int size) {
    EngineCall& call = Record("Utf8ToWide");
    call.numbers = {static_cast<double>(size)};
    call.texts = {text ? text : ""};
    if (!text || !buffer || size <= 0) return 0;
    std::wstring wide;
    // The terminator needs room as well: five characters fit a buffer of 6, not one of 5. On
    // success the result counts the terminator, here 6; 0 means failure, and the buffer is then
    // left untouched.
    if (!DecodeUtf8(text, wide) || wide.size() >= static_cast<size_t>(size)) return 0;
    std::copy(wide.begin(), wide.end(), buffer);
    buffer[wide.size()] = 0;
    return static_cast<int>(wide.size() + 1);
}

int RecordingEngine::WideToUtf8(const wchar_t* text, char* buffer, int size) {
    EngineCall& call = Record("WideToUtf8");
    call.numbers = {static_cast<double>(size)};
    if (!text || !buffer || size <= 0) return 0;
    std::string bytes;
    if (!EncodeUtf8(text, bytes)) return 0;
    // The text is noted before the size check, so a call that fails for want of room still shows
    // what was to be converted. Text that cannot be encoded leaves the call without texts.
    call.texts = {bytes};
    if (bytes.size() >= static_cast<size_t>(size)) return 0;
    std::copy(bytes.begin(), bytes.end(), buffer);
    buffer[bytes.size()] = 0;
    return static_cast<int>(bytes.size() + 1);
}

void RecordingEngine::OpenUrl(const char* url) { Record("OpenUrl").texts = {url ? url : ""}; }

void RecordingEngine::SendMail(const char* to, const char* subject, const char* body) {
    Record("SendMail").texts = {to ? to : "", subject ? subject : "", body ? body : ""};
}

void RecordingEngine::SendMailWithAttachment(const char* to, const char* subject,
                                             const char* body, const void*, int size,
                                             const char* mimeType, const char* fileName) {
    // Of the attachment only the size is noted; its bytes are not looked at.
    EngineCall& call = Record("SendMailWithAttachment");
    call.numbers = {static_cast<double>(size)};
    call.texts = {to ? to : "", subject ? subject : "", body ? body : "",
                  mimeType ? mimeType : "", fileName ? fileName : ""};
}

void RecordingEngine::PlatformMessage(const char* a, const char* b, int count, void*) {
    EngineCall& call = Record("PlatformMessage");
    call.numbers = {static_cast<double>(count)};
    call.texts = {a ? a : "", b ? b : ""};
}

void RecordingEngine::PlatformMessageV(const char* a, const char* b, ...) {
    // Only the two named strings are noted. The variable arguments are not read, as nothing here
    // knows their types.
    Record("PlatformMessageV").texts = {a ? a : "", b ? b : ""};
}

void RecordingEngine::Reserved24(int a, int b) {
    Record("Reserved24").numbers = {static_cast<double>(a), static_cast<double>(b)};
}

int RecordingEngine::Reserved25(int value) {
    Record("Reserved25").numbers = {static_cast<double>(value)};
    return static_cast<int>(Answer("Reserved25", 0));
}

// ---- Video modes and transforms ------------------------------------------------------

void RecordingEngine::SetScaleMode(int mode) {
    Record("SetScaleMode").numbers = {static_cast<double>(mode)};
    scaleMode = mode;
}

int RecordingEngine::GetScaleMode() {
    Record("GetScaleMode");
    return scaleMode;
}

void RecordingEngine::SetVideoMode(int width, int height, bool windowed) {
    Record("SetVideoMode").numbers = {static_cast<double>(width), static_cast<double>(height),
                                      windowed ? 1.0 : 0.0};
    videoWidth = width;
    videoHeight = height;
    videoWindowed = windowed;
}

void RecordingEngine::GetVideoMode(int* width, int* height, int* windowed) {
    Record("GetVideoMode");
    if (width) *width = videoWidth;
    if (height) *height = videoHeight;
    if (windowed) *windowed = videoWindowed ? 1 : 0;
}

void RecordingEngine::GetDesktopResolution(int* width, int* height) {
    Record("GetDesktopResolution");
    // Width and height have answer names of their own, so a test can change one and keep the other
    // at its default.
    if (width) *width = static_cast<int>(Answer("GetDesktopResolution.width", 1920));
    if (height) *height = static_cast<int>(Answer("GetDesktopResolution.height", 1080));
}

int RecordingEngine::GetVideoModeCount() {
    Record("GetVideoModeCount");
    // A filled videoModes list decides the count, and a scripted count is then ignored.
    // GetVideoModeAt follows the same order, so the two methods agree on which indexes exist.
    if (!videoModes.empty()) return static_cast<int>(videoModes.size());
    return static_cast<int>(Answer("GetVideoModeCount", 1));
}

bool RecordingEngine::GetVideoModeAt(int index, int* width, int* height, int* depth) {
    Record("GetVideoModeAt").numbers = {static_cast<double>(index)};
    if (!videoModes.empty()) {
        if (index < 0 || index >= static_cast<int>(videoModes.size())) return false;
        const VideoModeAnswer& mode = videoModes[static_cast<size_t>(index)];
        if (width) *width = mode.width;
        if (height) *height = mode.height;
        if (depth) *depth = mode.depth;
        return true;
    }
    // Without a list, each index below the scripted count gives the same mode, 1920x1080 at 32
    // bits; the default count is 1, so only index 0 is valid.
    if (index < 0 || index >= static_cast<int>(Answer("GetVideoModeCount", 1))) return false;
    if (width) *width = 1920;
    if (height) *height = 1080;
    if (depth) *depth = 32;
    return true;
}

void RecordingEngine::SetTransform(int state, const float* matrix) {
    EngineCall& call = Record("SetTransform");
    call.numbers = {static_cast<double>(state)};
    // There are four matrices, states 0 to 3. A call with another state is noted with the state
    // alone and changes nothing.
    if (state < 0 || state >= 4) return;
    for (int i = 0; i < 16; ++i) {
        // A null matrix means the identity: i % 5 is 0 for 0, 5, 10 and 15, the diagonal of a 4x4
        // matrix. The values really set are noted, so the record then shows the identity.
        float value = matrix ? matrix[i] : (i % 5 == 0 ? 1.0f : 0.0f);
        transforms_[state][i] = value;
        call.numbers.push_back(value);
    }
}

void RecordingEngine::GetTransform(int state, float* matrix) {
    Record("GetTransform").numbers = {static_cast<double>(state)};
    if (!matrix || state < 0 || state >= 4) return;
    std::copy(transforms_[state], transforms_[state] + 16, matrix);
}

// ---- Images and textures -------------------------------------------------------------

int RecordingEngine::LoadImage(const wchar_t* path) {
    Record("LoadImage").texts = {Utf8(path)};
    int handle = Handle("LoadImage", nextImage_);
    // The path is not opened: a load succeeds for any name and gives a zero-filled image of the
    // default size with one reference. A scripted handle that already has an image keeps it, with
    // its pixels and references.
    if (handle >= 0 && !images.count(handle)) {
        images[handle] = Image{textureDefaultSize.first, textureDefaultSize.second,
                               std::vector<uint32_t>(static_cast<size_t>(
                                   textureDefaultSize.first * textureDefaultSize.second)),
                               1};
    }
    return handle;
}

int RecordingEngine::CreateImageFromTexture(int texture, int x, int y, int width, int height) {
    Record("CreateImageFromTexture").numbers = {static_cast<double>(texture), double(x), double(y),
                                                double(width), double(height)};
    int handle = Handle("CreateImageFromTexture", nextImage_);
    // The new image has the asked size and zeroed pixels; nothing is copied from the texture,
    // which is not checked either. Without a positive size a handle is still returned, but no
    // image stands behind it.
    if (handle >= 0 && width > 0 && height > 0)
        images[handle] = Image{width, height,
                               std::vector<uint32_t>(static_cast<size_t>(width) * height), 1};
    return handle;
}

int RecordingEngine::CreateImage(int width, int height) {
    Record("CreateImage").numbers = {double(width), double(height)};
    // This comes before the scripted answer, so an empty size fails even when a handle is set for
    // "CreateImage".
    if (width <= 0 || height <= 0) return INVALID_HANDLE;
    int handle = Handle("CreateImage", nextImage_);
    if (handle >= 0)
        images[handle] = Image{width, height,
                               std::vector<uint32_t>(static_cast<size_t>(width) * height), 1};
    return handle;
}

int RecordingEngine::GrabImage(int image) {
    Record("GrabImage").numbers = {double(image)};
    auto it = images.find(image);
    if (it == images.end()) return INVALID_HANDLE;
    // Returns the same handle with one more reference, so the image lasts until each grab and the
    // creation have been matched by a DropImage.
    ++it->second.references;
    return image;
}

void RecordingEngine::DropImage(int image) {
    Record("DropImage").numbers = {double(image)};
    auto it = images.find(image);
    // The last reference erases the image with its pixels, which ends any pointer that LockImage
    // gave out. An unknown handle is ignored.
    if (it != images.end() && --it->second.references <= 0) images.erase(it);
}

void* RecordingEngine::LockImage(int image) {
    Record("LockImage").numbers = {double(image)};
    auto it = images.find(image);
    // Hands out the image's own pixels, so writes through the pointer stay in the image without
    // any copy back; UnlockImage therefore only records.
    return it == images.end() || it->second.pixels.empty() ? nullptr : it->second.pixels.data();
}

void RecordingEngine::UnlockImage(int image) { Record("UnlockImage").numbers = {double(image)}; }

bool RecordingEngine::GetImageSize(int image, int* width, int* height) {
    Record("GetImageSize").numbers = {double(image)};
    auto it = images.find(image);
    if (it == images.end()) return false;
    if (width) *width = it->second.width;
    if (height) *height = it->second.height;
    return true;
}

bool RecordingEngine::CopyImageRect(int source, int destination, const int position[2],
                                    const int rect[4]) {
    EngineCall& call = Record("CopyImageRect");
    call.numbers = {double(source), double(destination)};
    // Null arguments add no numbers, so the length tells what was passed: 2 for the handles alone,
    // 4 with a position, 6 with a rectangle, 8 with both.
    if (position) call.numbers.insert(call.numbers.end(), {double(position[0]), double(position[1])});
    if (rect)
        call.numbers.insert(call.numbers.end(),
                            {double(rect[0]), double(rect[1]), double(rect[2]), double(rect[3])});
    // No pixels move. The call succeeds when both images exist, unless the test scripts another
    // answer; the other copy methods decide in the same way.
    return Answer("CopyImageRect", images.count(source) && images.count(destination)) != 0;
}

bool RecordingEngine::CopyImage(int source, int destination, const int position[2]) {
    EngineCall& call = Record("CopyImage");
    call.numbers = {double(source), double(destination)};
    if (position) call.numbers.insert(call.numbers.end(), {double(position[0]), double(position[1])});
    return Answer("CopyImage", images.count(source) && images.count(destination)) != 0;
}

bool RecordingEngine::CopyImageScaled(int source, int destination, int width, int height) {
    Record("CopyImageScaled").numbers = {double(source), double(destination), double(width),
                                         double(height)};
    return Answer("CopyImageScaled", images.count(source) && images.count(destination)) != 0;
}

bool RecordingEngine::CopyImageFiltered(int source, int destination) {
    Record("CopyImageFiltered").numbers = {double(source), double(destination)};
    return Answer("CopyImageFiltered", images.count(source) && images.count(destination)) != 0;
}

bool RecordingEngine::SaveImage(int image, const wchar_t* path) {
    EngineCall& call = Record("SaveImage");
    call.numbers = {double(image)};
    call.texts = {Utf8(path)};
    // Writes no file; the answer only says whether the image exists, or what the test has
    // scripted.
    return Answer("SaveImage", images.count(image) ? 1 : 0) != 0;
}

int RecordingEngine::CreateTextureFromImage(int image, int flags) {
    Record("CreateTextureFromImage").numbers = {double(image), double(flags)};
    auto it = images.find(image);
    // An unknown image fails, but a scripted answer is let through, so a test can hand out a
    // texture without making an image first.
    if (it == images.end() && !results_.count("CreateTextureFromImage")) return INVALID_HANDLE;
    int handle = Handle("CreateTextureFromImage", nextTexture_);
    // The size is copied, so the texture keeps it after the image has been dropped.
    if (handle >= 0 && it != images.end())
        textureSizes[handle] = {it->second.width, it->second.height};
    return handle;
}

int RecordingEngine::LoadTexture(const wchar_t* path, int flags) {
    EngineCall& call = Record("LoadTexture");
    call.numbers = {double(flags)};
    call.texts = {Utf8(path)};
    // With texturesNeedFiles set, a texture loads only if its file can be found, either under the
    // name as given or with ".png" or ".jpg" added: "gfx/rail" is satisfied by "gfx/rail.png".
    // This check comes before any scripted handle.
    if (texturesNeedFiles && path) {
        const std::wstring name(path);
        if (!LookUp(name.c_str(), true) && !LookUp((name + L".png").c_str(), true) &&
            !LookUp((name + L".jpg").c_str(), true))
            return -1;
    }
    int handle = Handle("LoadTexture", nextTexture_);
    if (handle >= 0 && !textureSizes.count(handle)) {
        // The path is normalized for the lookup, so a relative key in textureSizesByPath has to be
        // lower case with single forward slashes to be found. Paths without an entry get the
        // default size.
        const auto sized = path ? textureSizesByPath.find(Normalize(path)) : textureSizesByPath.end();
        textureSizes[handle] = sized != textureSizesByPath.end() ? sized->second : textureDefaultSize;
    }
    return handle;
}

int RecordingEngine::CreateRenderTarget(int width, int height, void* userData) {
    Record("CreateRenderTarget").numbers = {double(width), double(height)};
    int handle = Handle("CreateRenderTarget", nextTexture_);
    if (handle >= 0) {
        // A render target is also an ordinary texture with a size. It draws its handle from the
        // same counter as the loaded ones, so the two kinds do not collide.
        textureSizes[handle] = {width, height};
        renderTargets_.insert(handle);
        textureUserData_[handle] = userData;
    }
    return handle;
}

bool RecordingEngine::IsRenderTarget(int texture) {
    Record("IsRenderTarget").numbers = {double(texture)};
    return renderTargets_.count(texture) != 0;
}

bool RecordingEngine::UpdateTextureFromImage(int texture, int image) {
    Record("UpdateTextureFromImage").numbers = {double(texture), double(image)};
    return Answer("UpdateTextureFromImage", textureSizes.count(texture) && images.count(image)) != 0;
}

int RecordingEngine::GrabTexture(int texture) {
    Record("GrabTexture").numbers = {double(texture)};
    // Textures carry no reference count here: a grab only checks that the handle is known, and
    // DropTexture records without forgetting the size.
    return textureSizes.count(texture) ? texture : INVALID_HANDLE;
}

void RecordingEngine::DropTexture(int texture) { Record("DropTexture").numbers = {double(texture)}; }

bool RecordingEngine::GetTextureSize(int texture, int* width, int* height) {
    Record("GetTextureSize").numbers = {double(texture)};
    auto it = textureSizes.find(texture);
    if (it == textureSizes.end()) return false;
    if (width) *width = it->second.first;
    if (height) *height = it->second.second;
    return true;
}

void* RecordingEngine::GetTextureUserData(int texture) {
    Record("GetTextureUserData").numbers = {double(texture)};
    auto it = textureUserData_.find(texture);
    return it == textureUserData_.end() ? nullptr : it->second;
}

bool RecordingEngine::SetRenderTarget(int texture, bool clear) {
    Record("SetRenderTarget").numbers = {double(texture), clear ? 1.0 : 0.0};
    // Selecting a target does not change where later draws are noted. The answer is true for a
    // handle made by CreateRenderTarget, unless scripted otherwise.
    return Answer("SetRenderTarget", renderTargets_.count(texture) ? 1 : 0) != 0;
}

void RecordingEngine::ResetRenderTarget(bool clear) {
    Record("ResetRenderTarget").numbers = {clear ? 1.0 : 0.0};
}

// ---- Colour and drawing ---------------------------------------------------------------

void RecordingEngine::SetColor(int r, int g, int b, int a) {
    Record("SetColor").numbers = {double(r), double(g), double(b), double(a)};
    int values[4] = {r, g, b, a};
    // The record keeps the arguments as passed while the colour is clamped: a red of 300 is noted
    // as 300 and read back as 255.
    for (int i = 0; i < 4; ++i) colour[i] = std::clamp(values[i], 0, 255);
}

void RecordingEngine::SetColorRGB(int r, int g, int b) {
    Record("SetColorRGB").numbers = {double(r), double(g), double(b)};
    colour[0] = std::clamp(r, 0, 255);
    colour[1] = std::clamp(g, 0, 255);
    colour[2] = std::clamp(b, 0, 255);
    // The form without alpha makes the colour opaque and does not keep the alpha set earlier.
    colour[3] = 255;
}

void RecordingEngine::SetColorARGB(uint32_t argb) {
    Record("SetColorARGB").numbers = {double(argb)};
    // Alpha is the top byte: 0x80FF0010 gives alpha 128, red 255, green 0 and blue 16.
    colour[3] = static_cast<int>(argb >> 24);
    colour[0] = static_cast<int>((argb >> 16) & 0xFF);
    colour[1] = static_cast<int>((argb >> 8) & 0xFF);
    colour[2] = static_cast<int>(argb & 0xFF);
}

void RecordingEngine::GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) {
    Record("GetColor");
    // The setters leave each channel between 0 and 255, so the narrowing loses nothing.
    if (r) *r = static_cast<uint8_t>(colour[0]);
    if (g) *g = static_cast<uint8_t>(colour[1]);
    if (b) *b = static_cast<uint8_t>(colour[2]);
    if (a) *a = static_cast<uint8_t>(colour[3]);
}

void RecordingEngine::Reserved63() { Record("Reserved63"); }

void RecordingEngine::DrawLine(float x0, float y0, float x1, float y1) {
    Record("DrawLine").numbers = {x0, y0, x1, y1};
}

void RecordingEngine::DrawLineColored(float x0, float y0, uint32_t colour0, float x1, float y1,
                                      uint32_t colour1) {
    Record("DrawLineColored").numbers = {x0, y0, double(colour0), x1, y1, double(colour1)};
}

void RecordingEngine::DrawTexture(int texture, float x, float y, int flags) {
    // Draw calls have no effect but their record, with the numbers in parameter order. The handle
    // is not checked, so drawing with an unknown texture is noted like any other.
    Record("DrawTexture").numbers = {double(texture), x, y, double(flags)};
}

void RecordingEngine::DrawTextureRegion(int texture, float x, float y, int rx, int ry, int rw,
                                        int rh, int flags) {
    Record("DrawTextureRegion").numbers = {double(texture), x, y, double(rx), double(ry),
                                           double(rw), double(rh), double(flags)};
}

void RecordingEngine::DrawTextureTransformed(int texture, float x, float y, float angle,
                                             float scaleX, float scaleY, float centreX,
                                             float centreY, int flags) {
    Record("DrawTextureTransformed").numbers = {double(texture), x, y, angle, scaleX,
                                                scaleY, centreX, centreY, double(flags)};
}

void RecordingEngine::DrawTextureRotated(int texture, float x, float y, float angle, float scaleX,
                                         float scaleY, int flags) {
    Record("DrawTextureRotated").numbers = {double(texture), x, y, angle, scaleX, scaleY,
                                            double(flags)};
}

void RecordingEngine::DrawTextureRegionTransformed(int texture, float x, float y, float angle,
                                                   float scaleX, float scaleY, float centreX,
                                                   float centreY, int rx, int ry, int rw, int rh,
                                                   int flags) {
    Record("DrawTextureRegionTransformed").numbers = {
        double(texture), x, y, angle, scaleX, scaleY, centreX, centreY,
        double(rx), double(ry), double(rw), double(rh), double(flags)};
}

void RecordingEngine::DrawTextureRegionRotated(int texture, float x, float y, float angle,
                                               float scaleX, float scaleY, int rx, int ry, int rw,
                                               int rh, int flags) {
    Record("DrawTextureRegionRotated").numbers = {double(texture), x, y, angle, scaleX, scaleY,
                                                  double(rx), double(ry), double(rw), double(rh),
                                                  double(flags)};
}

void RecordingEngine::SetClipRect(int x, int y, int width, int height) {
    Record("SetClipRect").numbers = {double(x), double(y), double(width), double(height)};
}

void RecordingEngine::SetMaterial(int index) {
    Record("SetMaterial").numbers = {double(index)};
    material = index;
}

int RecordingEngine::GetMaterial() {
    Record("GetMaterial");
    return material;
}

int RecordingEngine::CreateMaterial() {
    Record("CreateMaterial");
    return Handle("CreateMaterial", nextMaterial_);
}

void RecordingEngine::SetMaterialBlend(int index, int sourceFactor, int destinationFactor) {
    // The factors are only noted; the current material stays as SetMaterial left it.
    Record("SetMaterialBlend").numbers = {double(index), double(sourceFactor),
                                          double(destinationFactor)};
}

void RecordingEngine::SetCursorImage(int image, int hotX, int hotY) {
    Record("SetCursorImage").numbers = {double(image), double(hotX), double(hotY)};
    // The cursor counts as custom until INVALID_HANDLE is set again. The image gets no reference
    // of its own from this.
    cursorImage_ = image;
}

bool RecordingEngine::HasCustomCursor() {
    Record("HasCustomCursor");
    return cursorImage_ != INVALID_HANDLE;
}

void RecordingEngine::ShowCursor(bool show) {
    Record("ShowCursor").numbers = {show ? 1.0 : 0.0};
    cursorVisible_ = show;
}

bool RecordingEngine::IsCursorVisible() {
    Record("IsCursorVisible");
    return cursorVisible_;
}

int RecordingEngine::TakeScreenshot() {
    Record("TakeScreenshot");
    // Fails unless the test scripts a handle, as there is no picture to take.
    return static_cast<int>(Answer("TakeScreenshot", INVALID_HANDLE));
}

namespace {
// A null array is noted as zeros and not left out, so the numbers after it keep their places in
// the record.
void Append(std::vector<double>& numbers, const float* values, int count) {
    for (int i = 0; i < count; ++i) numbers.push_back(values ? values[i] : 0.0);
}
// The same for packed colours; a double holds each 32-bit value exactly, so they can be compared
// without loss.
void Append(std::vector<double>& numbers, const uint32_t* values, int count) {
    for (int i = 0; i < count; ++i) numbers.push_back(values ? double(values[i]) : 0.0);
}
}  // namespace

void RecordingEngine::DrawTriangle(const float xs[3], const float ys[3]) {
    EngineCall& call = Record("DrawTriangle");
    Append(call.numbers, xs, 3);
    Append(call.numbers, ys, 3);
}

void RecordingEngine::DrawTriangleTextured(const float xs[3], const float ys[3], int texture,
                                           const float us[3], const float vs[3]) {
    // The layout is fixed: xs at 0 to 2, ys at 3 to 5, the texture at 6, us at 7 to 9 and vs at 10
    // to 12.
    EngineCall& call = Record("DrawTriangleTextured");
    Append(call.numbers, xs, 3);
    Append(call.numbers, ys, 3);
    call.numbers.push_back(texture);
    Append(call.numbers, us, 3);
    Append(call.numbers, vs, 3);
}

void RecordingEngine::DrawQuad(const float xs[4], const float ys[4]) {
    EngineCall& call = Record("DrawQuad");
    Append(call.numbers, xs, 4);
    Append(call.numbers, ys, 4);
}

void RecordingEngine::DrawQuadTextured(const float xs[4], const float ys[4], int texture,
                                       const float us[4], const float vs[4]) {
    // With four corners the texture stands at 8, us at 9 to 12 and vs at 13 to 16.
    EngineCall& call = Record("DrawQuadTextured");
    Append(call.numbers, xs, 4);
    Append(call.numbers, ys, 4);
    call.numbers.push_back(texture);
    Append(call.numbers, us, 4);
    Append(call.numbers, vs, 4);
}

void RecordingEngine::DrawTriangleColored(const float xs[3], const float ys[3],
                                          const uint32_t colours[3]) {
    EngineCall& call = Record("DrawTriangleColored");
    Append(call.numbers, xs, 3);
    Append(call.numbers, ys, 3);
    Append(call.numbers, colours, 3);
}

void RecordingEngine::DrawTriangleTexturedColored(const float xs[3], const float ys[3],
                                                  int texture, const float us[3],
                                                  const float vs[3], const uint32_t colours[3]) {
    // The same places as in the form without colours, with the three colours added at 13 to 15.
    EngineCall& call = Record("DrawTriangleTexturedColored");
    Append(call.numbers, xs, 3);
    Append(call.numbers, ys, 3);
    call.numbers.push_back(texture);
    Append(call.numbers, us, 3);
    Append(call.numbers, vs, 3);
    Append(call.numbers, colours, 3);
}

void RecordingEngine::DrawQuadColored(const float xs[4], const float ys[4],
                                      const uint32_t colours[4]) {
    EngineCall& call = Record("DrawQuadColored");
    Append(call.numbers, xs, 4);
    Append(call.numbers, ys, 4);
    Append(call.numbers, colours, 4);
}

void RecordingEngine::DrawQuadTexturedColored(const float xs[4], const float ys[4], int texture,
                                              const float us[4], const float vs[4],
                                              const uint32_t colours[4]) {
    // The colours follow the quad's texture coordinates, at 17 to 20.
    EngineCall& call = Record("DrawQuadTexturedColored");
    Append(call.numbers, xs, 4);
    Append(call.numbers, ys, 4);
    call.numbers.push_back(texture);
    Append(call.numbers, us, 4);
    Append(call.numbers, vs, 4);
    Append(call.numbers, colours, 4);
}

void RecordingEngine::DrawPrimitives(int texture, int primitiveType,
                                     const EngineVertex2D* vertices, int vertexCount,
                                     const uint16_t*, int primitiveCount) {
    EngineCall& call = Record("DrawPrimitives");
    // Four numbers come first, then five for each vertex, so vertex k starts at 4 + 5k: the colour
    // of vertex 1 is at 13. The index array is not noted. Null vertices leave the first four
    // numbers alone, with the count as it was passed.
    call.numbers = {double(texture), double(primitiveType), double(vertexCount),
                    double(primitiveCount)};
    for (int i = 0; vertices && i < vertexCount; ++i)
        call.numbers.insert(call.numbers.end(), {vertices[i].x, vertices[i].y, vertices[i].u,
                                                 vertices[i].v, double(vertices[i].colour)});
}

bool RecordingEngine::GetMaxTextureSize(int* width, int* height) {
    Record("GetMaxTextureSize");
    // The two sizes and the return value have separate answer names, so a failing query can still
    // deliver sizes.
    if (width) *width = static_cast<int>(Answer("GetMaxTextureSize.width", 4096));
    if (height) *height = static_cast<int>(Answer("GetMaxTextureSize.height", 4096));
    return Answer("GetMaxTextureSize", 1) != 0;
}

void RecordingEngine::DumpTextures() { Record("DumpTextures"); }
void RecordingEngine::Flush() { Record("Flush"); }
void RecordingEngine::BindTexture(int texture) { Record("BindTexture").numbers = {double(texture)}; }
void RecordingEngine::MarkMaterialDirty() { Record("MarkMaterialDirty"); }

bool RecordingEngine::Reserved96() {
    Record("Reserved96");
    return Answer("Reserved96", 0) != 0;
}

// ---- Sound and music -------------------------------------------------------------------

int RecordingEngine::LoadSound(const wchar_t* path) {
    Record("LoadSound").texts = {Utf8(path)};
    // The path is not looked up among the files, so a sound loads under any name unless a failure
    // is scripted for "LoadSound"; LoadMusic does the same.
    return Handle("LoadSound", nextSound_);
}

void RecordingEngine::ReleaseAllSounds() { Record("ReleaseAllSounds"); }
void RecordingEngine::ReleaseSound(int sample) { Record("ReleaseSound").numbers = {double(sample)}; }
void RecordingEngine::PlaySound(int sample) { Record("PlaySound").numbers = {double(sample)}; }

int RecordingEngine::CreateChannel(int sample) {
    Record("CreateChannel").numbers = {double(sample)};
    // The sample of a failed load is refused before the scripted answer is looked at; other
    // samples are not checked against what was loaded.
    if (sample < 0) return INVALID_HANDLE;
    return Handle("CreateChannel", nextChannel_);
}

void RecordingEngine::StopChannel(int channel) {
    Record("StopChannel").numbers = {double(channel)};
    // playingChannels_ holds the channels that were started and not yet stopped or paused. No time
    // passes here, so a sound does not run out by itself: a test has to stop it or script
    // "IsChannelPlaying".
    playingChannels_.erase(channel);
}

void RecordingEngine::PlayChannel(int channel, float volume, int flag) {
    Record("PlayChannel").numbers = {double(channel), volume, double(flag)};
    if (channel >= 0) playingChannels_.insert(channel);
}

bool RecordingEngine::IsChannelPlaying(int channel) {
    Record("IsChannelPlaying").numbers = {double(channel)};
    // A scripted answer applies to all channels at once, whatever was started.
    return Answer("IsChannelPlaying", playingChannels_.count(channel) ? 1 : 0) != 0;
}

void RecordingEngine::PauseChannel(int channel) {
    Record("PauseChannel").numbers = {double(channel)};
    // Pausing has the same effect on the set as stopping; PlayChannel puts the channel back.
    playingChannels_.erase(channel);
}

void RecordingEngine::SetChannelVolume(int channel, float volume) {
    Record("SetChannelVolume").numbers = {double(channel), volume};
}

void RecordingEngine::SetChannelPan(int channel, float pan) {
    Record("SetChannelPan").numbers = {double(channel), pan};
}

void RecordingEngine::SetSoundVolume(float volume) {
    Record("SetSoundVolume").numbers = {volume};
    soundVolume = volume;
}

float RecordingEngine::GetSoundVolume() {
    Record("GetSoundVolume");
    return soundVolume;
}

int RecordingEngine::LoadMusic(const wchar_t* path) {
    Record("LoadMusic").texts = {Utf8(path)};
    return Handle("LoadMusic", nextMusic_);
}

void RecordingEngine::ReleaseAllMusic() {
    Record("ReleaseAllMusic");
    // No track counts as playing afterwards. The handle counter goes on, so tracks loaded later
    // get new handles.
    playingMusic_.clear();
}

void RecordingEngine::ReleaseMusic(int music) {
    Record("ReleaseMusic").numbers = {double(music)};
    playingMusic_.erase(music);
}

void RecordingEngine::PlayMusic(int music, float startSeconds, bool loop) {
    Record("PlayMusic").numbers = {double(music), startSeconds, loop ? 1.0 : 0.0};
    // The handle of a failed load does not enter the set, so IsMusicPlaying stays false for it.
    // Start time and loop flag are only noted; the position does not follow from them.
    if (music >= 0) playingMusic_.insert(music);
}

void RecordingEngine::StopMusic(int music) {
    Record("StopMusic").numbers = {double(music)};
    playingMusic_.erase(music);
}

void RecordingEngine::PauseMusic(int music) {
    Record("PauseMusic").numbers = {double(music)};
    playingMusic_.erase(music);
}

void RecordingEngine::ResumeMusic(int music) {
    Record("ResumeMusic").numbers = {double(music)};
    // Resuming does not ask whether the track was paused or ever started; any handle from 0 up
    // counts as playing afterwards.
    if (music >= 0) playingMusic_.insert(music);
}

void RecordingEngine::SetMusicVolume(float volume) {
    Record("SetMusicVolume").numbers = {volume};
    musicVolume = volume;
}

void RecordingEngine::SetMusicTrackVolume(int music, float volume) {
    // Noted only: the value that GetMusicVolume returns belongs to SetMusicVolume and is not
    // touched by a track's own volume or by a fade.
    Record("SetMusicTrackVolume").numbers = {double(music), volume};
}

void RecordingEngine::FadeMusic(int music, float targetVolume, float seconds) {
    // The target is not reached over time, and a fade down to 0 leaves the track playing until it
    // is stopped.
    Record("FadeMusic").numbers = {double(music), targetVolume, seconds};
}

bool RecordingEngine::IsMusicPlaying(int music) {
    Record("IsMusicPlaying").numbers = {double(music)};
    return Answer("IsMusicPlaying", playingMusic_.count(music) ? 1 : 0) != 0;
}

double RecordingEngine::GetMusicPosition(int music) {
    Record("GetMusicPosition").numbers = {double(music)};
    // The position stays at 0 unless the test scripts another; starting a track with a start time
    // does not move it.
    return Answer("GetMusicPosition", 0.0);
}

double RecordingEngine::GetMusicLength(int music) {
    Record("GetMusicLength").numbers = {double(music)};
    return Answer("GetMusicLength", 0.0);
}

float RecordingEngine::GetMusicVolume() {
    Record("GetMusicVolume");
    return musicVolume;
}

// ---- Input devices and events ----------------------------------------------------------

int RecordingEngine::IsInputDeviceAvailable(int index) {
    Record("IsInputDeviceAvailable").numbers = {double(index)};
    return static_cast<int>(Answer("IsInputDeviceAvailable", 0));
}

int RecordingEngine::OpenInputDevice(int index) {
    Record("OpenInputDevice").numbers = {double(index)};
    // Six devices exist, 0 to 5. The range is checked before the scripted answer, because the
    // index goes into an array below.
    if (index < 0 || index >= 6) return 0;
    int result = static_cast<int>(Answer("OpenInputDevice", 1));
    // Only a successful open marks the device, so after a scripted 0 IsInputDeviceOpen keeps its
    // earlier answer.
    if (result) openInputDevices_[index] = 1;
    return result;
}

void RecordingEngine::CloseInputDevice(int index) {
    Record("CloseInputDevice").numbers = {double(index)};
    if (index >= 0 && index < 6) openInputDevices_[index] = 0;
}

int RecordingEngine::IsInputDeviceOpen(int index) {
    Record("IsInputDeviceOpen").numbers = {double(index)};
    return index >= 0 && index < 6 ? openInputDevices_[index] : 0;
}

bool RecordingEngine::PollEvent(EngineEvent* event) {
    Record("PollEvent");
    if (events.empty()) return false;
    // Events leave in the order they came. A null pointer still takes the first one off the queue,
    // and the return value says that there was one.
    if (event) *event = events.front();
    events.pop_front();
    return true;
}

void RecordingEngine::PostEvent(const EngineEvent* event) {
    EngineCall& call = Record("PostEvent");
    if (!event) return;
    // The fields are noted and the event is copied into the queue, so the caller's object need not
    // outlive the call. A null event leaves a call without numbers.
    call.numbers = {double(event->type), double(event->a), double(event->b), double(event->c),
                    double(event->d)};
    events.push_back(*event);
}

// ---- Files -----------------------------------------------------------------------------

std::wstring RecordingEngine::Normalize(const std::wstring& path) {
    // Brings a path to the one form used as a key in files. Only a leading "/" makes it absolute,
    // and this is tested before backslashes are turned: "Gfx\\Rail.PNG" becomes "gfx/rail.png",
    // while "/user/Save" keeps its case.
    bool absolute = !path.empty() && path[0] == L'/';
    std::wstring out;
    // At most 511 characters are taken; longer paths are cut, so two that differ only after that
    // point share one entry.
    for (wchar_t c : path.substr(0, 511)) {
        if (c == L'\\') c = L'/';
        if (!absolute) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        if (c == L'/' && !out.empty() && out.back() == L'/') continue;
        out.push_back(c);
    }
    // A relative path that began with a backslash has a slash in front by now; taking it off keeps
    // it from passing for an absolute one.
    if (!absolute && !out.empty() && out[0] == L'/') out.erase(0, 1);
    return out;
}

void RecordingEngine::PutFile(const std::wstring& path, const std::string& bytes) {
    // Storing under the normalized name is what lets OpenFile find the file however its path is
    // spelled. An earlier file of that name is replaced.
    files[Normalize(path)] = bytes;
}

std::optional<std::string> RecordingEngine::FileContent(const std::wstring& path) const {
    // Looks in memory alone and past the language folder, so a test sees what was put or written
    // there and not a file of diskFolder.
    auto it = files.find(Normalize(path));
    if (it == files.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> RecordingEngine::LoadBytes(const std::wstring& normal) const {
    // Takes a path that is already normalized. A file in memory hides the one on disk, so a test
    // can replace a single file of a whole folder.
    auto it = files.find(normal);
    if (it != files.end()) return it->second;
    if (diskFolder.empty()) return std::nullopt;
    // Absolute paths go to the disk as they are, but only when diskFolder is set. Relative ones
    // arrive in lower case, so on a case-sensitive file system the files in diskFolder need
    // lower-case names.
    std::string disk = normal[0] == L'/' ? Utf8(normal) : diskFolder + "/" + Utf8(normal);
    std::error_code error;
    // With the error code a missing path is simply not found and does not throw; folders are
    // turned away too.
    if (!std::filesystem::is_regular_file(disk, error)) return std::nullopt;
    std::ifstream in(disk, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::optional<std::string> RecordingEngine::LookUp(const std::wstring& path,
                                                   bool languageFirst) const {
    std::wstring normal = Normalize(path);
    if (normal.empty()) return std::nullopt;
    auto language = strings.find(STRING_LANGUAGE_FOLDER);
    // A relative path is tried inside the language folder first, so a translated file wins over
    // the common one: "data/a.xml" is looked for as "lang/english/data/a.xml" and then as itself.
    // Absolute paths skip this step.
    if (languageFirst && normal[0] != L'/' && language != strings.end() &&
        !language->second.empty()) {
        // Normalize also removes the double slash that arises when the folder already ends in one.
        if (auto bytes = LoadBytes(Normalize(language->second + L"/" + normal))) return bytes;
    }
    return LoadBytes(normal);
}

int RecordingEngine::AddSlot(OpenSlot slot) {
    slot.open = true;
    for (size_t i = 0; i < slots_.size(); ++i) {
        // The lowest closed slot is used again, so a handle kept after CloseFile may later stand
        // for another file.
        if (!slots_[i].open) {
            slots_[i] = std::move(slot);
            return static_cast<int>(i);
        }
    }
    slots_.push_back(std::move(slot));
    return static_cast<int>(slots_.size() - 1);
}

RecordingEngine::OpenSlot* RecordingEngine::Slot(int file) {
    // Turns a handle into its slot, or null when it is out of range or closed; the file methods
    // rely on this for bad handles. The pointer leads into slots_ and must not be kept across
    // AddSlot, which can move them.
    if (file < 0 || file >= static_cast<int>(slots_.size()) || !slots_[file].open) return nullptr;
    return &slots_[file];
}

int RecordingEngine::OpenFileCount() const {
    // Counts the slots still open, which lets a test see whether code has closed what it opened.
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const OpenSlot& s) { return s.open; }));
}

int RecordingEngine::OpenFile(const wchar_t* path, int mode) {
    EngineCall& call = Record("OpenFile");
    call.numbers = {double(mode)};
    call.texts = {Utf8(path)};
    // A scripted number is returned without making a slot, so reads and writes on it fail unless a
    // slot of that number is open. Without a script a null path gives -1.
    if (!path || results_.count("OpenFile")) return static_cast<int>(Answer("OpenFile", -1));
    OpenSlot slot;
    slot.path = Normalize(path);
    if (slot.path.empty()) return INVALID_HANDLE;
    if (mode == FILE_READ) {
        auto bytes = LookUp(path, true);
        if (!bytes) return INVALID_HANDLE;
        // A reader works on its own copy of the bytes; later writes to the same path do not show
        // in it.
        slot.data = std::move(*bytes);
        // The limit is the total number of bytes this opening may deliver, which lets a test break
        // a read off midway. Each opening starts with the full limit.
        auto limit = readLimits.find(slot.path);
        if (limit != readLimits.end()) slot.readLeft = limit->second;
    } else if (mode == FILE_WRITE || mode == FILE_APPEND) {
        slot.writing = true;
        // Indexing creates the entry, so opening for writing makes the file even if nothing is
        // written. FILE_WRITE empties an old one, while FILE_APPEND starts at its end: 10 stored
        // bytes give position 10.
        std::string& target = files[slot.path];
        if (mode == FILE_WRITE) target.clear();
        slot.position = target.size();
    } else {
        return INVALID_HANDLE;
    }
    return AddSlot(std::move(slot));
}

int RecordingEngine::OpenResourceFile(const wchar_t* path) {
    Record("OpenResourceFile").texts = {Utf8(path)};
    if (!path) return INVALID_HANDLE;
    // Differs from OpenFile in passing over the language folder: the path is read as it is named.
    // It is for reading only, and read limits apply here too.
    auto bytes = LookUp(path, false);
    if (!bytes) return INVALID_HANDLE;
    OpenSlot slot;
    slot.path = Normalize(path);
    slot.data = std::move(*bytes);
    auto limit = readLimits.find(slot.path);
    if (limit != readLimits.end()) slot.readLeft = limit->second;
    return AddSlot(std::move(slot));
}

bool RecordingEngine::Reserved132(const wchar_t* path, int a, int b) {
    EngineCall& call = Record("Reserved132");
    call.numbers = {double(a), double(b)};
    call.texts = {Utf8(path)};
    return Answer("Reserved132", 0) != 0;
}

void RecordingEngine::CloseFile(int file) {
    Record("CloseFile").numbers = {double(file)};
    // The slot is replaced by a fresh one, which frees a reader's copy. Written bytes went
    // straight into files, so closing has nothing to store.
    if (OpenSlot* slot = Slot(file)) *slot = OpenSlot{};
}

int RecordingEngine::SeekFile(int file, int offset, int origin) {
    Record("SeekFile").numbers = {double(file), double(offset), double(origin)};
    OpenSlot* slot = Slot(file);
    if (!slot) return -1;
    // A writer has no data of its own; its size is that of the stored file.
    long size = slot->writing ? static_cast<long>(files[slot->path].size())
                              : static_cast<long>(slot->data.size());
    long target = static_cast<long>(slot->position);
    // Origin 0 counts from the start, 1 from the current position and 2 backwards from the end:
    // offset 10 in 100 bytes gives 90. For a writer origin 2 leaves the position alone.
    if (origin == 0) target = offset;
    else if (origin == 1) target += offset;
    else if (origin == 2 && !slot->writing) target = size - offset;
    // A target before the start, or past the end for a reader, is ignored, and the old position is
    // returned. A writer may go past the end; WriteFile then fills the gap.
    if (target >= 0 && (slot->writing || target <= size)) slot->position = static_cast<size_t>(target);
    return static_cast<int>(slot->position);
}

int RecordingEngine::ReadFile(int file, void* buffer, int size, int count) {
    Record("ReadFile").numbers = {double(file), double(size), double(count)};
    OpenSlot* slot = Slot(file);
    if (!slot || slot->writing || !buffer || size <= 0 || count <= 0) return 0;
    // The count of items only sets the number of bytes wanted, and the result is in bytes: 3 items
    // of 4 bytes with 10 bytes left give 10, a last item cut short.
    size_t wanted = static_cast<size_t>(size) * static_cast<size_t>(count);
    // Guards the subtraction, which would wrap to a huge unsigned number if the position lay past
    // the end.
    size_t left = slot->position < slot->data.size() ? slot->data.size() - slot->position : 0;
    size_t n = std::min(wanted, left);
    // A negative readLeft means no limit. Otherwise it shrinks with each read, and at 0 the reads
    // return 0 although data is left.
    if (slot->readLeft >= 0) n = std::min(n, static_cast<size_t>(slot->readLeft));
    std::memcpy(buffer, slot->data.data() + slot->position, n);
    slot->position += n;
    if (slot->readLeft >= 0) slot->readLeft -= static_cast<long>(n);
    return static_cast<int>(n);
}

int RecordingEngine::WriteFile(int file, const void* buffer, int size, int count) {
    EngineCall& call = Record("WriteFile");
    call.numbers = {double(file), double(size), double(count)};
    OpenSlot* slot = Slot(file);
    if (!slot || !slot->writing || !buffer || size <= 0 || count <= 0) return 0;
    // refuseWrite picks which write fails: at 3, the third write to a path starting with
    // refuseWriteUnder returns 0 and stores nothing. Other paths do not count down, as the path is
    // compared first, and after the refused one writes go through again.
    if (refuseWrite > 0 && slot->path.compare(0, refuseWriteUnder.size(), refuseWriteUnder) == 0 &&
        --refuseWrite == 0)
        return 0;
    const size_t wanted = static_cast<size_t>(size) * static_cast<size_t>(count);
    size_t n = wanted;
    // The budget is shared by all files, like a disk filling up; a negative one means no end. With
    // 5 left, a write of 8 bytes stores 5 and leaves 0 for the next.
    if (writeBudget >= 0) {
        n = std::min(n, static_cast<size_t>(writeBudget));
        writeBudget -= static_cast<long>(n);
    }
    // Notes the bytes really stored, so a write cut by the budget shows only its first part, while
    // the numbers keep the size that was asked for.
    call.texts = {std::string(static_cast<const char*>(buffer), n)};
    std::string& target = files[slot->path];
    // The new room is filled with zero bytes, including any gap left by a seek past the end. Bytes
    // after the written part stay, so a writer that seeks back overwrites in place.
    if (target.size() < slot->position + n) target.resize(slot->position + n);
    std::memcpy(&target[slot->position], buffer, n);
    slot->position += n;
    // With budgetLostSilently the caller is told that all went well though bytes were dropped,
    // which only a check of the stored file can show.
    return static_cast<int>(budgetLostSilently ? wanted : n);
}

bool RecordingEngine::IsEndOfFile(int file) {
    Record("IsEndOfFile").numbers = {double(file)};
    OpenSlot* slot = Slot(file);
    if (!slot || slot->writing) return true;
    // True as soon as the last byte has been read, without a further read that fails. A read limit
    // does not count: a file broken off by one is not at its end. Bad handles and writers answer
    // true above, so a loop over them stops.
    return slot->position >= slot->data.size();
}

int RecordingEngine::GetFileSize(int file) {
    Record("GetFileSize").numbers = {double(file)};
    OpenSlot* slot = Slot(file);
    if (!slot || slot->writing) return 0;
    return static_cast<int>(slot->data.size());
}

bool RecordingEngine::DeleteFile(const wchar_t* path) {
    Record("DeleteFile").texts = {Utf8(path)};
    if (!path) return false;
    // A scripted result replaces the deletion: even with a true answer the file stays in memory.
    if (results_.count("DeleteFile")) return Answer("DeleteFile", 0) != 0;
    // Removes the entry in memory only. A file in diskFolder is left alone, and it shows through
    // again if the entry was hiding it.
    return files.erase(Normalize(path)) != 0;
}

bool RecordingEngine::CopyFile(const wchar_t* from, const wchar_t* to) {
    Record("CopyFile").texts = {Utf8(from), Utf8(to)};
    if (!from || !to) return false;
    if (results_.count("CopyFile")) return Answer("CopyFile", 0) != 0;
    // The source is read past the language folder and may come from the disk; the copy goes into
    // memory and replaces what was there.
    auto bytes = LookUp(from, false);
    if (!bytes) return false;
    files[Normalize(to)] = *bytes;
    return true;
}

void RecordingEngine::Collect(const std::wstring& folder, int kind) {
    // Judges what is left of a path after the searched folder: "a.txt" is a file in it,
    // "sub/a.txt" shows that it holds a folder "sub". Kind 0 takes files, 1 folders and 2 both.
    // Folders exist here only through the files in them, and found_ keeps one entry however many
    // there are.
    auto consider = [&](const std::wstring& rest) {
        size_t slash = rest.find(L'/');
        if (slash == std::wstring::npos) {
            if (!rest.empty() && kind != 1) found_.insert(rest);
        } else if (slash > 0 && kind != 0) {
            found_.insert(rest.substr(0, slash));
        }
    };
    // For "." the prefix is empty and so matches all paths; the absolute ones then begin with a
    // slash and drop out through the slash > 0 test above.
    std::wstring prefix = folder == L"." ? std::wstring()
                          : folder.back() == L'/' ? folder
                                                  : folder + L"/";
    for (const auto& [path, bytes] : files) {
        (void)bytes;
        if (path.compare(0, prefix.size(), prefix) == 0) consider(path.substr(prefix.size()));
    }
    if (diskFolder.empty()) return;
    std::string disk = folder[0] == L'/' ? Utf8(folder) : diskFolder + "/" + Utf8(folder);
    std::error_code error;
    for (std::filesystem::directory_iterator it(disk, error), end; !error && it != end;
         it.increment(error)) {
        // Names from the disk are brought to lower case like the keys in memory, so a file present
        // in both is listed once.
        std::wstring name = Normalize(WideOf(it->path().filename().string()));
        bool isFolder = it->is_directory(error);
        if (isFolder ? kind != 0 : kind != 1) found_.insert(name);
    }
}

const wchar_t* RecordingEngine::FindFirstFile(const wchar_t* pattern, int kind) {
    EngineCall& call = Record("FindFirstFile");
    call.numbers = {double(kind)};
    call.texts = {Utf8(pattern)};
    // Starting a search ends the one before, also when the new pattern is refused.
    found_.clear();
    position_ = found_.end();
    if (!pattern || kind < 0 || kind > 2) return nullptr;
    std::wstring normal = Normalize(pattern);
    size_t slash = normal.rfind(L'/');
    std::wstring folder = slash == std::wstring::npos ? L"." : normal.substr(0, slash);
    if (folder.empty()) folder = L"/";
    namePattern_ = slash == std::wstring::npos ? normal : normal.substr(slash + 1);
    auto language = strings.find(STRING_LANGUAGE_FOLDER);
    // Names from the language folder and from the plain one go into the same set, so a translated
    // file and its common version appear as one name.
    if (folder[0] != L'/' && language != strings.end() && !language->second.empty()) {
        std::wstring base = StripTrailingSlash(Normalize(language->second));
        Collect(folder == L"." ? base : base + L"/" + folder, kind);
    }
    Collect(folder, kind);
    if (found_.empty()) return nullptr;
    position_ = found_.begin();
    // The first name is fetched through FindNextFile with recording off, so the record shows one
    // FindFirstFile and no step the caller did not make. The flag gets its old value back, which
    // may have been off.
    bool recorded = recording;
    recording = false;
    const wchar_t* first = FindNextFile();
    recording = recorded;
    return first;
}

const wchar_t* RecordingEngine::FindNextFile() {
    Record("FindNextFile");
    while (position_ != found_.end()) {
        // The position moves on before the match is tested, so the next call goes on behind the
        // name returned here.
        const std::wstring& name = *position_++;
        if (namePattern_.empty() || WildcardMatch(namePattern_, name)) {
            // The name is copied out of the set, so the returned pointer outlives FindClose; the
            // next name found overwrites it.
            currentName_ = name;
            return currentName_.c_str();
        }
    }
    // At the end the search clears itself, and further calls keep returning null until a new
    // search begins.
    found_.clear();
    position_ = found_.end();
    return nullptr;
}

void RecordingEngine::FindClose() {
    Record("FindClose");
    found_.clear();
    position_ = found_.end();
}

bool RecordingEngine::AddArchive(const wchar_t* path, const char* password) {
    Record("AddArchive").texts = {Utf8(path), password ? password : ""};
    // No archive is opened and no file is added by this; success is assumed unless the test
    // scripts a failure.
    return Answer("AddArchive", 1) != 0;
}

bool RecordingEngine::FileExists(const wchar_t* path) {
    Record("FileExists").texts = {Utf8(path)};
    if (!path) return false;
    if (results_.count("FileExists")) return Answer("FileExists", 0) != 0;
    // Uses the same lookup as OpenFile for reading, language folder included, so without scripted
    // answers a file that exists here can be opened.
    return LookUp(path, true).has_value();
}

// ---- Plug-ins and platform hooks --------------------------------------------------------

void RecordingEngine::AddPlugin(IEnginePlugin* plugin) {
    Record("AddPlugin");
    // A plug-in is listed once, so adding it again does not call OnAdded a second time. The list
    // keeps the bare pointer: it must stay valid until it is removed.
    if (plugin && std::find(plugins.begin(), plugins.end(), plugin) == plugins.end()) {
        plugins.push_back(plugin);
        plugin->OnAdded();
    }
}

void RecordingEngine::RemovePlugin(IEnginePlugin* plugin) {
    Record("RemovePlugin");
    auto it = std::find(plugins.begin(), plugins.end(), plugin);
    if (it != plugins.end()) {
        // It leaves the list before OnRemoved runs, so that callback already sees the list without
        // it. One that was not added gets no call.
        plugins.erase(it);
        plugin->OnRemoved();
    }
}

bool RecordingEngine::EnablePlatformFeature(int feature) {
    Record("EnablePlatformFeature").numbers = {double(feature)};
    // Features count as missing unless the test scripts them, so code under test takes its path
    // without the platform's extras.
    return Answer("EnablePlatformFeature", 0) != 0;
}

bool RecordingEngine::DisablePlatformFeature(int feature) {
    Record("DisablePlatformFeature").numbers = {double(feature)};
    return Answer("DisablePlatformFeature", 0) != 0;
}

void RecordingEngine::SetRateAppName(const char* name) {
    Record("SetRateAppName").texts = {name ? name : ""};
}
void RecordingEngine::SetRateAppId(const char* id) { Record("SetRateAppId").texts = {id ? id : ""}; }
void RecordingEngine::SetRateTitle(const wchar_t* text) { Record("SetRateTitle").texts = {Utf8(text)}; }
void RecordingEngine::SetRateText(const wchar_t* text) { Record("SetRateText").texts = {Utf8(text)}; }
void RecordingEngine::SetRateNoText(const wchar_t* text) {
    Record("SetRateNoText").texts = {Utf8(text)};
}
void RecordingEngine::SetRateOkText(const wchar_t* text) {
    Record("SetRateOkText").texts = {Utf8(text)};
}
void RecordingEngine::SetRateLaterText(const wchar_t* text) {
    Record("SetRateLaterText").texts = {Utf8(text)};
}
void RecordingEngine::NotifySignificantEvent() { Record("NotifySignificantEvent"); }
void RecordingEngine::SetRateOption(int value) { Record("SetRateOption").numbers = {double(value)}; }
void RecordingEngine::Reserved159(int value) { Record("Reserved159").numbers = {double(value)}; }
void RecordingEngine::Reserved160(int value) { Record("Reserved160").numbers = {double(value)}; }

bool RecordingEngine::Reserved161() {
    Record("Reserved161");
    return Answer("Reserved161", 0) != 0;
}
bool RecordingEngine::Reserved162() {
    Record("Reserved162");
    return Answer("Reserved162", 0) != 0;
}
bool RecordingEngine::Reserved163() {
    Record("Reserved163");
    return Answer("Reserved163", 0) != 0;
}
bool RecordingEngine::Reserved164(const char* text, int length) {
    EngineCall& call = Record("Reserved164");
    call.numbers = {double(length)};
    call.texts = {text ? text : ""};
    return Answer("Reserved164", 0) != 0;
}
bool RecordingEngine::Reserved165(const char* text) {
    Record("Reserved165").texts = {text ? text : ""};
    return Answer("Reserved165", 0) != 0;
}
void RecordingEngine::Reserved166(int a, int b, int c, int d, int e, int f) {
    Record("Reserved166").numbers = {double(a), double(b), double(c), double(d), double(e),
                                     double(f)};
}
void RecordingEngine::Reserved167(int value) { Record("Reserved167").numbers = {double(value)}; }
void RecordingEngine::Reserved168(int value) { Record("Reserved168").numbers = {double(value)}; }
bool RecordingEngine::Reserved169() {
    Record("Reserved169");
    return Answer("Reserved169", 0) != 0;
}
bool RecordingEngine::Reserved170() {
    Record("Reserved170");
    return Answer("Reserved170", 0) != 0;
}
bool RecordingEngine::Reserved171(const char* text, int value) {
    EngineCall& call = Record("Reserved171");
    call.numbers = {double(value)};
    call.texts = {text ? text : ""};
    return Answer("Reserved171", 0) != 0;
}

const char* RecordingEngine::GetDeviceModel() {
    Record("GetDeviceModel");
    // Null stands for a model that is not known; there is no scripted answer for it, so callers
    // have to cope with null.
    return nullptr;
}

const char* RecordingEngine::GetLocale() {
    Record("GetLocale");
    // The pointer leads into the locale member and holds until a test changes it.
    return locale.c_str();
}

uint32_t RecordingEngine::MixInt(uint32_t value) {
    Record("MixInt").numbers = {double(value)};
    // Unsigned arithmetic, so large values wrap around instead of overflowing. For 16384 the sum
    // is 16384 + 1 + 0 + 4 + 13 = 16402, and for 0 it is 13.
    return value + (value >> 14) + (value >> 25) + (value >> 12) + 13u;
}

bool RecordingEngine::CompressData(void* destination, unsigned long* destinationLength,
                                   const void* source, unsigned long sourceLength, int level) {
    Record("CompressData").numbers = {double(sourceLength), double(level)};
    if (!destination || !destinationLength || !source) return false;
    // zlib does the real work, so packed data can be unpacked again in a test. destinationLength
    // must hold the buffer's size on entry and holds the packed size afterwards; a buffer that is
    // too small gives false.
    return compress2(static_cast<Bytef*>(destination), destinationLength,
                     static_cast<const Bytef*>(source), sourceLength, level) == Z_OK;
}

bool RecordingEngine::UncompressData(void* destination, unsigned long* destinationLength,
                                     const void* source, unsigned long sourceLength) {
    Record("UncompressData").numbers = {double(sourceLength)};
    if (!destination || !destinationLength || !source) return false;
    // The caller has to know how much room the unpacked data needs, as zlib does not enlarge the
    // buffer. Damaged input or too little room gives false, and the buffer may then be partly
    // filled.
    return uncompress(static_cast<Bytef*>(destination), destinationLength,
                      static_cast<const Bytef*>(source), sourceLength) == Z_OK;
}

}  // namespace testsupport
