// The engine's life: device creation, the main loop, one update and one frame,
// and the deferred video-mode switch.
#include <irrlicht.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "EngineImpl.h"

namespace {

// ScaleModeForScale takes this limit as inclusive and the upper one as exclusive: 0.55 already
// selects SCALE_SD, while exactly 1.5 still keeps the current mode.
const float kScaleDownLimit = 0.55f;
const float kScaleUpLimit = 1.5f;

}  // namespace

// CreateDevice makes its device through this virtual call, so a derived class can replace or wrap
// the creation without touching the mode selection.
irr::IrrlichtDevice* EngineImpl::createGraphicsDevice(const irr::SIrrlichtCreationParameters& p) {
    return irr::createDeviceEx(p);
}

void EngineImpl::Init() { InitInternal(); }

// Desktop size and refresh rate come first because CreateDevice uses desktopMode_ to decide on
// full screen and letterboxing. The init callback comes last, when the device, materials and timer
// are in place.
bool EngineImpl::InitInternal() {
    if (fileSystemDevice_) {
        uint32_t width = 0;
        uint32_t height = 0;
        int32_t bits = 0;
        if (getDesktopResolution(&width, &height, &bits)) {
            desktopMode_ = EngineVideoMode::Make(width, height, bits);
            LogMessage(L"Desktop resolution (%dx%d:%.2f)", static_cast<int>(width),
                       static_cast<int>(height), static_cast<double>(desktopMode_.aspect));
        } else {
            LogMessage(L"Can't get desktop resolution");
        }
        // Must follow getDesktopResolution: the refresh rate is a by-product of the last desktop
        // question, and 0 Hz falls back to 60 in PacedTurn.
        pacedTurn_ = PacedTurn(desktopRefreshRate());
        LogMessage(L"Frames paced at %.2f Hz where the swap does not wait",
                   1.0e6 / static_cast<double>(pacedTurn_.count()));
    }
    // CreateDevice can fail with device_ already set, when the materials fail. Quit then asks that
    // device to close, so a later Run would leave the loop at its first device_->run() and go
    // straight to the teardown.
    if (!CreateDevice()) {
        Quit();
        return false;
    }
    std::wstring locale = Utf8ToWideString(getLocaleName().c_str());
    // Keeps language and country only: "en_US.UTF-8" is logged as "en_US".
    if (locale.size() > 5) locale.resize(5);
    LogMessage(L"Current system language: %ls", locale.c_str());
    LogMessage(L"Current user dir: '%ls'", userFolder_.c_str());
    if (callbacks_[CALLBACK_INIT - CALLBACK_INIT]) callbacks_[CALLBACK_INIT - CALLBACK_INIT]();
    return true;
}

void EngineImpl::Run() {
    // With a host window the loop is not run here, so nothing here calls device_->run() to advance
    // the timer; UpdateTimer ticks it itself in that case.
    if (!device_ || hostWindow_ != 0) return;
    RunLoop();
}

// Length of one turn, rounded to the nearest microsecond by adding half the divisor: 60 Hz gives
// (1000000 + 30) / 60 = 16667. The fallback to 60 also keeps a rate of 0 from dividing by zero.
std::chrono::microseconds EngineImpl::PacedTurn(int refreshHz) {
    // Below 24 Hz or above 500 Hz the display is taken to be misreported.
    const int hz = refreshHz >= 24 && refreshHz <= 500 ? refreshHz : 60;
    return std::chrono::microseconds((1000000 + hz / 2) / hz);
}

void EngineImpl::waitForTurnEnd(std::chrono::steady_clock::time_point end) {
    std::this_thread::sleep_until(end);
}

