/*
 * Runs the program's top level: it checks the data archive, connects shared hooks to the game's
 * objects, and passes frames, drawing and input to the game or to one of three tools. The value of
 * mode picks the receiver. Keys only set requestedMode, and the next unpaused Update makes the
 * change, so no object is replaced inside its own input handler. Zooming works alike: OnPointer
 * sets zoomTarget and zoomDirection, and Update moves towards them through ZoomStep. While paused,
 * input is dropped, but the online service and the lobby go on.
 */
#include "app/TolvaneApp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Platform.h"
#include "data/GameSettings.h"
#include "data/Scale.h"
#include "app/OnlineService.h"
#include "app/Profile.h"
#include "framework/core/DrawHelper.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/RatePromptSettings.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/TextHelpers.h"
#include "framework/core/engLog.h"
#include "framework/app/VersionText.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/ZoomDetail.h"
#include "framework/media/SpineWorldView.h"
#include "framework/media/engFont.h"
#include "framework/ui/DeviceClass.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "session/AnimationEntity.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "session/ProfileAccess.h"
#include "tools/AniEditor.h"
#include "tools/SpineAniView.h"
#include "tools/WorldEditor.h"
#include "ui/OptionsDialog.h"
#include "ui/SpineLayoutManager.h"
#include "world/World.h"

// The newest log lines, oldest first, filled by LogListener and held to five.
std::vector<std::wstring> RecentLogTexts;

namespace {

// Key codes as OnKey receives them; a letter has the code of its capital.
constexpr int KEY_A = 65;
constexpr int KEY_M = 77;
constexpr int KEY_S = 83;
constexpr int KEY_F9 = 120;

// The mode's update never sees a longer step than this.
constexpr float MAX_MODE_STEP = 0.06f;
constexpr float MIN_ZOOM = 0.3f;
constexpr float MAX_ZOOM = 1.8f;
// A higher floor for wheel zooming on a biome level, in place of MIN_ZOOM.
constexpr float MIN_BIOME_ZOOM = 0.41f;
// The two factors are reciprocal, so one notch out and one notch in bring back the same zoom.
constexpr float WHEEL_OUT = 0.9f;
constexpr float WHEEL_IN = 1.1111112f;  // 1 / 0.9
// Limits for the change of zoom in one frame. The lower one makes a glide arrive, since its step
// shrinks with the distance left.
constexpr float MIN_ZOOM_STEP = 0.003f;
constexpr float MAX_ZOOM_STEP = 0.1f;
// A glide further than this from its target draws without forced detail.
constexpr float DETAIL_DISTANCE = 0.05f;
constexpr size_t RECENT_LOG_LINES = 5;

// From here on plain, warning, error, critical and internal lines reach the
// log: debug lines stay out, but a player's log must say why something failed.
constexpr uint32_t RUNNING_LOG_MASK = engLog::LEVEL_PLAIN | engLog::LEVEL_WARNING | engLog::LEVEL_ERROR |
                                      engLog::LEVEL_CRITICAL | engLog::LEVEL_INTERNAL;
constexpr int MESSAGE_DEVELOPER = 16;

const wchar_t* const CURSOR_IMAGE = L"gfx/ui/cursor";
const wchar_t* const MAIN_ARCHIVE = L"main.pak";
// Differs from the 1 that RunApplication returns when Run fails.
constexpr int EXIT_NO_DATA = 2;

// Models of old handheld devices that get the sd art.
const char* const SMALL_DEVICES[] = {"iPad2", "iPod", "iPhone3", "iPhone4", "iPad1", "iPhone2"};

int8_t Sign(float value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }

float ClampZoom(float z) { return std::min(std::max(z, MIN_ZOOM), MAX_ZOOM); }

}  // namespace

void MountDlcPaks() {
    std::vector<std::string> found;
    FileSystemHelper::Instance()->ListFiles(found, "dlc*.pak");
    std::vector<std::string> names;
    for (std::string& name : found) {
        // Lower case comes first, so that the prefix test and the sorting do not depend on how a
        // file name is written.
        StringToLower(name);
        if (name.compare(0, 3, "dlc") == 0) names.push_back(name);
    }
    // The sorting makes the mount order independent of the order in which the folder lists its
    // files. It compares text, so "dlc10.pak" comes before "dlc2.pak".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) FileSystemHelper::Instance()->MountArchive(name);
}

