// The engine object: all engine state in one place, and the operations the
// platform layer (EngineImplWin32) supplies.
#pragma once

#include <IEventReceiver.h>
#include <SIrrCreationParameters.h>

#include <array>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "IEngine.h"

namespace irr {
class IrrlichtDevice;
class ITimer;
namespace video {
class IVideoDriver;
class IImage;
class ITexture;
}  // namespace video
namespace gui {
class ICursorControl;
}
namespace io {
class IFileSystem;
class IReadFile;
class IWriteFile;
class IFileArchive;
}  // namespace io
}  // namespace irr

struct EngineVideoMode {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t bits = 0;
    float aspect = 0.0f;
    int32_t pixels = 0;

    static EngineVideoMode Make(uint32_t width, uint32_t height, int32_t bits);
    bool SameSize(uint32_t w, uint32_t h) const { return width == w && height == h; }
};

// Where the logical screen lies on a real fullscreen mode.
struct EngineLetterbox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    float scale = 1.0f;
    float inverseScale = 1.0f;
};

struct EngineFileSlot {
    irr::io::IReadFile* read = nullptr;
    irr::io::IWriteFile* write = nullptr;
    bool IsFree() const { return read == nullptr && write == nullptr; }
};

// One mounted archive with its entries indexed by their normal-form names, so
// that lookups never walk the entry list.
struct EngineArchive {
    irr::io::IFileArchive* archive = nullptr;
    std::string absolutePath;
    std::unordered_map<std::wstring, uint32_t> files;  // normal name -> entry index
    struct Entry {
        std::wstring folder;  // folder part as listed (A-Z lower-cased), "." when none
        std::wstring name;
        bool isFolder = false;
    };
    std::vector<Entry> entries;  // every entry, in the archive's list order
};

struct EngineImageEntry {
    int32_t refCount = 0;
    std::wstring name;
    int32_t width = 0;
    int32_t height = 0;
    irr::video::IImage* image = nullptr;
    std::vector<uint8_t> savedPixels;
};

struct EngineTextureEntry {
    int32_t refCount = 0;
    std::wstring name;
    int32_t kind = 0;
    irr::video::ITexture* texture = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    std::array<int32_t, 4> sourceRect{};
    std::array<float, 4> partUvRect{};
    std::array<float, 4> uv{};
    void* flagsOrUserData = nullptr;
    int32_t parent = -1;
    std::set<int32_t> children;
};

struct EngineSampleEntry {
    bool used = false;
};

struct EngineChannelEntry {
    bool used = false;
};

struct EngineMusicEntry {
    bool used = false;
};

class EngineImpl : public IEngine {
public:
    static constexpr int kImageCapacity = 2048;
    static constexpr int kTextureCapacity = 4096;
    static constexpr int kBatchVertexCapacity = 24000;
    static constexpr int kBatchIndexCapacity = 36000;
    static constexpr int kSampleCapacity = 300;
    static constexpr int kMusicCapacity = 100;
    static constexpr int kChannelCapacity = 1200;
    static constexpr int kEventCapacity = 400;
    static constexpr int kInputDeviceCount = 6;
    static constexpr int kMaxPath = 511;

    class EventReceiver : public irr::IEventReceiver {
    public:
        explicit EventReceiver(EngineImpl* engine) : engine_(engine) {}
        bool OnEvent(const irr::SEvent& event) override;

        bool leftHeld = false;
        bool rightHeld = false;
        bool middleHeld = false;

    private:
        bool OnMouse(const irr::SEvent& event);
        bool OnKey(const irr::SEvent& event);
        EngineImpl* engine_;
    };

    EngineImpl();
    virtual ~EngineImpl();

    // The construction steps that need the platform layer; the creator calls
    // it once, right after the most derived constructor.
    void Construct();

    static uint32_t NameHash(const wchar_t* name);