// One turn applies a pending mode switch, reports a focus change, sets the cursor, updates,
// renders and then waits out the rest of the turn. The teardown after the loop belongs to this
// method as well, so Quit only has to make device_->run() return false.
void EngineImpl::RunLoop() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point turnStart = Clock::now();
    while (device_ && device_->run()) {
        // Switches happen only here, between frames, because the device is destroyed and rebuilt
        // and a callback may still be using it when it asks. The continue sends the new device, or
        // null after a failure, through the loop condition before anything draws. Restarting
        // turnStart keeps the switching time out of the pacing.
        if (switchPending_) {
            ApplyPendingSwitch();
            turnStart = Clock::now();
            continue;
        }
        const int32_t active = device_->isWindowFocused() ? 1 : 0;
        if (active != windowActive_) {
            windowActive_ = active;
            EngineEvent event{EVENT_SYSTEM, 0, 0, 0, 0};
            if (active) {
                OnActivateSound(false);
                event.a = SYSTEM_ACTIVATED;
            } else {
                if (soundRunning_) OnActivateSound(true);
                // Keys released while another window has the focus never
                // reach us: forget the Alt keys, or Return would toggle later.
                for (int altKey : {irr::KEY_MENU, irr::KEY_LMENU, irr::KEY_RMENU})
                    observeKey(altKey, false);
                event.a = SYSTEM_DEACTIVATED;
            }
            // Queued ahead of Update, which calls the update callback and then resets the queue at
            // its end.
            Enqueue(event);
        }
        ApplyWindowCursor();
        device_->yield();
        Update();
        Render();
        device_->yield();
        // Vsync holds a turn to the display's refresh only where the driver
        // honours the swap interval; where it does not (a virtual server, a
        // software renderer) the rest of the turn is waited out. Where it
        // does, the swap has used up the turn and nothing is waited.
        const Clock::time_point next = turnStart + pacedTurn_;
        const Clock::time_point now = Clock::now();
        if (vsync_ && driver_ && driver_->getDriverType() != irr::video::EDT_NULL && now < next) {
            waitForTurnEnd(next);
            // Counting from the planned end instead of the clock keeps oversleeping from adding
            // up: if a 16667 microsecond turn wakes 200 late, the next one still ends at 33334.
            turnStart = next;
        } else {
            // A late turn starts afresh from now. Keeping the old schedule would make the
            // following turns run without waiting until they had caught up.
            turnStart = now;
        }
    }

    // The exit callback runs before the textures, sound and device are released, so it can still
    // use them after a normal close. After a failed mode switch device_ is already null here and
    // CloseDevice returns at once.
    if (callbacks_[CALLBACK_EXIT - CALLBACK_INIT]) callbacks_[CALLBACK_EXIT - CALLBACK_INIT]();
    ReleaseAllTextures();
    ShutdownSound();
    CloseDevice();
    if (consoleOption_) {
        enableConsole(false);
        consoleOption_ = 0;
    }
    fileSystem_ = nullptr;
    // This device outlives every mode switch, since CloseDevice leaves it alone and CreateDevice
    // reads the mode list from it; its reference is given up only here.
    if (fileSystemDevice_) {
        fileSystemDevice_->drop();
        fileSystemDevice_ = nullptr;
    }
}

// May be called repeatedly: without a device it does nothing. The driver, timer and cursor control
// are borrowed from the device and die with it, so they are cleared too; Update and Render test
// those pointers before drawing or timing anything.
void EngineImpl::CloseDevice() {
    if (!device_) return;
    device_->closeDevice();
    device_->run();  // lets the window go
    device_->drop();
    device_ = nullptr;
    driver_ = nullptr;
    timer_ = nullptr;
    cursorControl_ = nullptr;
}

// Only asks for the end. The loop notices at its next device_->run() and does the releasing, so
// this can be called from inside a callback.
void EngineImpl::Quit() {
    if (quitRequested_) return;
    quitRequested_ = true;
    if (device_) device_->closeDevice();
}

void EngineImpl::UpdateTimer() {
    if (hostWindow_ != 0) timer_->tick();
    previousTime_ = currentTime_;
    currentTime_ = timer_->getTime();
    // The unsigned difference stays right when the millisecond counter wraps: from 4294967290 to
    // 10 gives 16, which becomes 0.016 seconds.
    frameDelta_ = static_cast<float>(static_cast<uint32_t>(currentTime_ - previousTime_)) * 0.001f;
}

// The timer goes first so that the callback sees this frame's frameDelta_, and the event queue is
// reset last so that events gathered since the previous update are still there for the callback.
void EngineImpl::Update() {
    if (!device_ || !timer_) return;
    UpdateTimer();
    if (callbacks_[CALLBACK_UPDATE - CALLBACK_INIT]) callbacks_[CALLBACK_UPDATE - CALLBACK_INIT]();
    if (soundRunning_) UpdateSound();
    ResetEventQueue();
}