// Gives the first options dialog among the manager's dialogs, or null when there is none or no
// manager.
OptionsDialog* FindOptionsDialog(DialogManager* manager) {
    if (!manager) return nullptr;
    for (Dialog* dialog : manager->dialogs)
        if (auto* options = dynamic_cast<OptionsDialog*>(dialog)) return options;
    return nullptr;
}

bool MainArchiveMounted() {
    // The engine mounted it as it started; asking again mounts nothing new
    // and answers whether it holds.
    if (g_Engine && g_Engine->AddArchive(MAIN_ARCHIVE, nullptr)) return true;
    std::error_code error;
    // The overload with an error code does not throw; a failed query counts as a missing archive.
    const bool present = std::filesystem::exists(MAIN_ARCHIVE, error);
    const std::string why = present ? "cannot be read (it is damaged or not an archive)" : "is missing";
    engLog* log = engLog::Instance();
    log->Write(engLog::Message(engLog::LEVEL_CRITICAL,
                               "The data archive 'main.pak' beside the program " + why + ", the program ends"));
    const std::string logPath =
        TextConverter::Instance()->WideToUtf8(EngineNormalPath(log->GetPath()).c_str());
    // The reason also goes to the error stream, with the log's path, for a player who starts the
    // program from a terminal.
    std::fprintf(stderr, "Tolvane: its data archive \"main.pak\" beside the program %s; reinstall the game. The log: %s\n",
                 why.c_str(), logPath.c_str());
    return false;
}

// Returns the process's exit code: 0 after a normal run, 1 when Run reports failure and 2 without
// the data archive. The archive is tested after the application is constructed but before Run.
int RunApplication() {
    TolvaneApp* app = new TolvaneApp();
    // The process ends with the application alive, so code that runs at exit
    // still finds it; only the singleton's own reference is given back then.
    app->AddReference();
    // Without its data the program would open a black window and run on.
    if (!MainArchiveMounted()) return EXIT_NO_DATA;
    return app->Run() ? 0 : 1;
}

void TolvaneApp::LogListener::OnLogMessage(const wchar_t* text, unsigned) {
    RecentLogTexts.emplace_back(text ? text : L"");
    // The sixth line pushes out the oldest, so the list never stays longer than five.
    if (RecentLogTexts.size() > RECENT_LOG_LINES) RecentLogTexts.erase(RecentLogTexts.begin());
}

// The hooks let lower layers ask the game's objects without knowing their types. Each looks up its
// object when it is called, not here, so a world that is made or replaced later is found too.
TolvaneApp::TolvaneApp() : engGameApp(GetVersionTextWide().c_str()) {
    // Lives as long as the log: never removed.
    engLog::Instance()->AddListener(new LogListener(this));
    // Mip-mapped pictures choose their level by the world's zoom.
    g_ZoomDetail.showFineDetail = [] { return Scale::Instance()->ShowFineDetail(); };
    g_ZoomDetail.showDetail = [] { return Scale::Instance()->ShowDetail(); };
    g_ZoomDetail.isDetailReduced = [] { return Scale::Instance()->IsDetailReduced(); };
    // Skeletons drawn into the world take its zoom and view; their light
    // stays white until the world's lighting answers.
    g_SpineWorldView.zoom = [] { return Scale::Instance()->GetZoom(); };
    // Without a world the view position is the default vector.
    g_SpineWorldView.viewPosition = [] { return CurrentWorld ? CurrentWorld->scroll : vec2<float>(); };
    // Dialogs choose their phone layouts by the settings' device class.
    g_DeviceClass.usesPhoneLayouts = [] { return GameSettings::Instance()->UsesPhoneLayouts(); };
    // The game's profile steps reach the profile through these.
    g_ProfileAccess.load = [] {
        // The order matters: LoadSettings finds the version and the section offsets that Load
        // reads by. Neither result is passed on, so the caller can't learn of a failure from this
        // hook.
        Profile* profile = Profile::Instance();
        profile->LoadSettings();
        profile->Load();
    };
    g_ProfileAccess.save = [] { return Profile::Instance()->Save(); };
    // This hook and those like it hand out the address of a member, so changes made through it act
    // on the profile directly and are stored at its next save.
    g_ProfileAccess.farmAnimalKinds = [] { return &Profile::Instance()->farmAnimalKinds; };
    g_ProfileAccess.pendingWorkers = [] { return &Profile::Instance()->pendingWorkers; };
    g_ProfileAccess.metCreatures = [] { return &Profile::Instance()->metCreatures; };
    g_ProfileAccess.currentSlot = [] { return &Profile::Instance()->currentSlot; };
    g_ProfileAccess.gameNumber = [] { return &Profile::Instance()->gameNumber; };
    g_ProfileAccess.HasGameFile = [](int n) { return Profile::HasGameFile(n); };
    g_ProfileAccess.usedRooms = [] { return &Profile::Instance()->usedRooms; };
    g_ProfileAccess.addSavedResource = [](int index, int amount) { Profile::Instance()->AddSavedResource(index, amount); };
    g_ProfileAccess.shopSpent = [] { return &Profile::Instance()->shopSpent; };
    g_ProfileAccess.moneyTopUp = [] { return Profile::Instance()->moneyTopUp; };
    g_ProfileAccess.refreshLevelState = [] { Profile::Instance()->RefreshLevelState(); };
    g_ProfileAccess.playTime = [] { return Profile::Instance()->playTime; };
    g_ProfileAccess.addPlayTime = [](float seconds) { Profile::Instance()->playTime += seconds; };
    g_ProfileAccess.suppressTutorial = [] { Profile::Instance()->skipTutorial = true; };
    // Returns the switch itself, not its value, so the caller can also set it.
    g_ProfileAccess.tutorialSwitch = [](bool important) {
        Profile* profile = Profile::Instance();
        return important ? &profile->skipImportantTutorial : &profile->skipTutorial;
    };
    // Appends to out without clearing it; records already there stay.
    g_ProfileAccess.packageTable = [](std::vector<std::pair<int32_t, int32_t>>& out) {
        for (const Profile::SavedResource& record : Profile::Instance()->savedResources)
            out.emplace_back(record.index, record.amount);
    };
    GameSettings* settings = GameSettings::Instance();
    if (settings->IsMobileDevice() && g_Engine) {
        const char* model = g_Engine->GetDeviceModel();
        if (model) {
            for (const char* small : SMALL_DEVICES) {
                // A part of the model text is enough, so "iPhone3" also matches "iPhone3,1". The
                // first match ends the search.
                if (std::strstr(model, small)) {
                    g_Engine->SetScaleMode(IEngine::SCALE_SD);
                    break;
                }
            }
        }
    }
}

