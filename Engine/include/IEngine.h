// The one interface the game program sees of the engine library.
// The order of the virtual operations below is the binary contract between
// libEngine.so and the program: never reorder, insert or remove one.
#pragma once

#include <cstdint>

#if defined(__GNUC__)
// Keeps a marked symbol exported even when the library is built with hidden visibility as its
// default; on a class it covers the vtable and type information too.
#define ENGINE_API __attribute__((visibility("default")))
#else
#define ENGINE_API
#endif

// One input or system event. The same record on both sides of the library.
// A 64-bit pointer does not fit the 32-bit fields, so an event that carries a
// heap payload (EVENT_LOG: the wide text) carries its pointer in d.
struct EngineEvent {
    // Holds one of IEngine's EVENT_ values. Read it first: the meaning of the other fields depends
    // on it.
    int32_t type;
    // For a key event this is the key code; the demo compares it with 0x1B for Escape and 0x20 for
    // Space.
    int32_t a;
    int32_t b;
    int32_t c;
    // Four 32-bit fields come before it, so it falls at offset 16 with no padding, and the record
    // is 24 bytes on 64-bit targets.
    int64_t d;
};

// Gives the payload itself, not a copy, and does not look at the type: call it only on an event
// whose d is known to hold a text pointer. The step through uintptr_t brings the 64-bit number to
// pointer width before it becomes a pointer.
inline const wchar_t* EngineEventText(const EngineEvent& event) {
    return reinterpret_cast<const wchar_t*>(static_cast<uintptr_t>(event.d));
}

// The 16-bit fields need even offsets, so a padding byte follows month and another ends the
// record, making 8 bytes. Both sides of the library must agree on this layout, since GetDate fills
// the caller's record through a pointer.
struct EngineDate {
    uint8_t month;      // 1..12
    uint16_t day;
    uint16_t year;
    uint8_t dayOfWeek;  // 0 = Sunday
};

// Runs from the smallest unit up, so the initialiser {30, 15, 12} means 12:15:30.
struct EngineTime {
    uint8_t second;
    uint8_t minute;
    uint8_t hour;
};

// DrawPrimitives takes an array of these, so the size of 20 bytes is the step from one vertex to
// the next and is part of the contract.
struct EngineVertex2D {
    float x;
    float y;
    float u;
    float v;
    // Alpha is the top byte: 0xFFFF0000 is opaque red, and 0x00FF0000 is red with zero alpha.
    uint32_t colour;  // ARGB
};

// Extension point for platform features; the engine does not own plug-ins.
class ENGINE_API IEnginePlugin {
public:
    // Does nothing but hold the first place in the table; without it GetName and all that follows
    // would move up by one. The digits in this class's reserved names count from one.
    virtual void Reserved1() {}
    // The only operation a plug-in must supply; the others have empty bodies, so a plug-in
    // overrides just the ones it needs.
    virtual const char* GetName() = 0;
    virtual void Reserved3() {}
    virtual void OnAdded() {}
    virtual void OnRemoved() {}
    virtual void OnDeviceCreated() {}
    virtual void OnDeviceLost() {}
    virtual void OnActivated() {}
    virtual void OnDeactivated() {}

protected:
    // Protected and not virtual, so deleting through an IEnginePlugin pointer does not compile:
    // whoever made the concrete object destroys it as its own type.
    ~IEnginePlugin() = default;
};

// Carries no argument for user data, so a callback reaches its state through globals, as the demo
// does with g_engine. A lambda converts to this type only if it captures nothing.
typedef void (*EngineCallback)();

// The program gets this object from getEngineInterface, sets strings, options and callbacks, then
// calls Init and Run. Calls go through the virtual table, so the program needs no link symbol for
// the single operations. Images, textures, files, sounds and channels are all plain int handles,
// and the compiler cannot tell one kind from another.
class ENGINE_API IEngine {
public:
    // Compiled into the caller as a constant, so the number passed to getEngineInterface is that
    // of the header the program was built with. This is what lets a mismatch with the library show
    // up.
    static const int VERSION = 6208;
    // The demo tests handles by sign, taking 0 as usable. Write handle >= 0, not a plain truth
    // test, which would refuse 0 and accept -1.
    static const int INVALID_HANDLE = -1;

