// Fixtures shared by the tests: temporary folders, small zip archives, and an
// engine object that runs over a folder of the test's own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EngineImplWin32.h"

namespace testsupport {

// A fresh folder under /tmp, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::wstring wpath() const;
    // Writes a file below the folder, making the folders on the way.
    void Write(const std::string& relative, const std::string& content) const;
    std::string Read(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

private:
    std::string path_;
};

// Writes a zip archive at path holding the given (entry name, content) pairs;
// an entry name ending in "/" is a folder.
bool MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries);
// One entry of a zip archive; none when the archive or the entry does not
// read.
std::optional<std::string> ReadZipEntry(const std::string& path, const std::string& name);
// Replaces an entry of an existing archive with content, or deletes it when
// content is null; the other entries are kept as they are stored.
bool ChangeZipEntry(const std::string& path, const std::string& name, const std::string* content);

// Runs body in a child process whose address space may grow by at most
// extraBytes; true when it ended normally. So a test shows that a hostile
// file asks for no more memory than its size explains. Under the sanitizers,
// whose shadow memory makes such a cap meaningless, the child runs uncapped.
bool RunsWithinMemory(size_t extraBytes, const std::function<void()>& body);

// Strict UTF-8, as the engine converts it: false for overlong forms,
// surrogates, values above U+10FFFF and cut sequences.
bool DecodeUtf8(const char* text, std::wstring& out);
bool EncodeUtf8(const wchar_t* text, std::string& out);
// The same, answering an empty text for what does not convert.
std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

// The engine object over a program folder of the test's choosing. Its user
// data root (XDG_DATA_HOME) is "<programFolder>/xdg" unless the test set it.
// With nullDevice, Init makes a null-driver device and the desktop is a fake
// 1920x1080x32 one, so the lifecycle runs without a display.
class TestEngine : public EngineImplWin32 {
public:
    TestEngine(std::wstring programFolder, bool nullDevice);

    std::wstring getProgramFolder() override { return programFolder_; }
    std::wstring getCommandLine() override { return L"tolvane -test"; }
    irr::IrrlichtDevice* createGraphicsDevice(const irr::SIrrlichtCreationParameters& p) override;
    bool getDesktopResolution(uint32_t* width, uint32_t* height, int32_t* bits) override;

    // A desktop of the test's choosing; all zero makes the query fail.
    void SetFakeDesktop(uint32_t width, uint32_t height, int32_t bits) {
        fakeDesktop_ = true;
        fakeWidth_ = width;
        fakeHeight_ = height;
        fakeBits_ = bits;
    }

    // Runs whose checks count frames set a steady step per frame, so what
    // moves in a number of frames does not hang on how fast the machine is;
    // below zero the engine's own clock holds.
    float GetFrameDelta() override {
        return fixedFrameDelta >= 0.0f ? fixedFrameDelta : EngineImplWin32::GetFrameDelta();
    }
    // The clock agrees with that step: it moves by one step each frame.
    float GetTimeSeconds() override {
        if (fixedFrameDelta < 0.0f) return EngineImplWin32::GetTimeSeconds();
        if (currentTime_ != steadyFrameMs_) {
            steadyFrameMs_ = currentTime_;
            steadySeconds_ += fixedFrameDelta;
        }
        return steadySeconds_;
    }
    float fixedFrameDelta = -1.0f;
    // Runs whose saves carry the clock of saving set the date and time the
    // engine reports; unset, the machine's clock holds.
    void GetDate(EngineDate* date) override {
        if (fixedClock) {
            *date = fixedClock->first;
        } else {
            EngineImplWin32::GetDate(date);
        }
    }
    void GetTime(EngineTime* time) override {
        if (fixedClock) {
            *time = fixedClock->second;
        } else {
            EngineImplWin32::GetTime(time);
        }
    }
    std::optional<std::pair<EngineDate, EngineTime>> fixedClock;

