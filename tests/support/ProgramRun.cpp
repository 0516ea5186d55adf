/*
 * Starts child processes by fork and exec and builds on that an X server, whose pid and display
 * name the object holds until its destructor ends it. The server writes its chosen number into a
 * pipe, so a number read from there means it is ready. Its error output goes to a temporary file
 * that is read back only after a failed try.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace testsupport {

pid_t Spawn(const std::vector<std::string>& arguments, const SpawnOptions& options) {
    std::vector<std::string> environment = options.environment;
    // The caller's entries come first and win. The name keeps its "=", so a given "DISPLAY=:5"
    // hides the parent's DISPLAY but not a DISPLAY_X.
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('=') + 1);
        if (std::none_of(environment.begin(), environment.end(),
                         [&name](const std::string& set) { return set.compare(0, name.size(), name) == 0; }))
            environment.push_back(text);
    }
    // The pointers lead into the strings, so they are taken only once environment has stopped
    // growing.
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal is sent only for a parent that ends after the prctl; a changed parent pid
    // shows that it ended before.
    if (getppid() != parent) _exit(127);
    if (options.keep >= 0) fcntl(options.keep, F_SETFD, 0);
    if (options.closeInChild >= 0) close(options.closeInChild);
    if (options.errorsTo >= 0) dup2(options.errorsTo, STDERR_FILENO);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

PrivateDisplay::PrivateDisplay(const std::string& screen, bool publish) {
    // The server runs with -noreset: by default it resets when its last
    // client leaves, and a program opening its window in that moment (the
    // next run of a test) is refused.
    // A server that is shutting down may have given up its socket but not
    // yet its lock file: a new server can choose that number and then end
    // without reporting one. The next try chooses again.
    for (int attempt = 0; attempt < 5 && name_.empty(); ++attempt) Start(screen);
    if (name_.empty()) {
        std::fprintf(stderr, "Xvfb reported no display:\n%s\n", errors_.c_str());
        return;
    }
    if (publish) setenv("DISPLAY", name_.c_str(), 1);
}

PrivateDisplay::~PrivateDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

void PrivateDisplay::Start(const std::string& screen) {
    FILE* errors = std::tmpfile();
    if (!errors) return;
    int ready[2];
    if (pipe(ready) != 0) {
        std::fclose(errors);
        return;
    }
    SpawnOptions options;
    options.closeInChild = ready[0];
    options.errorsTo = fileno(errors);
    const pid_t pid =
        Spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
              options);
    // While the parent held its write end open, the read below would never see the end of the pipe
    // if the server died without a number.
    close(ready[1]);
    std::string number;
    char c;
    while (pid > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(ready[0]);
    if (pid > 0 && !number.empty()) {
        pid_ = pid;
        name_ = ":" + number;
    } else {
        // A server that gave no number is ended and reaped here, so the next try leaves no process
        // behind.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        errors_.clear();
        std::rewind(errors);
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, errors)) > 0) errors_.append(buffer, n);
    }
    std::fclose(errors);
}

std::string ReadFile(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

std::string LastLine(const std::string& text) {
    // "a\nb\n\n" gives end 2 and start 1, so the result is "b"; a text of line ends alone gives
    // "".
    const size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    const size_t start = text.rfind('\n', end);
    const size_t first = start == std::string::npos ? 0 : start + 1;
    return text.substr(first, end - first + 1);
}

}  // namespace testsupport