    // The callback, string, value and option groups use separate number ranges, but their enums
    // are unnamed and the operations take int. An id from the wrong group therefore still
    // compiles.
    enum : int {
        CALLBACK_INIT = 40,
        // The demo polls input and advances its frame counter here, and keeps the render callback
        // to drawing from that state.
        CALLBACK_UPDATE = 41,
        CALLBACK_RENDER = 42,
        CALLBACK_EXIT = 43,
        CALLBACK_EXTRA = 44,
    };

    enum : int {
        STRING_ENGINE_VERSION = 60,
        STRING_CAPTION = 61,
        STRING_PRODUCT = 62,
        STRING_APP_VERSION = 63,
        // The demo joins a file name straight onto this text, so it relies on a separator at the
        // end.
        STRING_USER_FOLDER = 64,
        STRING_COMMAND_LINE = 65,
        STRING_LANGUAGE = 66,
        STRING_LANGUAGE_FOLDER = 67,
        STRING_ATLAS_FOLDER = 68,
        STRING_PROGRAM_FOLDER = 69,
        STRING_EXTRA = 70,
    };

    enum : int {
        VALUE_DEVICE_CLASS = 20,
        VALUE_DISPLAY_CLASS = 21,
        VALUE_RENDERER = 22,
        VALUE_EXTERNAL_LOOP = 23,
        VALUE_NATIVE_HANDLE = 24,
        VALUE_FPS = 25,
        VALUE_BATCH_COUNT = 26,
        VALUE_VERTEX_COUNT = 27,
        VALUE_TRIANGLE_COUNT = 28,
        VALUE_TEXTURE_MEMORY = 29,
        VALUE_TEXTURE_COUNT = 30,
        VALUE_BATTERY = 31,
    };

    // The numbers have a gap at 6. They are compiled into the program as constants, so closing the
    // gap would make an already built program set the wrong options.
    enum : int {
        OPTION_HIDE_CURSOR = 0,
        OPTION_WINDOW_INACTIVE = 1,
        OPTION_VSYNC = 2,
        OPTION_CONSOLE = 3,
        OPTION_LETTERBOX = 4,
        OPTION_DEBUG_TEST = 5,
        OPTION_ANTIALIAS = 7,
        OPTION_AUTO_FULLSCREEN = 8,
        OPTION_NO_SOUND = 9,
        OPTION_NO_ATLAS = 10,
        OPTION_16BIT = 11,
        OPTION_DEPTH_BUFFER = 12,
        OPTION_PLATFORM_TOGGLE = 13,
        OPTION_DEVICE_FLAG = 14,
        OPTION_KEEP_WINDOWED = 15,
        OPTION_DIALOG_MODE = 16,
    };

    enum : int {
        SCALE_AUTO = 0,
        SCALE_HD = 1,
        SCALE_NORMAL = 2,
        SCALE_SD = 3,
    };

    // Zero means write, so a mode variable that is merely zeroed opens the file for writing, not
    // for reading.
    enum : int {
        FILE_WRITE = 0,
        FILE_READ = 1,
        FILE_APPEND = 2,
    };

    // The values are not continuous. The demo's loop passes over any type it does not handle, so a
    // further type would not disturb it.
    enum : int {
        EVENT_SYSTEM = 1,
        EVENT_MOUSE = 2,
        EVENT_KEY = 3,
        EVENT_LOG = 6,
    };

    // These numbers overlap the mouse codes: 1 is SYSTEM_DEACTIVATED here and MOUSE_LEFT_UP there.
    // A code means nothing until the event type is known.
    enum : int {
        SYSTEM_MODE_CHANGED = 0,
        SYSTEM_DEACTIVATED = 1,
        SYSTEM_ACTIVATED = 2,
        SYSTEM_LOW_MEMORY = 3,
        SYSTEM_LAUNCHED = 4,
    };

    // Codes 1 to 9 form a grid: (code - 1) / 3 gives up, down or double, and (code - 1) % 3 gives
    // left, right or middle. For 5 that is 1 and 1, right button down. Codes from 10 on stand
    // outside the grid.
    enum : int {
        MOUSE_LEFT_UP = 1,
        MOUSE_RIGHT_UP = 2,
        MOUSE_MIDDLE_UP = 3,
        MOUSE_LEFT_DOWN = 4,
        MOUSE_RIGHT_DOWN = 5,
        MOUSE_MIDDLE_DOWN = 6,
        MOUSE_LEFT_DOUBLE = 7,
        MOUSE_RIGHT_DOUBLE = 8,
        MOUSE_MIDDLE_DOUBLE = 9,
        MOUSE_MOVE = 10,
        MOUSE_WHEEL = 11,
        MOUSE_DRAG = 12,
    };

