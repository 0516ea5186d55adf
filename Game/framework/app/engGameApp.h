// The base of the game program's application object, the seam between the
// engine and the game: it hands the engine the program's identity, registers
// the engine callbacks, reads the command line, turns the engine's frame time
// into one variable update plus fixed 1/60 s steps, and drains the engine's
// event queue every frame, offering each event to the application first.
#pragma once

#include <string>

#include "IEngine.h"
#include "framework/core/AppContext.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"
#include "framework/core/engObject.h"

class engGameApp;
class engImageManager;

// The one application object, null before it is made and after it is gone.
// The callbacks and the event pump reach the application only here.
inline engGameApp* g_App = nullptr;

// True at start; every mode writes it each frame (the game while it plays,
// the tools as they need). The application's wheel and middle-button zoom act
// only while it is set.
inline bool WorldZoomEnabled = true;
// 1.0, or 2.0 in the sd scale mode (set by the application at start): image
// drawing multiplies its half-texel texture insets by it.
inline float TexelInsetScale = 1.0f;

class engGameApp : public engBaseObject, public IAppContext {
public:
    explicit engGameApp(const wchar_t* versionText);
    engGameApp(const engGameApp&) = delete;
    engGameApp& operator=(const engGameApp&) = delete;
    virtual ~engGameApp();

    // Called once by the engine's init callback, after the device exists.
    virtual void Init() {}
    // Called once by the engine's exit callback.
    virtual void Shutdown() {}
    // Once per frame with the frame time, at most 0.2 s.
    virtual void Update(float) {}
    // Zero to five times per frame, once per fixed step.
    virtual void FixedUpdate() {}
    virtual void Draw() {}
    virtual void OnExtra() {}
    // True consumes the event: it gets no further routing.
    virtual bool OnEngineEvent(const EngineEvent&) { return false; }
    // Mouse action, x, y; for the wheel c is the wheel delta.
    virtual void OnPointer(int, int, int) {}
    virtual void OnKey(int, bool) {}
    virtual void OnChar(int) {}
    // After a video-mode switch took effect.
    virtual void OnResize() {}
    // True when the window loses activity, false when it regains it.
    virtual void OnPause(bool) {}
    virtual void OnLowMemory() {}
    // Called by the localisation after the language changed and every text
    // was reloaded.
    void OnLanguageChanged() override {}
    virtual void OnLaunched() {}
    virtual bool IsWindowInactive();
    virtual float GetTimeSeconds();
    virtual void GetDate(EngineDate* date);
    virtual void GetTime(EngineTime* time);
    // Only schedules the switch: the size reads back unchanged until the
    // engine reports the switch.
    virtual void SetVideoMode(const int size[2]);
    virtual void SetVideoMode(int width, int height);
    // The pair (width, height) of the logical video mode.
    const int* GetScreenSize() const override { return screenSize; }
    virtual void SetWindowed(bool windowed);
    virtual bool IsWindowed();
    virtual bool IsDebug() { return debug != 0; }
    virtual bool IsMobile() { return deviceClass != 0; }
    virtual int GetDeviceClass() { return deviceClass; }
    virtual int GetDisplayClass() { return displayClass; }
    // Every command-line option the base does not know.
    virtual void OnCommandLineOption(const std::wstring&, const std::wstring&) {}

    // The whole life of the program after construction. False when the
    // engine could not start (no window): the log has the engine's reasons
    // and one line on stderr tells the user.
    bool Run();
    void RegisterCallbacksAndOptions();
    void PumpEngineEvents();
    void FrameTick();

    static void OnEngineInit();
    static void OnEngineUpdate();
    static void OnEngineRender();
    static void OnEngineExit();
    static void OnEngineExtra();

    // Owned; the image cache of the application.
    engImageManager* imageManager = nullptr;

protected:
    void ReadVideoMode();
    void ReportStartFailure();

    // Set by the engine's init callback: the window exists.
    bool started = false;

    int debug = 0;
    // Width and height, one array: GetScreenSize hands out the pair.
    int screenSize[2] = {0, 0};
    // 0 desktop, 1 phone, 2 other mobile device.
    int deviceClass = 0;
    int displayClass = 0;
    // 1/60 s in single precision: 0.016666668.
    float fixedStep = 1.0f / 60.0f;
    // Time not yet taken by fixed steps.
    float fixedAccumulator = 0.0f;
};
