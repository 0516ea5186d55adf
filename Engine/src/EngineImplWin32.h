// The concrete engine object with its platform layer. The class keeps the
// name the engine's platform contract gives it; on this system the layer is
// backed by POSIX, /proc, X11 and the C library, not by Win32.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "EngineImpl.h"

class EngineImplWin32 : public EngineImpl {
public:
    EngineImplWin32();
    ~EngineImplWin32() override;

    void onDeviceCreated() override;
    std::wstring normalizePath(const std::wstring& path) override;
    bool setSystemCursor(irr::video::IImage* image, int hotX, int hotY) override;
    void adjustVertices(void* vertices, int count) override;
    bool enableConsole(bool on) override;
    void writeConsole(const wchar_t* text) override;
    void getDate(EngineDate* date) override;
    void getTime(EngineTime* time) override;
    void openUrl(const char* url) override;
    std::wstring getUserDir(const std::wstring& product) override;
    bool createDirectories(const std::wstring& path) override;
    bool deleteFile(const std::wstring& path) override;
    bool copyFile(const std::wstring& from, const std::wstring& to) override;
    int utf8ToWide(const char* text, wchar_t* buffer, int size) override;
    int wideToUtf8(const wchar_t* text, char* buffer, int size) override;
    bool getDesktopResolution(uint32_t* width, uint32_t* height, int32_t* bits) override;
    int desktopRefreshRate() override { return desktopRefresh_; }
    bool isAltDown() override;
    void observeKey(int keyCode, bool pressed) override;
    bool initSoundDevice() override;
    bool getBatteryStatus(bool* onMains, int* percent) override;
    std::string getLocaleName() override;
    std::wstring getProgramFolder() override;
    std::wstring getCommandLine() override;
    irr::IrrlichtDevice* createGraphicsDevice(const irr::SIrrlichtCreationParameters& p) override;

    // One attempt at a connection to the X server: an Xlib Display*, null
    // when refused. Tests inject refusals here.
    virtual void* openDisplayConnection();
    // Waits before the next connection attempt; tests step instead.
    virtual void waitForDisplay(uint32_t milliseconds);

protected:
    // A connection to the X server (an Xlib Display*, closed by the caller),
    // or null. A loaded server refuses a connection now and then, so refusals
    // are tried again; the retries of the whole run share about a second, so
    // a display that does not exist ends the start soon. The last refusal is
    // logged with the display's name.
    void* connectDisplay();
    // Total wait left for connection retries, in milliseconds; refilled by
    // every granted connection.
    static constexpr uint32_t kDisplayRetryBudget = 1000;
    uint32_t displayRetryBudget_ = kDisplayRetryBudget;
    // The desktop question's connection (an Xlib Display*), kept until the
    // window is made: the second question and the window's first connection
    // take it, since every new connection costs a loaded X server a while.
    void* startDisplay_ = nullptr;
    bool windowMade_ = false;
    // Hz, from the last desktop question; 0 when the server did not say.
    int desktopRefresh_ = 0;
    void closeStartDisplay();
    // The X error handler logs through the engine that made the last window.
    void forgetXErrorLog();

    // Where the battery status is read; tests point it at a fixture.
    std::string powerSupplyFolder_ = "/sys/class/power_supply";
    // Openers started by openUrl and not yet reaped. With block, waits for
    // them all; otherwise reaps only those that have ended.
    std::vector<int> children_;
    void reapChildren(bool block);

private:
    bool halfPixel_ = false;
    bool consoleOpen_ = false;
    unsigned altKeysDown_ = 0;  // one bit per Alt key code held
    bool altPressedSinceQuery_ = false;
    std::map<irr::video::IImage*, int> cursorCache_;
    int currentCursor_ = 0;
};
