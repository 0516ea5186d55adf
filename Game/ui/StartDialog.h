// The main menu (layout "start", "start_ios" on phones), the first dialog
// the Game opens, over the level that plays behind it. One large animated
// menu with three hot areas (go on with the profile's slot, choose a slot,
// options), the goblin that quits, the social pages' button and the version
// label. Every choice first plays a push animation on its skeleton button;
// the choice is acted on when that animation ends.
#pragma once

#include <string>

#include "framework/core/HashStringBase.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/engLayout.h"

// The addresses of the game's social pages: settings of the product, empty
// until it has pages. An empty address opens nothing; only http, https and
// mailto addresses are opened.
struct SocialPages {
    // Opened by the first social button ("f_push").
    std::string first;
    // Opened by the second ("t_push"), by the interface language.
    std::string second;
    std::string secondRussian;
};
inline SocialPages g_SocialPages;

class StartDialog : public Dialog {
public:
    // Draws the skeleton buttons right after their anchor objects, so that
    // they take their places in the layout's drawing order.
    class ItemDrawListener : public engLayout::Listener {
    public:
        ItemDrawListener(engLayout* layout_, StartDialog* dialog_) : dialog(dialog_) { layout = layout_; }
        bool DrawObject(engLayoutObject* object, bool before) override;

        StartDialog* dialog;
    };

    static constexpr HashStringBase<32> ANI_OCCURRENCE{"occurrence"};
    static constexpr HashStringBase<32> ANI_OCCUR{"occur"};
    static constexpr HashStringBase<32> ANI_MAIN{"main"};
    static constexpr HashStringBase<32> ANI_DISAPPEAR{"disapier"};
    static constexpr HashStringBase<32> ANI_CENTRE_PUSH{"centre_push"};
    static constexpr HashStringBase<32> ANI_LEFT_PUSH{"left_push"};
    static constexpr HashStringBase<32> ANI_RIGHT_PUSH{"right_push"};
    static constexpr HashStringBase<32> ANI_GOBLIN_PUSH{"gobl_push"};
    static constexpr HashStringBase<32> ANI_F_PUSH{"f_push"};
    static constexpr HashStringBase<32> ANI_T_PUSH{"t_push"};

    // The keys of the menu's buttons in the SpineLayoutManager.
    static constexpr HashStringBase<32> KEY_MAIN{"main"};
    static constexpr HashStringBase<32> KEY_QUIT{"quit"};
    static constexpr HashStringBase<32> KEY_SOCIAL{"tf"};

    // The appear animations of the side buttons wait this long.
    static constexpr float SIDE_BUTTON_DELAY = 2.0f;
    // The version label's place from the screen's bottom-right corner.
    static constexpr float LABEL_FROM_RIGHT = 90.0f;
    static constexpr float LABEL_FROM_BOTTOM = 20.0f;

    StartDialog();
    // Every render layer is drawn again; the menu's buttons leave the manager.
    ~StartDialog() override;

    void Open() override;
    // Acts on a release over the still-hovered object; always 0.
    int OnButton(const engLayoutRequest& event) override;
    int Update(float dt) override;
    // The version label is drawn also while the menu is hidden.
    void Draw() override;
    void OnActivate() override;
    void Relayout() override;

    void OnMainAnimationEnd(HashStringBase<32>* animation);
    void OnQuitAnimationEnd(HashStringBase<32>* animation);
    void OnSocialAnimationEnd(HashStringBase<32>* animation);
    void HideSideButtons();

    // "v 1.2.005".
    static std::string VersionLabel();

private:
    // Played while only the interface may sound.
    static void PlayInterfaceSound(const char* name);
    static void OpenSocialPage(const std::string& address, const char* which);
};
