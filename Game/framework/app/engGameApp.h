// The base of the game program's application object: for now its identity,
// the logical screen size and the global application pointer, which the log
// and the drawing helper read. The rest of the shell joins it later.
#pragma once

#include "IEngine.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"
#include "framework/core/engObject.h"

class engGameApp;

// The one application object, null before it is made and after it is gone.
inline engGameApp* g_App = nullptr;

class engGameApp : public engBaseObject {
public:
    explicit engGameApp(const wchar_t* versionText) {
        g_App = this;
        if (g_Engine) {
            g_Engine->GetVideoMode(&screenSize[0], &screenSize[1], nullptr);
            deviceClass = g_Engine->GetIntValue(IEngine::VALUE_DEVICE_CLASS);
            displayClass = g_Engine->GetIntValue(IEngine::VALUE_DISPLAY_CLASS);
            g_Engine->SetString(IEngine::STRING_CAPTION, PRODUCT_NAME);
            g_Engine->SetString(IEngine::STRING_PRODUCT, PRODUCT_NAME);
            g_Engine->SetString(IEngine::STRING_APP_VERSION, versionText ? versionText : L"");
        }
        engLog::Instance()->SetName(PRODUCT_NAME);
    }
    engGameApp(const engGameApp&) = delete;
    engGameApp& operator=(const engGameApp&) = delete;
    virtual ~engGameApp() {
        if (g_App == this) g_App = nullptr;
    }

    // The pair (width, height) of the logical video mode.
    const int* GetScreenSize() const { return screenSize; }

    static constexpr const wchar_t* PRODUCT_NAME = L"Tolvane";

protected:
    int debug = 0;
    // Width and height, one array: GetScreenSize hands out the pair.
    int screenSize[2] = {0, 0};
    int deviceClass = 0;
    int displayClass = 0;
    float fixedStep = 1.0f / 60.0f;
    float fixedAccumulator = 0.0f;
};
