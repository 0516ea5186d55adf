// A stand-in for the engine object that needs no device: every operation of
// IEngine is recorded with its arguments and answers from state the test can
// set. Files live in memory (optionally backed by a folder on disk for
// reads), so code over the engine's file layer can be driven without one.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "IEngine.h"

namespace testsupport {

// One recorded operation. Numbers hold the numeric arguments in order, with
// arrays flattened (DrawQuad: four x, then four y); texts hold the text
// arguments as UTF-8.
struct EngineCall {
    std::string name;
    std::vector<double> numbers;
    std::vector<std::string> texts;
};

class RecordingEngine : public IEngine {
public:
    RecordingEngine();
    RecordingEngine(const RecordingEngine&) = delete;
    RecordingEngine& operator=(const RecordingEngine&) = delete;
    virtual ~RecordingEngine();

    // ---- Recording --------------------------------------------------------
    const std::vector<EngineCall>& Calls() const { return calls_; }
    std::vector<EngineCall> CallsNamed(const std::string& name) const;
    size_t CountOf(const std::string& name) const;
    // The names of the calls in order, optionally only those in the filter.
    std::vector<std::string> CallNames(const std::set<std::string>& filter = {}) const;
    void ClearCalls() { calls_.clear(); }
    bool recording = true;
    // LoadTexture fails unless the file (as named, or with ".png" or
    // ".jpg") is among the files; code that loads numbered textures until
    // one is missing needs this.
    bool texturesNeedFiles = false;

    // ---- Configurable answers ---------------------------------------------
    // Fixes the answer of an operation that returns a number, a bool or a
    // handle (bools: 0 or 1). Without one, each operation gives the answer
    // the real engine would in the common case (fresh handles, true, ...).
    void SetResult(const std::string& operation, double value) { results_[operation] = value; }
    void ClearResult(const std::string& operation) { results_.erase(operation); }

    // Engine texts by id; an id that is absent answers null.
    std::map<int, std::wstring> strings;
    std::map<int, int> intValues;
    std::map<int, int> options;
    EngineDate date{1, 1, 2024, 1};
    EngineTime time{0, 0, 0};
    float timeSeconds = 0.0f;
    float frameDelta = 0.0f;
    int scaleMode = SCALE_NORMAL;
    int videoWidth = 800;
    int videoHeight = 600;
    bool videoWindowed = true;
    // The display modes the engine lists, as {width, height, depth}; while
    // empty it lists one, 1920 x 1080 at 32 bits.
    struct VideoModeAnswer {
        int width = 0;
        int height = 0;
        int depth = 0;
    };
    std::vector<VideoModeAnswer> videoModes;
    // When set, a language set through SetString moves the language folder
    // to "lang/<language>/", as the engine does; otherwise the folder stays.
    bool languageFolderFollows = false;
    int material = 0;
    float soundVolume = 1.0f;
    float musicVolume = 1.0f;
    // The current colour, as SetColor left it (each 0..255).
    int colour[4] = {255, 255, 255, 255};
    // Console lines printed while option 3 was on.
    std::vector<std::wstring> console;
    EngineCallback callbacks[5] = {};

    // ---- Events -----------------------------------------------------------
    std::deque<EngineEvent> events;
    // Queued by Init, as the engine queues its log lines while it starts.
    std::vector<EngineEvent> eventsAtInit;
    // Init makes no window: the init callback is not called.
    bool initFails = false;

    // ---- Images and textures ----------------------------------------------
    struct Image {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        int references = 1;
    };
    std::map<int, Image> images;
    // Sizes of textures; LoadTexture answers a texture of textureDefaultSize.
    std::map<int, std::pair<int, int>> textureSizes;
    std::pair<int, int> textureDefaultSize{64, 64};
    // Sizes of the textures LoadTexture makes from these paths (in the
    // engine's normal form), before textureDefaultSize.
    std::map<std::wstring, std::pair<int, int>> textureSizesByPath;

    // ---- Files ------------------------------------------------------------
    // File contents by path. Relative paths are kept in the engine's normal
    // form (lower case, "/" only); absolute ones keep their case.
    std::map<std::wstring, std::string> files;
    void PutFile(const std::wstring& path, const std::string& bytes);
    std::optional<std::string> FileContent(const std::wstring& path) const;
    // When set, reads that find nothing in memory look in this folder on disk
    // (absolute paths are then read as they are).
    std::string diskFolder;
    // Caps the bytes that reads of a file deliver in total, while its size
    // still reports the whole file: a file that shrinks under its reader.
    std::map<std::wstring, int> readLimits;
    // Bytes that writes may still accept in total; -1 for no limit.
    long writeBudget = -1;
    // Writes past the budget still answer whole: a tail lost when the file
    // is flushed at its close, which the engine does not report.
    bool budgetLostSilently = false;
    // When above 0, counts WriteFile calls down; the call that brings it to
    // 0 writes nothing and answers 0: a file layer that refuses its n-th write.
    int refuseWrite = 0;
    // When set, only writes of files whose normal path starts with it count.
    std::wstring refuseWriteUnder;
    // The engine's path normal form, as applied to the paths above.
    static std::wstring Normalize(const std::wstring& path);
    int OpenFileCount() const;

    // ---- IEngine ----------------------------------------------------------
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
    void DrawQuadColored(const float xs[4], const float ys[4], const uint32_t colours[4]) override;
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

    std::vector<IEnginePlugin*> plugins;
    std::string locale = "en_US";

private:
    struct OpenSlot {
        bool open = false;
        bool writing = false;
        std::wstring path;  // the key in files (writes) or the path read
        std::string data;   // the read copy
        size_t position = 0;
        long readLeft = -1;  // -1: no cap
    };

    EngineCall& Record(const char* name);
    double Answer(const std::string& operation, double fallback) const;
    int Handle(const std::string& operation, int& counter);
    std::optional<std::string> LoadBytes(const std::wstring& normal) const;
    std::optional<std::string> LookUp(const std::wstring& path, bool languageFirst) const;
    int AddSlot(OpenSlot slot);
    OpenSlot* Slot(int file);
    void Collect(const std::wstring& folder, int kind);

    std::vector<EngineCall> calls_;
    std::map<std::string, double> results_;
    std::vector<OpenSlot> slots_;
    int nextImage_ = 0;
    int nextTexture_ = 0;
    int nextSound_ = 0;
    int nextChannel_ = 0;
    int nextMusic_ = 0;
    int nextMaterial_ = 1;
    bool cursorVisible_ = true;
    int cursorImage_ = INVALID_HANDLE;
    std::set<int> renderTargets_;
    std::map<int, void*> textureUserData_;
    std::set<int> playingMusic_;
    std::set<int> playingChannels_;
    int openInputDevices_[6] = {};
    float transforms_[4][16] = {};
    // Listing state.
    std::set<std::wstring> found_;
    std::set<std::wstring>::iterator position_;
    std::wstring namePattern_;
    std::wstring currentName_;
};

}  // namespace testsupport
