// The real Game of PlayingGameFixture.h with the tutorial read afresh from the
// shipped steps, in play as the main menu's "continue" leaves it; the
// profile's two tutorial switches and its list of met creatures are the
// test's. And what the tutorial window shows.
#pragma once

#include <IEngine.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "quests/TutorialDialog.h"
#include "quests/TutorialSteps.h"
#include "session/Game.h"
#include "session/ProfileAccess.h"
#include "ui/FastPanelDialog.h"

namespace gametest {

class TutorialInPlayTest : public PlayingGameTest {
protected:
    TutorialInPlayTest() {
        // The module keeps its steps for the run: each test reads the shipped ones afresh.
        Tutorial() = TutorialState();
        g_TutorialExpeditionShown = false;
        OrdinaryOff() = false;
        ImportantOff() = false;
        Met().clear();
    }
    ~TutorialInPlayTest() override { Tutorial() = TutorialState(); }

    // The profile's switches: while one is set, no step of its kind starts.
    static bool& OrdinaryOff() {
        static bool off = false;
        return off;
    }
    static bool& ImportantOff() {
        static bool off = false;
        return off;
    }
    // The name hashes of the creatures the profile has met.
    static std::vector<int32_t>& Met() {
        static std::vector<int32_t> met;
        return met;
    }

    void Start() {
        Load();
        Play();
        if (game->hud) game->hud->SetShown(true);
        g_ProfileAccess.tutorialSwitch = [](bool important) { return important ? &ImportantOff() : &OrdinaryOff(); };
        g_ProfileAccess.metCreatures = [] { return &Met(); };
        ResetTutorial();
        Step(2);
    }
    TutorialDialog* Window() const { return game->tutorialDialog.Get(); }
    std::string Showing() const { return Window() ? Window()->currentStep.name.ToString() : std::string(); }
    engLayoutObject* Object(const std::string& var) const {
        return Window() && Window()->GetLayout() ? Window()->GetLayout()->FindObject(var) : nullptr;
    }
    engLayoutObject* InFigure(const char* figure, const char* var) const {
        engLayoutObject* f = Object(figure);
        return f ? f->FindByVar(var) : nullptr;
    }
    bool Visible(const char* var) const {
        engLayoutObject* o = Object(var);
        return o && o->GetFlag(engLayoutObject::FLAG_VISIBLE);
    }
    // The step completes by a release once the click delay has gone.
    void ReleaseAfterDelay() {
        ASSERT_NE(Window(), nullptr);
        Window()->clickDelay = 0.0f;
        Window()->OnInput(IEngine::MOUSE_LEFT_UP, 1, 1);
    }
    static vec2<int> Centre(const engLayoutObject* object) {
        const vec2<float> p = object->GetWorldPosition();
        return vec2<int>(static_cast<int>(p.x), static_cast<int>(p.y));
    }
};

}  // namespace gametest