    // ---- IEngine -------------------------------------------------------
    void Init() override;
    void Run() override;
    void Quit() override;
    void Update() override;
    void Render() override;
    void SetString(int id, const wchar_t* text) override;
    void SetCallback(int id, EngineCallback callback) override;
    void SetIntValue(int id, int value) override;
    void SetOption(int id, int value) override;
    const wchar_t* GetString(int id) override;
    int GetIntValue(int id) override;
    int GetOption(int id) override;
    void GetDate(EngineDate* date) override;
    void GetTime(EngineTime* time) override;
    float GetTimeSeconds() override;
    float GetFrameDelta() override;
    void PrintConsole(const wchar_t* text) override;
    int Utf8ToWide(const char* text, wchar_t* buffer, int size) override;
    int WideToUtf8(const wchar_t* text, char* buffer, int size) override;
    void OpenUrl(const char* url) override;
    void SendMail(const char* to, const char* subject, const char* body) override;
    void SendMailWithAttachment(const char* to, const char* subject, const char* body,
                                const void* data, int size, const char* mimeType,
                                const char* fileName) override;
    void PlatformMessage(const char* a, const char* b, int count, void* arguments) override;
    void PlatformMessageV(const char* a, const char* b, ...) override;
    void Reserved24(int a, int b) override;
    int Reserved25(int value) override;
    void SetScaleMode(int mode) override;
    int GetScaleMode() override;
    void SetVideoMode(int width, int height, bool windowed) override;
    void GetVideoMode(int* width, int* height, int* windowed) override;
    void GetDesktopResolution(int* width, int* height) override;
    int GetVideoModeCount() override;
    bool GetVideoModeAt(int index, int* width, int* height, int* depth) override;
    void SetTransform(int state, const float* matrix) override;
    void GetTransform(int state, float* matrix) override;
    int LoadImage(const wchar_t* path) override;
    int CreateImageFromTexture(int texture, int x, int y, int width, int height) override;
    int CreateImage(int width, int height) override;
    int GrabImage(int image) override;
    void DropImage(int image) override;
    void* LockImage(int image) override;
    void UnlockImage(int image) override;
    bool GetImageSize(int image, int* width, int* height) override;
    bool CopyImageRect(int source, int destination, const int position[2],
                       const int rect[4]) override;
    bool CopyImage(int source, int destination, const int position[2]) override;
    bool CopyImageScaled(int source, int destination, int width, int height) override;
    bool CopyImageFiltered(int source, int destination) override;
    bool SaveImage(int image, const wchar_t* path) override;
    int CreateTextureFromImage(int image, int flags) override;
    int LoadTexture(const wchar_t* path, int flags) override;
    int CreateRenderTarget(int width, int height, void* userData) override;
    bool IsRenderTarget(int texture) override;
    bool UpdateTextureFromImage(int texture, int image) override;
    int GrabTexture(int texture) override;
    void DropTexture(int texture) override;
    bool GetTextureSize(int texture, int* width, int* height) override;
    void* GetTextureUserData(int texture) override;
    bool SetRenderTarget(int texture, bool clear) override;
    void ResetRenderTarget(bool clear) override;
    void SetColor(int r, int g, int b, int a) override;
    void SetColorRGB(int r, int g, int b) override;
    void SetColorARGB(uint32_t argb) override;
    void GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) override;
    void Reserved63() override;
    void DrawLine(float x0, float y0, float x1, float y1) override;
    void DrawLineColored(float x0, float y0, uint32_t colour0, float x1, float y1,
                         uint32_t colour1) override;
    void DrawTexture(int texture, float x, float y, int flags) override;
    void DrawTextureRegion(int texture, float x, float y, int rx, int ry, int rw, int rh,
                           int flags) override;
    void DrawTextureTransformed(int texture, float x, float y, float angle, float scaleX,
                                float scaleY, float centreX, float centreY, int flags) override;
    void DrawTextureRotated(int texture, float x, float y, float angle, float scaleX,
                            float scaleY, int flags) override;
    void DrawTextureRegionTransformed(int texture, float x, float y, float angle, float scaleX,
                                      float scaleY, float centreX, float centreY, int rx, int ry,
                                      int rw, int rh, int flags) override;
    void DrawTextureRegionRotated(int texture, float x, float y, float angle, float scaleX,
                                  float scaleY, int rx, int ry, int rw, int rh,
                                  int flags) override;
    void SetClipRect(int x, int y, int width, int height) override;
    void SetMaterial(int index) override;
    int GetMaterial() override;
    int CreateMaterial() override;
    void SetMaterialBlend(int index, int sourceFactor, int destinationFactor) override;
    void SetCursorImage(int image, int hotX, int hotY) override;
    bool HasCustomCursor() override;
    void ShowCursor(bool show) override;
    bool IsCursorVisible() override;
    int TakeScreenshot() override;
    void DrawTriangle(const float xs[3], const float ys[3]) override;
    void DrawTriangleTextured(const float xs[3], const float ys[3], int texture,
                              const float us[3], const float vs[3]) override;
    void DrawQuad(const float xs[4], const float ys[4]) override;
    void DrawQuadTextured(const float xs[4], const float ys[4], int texture, const float us[4],
                          const float vs[4]) override;
    void DrawTriangleColored(const float xs[3], const float ys[3],
                             const uint32_t colours[3]) override;
    void DrawTriangleTexturedColored(const float xs[3], const float ys[3], int texture,
                                     const float us[3], const float vs[3],
                                     const uint32_t colours[3]) override;
    void DrawQuadColored(const float xs[4], const float ys[4],
                         const uint32_t colours[4]) override;
    void DrawQuadTexturedColored(const float xs[4], const float ys[4], int texture,
                                 const float us[4], const float vs[4],
                                 const uint32_t colours[4]) override;
    void DrawPrimitives(int texture, int primitiveType, const EngineVertex2D* vertices,
                        int vertexCount, const uint16_t* indices, int primitiveCount) override;
    bool GetMaxTextureSize(int* width, int* height) override;
    void DumpTextures() override;
    void Flush() override;
    void BindTexture(int texture) override;
    void MarkMaterialDirty() override;
    bool Reserved96() override;
    int LoadSound(const wchar_t* path) override;
    void ReleaseAllSounds() override;
    void ReleaseSound(int sample) override;
    void PlaySound(int sample) override;
    int CreateChannel(int sample) override;
    void StopChannel(int channel) override;
    void PlayChannel(int channel, float volume, int flag) override;
    bool IsChannelPlaying(int channel) override;
    void PauseChannel(int channel) override;
    void SetChannelVolume(int channel, float volume) override;
    void SetChannelPan(int channel, float pan) override;
    void SetSoundVolume(float volume) override;
    float GetSoundVolume() override;
    int LoadMusic(const wchar_t* path) override;
    void ReleaseAllMusic() override;
    void ReleaseMusic(int music) override;
    void PlayMusic(int music, float startSeconds, bool loop) override;
    void StopMusic(int music) override;
    void PauseMusic(int music) override;
    void ResumeMusic(int music) override;
    void SetMusicVolume(float volume) override;
    void SetMusicTrackVolume(int music, float volume) override;
    void FadeMusic(int music, float targetVolume, float seconds) override;
    bool IsMusicPlaying(int music) override;
    double GetMusicPosition(int music) override;
    double GetMusicLength(int music) override;
    float GetMusicVolume() override;
    int IsInputDeviceAvailable(int index) override;
    int OpenInputDevice(int index) override;
    void CloseInputDevice(int index) override;
    int IsInputDeviceOpen(int index) override;
    bool PollEvent(EngineEvent* event) override;
    void PostEvent(const EngineEvent* event) override;
    int OpenFile(const wchar_t* path, int mode) override;
    int OpenResourceFile(const wchar_t* path) override;
    bool Reserved132(const wchar_t* path, int a, int b) override;
    void CloseFile(int file) override;
    int SeekFile(int file, int offset, int origin) override;
    int ReadFile(int file, void* buffer, int size, int count) override;
    int WriteFile(int file, const void* buffer, int size, int count) override;
    bool IsEndOfFile(int file) override;
    int GetFileSize(int file) override;
    bool DeleteFile(const wchar_t* path) override;
    bool CopyFile(const wchar_t* from, const wchar_t* to) override;
    const wchar_t* FindFirstFile(const wchar_t* pattern, int kind) override;
    const wchar_t* FindNextFile() override;
    void FindClose() override;
    bool AddArchive(const wchar_t* path, const char* password) override;
    bool FileExists(const wchar_t* path) override;
    void AddPlugin(IEnginePlugin* plugin) override;
    void RemovePlugin(IEnginePlugin* plugin) override;
    bool EnablePlatformFeature(int feature) override;
    bool DisablePlatformFeature(int feature) override;
    void SetRateAppName(const char* name) override;
    void SetRateAppId(const char* id) override;
    void SetRateTitle(const wchar_t* text) override;
    void SetRateText(const wchar_t* text) override;
    void SetRateNoText(const wchar_t* text) override;
    void SetRateOkText(const wchar_t* text) override;
    void SetRateLaterText(const wchar_t* text) override;
    void NotifySignificantEvent() override;
    void SetRateOption(int value) override;
    void Reserved159(int value) override;
    void Reserved160(int value) override;
    bool Reserved161() override;
    bool Reserved162() override;
    bool Reserved163() override;
    bool Reserved164(const char* text, int length) override;
    bool Reserved165(const char* text) override;
    void Reserved166(int a, int b, int c, int d, int e, int f) override;
    void Reserved167(int value) override;
    void Reserved168(int value) override;
    bool Reserved169() override;
    bool Reserved170() override;
    bool Reserved171(const char* text, int value) override;
    const char* GetDeviceModel() override;
    const char* GetLocale() override;
    uint32_t MixInt(uint32_t value) override;
    bool CompressData(void* destination, unsigned long* destinationLength, const void* source,
                      unsigned long sourceLength, int level) override;
    bool UncompressData(void* destination, unsigned long* destinationLength, const void* source,
                        unsigned long sourceLength) override;

    // ---- Engine internals -------------------------------------------------
    bool InitInternal();
    void RunLoop();
    void UpdateTimer();

    // The engine's own log line: console line plus an EVENT_LOG event.
    void LogMessage(const wchar_t* format, ...);

    // Video modes and device creation.
    void RequestVideoMode(uint32_t width, uint32_t height, bool fullscreen, int renderer,
                          bool vsync, bool forced);
    bool WindowDoesNotFit(uint32_t width, uint32_t height) const;
    bool CreateDevice();
    void CloseDevice();
    void ApplyPendingSwitch();
    bool HasDevice() const { return device_ != nullptr; }
    bool SwitchPending() const { return switchPending_; }

    // Pure computations of device creation, exposed for tests.
    static EngineLetterbox ComputeLetterbox(const EngineVideoMode& mode, uint32_t logicalWidth,
                                            uint32_t logicalHeight);
    static int ScaleModeForScale(float scale, int current);
    static EngineVideoMode ChooseFullscreenMode(const EngineVideoMode& requested,
                                                const EngineVideoMode& desktop,
                                                const EngineVideoMode& current,
                                                uint32_t logicalWidth, uint32_t logicalHeight,
                                                const std::vector<EngineVideoMode>& modes);

    // Events.
    // Queues an event the engine made; a full queue drops it and frees its
    // payload, since nothing else holds it.
    bool Enqueue(EngineEvent event);
    void PostLogText(const std::wstring& text);
    static void FreeEventPayload(EngineEvent& event);
    void PointerToLogical(int screenX, int screenY, int* x, int* y) const;
    void ResetEventQueue();
    int QueuedEventCount() const { return eventCount_; }

    // Files.
    std::wstring NormalizedPath(const wchar_t* path);
    irr::io::IReadFile* OpenReadFile(const std::wstring& path);
    irr::io::IWriteFile* OpenWriteFile(const std::wstring& path, bool append);
    int AllocFileSlot();
    bool ResourceExists(const std::wstring& path);
    const wchar_t* NextMatch();
    static bool WildcardMatch(const std::wstring& pattern, const std::wstring& name);
    void DumpPrint(const wchar_t* format, ...);
    void WriteTextLine(irr::io::IWriteFile* file, const wchar_t* format, va_list arguments);
    bool IsAbsolutePath(const std::wstring& path) const;

    // Language and user folder.
    void DeriveUserFolder();
    bool ReadLanguageFile(const std::wstring& path);
    void SetLanguage(const std::wstring& language);

    // Hooks into the media side of the engine, called at fixed points of the
    // lifecycle.
    bool InitMaterials();
    void FlushBatch();
    void LoadAtlasIndex();
    void SuspendGraphics();
    void ResumeGraphics();
    void ReleaseAllTextures();
    bool InitSound();
    void ShutdownSound();
    void UpdateSound();
    void OnActivateSound(bool pause);

    void ApplyWindowCursor();

    // ---- Platform layer --------------------------------------------------
    virtual void onDeviceCreated() = 0;
    virtual void onMaterialsCreated() {}
    virtual std::wstring normalizePath(const std::wstring& path) = 0;
    virtual bool setSystemCursor(irr::video::IImage* image, int hotX, int hotY) = 0;
    virtual void adjustVertices(void* vertices, int count) = 0;
    virtual bool enableConsole(bool on) = 0;
    virtual void writeConsole(const wchar_t* text) = 0;
    virtual void getDate(EngineDate* date) = 0;
    virtual void getTime(EngineTime* time) = 0;
    virtual void openUrl(const char* url) = 0;
    virtual void sendMail(const char*, const char*, const char*, const void*, int, const char*,
                          const char*) {}
    virtual void platformMessage(const char*, const char*, int, void*) {}
    virtual std::wstring getUserDir(const std::wstring& product) = 0;
    virtual bool platformFileQuery(const wchar_t*, int, int) { return false; }
    virtual bool createDirectories(const std::wstring& path) = 0;
    virtual bool deleteFile(const std::wstring& path) = 0;
    virtual bool copyFile(const std::wstring& from, const std::wstring& to) = 0;
    virtual int utf8ToWide(const char* text, wchar_t* buffer, int size) = 0;
    virtual int wideToUtf8(const wchar_t* text, char* buffer, int size) = 0;
    virtual bool getDesktopResolution(uint32_t* width, uint32_t* height, int32_t* bits) = 0;
    virtual bool isAltDown() = 0;
    virtual void observeKey(int /*keyCode*/, bool /*pressed*/) {}
    virtual bool isQuitEvent(const irr::SEvent&) { return false; }
    virtual bool initSoundDevice() = 0;
    virtual bool getBatteryStatus(bool* onMains, int* percent) = 0;
    virtual bool openInputDevice(int) { return true; }
    virtual void closeInputDevice(int) {}
    virtual bool platformFeature(int /*feature*/, bool /*enable*/) { return true; }
    virtual std::string getLocaleName() { return "en"; }
    virtual bool platformToggle(int) { return false; }
    // The folder of the running program, and the process's command line.
    virtual std::wstring getProgramFolder() = 0;
    virtual std::wstring getCommandLine() = 0;
    // Makes the graphics device; tests put a null-driver device here.
    virtual irr::IrrlichtDevice* createGraphicsDevice(const irr::SIrrlichtCreationParameters& p);

    // A UTF-8 text as a wide string of at most kMaxPath characters; empty
    // when the text is not valid UTF-8.
    std::wstring Utf8ToWideString(const char* text);
    std::string WideToUtf8String(const std::wstring& text);

