/*
 * Turns a fatal signal or an uncaught exception into files on disk before the process dies.
 * Install fills one static State with texts, paths and the time offset, then sets the handlers. An
 * uncaught exception passes through OnTerminate, which keeps its text and aborts, so it arrives in
 * OnFatalSignal as SIGABRT. There the fault is captured, WriteCrashReport builds, echoes, saves
 * and copies the results, and the signal is raised again. Log messages noted along the way wait in
 * a ring inside State until a report lists them.
 */
#include "crash/CrashHandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <sys/syscall.h>
#include <typeinfo>
#include <ucontext.h>
#include <unistd.h>

#include "crash/CrashDump.h"
#include "crash/FixedText.h"

namespace crash {

namespace {

// State::previous is indexed in step with this list. A signal added here is set and restored with
// the others, but SignalName needs its own case for it.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
// Room for the handler's own frames: the map reader and the dump writer
// keep a few buffers of a page each on the stack.
constexpr size_t kAltStackBytes = 256 * 1024;

// Static storage starts zeroed, so the arrays without initializers, reason among them, read as
// empty text until something fills them.
struct State {
    bool installed = false;
    struct sigaction previous[kSignalCount];
    stack_t previousStack;
    std::terminate_handler previousTerminate = nullptr;
    alignas(16) char altStack[kAltStackBytes];

    // Settings and what install worked out, as fixed texts.
    const char* (*userFolder)() = nullptr;
    char version[1024];
    char system[1024];
    char processPath[kPathBytes];
    const char* (*copyFolder)() = nullptr;
    bool echo = true;
    // Worked out at install because localtime_r is not safe in a signal handler; a later change of
    // daylight saving is not followed.
    int64_t utcOffset = 0;
    uint64_t pageSize = 4096;

    // The last log messages, a ring. A slot is emptied first and gets its
    // first byte last, so a fault in the middle of an update finds it empty
    // or whole, and always terminated.
    char logLines[kRecentLogLines][kLogLineBytes];
    int logNext = 0;
    int logCount = 0;