TolvaneApp::~TolvaneApp() {
    spineView.Reset();
    aniEditor.Reset();
    worldEditor.Reset();
}

// The order counts: the settings apply first, the log mask is set before the online service starts
// so that its lines reach the log, and the add-on archives are mounted before fonts and pictures
// are loaded.
void TolvaneApp::Init() {
    GameSettings::Instance()->Apply();
    // The constructor may have chosen this mode for a small device.
    if (g_Engine && g_Engine->GetScaleMode() == IEngine::SCALE_SD) TexelInsetScale = 2.0f;
    engLog::Instance()->mask = RUNNING_LOG_MASK;
    StartOnlineService();
    RatePromptSettings::HandTextsToEngine();
    MountDlcPaks();

    FontRegistry* fonts = FontRegistry::Instance();
    fonts->Load();
    // An unknown name gives the default font: only a font so described counts.
    engFont* system = fonts->GetFont("system");
    if (system && Platform::string_compare(system->GetDescription(), "system", false) == 0) {
        // Held by the application from here on, so that the font stays loaded for the text it
        // draws.
        fontRef = system->CreateRef();
        fontRef->SetColor(255, 255, 255, 255);
    }

    if (g_Engine) {
        // The same picture is prepared twice: as the engine's cursor, and as a texture that Draw
        // uses when the software cursor is on.
        SetCursorFromImage();
        cursorTexture = g_Engine->LoadTexture(CURSOR_IMAGE, 0);
    }
    // Update calls ChangeMode only when the requested mode differs, so the starting mode must be
    // built here.
    ChangeMode(mode);
}

// Uses g_Engine without a test; both callers check it first.
void TolvaneApp::SetCursorFromImage() {
    const int image = g_Engine->LoadImage(CURSOR_IMAGE);
    g_Engine->SetCursorImage(image, 0, 0);
    // The cursor took its own reference; ours would leak an image slot per
    // switch back to the hardware cursor.
    if (image != IEngine::INVALID_HANDLE) g_Engine->DropImage(image);
}

