// The Game's confirmation questions: which layout each opens, and the biome
// question's extra "retry" answer, which no other question gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ButtonIds.h"
#include "UiFixtures.h"
#include "framework/core/SharedNames.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "session/GameDialogs.h"

namespace {

using namespace buttonid;

// Every question layout as one row of buttons: yes, retry and no, 40 x 40
// each, 100 pixels apart.
struct QuestionWorld : uitest::UiWorld {
    // The buttons are centred at x 100, 200 and 300 on y 100. Every layout gets all three, even
    // those whose dialog gives no retry answer, so a press on retry is possible everywhere and a
    // missing answer comes from the dialog, not from a missing button. The manager is cleared
    // first so that no dialog of an earlier test takes part.
    QuestionWorld() {
        DialogManager::ClearInstance();
        engine.PutFile(L"gfx/button.png", "png");
        engine.textureSizesByPath[L"gfx/button"] = {40, 40};
        std::string buttons;
        int x = 100;
        for (const char* var : {"yes", "retry", "no"}) {
            buttons += "<obj class=\"button\" name=\"" + std::string(var) + "\" center=\"" + std::to_string(x) +
                       "|100\" image0=\"gfx/button\" var=\"" + var + "\"/>";
            x += 100;
        }
        for (const char* name :
             {"mess_quit", "mess_restart", "mess_portal_exit", "mess_restart_world", "mess_biome_enter"})
            PutLayout(name, "<root size=\"400|200\" var=\"" + std::string(name) + "\">" + buttons + "</root>");
    }
    ~QuestionWorld() { DialogManager::ClearInstance(); }

    void Pointer(int kind, const vec2<int>& at) {
        // The position is set in the engine as well as sent with the event, so code that asks the
        // engine for the pointer and code that gets the event agree on the place.
        PointerAt(at.x, at.y);
        DialogManager::Instance()->OnPointer(kind, at.x, at.y);
    }
    // Pressed at one point, let go at another.
    void Press(const vec2<int>& down, const vec2<int>& up) {
        // Each button event follows a move to its point, as with a real mouse, so the button under
        // the pointer is known before the press or the release.
        Pointer(IEngine::MOUSE_MOVE, down);
        Pointer(IEngine::MOUSE_LEFT_DOWN, down);
        Pointer(IEngine::MOUSE_MOVE, up);
        Pointer(IEngine::MOUSE_LEFT_UP, up);
    }
    static vec2<int> At(Dialog& dialog, const char* var) {
        return vec2<int>::FromRounded(dialog.GetLayout()->FindObject(var)->GetWorldPosition());
    }
};

TEST(GameDialogs, OnlyTheBiomeQuestionAnswersRetry) {
    QuestionWorld w;
    const struct {
        std::unique_ptr<Dialog> dialog;
        const char* layout;
        int retry;
    } cases[] = {{std::make_unique<QuitDialog>(), "mess_quit", 0},
                 {std::make_unique<RestartDialog>(), "mess_restart", 0},
                 {std::make_unique<PortalLeaveDialog>(), "mess_portal_exit", 0},
                 {std::make_unique<LeaveWorldDialog>(), "mess_restart_world", 0},
                 {std::make_unique<BiomeEnterDialog>(), "mess_biome_enter", RETRY}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        Dialog& dialog = *c.dialog;
        dialog.Open();
        ASSERT_NE(dialog.GetLayout(), nullptr);
        EXPECT_EQ(dialog.GetLayoutName(), c.layout);
        const vec2<int> retry = QuestionWorld::At(dialog, "retry");
        // Retry is pressed first and gives 0 for four of the dialogs. The press on yes that
        // follows must give OK, which shows that the dialog was taking input all along.
        w.Press(retry, retry);
        EXPECT_EQ(dialog.Update(0.0f), c.retry);
        const vec2<int> yes = QuestionWorld::At(dialog, "yes");
        w.Press(yes, yes);
        EXPECT_EQ(dialog.Update(0.0f), OK);
        // Hidden before the next case opens, so that the presses reach only the dialog under test.
        dialog.Hide();
    }
}

TEST(GameDialogs, ARetryLetGoOffTheButtonAnswersNothing) {
    QuestionWorld w;
    BiomeEnterDialog dialog;
    dialog.Open();
    const vec2<int> retry = QuestionWorld::At(dialog, "retry");
    // The button reaches 20 pixels below its centre, so 60 pixels down is well outside it. The
    // second, complete press shows that the abandoned one left the button working.
    w.Press(retry, retry + vec2<int>(0, 60));
    EXPECT_EQ(dialog.Update(0.0f), 0);
    w.Press(retry, retry);
    EXPECT_EQ(dialog.Update(0.0f), RETRY);
}

}  // namespace