    // Work memory of the handler.
    std::atomic<long> handlingThread{0};
    FaultInfo fault;
    char reason[2048];
    ReportText report;
    char name[128];
    char localPath[kPathBytes + 128];
    char copyPath[kPathBytes + 256];
};

// Install calls this before it sets any handler, so the object is already constructed when a
// signal arrives.
State& TheState() {
    static State state;
    return state;
}

bool CopyInto(char* to, size_t size, const std::string& from) {
    if (from.size() + 1 > size) return false;
    from.copy(to, from.size());
    to[from.size()] = '\0';
    return true;
}

long CurrentThread() { return static_cast<long>(syscall(SYS_gettid)); }

// Takes the signal data from info, the registers from the interrupted context and the return
// addresses from backtrace. Without x86-64 registers instructionAddress stays 0, so
// AppendCallStack has no fault address to look for among the frames.
void CaptureFault(int signal, const siginfo_t* info, const void* context, FaultInfo& out) {
    out = FaultInfo{};
    out.signal = signal;
    out.code = info ? info->si_code : 0;
    // A positive code: the kernel raised it for a fault, and the address is real.
    if (info && info->si_code > 0 && (signal == SIGSEGV || signal == SIGBUS)) {
        out.hasAccess = true;
        out.accessAddress = reinterpret_cast<uintptr_t>(info->si_addr);
    }
#if defined(__x86_64__)
    if (context) {
        const greg_t* g = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
        // Must keep the order of kRegisterNames, which labels these values by index.
        const int order[kRegisterCount] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI, REG_RDI,
                                           REG_RSP, REG_RBP, REG_R8,  REG_R9,  REG_R10, REG_R11,
                                           REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP, REG_EFL};
        for (int i = 0; i < kRegisterCount; ++i)
            out.registers[i] = static_cast<uint64_t>(g[order[i]]);
        out.hasRegisters = true;
        out.instructionAddress = static_cast<uintptr_t>(g[REG_RIP]);
        out.stackPointer = static_cast<uintptr_t>(g[REG_RSP]);
        // A page fault's error code has bit 1 set for a write.
        out.write = out.hasAccess && g[REG_TRAPNO] == 14 && (g[REG_ERR] & 2) != 0;
    }
#else
    (void)context;
#endif
    void* frames[kMaxCapturedFrames];
    int count = backtrace(frames, kMaxCapturedFrames);
    for (int i = 0; i < count; ++i) out.frames[i] = reinterpret_cast<uintptr_t>(frames[i]);
    out.frameCount = count;
}

void RaiseWithDefault(int signal) {
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    // The signal is blocked while its handler runs: it lands when the
    // handler returns. A fault that re-executes lands there as well.
    raise(signal);
}

// The first thread to fault swaps its id into handlingThread, which is never set back, so the
// report is written once. When the swap fails, expected holds the owner's id; if that is this
// thread, the handler itself has faulted and goes straight on to the default action.
void OnFatalSignal(int signal, siginfo_t* info, void* context) {
    State& state = TheState();
    int savedErrno = errno;
    long self = CurrentThread();
    long expected = 0;
    if (state.handlingThread.compare_exchange_strong(expected, self)) {
        CaptureFault(signal, info, context, state.fault);
        if (state.reason[0]) state.fault.reason = state.reason;
        struct timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        WriteCrashReport(state.fault, static_cast<int64_t>(now.tv_sec));
    } else if (expected != self) {
        // Another thread is writing the report; it ends the process when done.
        for (int i = 0; i < 100; ++i) {
            // A hundred pauses of 100 ms: after about ten seconds this thread ends the process
            // itself.
            struct timespec pause = {0, 100 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
    errno = savedErrno;
    RaiseWithDefault(signal);
}

// Gives the type name and, for a std::exception, its message, as in "std::runtime_error: disk
// full". It runs before the abort, outside the signal handler, because __cxa_demangle allocates.
void DescribeCurrentException(char* out, size_t size) {
    CharSink sink(out, size);
    std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) {
        sink.Add("terminate without an active exception");
        return;
    }
    int status = 0;
    char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    sink.Add(readable ? readable : type->name());
    std::free(readable);
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        sink.Add(": ").Add(e.what());
    } catch (...) {
    }
}

void OnTerminate() {
    State& state = TheState();
    DescribeCurrentException(state.reason, sizeof state.reason);
    // The standard handler names the exception on stderr and aborts; the
    // abort brings us to the signal handler with the reason kept above.
    if (state.previousTerminate) state.previousTerminate();
    std::abort();
}

}  // namespace

// The order matters. The version is checked first, so a text that is too long leaves the earlier
// settings untouched. A repeated call returns before the handlers are set, or previous would be
// overwritten with OnFatalSignal itself. The handlers come after the data they read.
bool Install(const Settings& settings) {
    State& state = TheState();
    if (!CopyInto(state.version, sizeof state.version, settings.versionText)) return false;
    state.userFolder = settings.userFolder;
    state.copyFolder = settings.copyFolder;
    state.echo = settings.echoToStderr;
    if (state.installed) return true;

    if (!DescribeSystem(state.system, sizeof state.system)) state.system[0] = '\0';
    ssize_t n = readlink("/proc/self/exe", state.processPath, sizeof state.processPath - 1);
    state.processPath[n > 0 ? n : 0] = '\0';
    time_t now = time(nullptr);
    struct tm local = {};
    state.utcOffset = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
    long page = sysconf(_SC_PAGESIZE);
    state.pageSize = page > 0 ? static_cast<uint64_t>(page) : 4096;
    // The first backtrace loads the unwinder, which allocates: do it now.
    void* warmUp[4];
    backtrace(warmUp, 4);

    stack_t stack = {};
    stack.ss_sp = state.altStack;
    stack.ss_size = sizeof state.altStack;
    // A thread that has overflowed its stack has no room left to run a handler on it. The setting
    // belongs to the calling thread, and so does giving it back.
    if (sigaltstack(&stack, &state.previousStack) != 0) return false;

    struct sigaction action = {};
    action.sa_sigaction = &OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        // When the third signal fails, i is 2, and the loop restores slots 1 and 0.
        if (sigaction(kSignals[i], &action, &state.previous[i]) != 0) {
            while (i-- > 0) sigaction(kSignals[i], &state.previous[i], nullptr);
            sigaltstack(&state.previousStack, nullptr);
            return false;
        }
    }
    state.previousTerminate = std::set_terminate(&OnTerminate);
    state.installed = true;
    return true;
}

