/*
 * Runs the main menu as a chain of click, push animation and end callback. Open gives the skeleton
 * buttons to SpineLayoutManager, OnButton only starts animations on them by key, and the callbacks
 * then set result, open the slot dialog, open a page or quit. The layout's listener draws each
 * skeleton with its anchor object. The manager's buttons hold plain pointers to this dialog and
 * its layout objects, so the destructor takes them out.
 */
#include "ui/StartDialog.h"

#include <algorithm>

#include "data/GameSettings.h"
#include "framework/app/VersionText.h"
#include "framework/core/AppContext.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/SharedNames.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TaggedValue.h"
#include "framework/core/engLocal.h"
#include "framework/core/engLog.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SpineRuntime.h"
#include "framework/media/engFont.h"
#include "framework/ui/engLayoutRequest.h"
#include "session/Game.h"
#include "session/GameSaves.h"
#include "session/ProfileAccess.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "ui/SpineButton.h"
#include "ui/SpineLayoutManager.h"

namespace {

// Phones lay the menu out for a screen 1080 pixels high.
constexpr float PHONE_DESIGN_HEIGHT = 1080.0f;
constexpr float PHONE_MIN_SCALE = 0.6f;
constexpr float PHONE_MENU_FACTOR = 1.2f;
// Where the "menu" object keeps the scale its layout file gave it, so that
// laying out again never enlarges it twice.
constexpr int AUTHORED_SCALE_PROPERTY = static_cast<int>(NameHash("start_menu_authored_scale"));

bool UsesPhoneLayouts() { return GameSettings::Instance()->UsesPhoneLayouts(); }

const char* LayoutName() { return UsesPhoneLayouts() ? "start_ios" : "start"; }

vec2<float> ScreenSize() {
    if (!g_AppContext) return vec2<float>();
    const int* screen = g_AppContext->GetScreenSize();
    return vec2<float>(static_cast<float>(screen[0]), static_cast<float>(screen[1]));
}

bool Is(const HashStringBase<32>* animation, const HashStringBase<32>& name) {
    return animation && SpineNamesMatch(*animation, name);
}

void Log(const std::string& text) { engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, text)); }

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const std::string head(prefix);
    return text.size() > head.size() && StringCompareNoCase(text.substr(0, head.size()), head) == 0;
}

bool IsWebOrMailAddress(const std::string& address) {
    for (const char c : address)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://") ||
           StartsWithNoCase(address, "mailto:");
}

}  // namespace

// ---- Listener -----------------------------------------------------------------------

bool StartDialog::ItemDrawListener::DrawObject(engLayoutObject* object, bool before) {
    // The call before the object only answers whether it is visible; the skeleton is drawn in the
    // call after it.
    if (before) return object->GetFlag(engLayoutObject::FLAG_VISIBLE);
    if (g_Engine) g_Engine->SetColor(255, 255, 255, 255);
    // A drawn skeleton gives true even when its anchor object is itself hidden.
    if (SpineLayoutManager::Instance()->DrawButtonFor(object)) return true;
    return object->GetFlag(engLayoutObject::FLAG_VISIBLE);
}

// ---- Life ---------------------------------------------------------------------------

StartDialog::StartDialog() : Dialog(true, std::string()) {
    // Its own phone layout, never the base's "_iphone" variant.
    layoutName = LayoutName();
    layout = new engLayout();
    layout->Load(layoutName);
    layout->SetListener(new ItemDrawListener(layout, this));
    // Must follow Load, because it looks up the "menu" object. Called from a constructor, it runs
    // this class's version, not an override in a derived class.
    Relayout();
}

StartDialog::~StartDialog() {
    Render* render = Render::Instance();
    std::fill(std::begin(render->disabled), std::end(render->disabled), false);
    // Done while the layout still exists. Removing a key that is not held does nothing, which
    // covers devices where no quit button was made.
    SpineLayoutManager* buttons = SpineLayoutManager::Instance();
    buttons->Remove(KEY_MAIN);
    buttons->Remove(KEY_QUIT);
    buttons->Remove(KEY_SOCIAL);
}

