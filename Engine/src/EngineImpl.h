// The engine object: all engine state in one place, and the operations the
// platform layer (EngineImplWin32) supplies.
#pragma once

#include <IEventReceiver.h>
#include <S3DVertex.h>
#include <SIrrCreationParameters.h>
#include <SMaterial.h>

#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "CoordsClipperHelper.h"
#include "IEngine.h"
#include "ZipArchive.h"
#include "sound/SoundSystem.h"

class TiXmlElement;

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
    std::unique_ptr<ZipArchive> zip;
    std::string password;  // for encrypted entries; empty for none
    std::string absolutePath;
    std::unordered_map<std::wstring, uint32_t> files;  // normal name -> entry index
    struct Entry {
        std::wstring folder;  // folder part as listed (A-Z lower-cased), "." when none
        std::wstring name;
        bool isFolder = false;
    };
    std::vector<Entry> entries;  // every entry, in the archive's list order
};

// What a texture-table entry holds.
enum EngineTextureKind : int32_t {
    TEXTURE_PLAIN = 0,   // loaded from a file or made from an image
    TEXTURE_REGION = 1,  // a rectangle of another texture; holds a reference to it
    TEXTURE_SPLIT = 2,   // an image too large for the device, held as parts
    TEXTURE_PART = 3,    // one part of a split image, owned by it
    TEXTURE_TARGET = 4,  // a render target
};

// One sheet picture of the sprite atlas.
struct AtlasSheet {
    std::wstring path;
};

// One picture on a sheet; an all-zero rect means the whole sheet.
struct AtlasImage {
    int32_t sheet = 0;
    std::wstring name;
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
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
    std::wstring name;        // normal path cut at its last ".ogg"
    sound::Handle sample = 0;
    int32_t references = 0;   // in use while above 0
};

struct EngineChannelEntry {
    sound::Handle channel = 0;  // 0: free
    float volume = 1.0f;        // own volume, before the master sound volume
};

// The sound layer's stream callbacks get the record's address, so records
// never move while a stream exists.
struct EngineMusicEntry {
    std::wstring name;
    sound::Handle stream = 0;   // 0: free
    float volume = 1.0f;        // own volume, before the master music volume
    bool loop = false;
    bool pausedByGame = false;
    irr::io::IReadFile* file = nullptr;  // owned while the stream exists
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
    // The length of one turn of the main loop where the swap does not wait
    // for the display: one refresh of the desktop, or of 60 Hz when the
    // desktop's refresh is unknown or out of reason.
    static std::chrono::microseconds PacedTurn(int refreshHz);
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
    // The newest mounted archive that holds the normal path, then the disk
    // (an absolute path is a disk path only); no language folder.
    irr::io::IReadFile* OpenArchivedOrDisk(const std::wstring& path);
    // The whole of an open file from its start; false when it reads short.
    static bool ReadWholeFile(irr::io::IReadFile* file, std::string& bytes);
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
    bool LoadSample(int index, const std::wstring& name);
    bool OpenMusicStream(int index, const std::wstring& name);
    void ResetSoundTables();

    void ApplyWindowCursor();
    // Hands the image and the hot spot to the platform's cursor hook.
    bool ApplyCursorImage(int image);

    // 2D drawing. The adders put primitives into the draw batch, flushing it
    // first when it cannot take them; texture is a texture handle or -1.
    void AddLine(const irr::video::S3DVertex& p0, const irr::video::S3DVertex& p1);
    void AddTriangle(const irr::video::S3DVertex& p0, const irr::video::S3DVertex& p1,
                     const irr::video::S3DVertex& p2, int texture);
    void AddQuad(const irr::video::S3DVertex& p0, const irr::video::S3DVertex& p1,
                 const irr::video::S3DVertex& p2, const irr::video::S3DVertex& p3, int texture);
    // Hands one batch to the driver; tests override it to record the batches.
    virtual void SubmitBatch(const irr::video::S3DVertex* vertices, uint32_t vertexCount,
                             const uint16_t* indices, uint32_t primitiveCount, int primitiveType,
                             const irr::video::SMaterial& material);
    // The clip rectangle in device pixels, as the scissor gets it.
    static void ClipRectToDevice(int x, int y, int width, int height, bool letterboxed,
                                 const EngineLetterbox& box, int* left, int* top, int* right,
                                 int* bottom);
    // Flushes and begins a new batch when the batch cannot take the given
    // primitives as they are; false when they can never be drawn.
    bool PrepareBatch(int primitiveType, irr::video::ITexture* texture, int owner,
                      bool compareTexture, bool flushFirst, uint32_t vertices, uint32_t indices);
    // The driver texture of a handle (null when none) and the handle owning it.
    irr::video::ITexture* DriverTexture(int texture, int* owner) const;
    void DrawSplitPolygon(const irr::video::S3DVertex* corners, int count, int split);
    void DrawTextureQuad(int texture, const float xs[4], const float ys[4], float left, float top,
                         float right, float bottom, int flags);
    void DrawTextureTurned(int texture, float x, float y, float angle, float scaleX,
                           float scaleY, float centreX, float centreY, bool centred, int rx,
                           int ry, int rw, int rh, bool region, bool exactAnchor, int flags);
    void SubmitClippedBatch(const irr::video::SMaterial& material);