// Only builds and releases objects; Update sets mode after the call. Going to a tool keeps the
// game object alive, while going to the game always makes a new one. An unknown number changes
// nothing.
void TolvaneApp::ChangeMode(int requested) {
    switch (requested) {
        case MODE_WORLD_EDITOR:
            spineView.Reset();
            aniEditor.Reset();
            worldEditor = new WorldEditor();
            worldEditor->Init();
            break;
        case MODE_GAME:
            worldEditor.Reset();
            aniEditor.Reset();
            spineView.Reset();
            // Replaces, and so releases, any earlier game.
            game = new Game();
            break;
        case MODE_ANIMATION_EDITOR:
            worldEditor.Reset();
            spineView.Reset();
            aniEditor = new AniEditor();
            break;
        case MODE_SKELETON_VIEWER:
            worldEditor.Reset();
            aniEditor.Reset();
            spineView = new SpineAniView();
            break;
        default: break;
    }
}

void TolvaneApp::Update(float dt) {
    // The service and the lobby come before the pause test, so results and network traffic are
    // still handled while the game is paused.
    ProcessOnlineService();
    LobbyInstance::Instance()->GetLobby()->Update(dt);
    if (paused) return;
    // A zoomTarget of 0 means that no glide is running; real targets are never below MIN_ZOOM.
    if (zoomTarget != 0.0f) ZoomStep(dt);
    // After a frame of half a second the mode still advances by only 0.06 seconds, so a hitch
    // slows the game down instead of making it jump.
    const float step = std::min(dt, MAX_MODE_STEP);
    // Done before the switch below, so the new mode gets its first update in the same frame.
    if (requestedMode != mode) {
        ChangeMode(requestedMode);
        mode = requestedMode;
    }
    switch (mode) {
        case MODE_WORLD_EDITOR:
            if (worldEditor) worldEditor->Update(step);
            break;
        case MODE_GAME:
            if (game) game->Update(step);
            break;
        case MODE_ANIMATION_EDITOR:
            if (aniEditor) aniEditor->Update(step);
            break;
        case MODE_SKELETON_VIEWER:
            if (spineView) spineView->Update(step);
            break;
        default: break;
    }
}

// One step of the zoom glide, with the frame's own (uncapped) time.
void TolvaneApp::ZoomStep(float dt) {
    Scale* scale = Scale::Instance();
    const float current = scale->factors[Scale::FREE_ZOOM];
    // The direction stays fixed for the whole glide, so that passing the target can be told from
    // not having reached it.
    if (zoomDirection == 0) zoomDirection = Sign(zoomTarget - current);
    float next;
    if ((zoomDirection < 0 && current <= zoomTarget) ||
        (zoomDirection > 0 && current >= zoomTarget) || zoomDirection == 0) {
        // At or beyond the target the zoom lands exactly on it, and the zeros end the glide.
        next = zoomTarget;
        zoomTarget = 0.0f;
        zoomDirection = 0;
    } else {
        // The step is proportional to the distance left, so the glide slows as it nears the
        // target. From 1.0 to 1.5 with a dt of 0.016 it is 0.5 * 0.016 * 5 = 0.04. At 1.499 the
        // raw step would be 0.00008, so 0.003 is used; that passes the target, and the next call
        // lands on 1.5.
        float step = (zoomTarget - current) * dt * 5.0f;
        if (step > 0.0f)
            step = std::min(std::max(step, MIN_ZOOM_STEP), MAX_ZOOM_STEP);
        else
            step = std::min(std::max(step, -MAX_ZOOM_STEP), -MIN_ZOOM_STEP);
        next = current + step;
    }
    next = ClampZoom(next);
    // Makes the free zoom the active factor, in case a different one was selected.
    scale->index = Scale::FREE_ZOOM;
    scale->factors[Scale::FREE_ZOOM] = next;
    if (std::fabs(zoomTarget - next) > DETAIL_DISTANCE) scale->forceDetail = false;

    // The point under the pointer stays where it is.
    if (CurrentWorld) {
        const engInput* input = engInput::Instance();
        const float px = static_cast<float>(input->pointer.x);
        const float py = static_cast<float>(input->pointer.y);
        const vec2<float> scroll = CurrentWorld->scroll;
        // Keeps pointer / zoom - scroll the same on both axes. With the pointer at 600, a scroll
        // of 100 and a zoom going from 1.0 to 1.2, the new scroll is 100 - 600 + 500 = 0: 600 -
        // 100 and 500 - 0 are both 500. This needs the zoom before and after the step, hence
        // current is read at the top.
        CurrentWorld->SetScroll(scroll.x - px / current + px / next,
                                scroll.y - py / current + py / next);
    }
}

