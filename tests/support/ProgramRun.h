// Running programs from tests and benchmarks: a child process that dies
// with its parent, an X server of the caller's own on a display it chooses,
// and reading what a run left behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

struct SpawnOptions {
    // "NAME=value" entries that replace or add to the parent's environment.
    std::vector<std::string> environment;
    // A descriptor the child keeps across exec, even one opened close-on-exec.
    int keep = -1;
    // A descriptor the child closes before exec.
    int closeInChild = -1;
    // Where the child's error output goes instead of the parent's.
    int errorsTo = -1;
};

// Starts a program (found on PATH when the name has no "/") that is killed
// when the caller ends, even when the caller is killed mid-way. Its pid, or
// -1 when no process could be made.
pid_t Spawn(const std::vector<std::string>& arguments, const SpawnOptions& options = {});

// An X server of the caller's own, so that windows of runs beside it neither
// cover its windows nor get taken for them. The server chooses a free
// display and reports it once it is ready. What it says while choosing (a
// line for every number it passes over) shows only when no server starts.
class PrivateDisplay {
public:
    // publish: DISPLAY names the new server from then on.
    explicit PrivateDisplay(const std::string& screen = "1024x768x24", bool publish = true);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool Ready() const { return !name_.empty(); }
    // ":N"; empty when no server started.
    const std::string& Name() const { return name_; }

private:
    void Start(const std::string& screen);

    pid_t pid_ = 0;
    std::string name_;
    std::string errors_;
};

// A file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// The last line of a text, without its line end.
std::string LastLine(const std::string& text);

}  // namespace testsupport