    // Images, textures and the sprite atlas. The variant an image file was
    // found under is SCALE_HD, SCALE_NORMAL or SCALE_SD.
    irr::video::IImage* FindImageFile(const std::wstring& name, int* variant);
    irr::video::IImage* LoadImageFile(const std::wstring& name, int* variant);
    bool LoadTextureFile(int slot, const std::wstring& name, int flags);
    int LoadAtlasTexture(const std::wstring& name, int flags);
    // One element of an index file: a sheet or a picture on the last sheet.
    void ReadAtlasElement(const TiXmlElement& element, const std::wstring& file, int32_t factor);
    void PaddedTextureSize(uint32_t width, uint32_t height, uint32_t* paddedWidth,
                           uint32_t* paddedHeight) const;
    // The device's texture limits, lowered by textureSizeLimit_ when set.
    void TextureLimits(uint32_t* maxWidth, uint32_t* maxHeight, bool* nonSquare) const;
    static int32_t TextureBytes(const irr::video::ITexture* texture);
    static const wchar_t* ColorFormatName(const irr::video::ITexture* texture);
    int FindFreeTexture(int skip) const;
    int FindLoadedTexture(const std::wstring& name) const;
    bool IsImageLive(int image) const;
    bool IsTextureLive(int texture) const;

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
    // The desktop's refresh in Hz as the last desktop question saw it; 0 when
    // the display does not say.
    virtual int desktopRefreshRate() { return 0; }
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
    // Waits out the rest of a main-loop turn; tests count the waits.
    virtual void waitForTurnEnd(std::chrono::steady_clock::time_point end);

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
    // 11. sprite-atlas index: the sheets, their pictures, and the name hash of
    // a picture's path without extension -> indices into atlasImages_ in
    // reading order; and the current 2D colour
    std::vector<AtlasSheet> atlasSheets_;
    std::vector<AtlasImage> atlasImages_;
    std::unordered_map<uint32_t, std::vector<int32_t>> atlasNames_;
    // Set while a sheet is loaded for the atlas: the sheet's own name must
    // not lead back into the atlas.
    int32_t atlasResolving_ = 0;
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
    // Name hash -> texture handles in the order they were named.
    std::unordered_map<uint32_t, std::vector<int32_t>> textureNames_;
    // Device limits, recorded when the 2D materials are made; a non-zero
    // textureSizeLimit_ lowers them (tests use it to force split images).
    uint32_t maxTextureWidth_ = 0;
    uint32_t maxTextureHeight_ = 0;
    bool nonSquareTextures_ = true;
    uint32_t textureSizeLimit_ = 0;
    // 15. draw batch, 2D materials, clip rectangle and frame statistics
    std::vector<irr::video::S3DVertex> batchVertices_ =
        std::vector<irr::video::S3DVertex>(kBatchVertexCapacity);
    std::vector<uint16_t> batchIndices_ = std::vector<uint16_t>(kBatchIndexCapacity);
    uint32_t batchVertexCount_ = 0;
    uint32_t batchIndexCount_ = 0;
    uint32_t batchPrimitiveCount_ = 0;
    int32_t batchPrimitiveType_ = 6;  // EPT_TRIANGLES
    std::vector<irr::video::SMaterial> materials_;
    int32_t batchMaterial_ = 1;
    int32_t currentMaterial_ = 1;
    // The texture handle that owns the batch's driver texture; a flush draws
    // only while that texture still exists.
    int32_t batchTextureOwner_ = -1;
    int32_t reportedMaterial_ = -1;  // unknown material already logged
    CoordsClipperHelper clipper_;
    std::vector<irr::video::S3DVertex> splitPolygon_;
    // Without the OpenGL scissor the batch is cut on the CPU, at each flush,
    // to the clip rectangle in logical pixels (left, top, right, bottom).
    bool cpuClip_ = false;
    std::array<float, 4> cpuClipRect_{};
    std::vector<irr::video::S3DVertex> clippedVertices_;
    std::vector<uint16_t> clippedIndices_;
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
    std::chrono::microseconds pacedTurn_ = PacedTurn(0);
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
    // Declared after the tables: destroyed first, while the music records
    // its close callbacks reach still exist.
    sound::SoundSystem sound_;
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