    // Read access to state for assertions.
    const EngineLetterbox& letterbox() const { return letterbox_; }
    bool letterboxActive() const { return letterboxActive_; }
    bool fullscreen() const { return fullscreen_; }
    bool vsync() const { return vsync_; }
    int renderer() const { return rendererKind_; }
    uint32_t screenWidth() const { return screenWidth_; }
    uint32_t screenHeight() const { return screenHeight_; }
    const EngineVideoMode& fullscreenMode() const { return fullscreenMode_; }
    const EngineVideoMode& desktopMode() const { return desktopMode_; }
    int chosenScaleMode() const { return scaleMode_; }
    int logNesting() const { return logNesting_; }
    irr::IrrlichtDevice* device() const { return device_; }
    irr::ITimer* timer() const { return timer_; }
    EventReceiver* receiver() const { return receiver_.get(); }
    bool quitRequested() const { return quitRequested_; }
    bool autoFullscreen() const { return autoFullscreen_; }
    // Puts the engine in letterboxed fullscreen without a device.
    void SetLetterboxed(const EngineLetterbox& box) {
        fullscreen_ = true;
        letterboxActive_ = true;
        letterbox_ = box;
    }
    int createdDevices = 0;
    bool failNextDeviceCreation = false;

    // The next refusedConnections connections to the X server are refused;
    // every connection attempt is counted, and the waits between attempts
    // are recorded instead of slept.
    void* openDisplayConnection() override;
    void waitForDisplay(uint32_t milliseconds) override { displayWaits.push_back(milliseconds); }
    // The main loop's waits for the end of a turn, each waited out.
    void waitForTurnEnd(std::chrono::steady_clock::time_point end) override {
        ++turnWaits;
        EngineImplWin32::waitForTurnEnd(end);
    }
    int turnWaits = 0;
    int refusedConnections = 0;
    int connectionAttempts = 0;
    std::vector<uint32_t> displayWaits;
    uint32_t displayRetryBudget() const { return displayRetryBudget_; }

    // All EVENT_LOG texts queued right now, oldest first.
    std::vector<std::wstring> QueuedLogLines() const;
    // Every line the engine has logged, in order, whether or not its queue
    // had room for it.
    void writeConsole(const wchar_t* text) override {
        if (text) engineLogLines.emplace_back(text);
        EngineImplWin32::writeConsole(text);
    }
    std::vector<std::wstring> engineLogLines;

private:
    uint32_t steadyFrameMs_ = 0;
    float steadySeconds_ = 0.0f;

    std::wstring programFolder_;
    bool nullDevice_;
    bool fakeDesktop_ = false;
    uint32_t fakeWidth_ = 0;
    uint32_t fakeHeight_ = 0;
    int32_t fakeBits_ = 0;
};

// Makes a TestEngine and runs its construction steps.
std::unique_ptr<TestEngine> MakeTestEngine(const std::string& programFolder, bool nullDevice = true);

// A TestEngine over the archives the build ships, copied into the folder
// first (the engine mounts them while it is being made); its user folder
// lies inside the folder too. With nullDevice false it draws on a real
// OpenGL device (needs a display).
std::unique_ptr<TestEngine> MakeEngineOverArchives(const TempDir& dir, const std::string& mainPak,
                                                   const std::string& langPak, bool nullDevice = true);

// Starts the engine windowed with a graphics device (Irrlicht's null one
// unless asked otherwise) and, unless the caller chose one, a sound device
// that plays nothing, so pictures and sounds decode.
void StartHeadless(TestEngine& engine);

// With TOLVANE_GALLERY_DIR set, a picture of red, green and blue (0xRRGGBB,
// rows from the top) goes to that folder as "<name>.ppm".
void WriteGalleryPicture(const std::string& name, int width, int height,
                         const std::function<uint32_t(int x, int y)>& rgbAt);

}  // namespace testsupport