void TolvaneApp::Draw() {
    if (!g_Engine) return;
    // The screen is filled with black first, so nothing of the last frame shows where the mode
    // draws nothing.
    g_Engine->SetColor(0, 0, 0, 255);
    DrawHelper::Instance()->FillRect(screenSize[0], screenSize[1]);

    switch (mode) {
        case MODE_WORLD_EDITOR:
            if (worldEditor) worldEditor->Draw();
            break;
        case MODE_GAME:
            if (game) game->Draw();
            break;
        case MODE_ANIMATION_EDITOR:
            if (aniEditor) aniEditor->Draw();
            break;
        case MODE_SKELETON_VIEWER:
            if (spineView) spineView->Draw();
            break;
        default: break;
    }

    if (!FreeCameraMode && GameSettings::Instance()->showFps) {
        g_Engine->SetColor(255, 255, 255, 255);
        const FontRegistry* fonts = FontRegistry::Instance();
        // The first registered font serves for the counter, and the default font when none is
        // registered.
        engFont* font = fonts->fonts.empty() ? fonts->defaultFont : fonts->fonts.front();
        // Drawing needs the font's glyph page; only the system font is loaded
        // by the app's own reference.
        if (font && font->Load()) {
            std::string text = "%1";
            FormatArgInt(text, g_Engine->GetIntValue(IEngine::VALUE_FPS));
            font->Draw(vec2<float>(0.0f, 0.0f), text.c_str());
        }
    }

    // Drawn last, so that the software cursor lies above everything else.
    if (!hardwareCursor) {
        const engInput* input = engInput::Instance();
        g_Engine->SetColor(255, 255, 255, 255);
        g_Engine->DrawTexture(cursorTexture, static_cast<float>(input->pointer.x),
                              static_cast<float>(input->pointer.y), 0);
    }
}

void TolvaneApp::OnPointer(int action, int b, int c) {
    if (paused) return;
    if (WorldZoomEnabled) {
        Scale* scale = Scale::Instance();
        if (action == IEngine::MOUSE_WHEEL && g_Engine &&
            g_Engine->GetIntValue(IEngine::VALUE_DEVICE_CLASS) == 0) {
            // During a glide the new notches build on its target, not on the zoom reached so far,
            // so turning the wheel quickly adds up.
            const float base = zoomTarget != 0.0f ? zoomTarget : scale->factors[Scale::FREE_ZOOM];
            float z = base;
            // Once past the limit in the wheel's direction, further notches
            // cannot change the clamped result.
            const long long notches = c < 0 ? -static_cast<long long>(c) : c;
            // Three notches out from 1.0 give 0.9 * 0.9 * 0.9 = 0.729. The limit is tested before
            // each multiplication, so z can end one factor beyond it, and the clamp below corrects
            // that.
            for (long long i = 0; i < notches; ++i) {
                if (c < 0) {
                    if (z < MIN_ZOOM) break;
                    z *= WHEEL_OUT;
                } else {
                    if (z > MAX_ZOOM) break;
                    z *= WHEEL_IN;
                }
            }
            z = ClampZoom(z);
            // Applied after the clamp, so that on a biome level 0.41 takes the place of the lower
            // 0.3.
            if (mode == MODE_GAME && game && game->IsBiomeLevel()) z = std::max(z, MIN_BIOME_ZOOM);
            zoomTarget = z;
            // When the limits leave z equal to base this is 0, and ZoomStep works out the
            // direction from the current zoom.
            zoomDirection = Sign(z - base);
        } else if (action == IEngine::MOUSE_MIDDLE_DOWN) {
            // The middle button glides back to the normal zoom of 1.
            zoomTarget = 1.0f;
            zoomDirection = Sign(1.0f - scale->factors[Scale::FREE_ZOOM]);
        }
    }
    // The mode gets the event as well, even one that has just changed the zoom.
    switch (mode) {
        case MODE_WORLD_EDITOR:
            if (worldEditor) worldEditor->OnPointer(action, b, c);
            break;
        case MODE_GAME:
            if (game) game->OnPointer(action, b, c);
            break;
        case MODE_ANIMATION_EDITOR:
            if (aniEditor) aniEditor->OnPointer(action, b, c);
            break;
        case MODE_SKELETON_VIEWER:
            if (spineView) spineView->OnPointer(action, b, c);
            break;
        default: break;
    }
}

