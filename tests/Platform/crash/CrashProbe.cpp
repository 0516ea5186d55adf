// A program that starts like the game (an engine over a program folder of
// its own, the application base, the configuration with a debug path),
// installs the game's crash reporter, writes six log messages and then
// faults in the way its first argument names.
//
//   crash_probe <fault> <program folder> <debug path>
//
// Faults: write-null, read-null, abort, throw, divide, illegal, overflow,
// none (ends normally).
#include <sys/resource.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "TestSupport.h"
#include "data/Config.h"
#include "app/CrashReport.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"

namespace {

volatile int g_zero = 0;
volatile int g_seven = 7;
volatile int g_depthLimit = INT_MAX;
volatile int g_sink = 0;

// Deep enough to run off the end of the stack; each frame keeps a buffer
// the compiler cannot drop.
__attribute__((noinline)) int Recurse(int depth) {
    volatile char frame[512];
    frame[depth % 512] = static_cast<char>(depth);
    if (depth > g_depthLimit) return frame[0];
    return Recurse(depth + 1) + frame[depth % 512];
}

// The faults are meant: UBSan is told so, and lets them reach the handlers.
__attribute__((noinline, no_sanitize("undefined"))) void Fault(const std::string& kind) {
    if (kind == "write-null") {
        volatile int* volatile target = nullptr;
        *target = 7;
    } else if (kind == "read-null") {
        volatile int* volatile source = nullptr;
        g_sink = *source;
    } else if (kind == "abort") {
        std::abort();
    } else if (kind == "throw") {
        throw std::runtime_error("probe exception nobody catches");
    } else if (kind == "divide") {
        g_sink = g_seven / g_zero;
    } else if (kind == "illegal") {
        __builtin_trap();
    } else if (kind == "overflow") {
        g_sink = Recurse(0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: crash_probe <fault> <program folder> <debug path>\n");
        return 2;
    }
    const std::string fault = argv[1];
    const std::string programFolder = argv[2];
    // The faults are expected: no core files.
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    setenv("XDG_DATA_HOME", (programFolder + "/xdg").c_str(), 1);
    std::unique_ptr<testsupport::TestEngine> engine = testsupport::MakeTestEngine(programFolder);
    SetEngineInterface(engine.get());
    engGameApp app(L"1.2.005");
    (new Config())->debugpath = argv[3];

    if (!InstallCrashReporter("1.2.005")) return 3;
    for (int i = 1; i <= 6; ++i)
        engLog::Instance()->WriteText("probe message " + std::to_string(i));
    Fault(fault);
    return fault == "none" ? 0 : 4;
}
