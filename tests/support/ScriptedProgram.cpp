/*
 * Starts the program under an X display and plays a list of steps against its window. Conditions
 * and actions are closures that get the running ScriptedProgram and ask it for the log, the files
 * or the pixels, so they can be built before the program exists. Run sets up its watches, spawns
 * the process, then alternates TakeXEvents, which finds the window, with the step's conditions and
 * Wait, which sleeps until something changes. Once the steps have begun, its exits go through
 * EndProgram, which collects the status. window_, exited_ and logMark_ carry over from step to
 * step.
 */
#include "ScriptedProgram.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <sstream>

#include "ProgramRun.h"
#include "TestSupport.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;

constexpr int kLookEveryMs = 50;

// With TOLVANE_GALLERY_DIR set, the window as a failed step last saw it goes
// to that folder as "failed-<step>.ppm": the log rarely says what the
// window showed.
void KeepFailedFrame(const std::string& step, const Screenshot& shot) {
    // Anything but a letter or digit becomes a dash, so a step name with slashes or spaces still
    // gives one plain file name: "slot 1: play" turns into "slot-1--play".
    std::string name;
    for (char c : step) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    WriteGalleryPicture("failed-" + name, shot.width, shot.height, [&shot](int x, int y) { return shot.At(x, y); });
}

// Counts matches that do not overlap: "aa" is found twice in "aaaa". An empty line counts as zero,
// because a search for it would match at the same place forever.
size_t Occurrences(const std::string& text, const std::string& line) {
    if (line.empty()) return 0;
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++count;
    return count;
}

}  // namespace

// ---- Conditions and actions ---------------------------------------------------------

Condition Logged(const std::string& line, int times) {
    std::string what = "the log line \"" + line + "\"";
    if (times != 1) what += " " + std::to_string(times) + " times";
    return {what, [line, times](ScriptedProgram& program) {
                return Occurrences(program.LogSinceStep(), line) >= static_cast<size_t>(times);
            }};
}

// Only existence counts, not content, and a file left from an earlier step meets it at once. The
// error code makes a failed lookup read as "not there yet" instead of throwing.
Condition FileWritten(const std::string& relativePath) {
    return {"the file \"" + relativePath + "\"", [relativePath](ScriptedProgram& program) {
                std::error_code error;
                return fs::exists(program.UserFolder() + "/" + relativePath, error);
            }};
}

Condition Shows(const std::string& what, std::function<bool(const Screenshot&)> predicate) {
    return {"the window showing " + what, [predicate = std::move(predicate)](ScriptedProgram& program) {
                const Screenshot shot = program.Pixels();
                // Before the window is found Pixels gives an empty picture, which the predicate
                // never gets to see.
                return shot.width > 0 && predicate(shot);
            }};
}

Action Click(int x, int y) {
    return [x, y](ScriptedProgram& program) {
        program.Input().Focus();
        return program.Input().Click(x, y);
    };
}

Action Click(const std::string& what, std::function<WindowPoint(int width, int height)> at) {
    return [what, at = std::move(at)](ScriptedProgram& program) {
        const auto [width, height] = program.WindowSize();
        const WindowPoint point = at(width, height);
        // WindowSize is 0 x 0 while the window is not viewable, so `at` must cope with that size.
        // Either coordinate below zero means no point, and the reason goes into the run's failure
        // text.
        if (point.x < 0 || point.y < 0) {
            program.Why("no point for " + what + " at " + std::to_string(width) + " x " + std::to_string(height));
            return false;
        }
        program.Input().Focus();
        return program.Input().Click(point.x, point.y);
    };
}

Action Press(KeySymbol key, std::vector<KeySymbol> held) {
    return [key, held = std::move(held)](ScriptedProgram& program) {
        program.Input().Focus();
        return program.Input().Tap(key, held);
    };
}

Action CloseWindow() {
    return [](ScriptedProgram& program) {
        program.Close();
        return true;
    };
}

Action Nothing() {
    return [](ScriptedProgram&) { return true; };
}

std::string Tail(const std::string& text, int lines) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    std::string tail;
    // The comparison comes before the subtraction because both are unsigned: 25 lines with a limit
    // of 20 start at index 5, while 3 lines start at 0 instead of wrapping round.
    for (size_t i = all.size() > static_cast<size_t>(lines) ? all.size() - static_cast<size_t>(lines) : 0;
         i < all.size(); ++i)
        tail += all[i] + "\n";
    return tail;
}

// ---- The run ------------------------------------------------------------------------