void EngineImpl::Render() {
    if (!driver_) return;
    drawCalls_ = 0;
    verticesDrawn_ = 0;
    trianglesDrawn_ = 0;
    const bool letterboxed = fullscreen_ && letterboxActive_;
    // The previous frame left the viewport on the letterbox rectangle. It covers the whole screen
    // again while the scene begins and is narrowed just before the render callback.
    if (letterboxed) {
        const irr::core::dimension2du screen = driver_->getScreenSize();
        driver_->setViewPort(irr::core::rect<irr::s32>(0, 0, static_cast<irr::s32>(screen.Width),
                                                      static_cast<irr::s32>(screen.Height)));
    }
    // A refused scene skips the frame without endScene; projectionDirty_ is untouched, so the
    // projection is still set in the next frame that begins.
    if (!driver_->beginScene(true, depthBuffer_ != 0, irr::video::SColor(0, 0, 0, 0))) return;
    if (driver_->checkDriverReset()) projectionDirty_ = true;
    if (projectionDirty_) {
        projectionDirty_ = false;
        driver_->draw2DLine(irr::core::position2di(0, 0), irr::core::position2di(0, 0),
                            irr::video::SColor(255, 255, 255, 255));
        // Logical (0, 0) is the top-left corner, (width, height) the bottom-right.
        irr::core::matrix4 projection(irr::core::matrix4::EM4CONST_NOTHING);
        projection.makeIdentity();
        // Built from the logical size, not the screen mode; the letterbox viewport does the
        // scaling. For 800 x 600, x = 0 maps to -1 and x = 800 to 800 * 0.0025 - 1 = 1, while y =
        // 0 maps to 1 and y = 600 to -1.
        projection[0] = 2.0f / static_cast<float>(screenWidth_);
        projection[5] = -2.0f / static_cast<float>(screenHeight_);
        projection[10] = 0.5f;
        projection[12] = -1.0f;
        projection[13] = 1.0f;
        projection[15] = 1.0f;
        driver_->setTransform(irr::video::ETS_PROJECTION, projection);
        MarkMaterialDirty();
        if (driver_->checkDriverReset()) {
            SetMaterial(0);
            DrawLine(0.0f, 0.0f, 0.0f, 0.0f);
            FlushBatch();
            SetMaterial(1);
        }
    }
    if (callbacks_[CALLBACK_RENDER - CALLBACK_INIT]) {
        if (letterboxed)
            driver_->setViewPort(irr::core::rect<irr::s32>(letterbox_.left, letterbox_.top,
                                                          letterbox_.right, letterbox_.bottom));
        callbacks_[CALLBACK_RENDER - CALLBACK_INIT]();
        // Batched geometry from the callback has to reach the driver before endScene closes the
        // frame.
        FlushBatch();
    }
    driver_->endScene();
}

// ---- Video modes -------------------------------------------------------------

bool EngineImpl::WindowDoesNotFit(uint32_t width, uint32_t height) const {
    if (hostWindow_ != 0 || keepWindowed_) return false;
    if (desktopMode_.width == 0 || desktopMode_.height == 0 || desktopMode_.bits == 0) return true;
    if (fullscreen_) return false;
    // Leaves 40 pixels for the window's surroundings: on a 1920 x 1080 desktop a width of 1880
    // fits and 1881 does not. Adding on the left avoids an unsigned underflow on a tiny desktop.
    return width + 40 > desktopMode_.width || height + 40 > desktopMode_.height;
}