protected:
    // 1. strings
    std::wstring caption_ = L"Caption";
    std::wstring product_ = L"TestProduct";
    std::wstring appVersion_ = L"tech build";
    std::wstring userFolder_;
    std::wstring extraText_;
    // 2, 3. devices
    irr::IrrlichtDevice* fileSystemDevice_ = nullptr;
    irr::IrrlichtDevice* device_ = nullptr;
    irr::ITimer* timer_ = nullptr;
    // 4. frame time
    uint32_t previousTime_ = 0;
    uint32_t currentTime_ = 0;
    float frameDelta_ = 0.0f;
    // 5.
    std::wstring commandLine_;
    std::wstring programFolder_;
    // 6.
    int32_t consoleOption_ = 0;
    int32_t windowActive_ = 1;
    int32_t noAtlas_ = 0;
    // 7.
    bool autoFullscreen_ = false;
    bool keepWindowed_ = false;
    bool quitRequested_ = false;
    // 8.
    int32_t logNesting_ = 0;
    // 9.
    int32_t rendererKind_ = 0;
    int32_t hostWindow_ = 0;
    int32_t platformToggle_ = 0;
    int32_t deviceFlag_ = 0;
    // 10.
    std::array<EngineCallback, 5> callbacks_{};
    // 11. sprite-atlas index (name hash of an image path without extension ->
    // texture) and the current 2D colour
    std::unordered_map<uint32_t, int32_t> atlasNames_;
    uint32_t colour_ = 0xFFFFFFFFu;
    // 12.
    irr::video::IVideoDriver* driver_ = nullptr;
    // 13. logical screen
    uint32_t screenWidth_ = 800;
    uint32_t screenHeight_ = 600;
    bool fullscreen_ = false;
    bool vsync_ = true;
    bool antialias_ = false;
    bool colour16_ = false;
    // 14.
    std::vector<EngineImageEntry> images_;
    std::vector<EngineTextureEntry> textures_;
    std::unordered_multimap<uint32_t, int32_t> textureNames_;
    // 15. frame statistics
    int32_t drawCalls_ = 0;
    int32_t verticesDrawn_ = 0;
    int32_t trianglesDrawn_ = 0;
    // 16. cursor
    bool cursorVisible_ = true;
    int32_t cursorImage_ = -1;
    int32_t cursorHotX_ = 0;
    int32_t cursorHotY_ = 0;
    irr::gui::ICursorControl* cursorControl_ = nullptr;
    // 17. video-mode state
    bool switchPending_ = false;
    bool projectionDirty_ = true;
    int32_t debugTest_ = 0;
    int32_t depthBuffer_ = 0;
    int32_t dialogMode_ = 0;
    int32_t scaleOverride_ = 0;
    int32_t scaleMode_ = SCALE_NORMAL;
    bool letterboxActive_ = false;
    int32_t letterboxOption_ = 1;
    EngineVideoMode fullscreenMode_;
    EngineVideoMode desktopMode_;
    EngineLetterbox letterbox_;
    // 18.
    int32_t textureMemory_ = 0;
    int32_t textureCount_ = 0;
    // 19. sound
    int32_t noSound_ = 0;
    bool soundRunning_ = false;
    float soundVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    std::vector<EngineSampleEntry> samples_;
    std::vector<EngineMusicEntry> music_;
    std::vector<EngineChannelEntry> channels_;
    // 20. optional input devices
    std::array<int32_t, kInputDeviceCount> inputAvailable_{{1, 1, 0, 0, 0, 0}};
    std::array<int32_t, kInputDeviceCount> inputOpen_{{1, 0, 0, 0, 0, 0}};
    // 21.
    std::unique_ptr<EventReceiver> receiver_;
    // 22. event queue
    std::array<EngineEvent, kEventCapacity> events_{};
    int32_t eventCount_ = 0;
    int32_t eventRead_ = 0;
    // 23. files
    irr::io::IFileSystem* fileSystem_ = nullptr;
    std::vector<EngineArchive> archives_;
    std::set<std::wstring> foundNames_;
    std::set<std::wstring>::const_iterator findPosition_;
    std::wstring findPattern_;
    std::wstring findFolder_;
    int32_t findKind_ = 0;
    std::wstring findCurrent_;
    std::vector<EngineFileSlot> files_;
    irr::io::IWriteFile* dumpFile_ = nullptr;
    // 24.
    std::wstring language_;
    std::wstring languageFolder_;
    std::wstring atlasFolder_ = L"gfx_atlas";
    // 25.
    std::vector<IEnginePlugin*> plugins_;

    // Static answer buffers.
    wchar_t versionText_[64] = {};
    char localeText_[80] = {};
};