ScriptedProgram::ScriptedProgram(XDisplay* display, std::string folder)
    : display_(display),
      folder_(std::move(folder)),
      userFolder_(folder_ + "/xdg/Quillmoss/Tolvane"),
      input_(display, 0) {
    // The program and its engine beside each other, as the build places them.
    std::error_code error;
    fs::copy_file(TOLVANE_PROGRAM_PATH, folder_ + "/tolvane", fs::copy_options::overwrite_existing, error);
    fs::copy_file(TOLVANE_ENGINE_PATH, folder_ + "/" + fs::path(TOLVANE_ENGINE_PATH).filename().string(),
                  fs::copy_options::overwrite_existing, error);
}

ScriptedProgram::~ScriptedProgram() {
    // After Run has collected the status exited_ is set, so a process number that the system may
    // have given to another process is not killed here.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        Reap();
    }
    if (pidfd_ >= 0) close(pidfd_);
    if (logWatch_ >= 0) close(logWatch_);
}

std::string ScriptedProgram::Log() const { return ReadFile(userFolder_ + "/tolvane.log"); }

std::string ScriptedProgram::LogSinceStep() const {
    const std::string log = Log();
    // A log that starts again (a new run) counts from its start.
    return logMark_ <= log.size() ? log.substr(logMark_) : log;
}

Screenshot ScriptedProgram::Pixels() const { return window_ ? WindowPixels(display_, window_) : Screenshot(); }

std::pair<int, int> ScriptedProgram::WindowSize() const {
    XWindowAttributes attributes;
    if (!window_ || !XGetWindowAttributes(display_, window_, &attributes) || attributes.map_state != IsViewable)
        return {0, 0};
    return {attributes.width, attributes.height};
}

void ScriptedProgram::Close() {
    if (!window_) return;
    SendClose(display_, window_);
    closeSent_ = true;
}

void ScriptedProgram::TakeXEvents() {
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        XWindow window = 0;
        if (event.type == MapNotify) window = event.xmap.window;
        if (event.type == PropertyNotify && event.xproperty.atom == XA_WM_NAME) window = event.xproperty.window;
        // The first window that matches is kept for the whole run. Later events are still taken
        // off the queue, or XPending would go on reporting them.
        if (!window || window_) continue;
        if (IsProgramWindow(display_, window)) {
            window_ = window;
            input_ = SyntheticInput(display_, window);
        } else if (event.type == MapNotify) {
            // Named later, perhaps.
            XSelectInput(display_, window, PropertyChangeMask);
        }
    }
}

bool ScriptedProgram::Wait(bool look) {
    XFlush(display_);
    pollfd fds[3] = {{ConnectionNumber(display_), POLLIN, 0}, {pidfd_, POLLIN, 0}, {logWatch_, POLLIN, 0}};
    // Events that Xlib queued while a condition waited for a reply no longer make the connection
    // readable, so the time limit also bounds how long they lie unnoticed. Without `look` there is
    // no limit.
    const int ready = poll(fds, 3, look ? kLookEveryMs : -1);
    if (fds[1].revents & POLLIN) exited_ = true;
    char events[4096];
    // Empties the non-blocking watch; notices left unread would make the next poll return at once.
    // Their content does not matter, since the conditions read the log afresh.
    while (read(logWatch_, events, sizeof events) > 0) {
    }
    // True only when the time ran out with nothing happening, which is what callers count as a
    // look.
    return ready == 0;
}