void TolvaneApp::OnKey(int key, bool down) {
    if (paused) return;
    if (down) {
        // The modifiers are those of the previous key event: the input state
        // takes this one after the application.
        const engInput* input = engInput::Instance();
        // The game object survives a change to a tool, so this can also be asked while the
        // skeleton viewer is open. Without a game it is false.
        const bool mainMenuPending = game && game->mode == GameMode::MainMenuPending;
        switch (key) {
            case KEY_A:
                // Ctrl+A works only from the game and while the main menu is pending.
                if (input->control && mode == MODE_GAME && mainMenuPending)
                    requestedMode = MODE_ANIMATION_EDITOR;
                break;
            case KEY_M:
                // Alt+M goes to the world editor from the other modes and from there back to the
                // game, which ChangeMode then makes anew.
                if (input->alt)
                    requestedMode = mode == MODE_WORLD_EDITOR ? MODE_GAME : MODE_WORLD_EDITOR;
                break;
            case KEY_S:
                // Ctrl+S switches between the game and the skeleton viewer, both ways only while
                // the main menu is pending.
                if (input->control && (mode == MODE_GAME || mode == MODE_SKELETON_VIEWER) &&
                    mainMenuPending)
                    requestedMode = mode == MODE_GAME ? MODE_SKELETON_VIEWER : MODE_GAME;
                break;
            case KEY_F9:
                // Changes who draws the pointer: the engine's own cursor, or Draw with the texture
                // loaded in Init.
                hardwareCursor = !hardwareCursor;
                if (hardwareCursor) {
                    Messager::Instance()->AddMessage(-1, "Switch to hardware cursor.",
                                                     MESSAGE_DEVELOPER);
                    if (g_Engine) {
                        g_Engine->ShowCursor(true);
                        SetCursorFromImage();
                    }
                } else {
                    Messager::Instance()->AddMessage(-1, "Switch to software cursor.",
                                                     MESSAGE_DEVELOPER);
                    if (g_Engine) {
                        // The engine's cursor gives up its picture and is hidden, or two pointers
                        // would show.
                        g_Engine->SetCursorImage(IEngine::INVALID_HANDLE, 0, 0);
                        g_Engine->ShowCursor(false);
                    }
                }
                break;
            default: break;
        }
    }
    // The mode receives each key too, including the shortcuts above and releases. It is still the
    // old mode here, because a request takes effect in Update.
    switch (mode) {
        case MODE_WORLD_EDITOR:
            if (worldEditor) worldEditor->OnKey(key, down);
            break;
        case MODE_GAME:
            if (game) game->OnKey(key, down);
            break;
        case MODE_ANIMATION_EDITOR:
            if (aniEditor) aniEditor->OnKey(key, down);
            break;
        case MODE_SKELETON_VIEWER:
            if (spineView) spineView->OnKey(key, down);
            break;
        default: break;
    }
}

// Typed characters go only to the world editor and the game; the other two tools get none.
void TolvaneApp::OnChar(int character) {
    if (paused) return;
    if (mode == MODE_WORLD_EDITOR && worldEditor) worldEditor->OnChar(character);
    if (mode == MODE_GAME && game) game->OnChar(character);
}

void TolvaneApp::OnPause(bool pausedByEngine) {
    // Once set this stays true, so every later loss of focus can pause the game.
    if (!pausedByEngine) hadFocus = true;
    // A window that never had the focus (no window manager gives it any)
    // reports a loss on the engine's first turn: the game runs on there.
    paused = GameSettings::Instance()->pauseOnFocusLost && pausedByEngine && hadFocus;
    // A network game never pauses.
    if (Game::Instance()->IsNetworkGame()) paused = false;
}

void TolvaneApp::OnResize() {
    // Dialogs and layouts are fitted again only once a game has been made.
    if (!game) return;
    DialogManager* dialogs = DialogManager::Instance();
    dialogs->RelayoutAll();
    SpineLayoutManager::Instance()->Rescale();
    // An open options dialog is laid out after the general pass, so that its fullscreen layout is
    // the one that stays.
    if (OptionsDialog* options = FindOptionsDialog(dialogs)) options->ShowFullscreen();
}

// Saves the running game and the settings but stops nothing, so play can go on afterwards. In a
// tool mode only the settings are saved.
void TolvaneApp::OnExtra() {
    if (mode == MODE_GAME && game) game->SaveGameFile();
    GameSettings::Instance()->Save();
}

// The lobby is left while the online service still exists, and the game and settings are saved
// next. StopOnlineService comes last because it destroys the service.
void TolvaneApp::Shutdown() {
    LobbyInstance::Instance()->GetLobby()->Leave();
    if (mode == MODE_GAME && game) game->SaveGameFile();
    GameSettings::Instance()->Save();
    StopOnlineService();
}