void StartDialog::Open() {
    Dialog::Open();
    // "continue" stands for the single save of old versions.
    const int32_t* planet = g_ProfileAccess.gameNumber ? g_ProfileAccess.gameNumber() : nullptr;
    const bool oldSave = planet && g_ProfileAccess.HasGameFile && g_ProfileAccess.HasGameFile(*planet);
    if (layout) {
        layout->ThrowRequest(engLayoutRequest::KIND_VISIBLE, "continue", TaggedValue::FromBool(oldSave));
        layout->ThrowRequest(engLayoutRequest::KIND_VISIBLE, "play", TaggedValue::FromBool(!oldSave));
    }
    Sounds::Instance()->startupSilence = 0.0f;
    PlayInterfaceSound("main_menu_gear");

    // The manager holds the buttons; the menu addresses them by key only.
    SpineLayoutManager* manager = SpineLayoutManager::Instance();
    // A name the layout lacks gives a null anchor. Such a button is still advanced and still
    // reports its ends, but it is never drawn, since DrawButtonFor refuses a null object.
    auto anchor = [this](const char* var) { return layout ? layout->FindObject(var) : nullptr; };
    // Add swaps out a button already held under the key, so opening the menu again starts with a
    // fresh skeleton.
    SpineButton* main = manager->Add(KEY_MAIN.c_str(), new SpineButton(anchor("menu"), "main_menu"));
    main->SetEndCallback(this, &StartDialog::OnMainAnimationEnd);
    main->Play(0.0f, ANI_OCCURRENCE, false);
    if (GameSettings::Instance()->IsDesktopDevice()) {
        SpineButton* quit = manager->Add(KEY_QUIT.c_str(), new SpineButton(anchor("quit_menu"), "menu_goblin"));
        quit->SetEndCallback(this, &StartDialog::OnQuitAnimationEnd);
        // Play leaves the new button inactive until the delay runs out, so it is not drawn for the
        // first two seconds.
        quit->Play(SIDE_BUTTON_DELAY, ANI_OCCUR, false);
    }
    SpineButton* social = manager->Add(KEY_SOCIAL.c_str(), new SpineButton(anchor("twit_face"), "menu_twit_face"));
    social->SetEndCallback(this, &StartDialog::OnSocialAnimationEnd);
    social->Play(SIDE_BUTTON_DELAY, ANI_OCCUR, false);
}

void StartDialog::OnActivate() {
    shown = true;
    PlayInterfaceSound("main_menu_gear");
    SpineLayoutManager* manager = SpineLayoutManager::Instance();
    // These start again only because other names have become current since, such as a push or
    // "disapier"; a name that is still current is ignored. Where no quit button was made, its call
    // does nothing.
    manager->Play(KEY_MAIN, ANI_OCCURRENCE, false, 0.0f);
    manager->Play(KEY_QUIT, ANI_OCCUR, false, SIDE_BUTTON_DELAY);
    manager->Play(KEY_SOCIAL, ANI_OCCUR, false, SIDE_BUTTON_DELAY);
    // Clears the last choice, so that a menu shown again does not report it a second time.
    result = 0;
}

// ---- Frame --------------------------------------------------------------------------

int StartDialog::Update(float dt) { return Dialog::Update(dt); }

