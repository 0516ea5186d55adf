// The game's application: it owns the application modes (the game and three
// developer tools), decides each frame which one runs and routes update,
// drawing and input to it, and does what belongs to no mode: the online
// service, the wheel zoom of the world view, the software cursor, the
// frame-rate text, the content archives, the version text and saving at exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/app/VersionText.h"
#include "framework/app/engGameApp.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/engLog.h"

class AniEditor;
class DialogManager;
class Game;
class OptionsDialog;
class SpineAniView;
class WorldEditor;
class engFontRef;

// The last five log messages that passed the log's mask, oldest first; the
// crash report shows them.
extern std::vector<std::wstring> RecentLogTexts;

// Mounts the content archives "dlc*.pak" in byte order of their lower-cased
// names; an archive mounted later is searched first.
void MountDlcPaks();
// The first open dialog that is an OptionsDialog or derives from one.
OptionsDialog* FindOptionsDialog(DialogManager* manager);
// Whether "main.pak" beside the program is mounted; when not, says so in
// the log and on standard error.
bool MainArchiveMounted();
// Creates the application and runs it until the engine's loop ends. The
// process status: 0, 1 when the window could not be opened, 2 when
// "main.pak" is missing or cannot be mounted.
int RunApplication();

class TolvaneApp : public engGameApp, public ReferenceCount, public IInstance<TolvaneApp> {
public:
    enum : int {
        MODE_WORLD_EDITOR = 0,
        MODE_GAME = 1,
        MODE_ANIMATION_EDITOR = 2,
        MODE_SKELETON_VIEWER = 3,
    };

    // Keeps the recent log texts for the crash report.
    class LogListener : public engLog::Listener {
    public:
        explicit LogListener(TolvaneApp* app_) : app(app_) {}
        void OnLogMessage(const wchar_t* text, unsigned level) override;

        TolvaneApp* app;
    };

    TolvaneApp();
    TolvaneApp(const TolvaneApp&) = delete;
    TolvaneApp& operator=(const TolvaneApp&) = delete;
    ~TolvaneApp() override;

    void Init() override;
    void Shutdown() override;
    void Update(float dt) override;
    void Draw() override;
    void OnExtra() override;
    void OnPointer(int action, int b, int c) override;
    void OnKey(int key, bool down) override;
    void OnChar(int character) override;
    void OnResize() override;
    void OnPause(bool pausedByEngine) override;

    // Null without a "system" font.
    engFontRef* fontRef = nullptr;
    int mode = MODE_GAME;
    // A difference from mode is acted on at the next Update.
    int requestedMode = MODE_GAME;
    Ref<WorldEditor> worldEditor;
    // Owned by its registration as the current game.
    Game* game = nullptr;
    Ref<AniEditor> aniEditor;
    Ref<SpineAniView> spineView;
    // True: the system draws the cursor image; false: Draw draws cursorTexture.
    bool hardwareCursor = true;
    // While set, Update stops after the online service and the lobby, and
    // pointer, key and character input is dropped.
    bool paused = false;
    // Set once the window has had the focus; only then does losing it pause.
    bool hadFocus = false;
    // 0 when no zoom glide runs.
    float zoomTarget = 0.0f;
    // +1 zooming in, -1 out, 0 none.
    int8_t zoomDirection = 0;
    int cursorTexture = IEngine::INVALID_HANDLE;

private:
    void ChangeMode(int requested);
    void ZoomStep(float dt);
    // Loads "gfx/ui/cursor" as the window cursor; the engine keeps its own
    // reference to the image.
    void SetCursorFromImage();
};