int ScriptedProgram::Reap() {
    int status = -1;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ScriptedProgram::EndProgram(int mostLooks) {
    TakeXEvents();
    if (!exited_ && window_ && !closeSent_) Close();
    // Only quiet waits count as looks, so 200 of them are about ten seconds. A program that keeps
    // writing its log may never leave a quiet wait; the limit on wakes, 50 for each look, ends the
    // loop then.
    for (int looks = 0, wakes = 0; !exited_ && looks < mostLooks && wakes < mostLooks * 50; ++wakes) {
        looks += Wait(true) ? 1 : 0;
        TakeXEvents();
    }
    // A killed program has no exit status of its own, so Reap answers -1 for it.
    if (!exited_) kill(pid_, SIGKILL);
    return Reap();
}

Outcome ScriptedProgram::Run(const std::vector<Step>& steps) {
    Outcome outcome;
    // window_, exited_ and logMark_ are not reset, so a second run would start from the first
    // one's state. A run that failed to start counts too.
    if (ran_) {
        outcome.failure = "the program was already run";
        return outcome;
    }
    ran_ = true;
    // The log is written a line at a time, each closed when written.
    std::error_code error;
    // The folder must exist before it can be watched, and the watch must stand before the program
    // starts, or its first log lines could go by without a wake. The watch does not reach into
    // subfolders; files there are noticed at the next look.
    fs::create_directories(userFolder_, error);
    logWatch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (logWatch_ < 0 ||
        inotify_add_watch(logWatch_, userFolder_.c_str(), IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO) < 0) {
        outcome.failure = "the user folder " + userFolder_ + " cannot be watched";
        return outcome;
    }
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    // Makes the server take the event selection before the program starts, so that the mapping of
    // its window cannot be missed.
    XSync(display_, False);

    SpawnOptions options;
    options.environment = {"XDG_DATA_HOME=" + folder_ + "/xdg", "ALSOFT_DRIVERS=null"};
    pid_ = Spawn({folder_ + "/tolvane"}, options);
    if (pid_ <= 0) {
        outcome.failure = "the program " + folder_ + "/tolvane did not start";
        return outcome;
    }
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd_ < 0) {
        outcome.failure = "the program's process cannot be watched";
        kill(pid_, SIGKILL);
        Reap();
        return outcome;
    }

    for (const Step& step : steps) {
        // Waits until every condition holds over a shown window, the program
        // ends, or the looks run out.
        std::string waitingFor = "the program's window";
        bool came = false;
        for (int looks = 0, wakes = 0; !exited_ && looks < step.mostLooks && wakes < step.mostLooks * 50;
             ++wakes) {
            TakeXEvents();
            if (window_) {
                came = true;
                // The conditions must all hold in the same pass, and each pass begins again at the
                // first. The first unmet one ends the pass and is named if the step fails, so
                // later ones are not asked until those before them hold.
                for (const Condition& condition : step.waits) {
                    if (condition.met(*this)) continue;
                    came = false;
                    waitingFor = condition.what;
                    break;
                }
            }
            if (came) break;
            looks += Wait(true) ? 1 : 0;
        }
        if (!came) {
            // Kept before EndProgram, which sets exited_ in any case; the picture, too, must be
            // taken while the window is still there.
            const bool ended = exited_;
            if (window_ && !ended) KeepFailedFrame(step.name, Pixels());
            outcome.status = EndProgram(200);
            outcome.failure = "step \"" + step.name + "\" never came: waiting for " + waitingFor +
                              (ended ? "; the program ended first, status " + std::to_string(outcome.status) : "") +
                              "\nthe log's tail:\n" + Tail(Log());
            return outcome;
        }
        why_.clear();
        if (step.act && !step.act(*this)) {
            outcome.status = EndProgram(200);
            outcome.failure = "step \"" + step.name + "\" could not act" + (why_.empty() ? "" : ": " + why_) +
                              "\nthe log's tail:\n" + Tail(Log());
            return outcome;
        }
        // Whatever the log holds once the action has returned belongs to this step; the next
        // step's Logged counts only what is added after it.
        logMark_ = Log().size();
        ++outcome.done;
    }
    // The steps end the program (a quit, a closed window); it gets the
    // looks of a step to do so.
    for (int looks = 0, wakes = 0; !exited_ && looks < 1200 && wakes < 1200 * 50; ++wakes) {
        TakeXEvents();
        looks += Wait(true) ? 1 : 0;
    }
    // Tells an end by itself from one that EndProgram brought about. In the second case the status
    // may still be 0, so callers must look at the failure as well.
    const bool ended = exited_;
    outcome.status = EndProgram(200);
    if (!ended) outcome.failure = "the program did not end after the last step\nthe log's tail:\n" + Tail(Log());
    return outcome;
}

// ---- The plain run ------------------------------------------------------------------

int RunProgramUntilItsWindowCloses(XDisplay* display, const std::string& folder, bool* closeSent,
                                   const std::vector<std::string>& logLines,
                                   const std::function<bool(const Screenshot&)>& shown) {
    ScriptedProgram program(display, folder);
    // With 1200 looks of 50 ms the step may wait about a minute. A line listed twice in logLines
    // needs to show only once, as each condition counts for itself.
    Step step{"what the run waits for", {}, CloseWindow(), 1200};
    for (const std::string& line : logLines) step.waits.push_back(Logged(line));
    if (shown) step.waits.push_back(Shows("what the run waits for", shown));
    // A run whose wanted lines or pixels never come is closed all the same:
    // the caller checks what it wanted.
    const Outcome outcome = program.Run({step});
    *closeSent = program.CloseSent();
    return outcome.status;
}

}  // namespace testsupport