int StartDialog::OnButton(const engLayoutRequest& event) {
    // The release counts only while the pointer is still over the object, so dragging off it
    // cancels the click.
    if (!event.IsUnclick() || !event.sender || !event.sender->IsHovered()) return 0;
    SpineLayoutManager* manager = SpineLayoutManager::Instance();
    if (event.IsFrom("options")) {
        PlayInterfaceSound("main_menu_button");
        // The choice itself is made in OnMainAnimationEnd. A second click on the same area does
        // not restart the push, and a click on another area before the end replaces it, so the
        // later choice is the one acted on.
        manager->Play(KEY_MAIN, ANI_RIGHT_PUSH, false, 0.0f);
        HideSideButtons();
    } else if (event.IsFrom("facebook")) {
        // The menu stays open for this choice, so the side buttons are not hidden.
        manager->Play(KEY_SOCIAL, ANI_F_PUSH, false, 0.0f);
    } else if (event.IsFrom("twitter")) {
        manager->Play(KEY_SOCIAL, ANI_T_PUSH, false, 0.0f);
    } else if (event.IsFrom("quit")) {
        manager->Play(KEY_QUIT, ANI_GOBLIN_PUSH, false, 0.0f);
    } else if (event.IsFrom("go")) {
        PlayInterfaceSound("main_menu_button");
        manager->Play(KEY_MAIN, ANI_CENTRE_PUSH, false, 0.0f);
        HideSideButtons();
    } else if (event.IsFrom("choose")) {
        PlayInterfaceSound("main_menu_button");
        manager->Play(KEY_MAIN, ANI_LEFT_PUSH, false, 0.0f);
        HideSideButtons();
    }
    return 0;
}

void StartDialog::HideSideButtons() {
    SpineLayoutManager* manager = SpineLayoutManager::Instance();
    // A zero delay also cancels an appearance still waiting: after a click one second into the
    // menu, "disapier" starts at once and the scheduled "occur" never comes.
    manager->Play(KEY_QUIT, ANI_DISAPPEAR, false, 0.0f);
    manager->Play(KEY_SOCIAL, ANI_DISAPPEAR, false, 0.0f);
}

void StartDialog::OnMainAnimationEnd(HashStringBase<32>* animation) {
    if (Is(animation, ANI_CENTRE_PUSH)) {
        // Without a slot hook the value is -1, which fails the range check below, so the table is
        // not read again for it.
        const int32_t slot = g_ProfileAccess.currentSlot ? *g_ProfileAccess.currentSlot() : -1;
        GameSaves* saves = GameSaves::Instance();
        // A game saved since the table was read is found by reading it again.
        if (slot >= 0 && slot < GameSaves::SLOT_COUNT && !saves->HasSave(slot)) saves->Refresh();
        if (saves->HasSave(slot)) {
            // With a save in the slot the dialog only reports the choice through result; without
            // one the menu hides and the player is sent to choose a slot.
            result = static_cast<int>(HASH_OK);
            return;
        }
        shown = false;
        Game::Instance()->OpenSelectSlotDialog();
    } else if (Is(animation, ANI_LEFT_PUSH)) {
        // The menu stays hidden until OnActivate sets shown again.
        shown = false;
        Game::Instance()->OpenSelectSlotDialog();
    } else if (Is(animation, ANI_RIGHT_PUSH)) {
        result = static_cast<int>(HASH_OPTIONS);
    }
}

void StartDialog::OnQuitAnimationEnd(HashStringBase<32>* animation) {
    if (Is(animation, ANI_GOBLIN_PUSH)) {
        if (g_Engine) g_Engine->Quit();
    } else if (Is(animation, ANI_OCCUR)) {
        // After appearing, the goblin idles in a loop. The loop's first end also arrives here,
        // matches neither name and changes nothing.
        SpineLayoutManager::Instance()->Play(KEY_QUIT, ANI_MAIN, true, 0.0f);
    }
}

void StartDialog::OnSocialAnimationEnd(HashStringBase<32>* animation) {
    // The names are tested before the Play at the end of this method, because animation points at
    // the button's current name and that call empties it.
    if (Is(animation, ANI_F_PUSH)) {
        OpenSocialPage(g_SocialPages.first, "f_push");
    } else if (Is(animation, ANI_T_PUSH)) {
        const bool russian = StringCompareNoCase(engLocal::Instance()->language, "russian") == 0;
        OpenSocialPage(russian ? g_SocialPages.secondRussian : g_SocialPages.second, "t_push");
    }
    // The button rests on its last pose; "occur" may start again later.
    SpineLayoutManager::Instance()->Play(KEY_SOCIAL, HashStringBase<32>(), false, 0.0f);
}