// Records the wanted mode and flags it; RunLoop carries it out at its next turn. Further requests
// are dropped while one is pending. Before the first device exists the values are simply stored
// for CreateDevice. A forced request flags a switch even when nothing differs.
void EngineImpl::RequestVideoMode(uint32_t width, uint32_t height, bool fullscreen, int renderer,
                                  bool vsync, bool forced) {
    if (switchPending_ || width == 0 || height == 0) return;
    if (!device_) {
        screenWidth_ = width;
        screenHeight_ = height;
        fullscreen_ = fullscreen;
        rendererKind_ = renderer;
        vsync_ = vsync;
        return;
    }
    // While autoFullscreen_ holds, size and full-screen changes are ignored, though renderer and
    // vsync changes still pass. It is released as soon as WindowDoesNotFit returns false, which
    // with a known desktop it does for any size while fullscreen_ is set.
    if (autoFullscreen_ && !WindowDoesNotFit(width, height)) autoFullscreen_ = false;
    if (!autoFullscreen_) {
        if (forced || fullscreen != fullscreen_) {
            fullscreen_ = fullscreen;
            switchPending_ = true;
        }
        if (forced || width != screenWidth_ || height != screenHeight_) {
            screenWidth_ = width;
            screenHeight_ = height;
            switchPending_ = true;
        }
    }
    // With a device running only kinds 0 and 1 are taken; another value leaves the renderer as it
    // is and the rest of the request goes ahead.
    if ((forced || renderer != rendererKind_) && (renderer == 0 || renderer == 1)) {
        rendererKind_ = renderer;
        switchPending_ = true;
    }
    if (forced || vsync != vsync_) {
        vsync_ = vsync;
        switchPending_ = true;
    }
}

void EngineImpl::SetVideoMode(int width, int height, bool windowed) {
    // Checked while still signed: -1 cast to uint32_t would be 4294967295 and pass the zero test
    // in RequestVideoMode.
    if (width <= 0 || height <= 0) return;
    RequestVideoMode(static_cast<uint32_t>(width), static_cast<uint32_t>(height), !windowed,
                     rendererKind_, vsync_, false);
}

void EngineImpl::GetVideoMode(int* width, int* height, int* windowed) {
    if (width) *width = static_cast<int>(screenWidth_);
    if (height) *height = static_cast<int>(screenHeight_);
    if (windowed) *windowed = fullscreen_ ? 0 : 1;
}

void EngineImpl::SetScaleMode(int mode) {
    if (mode == scaleOverride_) return;
    scaleOverride_ = mode;
    // Forced because no mode value changes, yet the device must be rebuilt for CreateDevice to
    // apply the override. If a switch is already pending this request is dropped, but that switch
    // picks up the stored override anyway.
    RequestVideoMode(screenWidth_, screenHeight_, fullscreen_, rendererKind_, vsync_, true);
}

int EngineImpl::GetScaleMode() { return scaleOverride_ != 0 ? scaleOverride_ : scaleMode_; }

void EngineImpl::GetDesktopResolution(int* width, int* height) {
    uint32_t w = 0;
    uint32_t h = 0;
    int32_t bits = 0;
    if (!getDesktopResolution(&w, &h, &bits)) w = h = 0;
    if (width) *width = static_cast<int>(w);
    if (height) *height = static_cast<int>(h);
}

namespace {

// A server that cannot switch modes lists none; its desktop is then the one
// mode offered.
bool DesktopIsTheOnlyMode(irr::video::IVideoModeList* list, const EngineVideoMode& desktop) {
    return list && list->getVideoModeCount() == 0 && desktop.width > 0 && desktop.height > 0;
}

}  // namespace

int EngineImpl::GetVideoModeCount() {
    // Read from fileSystemDevice_ rather than device_, so the list can be asked for while the
    // game's own device is closed.
    irr::video::IVideoModeList* list = fileSystemDevice_ ? fileSystemDevice_->getVideoModeList() : nullptr;
    if (!list) return 0;
    return DesktopIsTheOnlyMode(list, desktopMode_) ? 1 : list->getVideoModeCount();
}

bool EngineImpl::GetVideoModeAt(int index, int* width, int* height, int* depth) {
    irr::video::IVideoModeList* list = fileSystemDevice_ ? fileSystemDevice_->getVideoModeList() : nullptr;
    // Uses the same test as GetVideoModeCount, so a count of 1 for an empty list always has an
    // answer at index 0. The test accepts a null list, which is rejected below; on failure the
    // outputs stay unwritten.
    if (DesktopIsTheOnlyMode(list, desktopMode_) && index == 0) {
        if (width) *width = static_cast<int>(desktopMode_.width);
        if (height) *height = static_cast<int>(desktopMode_.height);
        if (depth) *depth = 32;
        return true;
    }
    if (!list || index < 0 || index >= list->getVideoModeCount()) return false;
    const irr::core::dimension2du size = list->getVideoModeResolution(index);
    if (width) *width = static_cast<int>(size.Width);
    if (height) *height = static_cast<int>(size.Height);
    // X counts a true-colour mode by its 24 colour bits; its pixels take 32
    // bits, which is how callers know true colour.
    const int bits = list->getVideoModeDepth(index);
    if (depth) *depth = bits == 24 ? 32 : bits;
    return true;
}

