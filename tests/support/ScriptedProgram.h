// The real program driven by a script: `tolvane` and its engine copied into
// a folder of their own, its user folder (XDG_DATA_HOME) fresh inside that
// folder, on the X server the connection belongs to (a PrivateDisplay).
// Each step waits until all its conditions hold -- lines in the user log,
// files in the user folder, what the window shows -- then acts: a click, a
// key, closing the window. Waiting is on the X connection, the log folder
// and the process, with a bounded number of looks between them; a step that
// never comes fails the run with its name and the log's tail, and the
// program is closed (killed if it will not end), so no run hangs.
//
//   ScriptedProgram program(display, dir.path());
//   const Outcome outcome = program.Run({
//       {"the main menu", {Logged("Start game.."), Shows("the level", ShowsSkyAndGround)},
//        Press(kKeyReturn)},
//       {"the slot choice", {Shows("the slots", SlotsDrawn)}, ClickOn("choose_game", "play")},
//       {"the slot written", {FileWritten("saves/slot1/info")}, CloseWindow()},
//   });
//   EXPECT_EQ(outcome.failure, "");
//   EXPECT_EQ(outcome.status, 0);
//
// ClickOn (ClickPoints.h) finds the object's centre in the shipped dialog
// opened at the window's size when the step acts.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ProgramWindow.h"

namespace testsupport {

class ScriptedProgram;

// A window point; negative when there is none.
struct WindowPoint {
    int x = -1;
    int y = -1;
};

struct Condition {
    std::string what;
    std::function<bool(ScriptedProgram&)> met;
};

// False when it could not act: the run fails there.
using Action = std::function<bool(ScriptedProgram&)>;

struct Step {
    std::string name;
    std::vector<Condition> waits;
    Action act;
    // Looks at the window (one every 50 ms of waiting) before it fails.
    int mostLooks = 600;
};

struct Outcome {
    // The program's exit status; -1 when it did not end by itself.
    int status = -1;
    // Empty when every step came; else which did not, and why.
    std::string failure;
    // Steps done.
    size_t done = 0;
};

// ---- Conditions ---------------------------------------------------------------------

// The line shows in the user log at least `times` times since the previous
// step acted (since the start for the first step).
Condition Logged(const std::string& line, int times = 1);
// The file (a path below the user folder) exists.
Condition FileWritten(const std::string& relativePath);
// The window's pixels satisfy the predicate.
Condition Shows(const std::string& what, std::function<bool(const Screenshot&)> predicate);

// ---- Actions ------------------------------------------------------------------------

Action Click(int x, int y);
// The point asked for when the step acts, from the window's width and
// height: a layout's object there (see ClickPoints.h).
Action Click(const std::string& what, std::function<WindowPoint(int width, int height)> at);
Action Press(KeySymbol key, std::vector<KeySymbol> held = {});
Action CloseWindow();
// Only waits.
Action Nothing();

class ScriptedProgram {
public:
    // Copies the program and its engine into the folder; the user folder is
    // "<folder>/xdg/Quillmoss/Tolvane".
    ScriptedProgram(XDisplay* display, std::string folder);
    ~ScriptedProgram();
    ScriptedProgram(const ScriptedProgram&) = delete;
    ScriptedProgram& operator=(const ScriptedProgram&) = delete;

    // Starts the program and runs the steps; after the last one it waits for
    // the program to end. Once per object.
    Outcome Run(const std::vector<Step>& steps);

    // What conditions and actions see.
    const std::string& UserFolder() const { return userFolder_; }
    std::string Log() const;
    // The log since the previous step acted.
    std::string LogSinceStep() const;
    Screenshot Pixels() const;
    // The window's size; 0 x 0 while it is not shown.
    std::pair<int, int> WindowSize() const;
    SyntheticInput& Input() { return input_; }
    XWindow Window() const { return window_; }
    // Asks the window to close, as a window manager would.
    void Close();
    // Whether the window was asked to close.
    bool CloseSent() const { return closeSent_; }
    // Why the action that answers false could not act.
    void Why(const std::string& reason) { why_ = reason; }

private:
    // Takes the X events: finds the program's window once it shows.
    void TakeXEvents();
    // Waits for one of the connection, the log folder or the process, at
    // most one look's time when `look`; false once the process ended.
    bool Wait(bool look);
    // Asks the window to close, then kills the program if it does not end;
    // its status.
    int EndProgram(int mostLooks);
    int Reap();

    XDisplay* display_;
    std::string folder_;
    std::string userFolder_;
    pid_t pid_ = -1;
    int pidfd_ = -1;
    int logWatch_ = -1;
    bool exited_ = false;
    XWindow window_ = 0;
    SyntheticInput input_;
    size_t logMark_ = 0;
    bool closeSent_ = false;
    bool ran_ = false;
    std::string why_;
};

// The last lines of a text, for failure messages.
std::string Tail(const std::string& text, int lines = 20);

// Starts the program in the folder on the connection's display and closes
// its window once it shows, its log holds every line wanted and `shown`
// (when given) accepts what the window shows, or once it has waited for
// them long enough; answers the program's exit status (-1 when it did not
// end normally). closeSent tells whether the window was asked to close.
int RunProgramUntilItsWindowCloses(XDisplay* display, const std::string& folder, bool* closeSent,
                                   const std::vector<std::string>& logLines = {},
                                   const std::function<bool(const Screenshot&)>& shown = {});

}  // namespace testsupport
