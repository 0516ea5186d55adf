// The storage's developer recipe editor keys: switched on in developer mode,
// they change the shown recipe and write it into the recipe file.
#include <string>

#include "framework/core/StringHelpers.h"
#include "framework/ui/engInput.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "ui/InventoryDialog.h"
#include "ui/RodadTablePanel.h"

namespace {

// Digit keys have consecutive codes, which is what lets OnEditorKey subtract KEY_0 or KEY_1 to get
// a number.
constexpr int KEY_0 = 48;
constexpr int KEY_1 = 49;
constexpr int KEY_5 = 53;
constexpr int KEY_6 = 54;
constexpr int KEY_C = 67;
constexpr int KEY_E = 69;
constexpr int KEY_H = 72;
constexpr int KEY_S = 83;
constexpr int KEY_PAD_PLUS = 107;
constexpr int KEY_PAD_MINUS = 109;

// Ctrl with 1..5 sets these needs (smithy, kitchen, lab, workshop, workbench).
constexpr int kNeedOfDigit[5] = {11, 8, 9, 10, 12};

const char* const kHelpLines[] = {"To change craft need press Ctrl and:",
                                  "0 no needs",
                                  "1 need smithy",
                                  "2 need kitchen",
                                  "3 need lab",
                                  "4 need workshop",
                                  "5 need workbench",
                                  "6 need millstone",
                                  "",
                                  "To change group press number: (1,2,3,4,5)",
                                  "",
                                  "To change produce count press +/-"};

void EditorLine(const std::string& text) { Messager::Instance()->AddMessage(-1, text, 16); }

}  // namespace

// Returns true when the key was used. The two Ctrl shortcuts are tested before editorEnabled,
// because Ctrl+E has to work while the editor is off or nothing here could switch it on.
// Everything after that test needs both the editor and a panel.
bool InventoryDialog::OnEditorKey(int key) {
    const bool ctrl = engInput::Instance()->control != 0;
    if (ctrl && key == KEY_E && DeveloperMode) {
        editorEnabled = !editorEnabled;
        std::string text = "Recipe editor %1";
        EditorLine(FormatArg(text, editorEnabled ? "enabled" : "disabled"));
        return true;
    }
    if (ctrl && key == KEY_C && DeveloperMode) {
        ShowSelectedRecipe();
        return true;
    }
    if (!editorEnabled || !rodadPanel) return false;
    RodadTablePanel& panel = *rodadPanel;
    // One range serves two commands. Key 51 with Ctrl gives index 51 - 49 = 2 and so need 9;
    // without Ctrl it gives group 51 - 48 = 3.
    if (key >= KEY_1 && key <= KEY_5) {
        if (ctrl)
            panel.SetRodadNeed(kNeedOfDigit[key - KEY_1]);
        else
            panel.SetGroup(key - KEY_0);
        return true;
    }
    if (ctrl && key == KEY_0) {
        panel.SetRodadNeed(0);
        return true;
    }
    // Handled apart from the table, since 6 has no group and a plain 6 must stay unused.
    if (ctrl && key == KEY_6) {
        panel.SetRodadNeed(13);
        return true;
    }
    if (ctrl && key == KEY_S) {
        panel.SaveRecipe();
        return true;
    }
    // Ctrl is not looked at here or for the plus and minus keys, so these work with it held or
    // not.
    if (key == KEY_H) {
        for (const char* line : kHelpLines) EditorLine(line);
        return true;
    }
    if (key == KEY_PAD_PLUS || key == KEY_PAD_MINUS) {
        panel.ChangeProduceCount(key == KEY_PAD_PLUS ? 1 : -1);
        return true;
    }
    return false;
}