    // These are bits in the event's c field and can be set together: a press with Control held is
    // 1 + 4 = 5. Test them with &, since == 1 would miss that press.
    enum : int {
        KEY_FLAG_PRESSED = 1,
        KEY_FLAG_SHIFT = 2,
        KEY_FLAG_CONTROL = 4,
        KEY_FLAG_ALT = 8,
    };

    // Lifecycle, strings, options and values.
    virtual void Init() = 0;                                   // 1
    // Comes back once the loop has ended; the demo does its closing work after this call.
    virtual void Run() = 0;                                    // 2
    // The demo calls this inside its update callback and then goes on polling events, so it has to
    // be a request to end the loop, with the engine still usable until the callback returns.
    virtual void Quit() = 0;                                   // 3
    virtual void Update() = 0;                                 // 4
    virtual void Render() = 0;                                 // 5
    virtual void SetString(int id, const wchar_t* text) = 0;   // 6
    // The demo registers its callbacks before Init, so none can be missed whichever later call
    // first runs them.
    virtual void SetCallback(int id, EngineCallback callback) = 0;
    virtual void SetIntValue(int id, int value) = 0;
    virtual void SetOption(int id, int value) = 0;
    // Gives a bare pointer with no call to release it; the demo copies the text into a
    // std::wstring at once instead of keeping the pointer.
    virtual const wchar_t* GetString(int id) = 0;              // 10
    virtual int GetIntValue(int id) = 0;
    virtual int GetOption(int id) = 0;
    virtual void GetDate(EngineDate* date) = 0;
    virtual void GetTime(EngineTime* time) = 0;
    virtual float GetTimeSeconds() = 0;                        // 15
    virtual float GetFrameDelta() = 0;
    virtual void PrintConsole(const wchar_t* text) = 0;

    // Text encoding and shell.
    virtual int Utf8ToWide(const char* text, wchar_t* buffer, int size) = 0;
    // One wide character can take up to four bytes in UTF-8, so room for n characters plus the
    // terminator is 4 * n + 1 bytes at worst.
    virtual int WideToUtf8(const wchar_t* text, char* buffer, int size) = 0;
    virtual void OpenUrl(const char* url) = 0;                 // 20
    virtual void SendMail(const char* to, const char* subject, const char* body) = 0;
    virtual void SendMailWithAttachment(const char* to, const char* subject, const char* body,
                                        const void* data, int size, const char* mimeType,
                                        const char* fileName) = 0;
    virtual void PlatformMessage(const char* a, const char* b, int count, void* arguments) = 0;
    // It is this one, in spite of the V, that takes the open argument list; PlatformMessage takes
    // a count and a pointer. Nothing checks the number or types of the extra arguments.
    virtual void PlatformMessageV(const char* a, const char* b, ...) = 0;
    // Keeps its place in the table. In this class the digits count from zero while the numbers in
    // the margin count from one, so Reserved24 is the 25th operation.
    virtual void Reserved24(int a, int b) = 0;                 // 25
    virtual int Reserved25(int value) = 0;

    // Video modes.
    virtual void SetScaleMode(int mode) = 0;
    virtual int GetScaleMode() = 0;
    virtual void SetVideoMode(int width, int height, bool windowed) = 0;
    // The demo passes null for windowed, so an output the caller does not want must stay optional.
    // It is an int here though SetVideoMode takes a bool, so the address of a bool will not do.
    virtual void GetVideoMode(int* width, int* height, int* windowed) = 0;  // 30
    virtual void GetDesktopResolution(int* width, int* height) = 0;
    virtual int GetVideoModeCount() = 0;
    virtual bool GetVideoModeAt(int index, int* width, int* height, int* depth) = 0;
    virtual void SetTransform(int state, const float* matrix) = 0;
    virtual void GetTransform(int state, float* matrix) = 0;   // 35