// ---- Drawing and layout ---------------------------------------------------------------

std::string StartDialog::VersionLabel() {
    std::string label = "v %1";
    FormatArg(label, ReadVersionString());
    return label;
}

void StartDialog::Draw() {
    Dialog::Draw();
    FontRegistry* fonts = FontRegistry::Instance();
    // Takes the first registered font and falls back to the default one only when none is
    // registered.
    engFont* font = fonts->GetFontCount() > 0 ? fonts->GetFontAt(0) : fonts->GetDefaultFont();
    if (!font || (!font->IsLoaded() && !font->Load())) return;
    // Built at the first draw that has a usable font, then kept, so the version is not read every
    // frame.
    static const std::string label = VersionLabel();
    const vec2<float> screen = ScreenSize();
    if (g_Engine) g_Engine->SetColor(255, 255, 255, 255);
    // On a 1920 by 1080 screen the text is placed at 1830, 1060.
    font->Draw(vec2<float>(screen.x - LABEL_FROM_RIGHT, screen.y - LABEL_FROM_BOTTOM), label.c_str());
}

void StartDialog::Relayout() {
    if (layout && UsesPhoneLayouts()) {
        const float height = ScreenSize().y;
        float menuFactor = PHONE_MENU_FACTOR;
        if (height < PHONE_DESIGN_HEIGHT) {
            // A height of 720 gives a layout scale of about 0.67; 480 would give 0.44 and is held
            // at 0.6. From 1080 up the layout's scale is left alone.
            layout->SetScale(std::clamp(height / PHONE_DESIGN_HEIGHT, PHONE_MIN_SCALE, 1.0f));
            // On these smaller screens the menu is enlarged twice over, 1.2 * 1.2 = 1.44, to make
            // up for part of the layout's shrinking.
            menuFactor *= PHONE_MENU_FACTOR;
        }
        if (engLayoutObject* menu = layout->FindObject("menu")) {
            LayoutPropertyMap& properties = menu->GetProperties();
            float authored = menu->GetScale().x;
            // The first pass finds no stored value and saves the object's present scale; later
            // passes start from the saved one. An authored 0.5 at factor 1.44 therefore gives 0.72
            // each time, not a growing number.
            if (!properties.Get(AUTHORED_SCALE_PROPERTY).ToFloat(authored))
                properties.Set(AUTHORED_SCALE_PROPERTY, TaggedValue(authored));
            menu->SetScale(authored * menuFactor);
        }
    }
    // Runs last and on every device, once the phone scales are in place.
    Dialog::Relayout();
}

// ---- Helpers --------------------------------------------------------------------------

void StartDialog::PlayInterfaceSound(const char* name) {
    Sounds* sounds = Sounds::Instance();
    // Sound is let through just for this one call. Afterwards muted is true whatever it was
    // before, so other sounds stay off once the menu has played one.
    sounds->muted = false;
    if (Sound* sound = sounds->GetSound(name)) sounds->Play(sound, vec2<float>());
    sounds->muted = true;
}

void StartDialog::OpenSocialPage(const std::string& address, const char* which) {
    // An empty address gets its own log line, which tells a page that was never set from one whose
    // address is refused.
    if (address.empty()) {
        Log(std::string("StartDialog: no address is set for the social page of \"") + which + "\"; nothing opened");
        return;
    }
    // The address is a setting: a file or a program is never opened from here.
    if (!IsWebOrMailAddress(address)) {
        Log(std::string("StartDialog: the social page of \"") + which +
            "\" is not an http, https or mailto address; nothing opened");
        return;
    }
    if (g_Engine) g_Engine->OpenUrl(address.c_str());
}