void Uninstall() {
    State& state = TheState();
    if (!state.installed) return;
    // The handlers go back before the alternate stack, so these signals no longer lead to
    // OnFatalSignal when its stack is withdrawn.
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &state.previous[i], nullptr);
    std::set_terminate(state.previousTerminate);
    state.previousTerminate = nullptr;
    sigaltstack(&state.previousStack, nullptr);
    state.installed = false;
}

bool IsInstalled() { return TheState().installed; }

void NoteLogMessage(const char* utf8, size_t length) {
    State& state = TheState();
    char* slot = state.logLines[state.logNext];
    size_t room = kLogLineBytes - 1;
    // Example: a three-byte character at offsets 1022 to 1024 makes utf8[1023] a continuation
    // byte, so length steps back from 1023 to 1022 and the whole character is dropped.
    if (length > room) {
        length = room;
        // Not in the middle of a character.
        while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80) --length;
    }
    slot[0] = '\0';
    for (size_t i = length; i-- > 1;) slot[i] = utf8[i];
    slot[length] = '\0';
    if (length > 0) slot[0] = utf8[0];
    state.logNext = (state.logNext + 1) % kRecentLogLines;
    if (state.logCount < kRecentLogLines) ++state.logCount;
}

void ClearLogMessages() {
    State& state = TheState();
    state.logNext = 0;
    state.logCount = 0;
}

// The echo comes before any path is built, so it does not depend on a file being made. Each flag
// in the result reports its own step, and a failed copy does not stop the dump.
WriteResult WriteCrashReport(const FaultInfo& fault, int64_t unixTime) {
    State& state = TheState();
    WriteResult result;
    CivilTime time = SplitTime(unixTime + state.utcOffset);
    result.dumpNumber = DumpNumber(time);

    const char* lines[kRecentLogLines];
    // Index of the oldest message: with a full ring and logNext 2 it is (2 - 5 + 5) % 5 = 2, with
    // three messages and logNext 3 it is 0.
    int first = (state.logNext - state.logCount + kRecentLogLines) % kRecentLogLines;
    for (int i = 0; i < state.logCount; ++i) lines[i] = state.logLines[(first + i) % kRecentLogLines];
    ReportInputs inputs;
    inputs.system = state.system;
    inputs.processPath = state.processPath;
    inputs.version = state.version;
    inputs.logLines = lines;
    inputs.logCount = state.logCount;
    inputs.utcOffset = state.utcOffset;
    inputs.pageSize = state.pageSize;
    BuildCrashReport(&fault, inputs, state.report);

    if (state.echo) {
        char head[64];
        CharSink sink(head, sizeof head);
        sink.Add("Dump number: ").AddSigned(result.dumpNumber).Add("\r\n");
        WriteAll(STDERR_FILENO, sink.Text(), sink.Length());
        WriteUtf8(STDERR_FILENO, state.report.Units(), state.report.Length());
        WriteAll(STDERR_FILENO, "\r\n", 2);
    }

    if (!FormatDumpName(time, state.name, sizeof state.name)) return result;
    const char* copyFolder = state.copyFolder ? state.copyFolder() : nullptr;
    CharSink copy(state.copyPath, sizeof state.copyPath);
    copy.Add(copyFolder).Add("/crash/").Add(state.name);
    const char* userFolder = state.userFolder ? state.userFolder() : nullptr;
    CharSink local(state.localPath, sizeof state.localPath);
    local.Add(userFolder).Add(state.name);
    // A cut local path would name a different file, so nothing is written; a cut copy path costs
    // only the copies.
    if (local.Truncated()) return result;
    size_t extension = local.Length() - 3;

    local.Resize(extension);
    local.Add("dmz");
    result.reportWritten =
        WriteUtf16File(state.localPath, state.report.Units(), state.report.Length());
    if (result.reportWritten && !copy.Truncated()) {
        // The report's copy ends in ".dmp.dmz". Resize drops that suffix and also clears the
        // truncation flag, so a suffix that did not fit does not keep the dump from being copied.
        size_t copyLength = copy.Length();
        copy.Add(".dmz");
        if (!copy.Truncated()) result.reportCopied = CopyFile(state.localPath, state.copyPath);
        copy.Resize(copyLength);
    }

    local.Resize(extension);
    local.Add("dmp");
    result.dumpWritten = WriteCrashDump(state.localPath, fault, unixTime);
    if (result.dumpWritten && !copy.Truncated())
        result.dumpCopied = CopyFile(state.localPath, state.copyPath);
    return result;
}

}  // namespace crash