    // Images and textures.
    virtual int LoadImage(const wchar_t* path) = 0;
    virtual int CreateImageFromTexture(int texture, int x, int y, int width, int height) = 0;
    virtual int CreateImage(int width, int height) = 0;
    virtual int GrabImage(int image) = 0;
    // The demo drops its image right after making a texture from it and goes on drawing, so the
    // texture must not need the caller's hold on the image.
    virtual void DropImage(int image) = 0;                     // 40
    // The demo treats the result as 32-bit ARGB pixels in rows without gaps: in an image 64 wide,
    // pixel (3, 2) is at 2 * 64 + 3 = 131. The result can be null and is tested before writing.
    virtual void* LockImage(int image) = 0;
    // The demo calls this before it makes the texture, so the pixels are finished by then, and
    // calls it even when the lock gave null.
    virtual void UnlockImage(int image) = 0;
    virtual bool GetImageSize(int image, int* width, int* height) = 0;
    // Array sizes in a parameter list are only a note to the reader: both arguments are plain
    // pointers, and a shorter array would compile.
    virtual bool CopyImageRect(int source, int destination, const int position[2],
                               const int rect[4]) = 0;
    virtual bool CopyImage(int source, int destination, const int position[2]) = 0;  // 45
    virtual bool CopyImageScaled(int source, int destination, int width, int height) = 0;
    virtual bool CopyImageFiltered(int source, int destination) = 0;
    virtual bool SaveImage(int image, const wchar_t* path) = 0;
    virtual int CreateTextureFromImage(int image, int flags) = 0;
    virtual int LoadTexture(const wchar_t* path, int flags) = 0;  // 50
    virtual int CreateRenderTarget(int width, int height, void* userData) = 0;
    virtual bool IsRenderTarget(int texture) = 0;
    virtual bool UpdateTextureFromImage(int texture, int image) = 0;
    virtual int GrabTexture(int texture) = 0;
    virtual void DropTexture(int texture) = 0;                 // 55
    virtual bool GetTextureSize(int texture, int* width, int* height) = 0;
    virtual void* GetTextureUserData(int texture) = 0;
    virtual bool SetRenderTarget(int texture, bool clear) = 0;
    virtual void ResetRenderTarget(bool clear) = 0;