// Fits the logical size into the mode and centres it. 800 x 600 in 1920 x 1080 is limited by
// height: scale 1.8, box 1440 x 1080, left 240, right 1680. In 1280 x 1024 the width limits: scale
// 1.6, box 1280 x 960, top 32, bottom 992. The logical size must not be zero, which
// RequestVideoMode ensures for its requests.
EngineLetterbox EngineImpl::ComputeLetterbox(const EngineVideoMode& mode, uint32_t logicalWidth,
                                             uint32_t logicalHeight) {
    EngineLetterbox box;
    const float requestedAspect =
        static_cast<float>(logicalWidth) / static_cast<float>(logicalHeight);
    // Kept in single precision: 800 x (1080 / 600) must come out as 1440.
    box.scale = mode.aspect >= requestedAspect
                    ? static_cast<float>(mode.height) / static_cast<float>(logicalHeight)
                    : static_cast<float>(mode.width) / static_cast<float>(logicalWidth);
    box.inverseScale = 1.0f / box.scale;
    const float scaledWidth = static_cast<float>(logicalWidth) * box.scale;
    const float scaledHeight = static_cast<float>(logicalHeight) * box.scale;
    const int32_t w = static_cast<int32_t>(scaledWidth);
    const int32_t h = static_cast<int32_t>(scaledHeight);
    box.left = static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(mode.width) - w) * 0.5f);
    box.top = static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(mode.height) - h) * 0.5f);
    box.right = w + box.left;
    box.bottom = h + box.top;
    return box;
}

int EngineImpl::ScaleModeForScale(float scale, int current) {
    if (scale <= kScaleDownLimit) return SCALE_SD;
    if (scale > kScaleUpLimit) return SCALE_HD;
    // Between the limits the earlier choice stands, so a scale of 1.0 after SCALE_SD stays
    // SCALE_SD.
    return current;
}

EngineVideoMode EngineImpl::ChooseFullscreenMode(const EngineVideoMode& requested,
                                                 const EngineVideoMode& desktop,
                                                 const EngineVideoMode& current,
                                                 uint32_t logicalWidth, uint32_t logicalHeight,
                                                 const std::vector<EngineVideoMode>& modes) {
    if (desktop.width == requested.width && desktop.height == requested.height &&
        desktop.bits == requested.bits)
        return requested;
    std::vector<EngineVideoMode> candidates;
    for (const EngineVideoMode& mode : modes)
        if (mode.bits == 32) candidates.push_back(mode);
    if (candidates.empty()) return requested;

    // First pass: modes of the logical height, closest to the desktop's shape.
    EngineVideoMode choice = requested;
    bool found = false;
    const bool currentIsDesktopShape = current.aspect == desktop.aspect;
    const bool currentNearDesktopShape = std::fabs(current.aspect - desktop.aspect) <= 0.15f;
    // Later matches replace earlier ones, so the list's order decides. With a 1920 x 1080 desktop
    // and both request and current mode at 1024 x 768, 1280 x 768 (1.67) and 1366 x 768 (1.78)
    // both lie within 0.15 of 1.78, and the later one wins. Once the current mode has the
    // desktop's shape, only a narrower mode of that shape can replace it.
    for (const EngineVideoMode& mode : candidates) {
        if (mode.height != logicalHeight || mode.width < logicalWidth) continue;
        const bool narrower = mode.width < current.width;
        const bool exact = mode.aspect == desktop.aspect &&
                           (!currentIsDesktopShape || narrower);
        const bool near = std::fabs(mode.aspect - desktop.aspect) <= 0.15f &&
                          !currentIsDesktopShape && (!currentNearDesktopShape || narrower);
        if (exact || near) {
            choice = mode;
            found = true;
        }
    }
    if (found) return choice;

    // Second pass: the desktop's shape, the fewest pixels that still hold the
    // request; scores below the request are negated and compared as they are.
    bool taken = false;
    float best = 0.0f;
    for (const EngineVideoMode& mode : candidates) {
        if (mode.aspect != desktop.aspect) continue;
        // With a 1920 x 1080 desktop and an 800 x 600 request, 1600 x 900 scores 0.69, 1280 x 720
        // scores 0.44 and 640 x 360, being too small, -0.11. A positive score beats a negative one
        // and the smaller positive wins, so 1280 x 720 is taken.
        float score = static_cast<float>(mode.pixels) / static_cast<float>(desktop.pixels);
        if (mode.pixels < requested.pixels) score = -score;
        const bool better = !taken || (score > 0 && best < 0) ||
                            (score > 0 && best > 0 && score < best) ||
                            (score < 0 && best < 0 && score > best);
        if (better) {
            choice = mode;
            best = score;
            taken = true;
        }
    }
    return taken ? choice : requested;
}

