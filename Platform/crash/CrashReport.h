// The crash report: a plain text of the system, the program, the fault, the
// registers, the memory in use, the call stack and the last log messages,
// built into fixed memory by code that is safe to run in a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crash/FixedText.h"
#include "crash/ProcMaps.h"

namespace crash {

constexpr int kRegisterCount = 18;
// The order of FaultInfo::registers: x86-64 general registers, then the
// instruction pointer and the flags.
extern const char* const kRegisterNames[kRegisterCount];
constexpr int kInstructionRegister = 16;
constexpr int kStackRegister = 6;

constexpr int kMaxCapturedFrames = 64;
// Lines of the call stack in the report.
constexpr int kMaxReportFrames = 26;

// What the handler learnt of the fault.
struct FaultInfo {
    int signal = 0;
    int code = 0;  // si_code
    // For SIGSEGV and SIGBUS: the address the program tried to reach.
    bool hasAccess = false;
    bool write = false;
    uintptr_t accessAddress = 0;
    bool hasRegisters = false;
    uint64_t registers[kRegisterCount] = {};
    uintptr_t instructionAddress = 0;
    uintptr_t stackPointer = 0;
    // Return addresses, innermost first, as the unwinder gave them; the
    // handler's own frames come before the faulting one.
    uintptr_t frames[kMaxCapturedFrames] = {};
    int frameCount = 0;
    // The exception that nobody caught, when the fault is its abort.
    const char* reason = nullptr;
};

// What the report says besides the fault; texts are UTF-8.
struct ReportInputs {
    const char* system = "";
    const char* processPath = "";
    const char* version = "";
    const char* const* logLines = nullptr;  // oldest first
    int logCount = 0;
    int64_t utcOffset = 0;  // seconds east of UTC, for file dates
    uint64_t pageSize = 4096;
};

// A date and time of day, split from seconds since 1970 (already moved to
// local time by the caller).
struct CivilTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
CivilTime SplitTime(int64_t seconds);
// hour * 60 + minute: 0 to 1439.
int DumpNumber(const CivilTime& time);
// "crashdump-<%Y-%m-%d-%H-%M-%S>_N<dump number>.dmp".
bool FormatDumpName(const CivilTime& time, char* out, size_t size);

const char* SignalName(int signal);

// "System:  <name> <release>, <version>, <machine>" of uname, without line
// break; made once, at install.
bool DescribeSystem(char* out, size_t size);

void AppendSystemVersion(ReportText& text, const ReportInputs& inputs);
// "Memory usage: <resident MiB>M" from /proc/self/statm; nothing when it
// cannot be read.
void AppendMemoryUsage(ReportText& text, const ReportInputs& inputs);
void AppendMemoryLine(ReportText& text, uint64_t residentBytes);
// One line per frame from the faulting one outwards, at most
// kMaxReportFrames: "<module> : 0x<offset in module>", or "?? : 0x<address>"
// outside every module.
void AppendCallStack(ReportText& text, const FaultInfo& fault);
// The module (a mapped file) that holds address.
bool FindModule(uintptr_t address, Mapping& out);

// The whole report; fault may be null. The text begins with the system line.
void BuildCrashReport(const FaultInfo* fault, const ReportInputs& inputs, ReportText& text);

}  // namespace crash