    // Colour and drawing.
    virtual void SetColor(int r, int g, int b, int a) = 0;     // 60
    virtual void SetColorRGB(int r, int g, int b) = 0;
    // Alpha comes first here but last in SetColor: SetColor(255, 128, 0, 64) corresponds to
    // 0x40FF8000.
    virtual void SetColorARGB(uint32_t argb) = 0;
    virtual void GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) = 0;
    virtual void Reserved63() = 0;
    virtual void DrawLine(float x0, float y0, float x1, float y1) = 0;  // 65
    virtual void DrawLineColored(float x0, float y0, uint32_t colour0, float x1, float y1,
                                 uint32_t colour1) = 0;
    // Takes no colour of its own. The demo sets full white before drawing, so no earlier colour
    // can carry over. It places a 64-pixel block at height - 64 to rest on the bottom edge, so y
    // is the top of the picture.
    virtual void DrawTexture(int texture, float x, float y, int flags) = 0;
    virtual void DrawTextureRegion(int texture, float x, float y, int rx, int ry, int rw, int rh,
                                   int flags) = 0;
    virtual void DrawTextureTransformed(int texture, float x, float y, float angle, float scaleX,
                                        float scaleY, float centreX, float centreY,
                                        int flags) = 0;
    // The angle is in degrees: the demo multiplies radians by 57.3. A scale of 1 keeps the
    // picture's own size.
    virtual void DrawTextureRotated(int texture, float x, float y, float angle, float scaleX,
                                    float scaleY, int flags) = 0;  // 70
    // The region comes after the scale and centre here, but right after the position in
    // DrawTextureRegion. Since int and float convert silently, arguments in the wrong order still
    // compile.
    virtual void DrawTextureRegionTransformed(int texture, float x, float y, float angle,
                                              float scaleX, float scaleY, float centreX,
                                              float centreY, int rx, int ry, int rw, int rh,
                                              int flags) = 0;
    virtual void DrawTextureRegionRotated(int texture, float x, float y, float angle,
                                          float scaleX, float scaleY, int rx, int ry, int rw,
                                          int rh, int flags) = 0;
    virtual void SetClipRect(int x, int y, int width, int height) = 0;
    virtual void SetMaterial(int index) = 0;
    virtual int GetMaterial() = 0;                             // 75
    virtual int CreateMaterial() = 0;
    virtual void SetMaterialBlend(int index, int sourceFactor, int destinationFactor) = 0;

    // Cursor.
    virtual void SetCursorImage(int image, int hotX, int hotY) = 0;
    virtual bool HasCustomCursor() = 0;
    virtual void ShowCursor(bool show) = 0;                    // 80
    virtual bool IsCursorVisible() = 0;
    virtual int TakeScreenshot() = 0;

    // Corner i is (xs[i], ys[i]): xs {0, 10, 0} with ys {0, 0, 10} gives (0, 0), (10, 0) and (0,
    // 10).
    virtual void DrawTriangle(const float xs[3], const float ys[3]) = 0;
    virtual void DrawTriangleTextured(const float xs[3], const float ys[3], int texture,
                                      const float us[3], const float vs[3]) = 0;
    virtual void DrawQuad(const float xs[4], const float ys[4]) = 0;  // 85
    virtual void DrawQuadTextured(const float xs[4], const float ys[4], int texture,
                                  const float us[4], const float vs[4]) = 0;
    virtual void DrawTriangleColored(const float xs[3], const float ys[3],
                                     const uint32_t colours[3]) = 0;
    virtual void DrawTriangleTexturedColored(const float xs[3], const float ys[3], int texture,
                                             const float us[3], const float vs[3],
                                             const uint32_t colours[3]) = 0;
    virtual void DrawQuadColored(const float xs[4], const float ys[4],
                                 const uint32_t colours[4]) = 0;
    virtual void DrawQuadTexturedColored(const float xs[4], const float ys[4], int texture,
                                         const float us[4], const float vs[4],
                                         const uint32_t colours[4]) = 0;  // 90
    // Indices are 16 bits wide, so one call can reach vertices 0 to 65535 at most. The length of
    // the index array is not passed; it follows from the type and primitiveCount, so two separate
    // triangles need six indices.
    virtual void DrawPrimitives(int texture, int primitiveType, const EngineVertex2D* vertices,
                                int vertexCount, const uint16_t* indices,
                                int primitiveCount) = 0;
    virtual bool GetMaxTextureSize(int* width, int* height) = 0;
    virtual void DumpTextures() = 0;
    virtual void Flush() = 0;
    virtual void BindTexture(int texture) = 0;                 // 95
    virtual void MarkMaterialDirty() = 0;
    virtual bool Reserved96() = 0;

    // Sound and music.
    virtual int LoadSound(const wchar_t* path) = 0;
    virtual void ReleaseAllSounds() = 0;
    virtual void ReleaseSound(int sample) = 0;                 // 100
    // Returns no handle, so a sound started this way cannot be addressed later; use CreateChannel
    // where it must be stopped, paused or panned.
    virtual void PlaySound(int sample) = 0;
    virtual int CreateChannel(int sample) = 0;
    virtual void StopChannel(int channel) = 0;
    virtual void PlayChannel(int channel, float volume, int flag) = 0;
    virtual bool IsChannelPlaying(int channel) = 0;            // 105
    virtual void PauseChannel(int channel) = 0;
    virtual void SetChannelVolume(int channel, float volume) = 0;
    virtual void SetChannelPan(int channel, float pan) = 0;
    virtual void SetSoundVolume(float volume) = 0;
    virtual float GetSoundVolume() = 0;                        // 110
    virtual int LoadMusic(const wchar_t* path) = 0;
    virtual void ReleaseAllMusic() = 0;
    virtual void ReleaseMusic(int music) = 0;
    virtual void PlayMusic(int music, float startSeconds, bool loop) = 0;
    virtual void StopMusic(int music) = 0;                     // 115
    virtual void PauseMusic(int music) = 0;
    virtual void ResumeMusic(int music) = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual void SetMusicTrackVolume(int music, float volume) = 0;
    virtual void FadeMusic(int music, float targetVolume, float seconds) = 0;  // 120
    virtual bool IsMusicPlaying(int music) = 0;
    virtual double GetMusicPosition(int music) = 0;
    virtual double GetMusicLength(int music) = 0;
    virtual float GetMusicVolume() = 0;

    // Optional input devices.
    virtual int IsInputDeviceAvailable(int index) = 0;         // 125
    virtual int OpenInputDevice(int index) = 0;
    virtual void CloseInputDevice(int index) = 0;
    virtual int IsInputDeviceOpen(int index) = 0;

    // Events.
    virtual bool PollEvent(EngineEvent* event) = 0;
    // The record carries only the address of a text, so d must not point at a local buffer that
    // may be gone when the event is polled.
    virtual void PostEvent(const EngineEvent* event) = 0;      // 130

    // Files and archives.
    virtual int OpenFile(const wchar_t* path, int mode) = 0;
    virtual int OpenResourceFile(const wchar_t* path) = 0;
    virtual bool Reserved132(const wchar_t* path, int a, int b) = 0;
    virtual void CloseFile(int file) = 0;
    // Offsets are int, as is the result of GetFileSize, so positions beyond 2147483647 cannot be
    // expressed.
    virtual int SeekFile(int file, int offset, int origin) = 0;  // 135
    virtual int ReadFile(int file, void* buffer, int size, int count) = 0;
    // Element size comes before count, as in fwrite. The demo passes 1 and the byte count, 11068
    // for its tone: 44 header bytes and 5512 samples of two bytes.
    virtual int WriteFile(int file, const void* buffer, int size, int count) = 0;
    virtual bool IsEndOfFile(int file) = 0;
    virtual int GetFileSize(int file) = 0;
    virtual bool DeleteFile(const wchar_t* path) = 0;         // 140
    virtual bool CopyFile(const wchar_t* from, const wchar_t* to) = 0;
    virtual const wchar_t* FindFirstFile(const wchar_t* pattern, int kind) = 0;
    // Takes no search handle, so the engine holds the state of the search. Finish one search with
    // FindClose before starting another.
    virtual const wchar_t* FindNextFile() = 0;
    virtual void FindClose() = 0;
    virtual bool AddArchive(const wchar_t* path, const char* password) = 0;  // 145
    virtual bool FileExists(const wchar_t* path) = 0;

    // Plug-ins and platform hooks.
    virtual void AddPlugin(IEnginePlugin* plugin) = 0;
    // Removing does not free the plug-in: the caller keeps it alive while it is registered and
    // destroys it afterwards.
    virtual void RemovePlugin(IEnginePlugin* plugin) = 0;
    virtual bool EnablePlatformFeature(int feature) = 0;
    virtual bool DisablePlatformFeature(int feature) = 0;     // 150
    virtual void SetRateAppName(const char* name) = 0;
    virtual void SetRateAppId(const char* id) = 0;
    virtual void SetRateTitle(const wchar_t* text) = 0;
    virtual void SetRateText(const wchar_t* text) = 0;
    virtual void SetRateNoText(const wchar_t* text) = 0;      // 155
    virtual void SetRateOkText(const wchar_t* text) = 0;
    virtual void SetRateLaterText(const wchar_t* text) = 0;
    virtual void NotifySignificantEvent() = 0;
    virtual void SetRateOption(int value) = 0;
    virtual void Reserved159(int value) = 0;                  // 160
    virtual void Reserved160(int value) = 0;
    virtual bool Reserved161() = 0;
    virtual bool Reserved162() = 0;
    virtual bool Reserved163() = 0;
    virtual bool Reserved164(const char* text, int length) = 0;  // 165
    virtual bool Reserved165(const char* text) = 0;
    virtual void Reserved166(int a, int b, int c, int d, int e, int f) = 0;
    virtual void Reserved167(int value) = 0;
    virtual void Reserved168(int value) = 0;
    virtual bool Reserved169() = 0;                           // 170
    virtual bool Reserved170() = 0;
    virtual bool Reserved171(const char* text, int value) = 0;
    virtual const char* GetDeviceModel() = 0;
    virtual const char* GetLocale() = 0;
    virtual uint32_t MixInt(uint32_t value) = 0;              // 175
    // The arguments follow zlib's compress2, where destinationLength gives the room on entry and
    // the bytes written on return, so set it again before each call.
    virtual bool CompressData(void* destination, unsigned long* destinationLength,
                              const void* source, unsigned long sourceLength, int level) = 0;
    virtual bool UncompressData(void* destination, unsigned long* destinationLength,
                                const void* source, unsigned long sourceLength) = 0;  // 177

    // Must be spelled out: declaring the copy constructor below stops the compiler from supplying
    // this one, which the concrete engine class needs.
    IEngine() = default;
    IEngine(const IEngine&) = default;
    IEngine& operator=(const IEngine&) = default;

protected:
    // Deliberately not virtual: the program never deletes the engine.
    ~IEngine() = default;
};

// Answers the process's one engine object, or null for a version other than
// IEngine::VERSION (after telling the user).
extern "C++" ENGINE_API IEngine* getEngineInterface(int version);