// Serves both the first start and every mode switch. It may change fullscreen_, the letterbox and
// scaleMode_ on the way. A false result can leave device_ set, when InitMaterials fails, so the
// callers close it.
bool EngineImpl::CreateDevice() {
    const uint32_t width = screenWidth_;
    const uint32_t height = screenHeight_;
    if (fileSystemDevice_) {
        const EngineVideoMode requested = EngineVideoMode::Make(width, height, 32);
        if (WindowDoesNotFit(width, height)) {
            fullscreen_ = true;
            fullscreenMode_ = requested;
            letterboxActive_ = false;
            autoFullscreen_ = true;
        }
        if (fullscreen_) {
            EngineVideoMode mode;
            // The letterbox option keeps the desktop's own mode and scales into it, so the display
            // need not change modes.
            if (letterboxOption_) {
                mode = desktopMode_;
            } else {
                std::vector<EngineVideoMode> modes;
                if (irr::video::IVideoModeList* list = fileSystemDevice_->getVideoModeList()) {
                    for (irr::s32 i = 0; i < list->getVideoModeCount(); ++i) {
                        const irr::core::dimension2du size = list->getVideoModeResolution(i);
                        modes.push_back(EngineVideoMode::Make(size.Width, size.Height,
                                                              list->getVideoModeDepth(i)));
                    }
                }
                mode = ChooseFullscreenMode(requested, desktopMode_, fullscreenMode_, width,
                                            height, modes);
            }
            // Without a known desktop there is nothing to letterbox into: the
            // screen takes the logical size.
            if (mode.width == 0 || mode.height == 0) mode = requested;
            fullscreenMode_ = mode;
            // A mode of the same size but another depth still takes the letterbox path, with scale
            // 1 and no bars.
            if (mode.SameSize(width, height) && mode.bits == 32) {
                letterboxActive_ = false;
            } else {
                letterboxActive_ = true;
                letterbox_ = ComputeLetterbox(mode, width, height);
                LogMessage(L"Selected resolution for fullscreen (%dx%d:%.2f) scale is: %.2f",
                           static_cast<int>(mode.width), static_cast<int>(mode.height),
                           static_cast<double>(mode.aspect), static_cast<double>(letterbox_.scale));
                if (letterbox_.scale <= kScaleDownLimit)
                    LogMessage(L"Scale down, try to load sd graphics");
                else if (letterbox_.scale > kScaleUpLimit)
                    LogMessage(L"Scale up, try to load hd graphics");
                scaleMode_ = ScaleModeForScale(letterbox_.scale, scaleMode_);
            }
        }
    }
    // Comes after the automatic choice so that the override wins over the scale just computed.
    if (scaleOverride_ != 0 && scaleOverride_ != scaleMode_) {
        scaleMode_ = scaleOverride_;
        LogMessage(L"Overriding graphics scale mode");
        if (scaleMode_ == SCALE_SD) LogMessage(L"Scale down, try to load sd graphics");
        if (scaleMode_ == SCALE_HD) LogMessage(L"Scale up, try to load hd graphics");
    }
    LoadAtlasIndex();

    LogMessage(L"Creating irrlicht device");
    // Each return below has to lower this again, or all later log lines stay indented.
    ++logNesting_;
    irr::SIrrlichtCreationParameters params;
    // A letterboxed screen opens at the mode's real size; Render's projection still works in
    // logical units.
    if (fullscreen_ && letterboxActive_)
        params.WindowSize = irr::core::dimension2du(fullscreenMode_.width, fullscreenMode_.height);
    else
        params.WindowSize = irr::core::dimension2du(width, height);
    params.Bits = colour16_ ? 16 : 32;
    const bool software = rendererKind_ < 0 || rendererKind_ > 2;
    // The software renderer crashes on its first triangle without a depth
    // buffer, so it always gets one.
    params.ZBufferBits = (depthBuffer_ || software) ? 16 : 0;
    params.Fullscreen = fullscreen_;
    params.Vsync = vsync_;
    params.AntiAlias = antialias_ ? 2 : 0;
    params.HighPrecisionFPU = false;
    params.EventReceiver = receiver_.get();
    // Without a host window the zero becomes a null id, on which Irrlicht creates its own window.
    params.WindowId = reinterpret_cast<void*>(static_cast<intptr_t>(hostWindow_));
    // There is no Direct3D here: the Direct3D kinds draw through OpenGL too.
    params.DriverType = software ? irr::video::EDT_BURNINGSVIDEO : irr::video::EDT_OPENGL;
    device_ = createGraphicsDevice(params);
    if (!device_) {
        LogMessage(L"Creating irrlicht device - Failed");
        --logNesting_;
        return false;
    }
    // A server without mode switching opens a window instead: the game must
    // not say full screen then.
    if (fullscreen_ && !device_->isFullscreen() && device_->getVideoDriver() &&
        device_->getVideoDriver()->getDriverType() != irr::video::EDT_NULL)
        fullscreen_ = false;
    device_->setWindowCaption(caption_.c_str());
    device_->setResizable(false);
    timer_ = device_->getTimer();
    driver_ = device_->getVideoDriver();
    if (!InitMaterials()) {
        --logNesting_;
        return false;
    }
    InitSound();
    for (IEnginePlugin* plugin : plugins_) plugin->OnDeviceCreated();
    // Restarts the clock after loading, so the first frame is not charged with the set-up time or
    // measured against a reading from the previous device.
    timer_->tick();
    previousTime_ = currentTime_ = timer_->getTime();
    frameDelta_ = 0.0f;
    cursorControl_ = device_->getCursorControl();
    LogMessage(L"Creating irrlicht device - Success");
    --logNesting_;
    return true;
}

void EngineImpl::ApplyPendingSwitch() {
    LogMessage(L"Switching to %dx%d %ls mode", static_cast<int>(screenWidth_),
               static_cast<int>(screenHeight_), fullscreen_ ? L"Fullscreen" : L"Windowed");
    ++logNesting_;
    // Cleared before the work starts, because RequestVideoMode drops requests while it is set; one
    // made by a plugin during the switch is thus kept for the next turn.
    switchPending_ = false;
    // Plugins and graphics let go while the old driver still exists, since its resources die with
    // the device. CreateDevice tells the plugins about the new one before ResumeGraphics runs.
    for (IEnginePlugin* plugin : plugins_) plugin->OnDeviceLost();
    SuspendGraphics();
    CloseDevice();
    if (CreateDevice()) {
        ResumeGraphics();
        LogMessage(L"Switching mode - Success");
        Enqueue(EngineEvent{EVENT_SYSTEM, SYSTEM_MODE_CHANGED, 0, 0, 0});
    } else {
        // A device that could not be made again ends the loop as a closed
        // window would: nothing may draw through the old one.
        CloseDevice();
        LogMessage(L"Switching mode - Failed");
    }
    --logNesting_;
}

// Runs every turn and looks the image up afresh, so a slot whose reference count has dropped to
// zero, or an index out of range, passes null instead of a stale image.
void EngineImpl::ApplyWindowCursor() {
    irr::video::IImage* image = nullptr;
    if (cursorImage_ >= 0 && cursorImage_ < kImageCapacity &&
        images_[static_cast<size_t>(cursorImage_)].refCount > 0)
        image = images_[static_cast<size_t>(cursorImage_)].image;
    setSystemCursor(image, cursorHotX_, cursorHotY_);
}
