/*
 * Builds the crash report as text in a caller's fixed buffer, using plain system calls and its own
 * date arithmetic in place of the C library's time functions. BuildCrashReport drives the rest:
 * each section appends itself to the same ReportText, and one whose source cannot be read leaves
 * its line out. Addresses are turned into a module and an offset through the process's memory map.
 * The date and name helpers serve the crash handler too, which uses them to number and name its
 * files.
 */
#include "crash/CrashReport.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace crash {

// Index for index the order in which CaptureFault stores the registers; the flags must stay last,
// since AppendRegisters prints the last entry with 8 digits.
const char* const kRegisterNames[kRegisterCount] = {
    "RAX", "RBX", "RCX", "RDX", "RSI", "RDI", "RSP", "RBP", "R8",
    "R9",  "R10", "R11", "R12", "R13", "R14", "R15", "RIP", "EFlags",
};

// Division truncates towards zero, so times before 1970 need the correction: -1 gives day 0 and
// rest -1, which becomes day -1 and 86399, or 23:59:59 on the day before.
CivilTime SplitTime(int64_t seconds) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    CivilTime out;
    out.hour = static_cast<int>(rest / 3600);
    out.minute = static_cast<int>(rest % 3600 / 60);
    out.second = static_cast<int>(rest % 60);
    // Days since 1970-01-01 to a proleptic Gregorian date, by 400-year eras.
    days += 719468;
    // Years are counted from 1 March, which puts the leap day last. Example for day 0 of 1970:
    // 719468 gives era 4, dayOfEra 135080, yearOfEra 369 and dayOfYear 306. Then shiftedMonth is
    // 10, day is 306 - 306 + 1 = 1, month is 1, and the year is 369 + 1600 + 1 = 1970.
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // March is 0
    out.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    out.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    out.year = static_cast<int>(yearOfEra + era * 400 + (out.month <= 2 ? 1 : 0));
    return out;
}

int DumpNumber(const CivilTime& time) { return time.hour * 60 + time.minute; }

// For 13:05 the name ends in "_N785.dmp". WriteCrashReport relies on the three-letter extension
// when it swaps it.
bool FormatDumpName(const CivilTime& time, char* out, size_t size) {
    CharSink sink(out, size);
    sink.Add("crashdump-").AddUnsigned(static_cast<uint64_t>(time.year), 4).AddChar('-');
    sink.AddUnsigned(static_cast<uint64_t>(time.month), 2).AddChar('-');
    sink.AddUnsigned(static_cast<uint64_t>(time.day), 2).AddChar('-');
    sink.AddUnsigned(static_cast<uint64_t>(time.hour), 2).AddChar('-');
    sink.AddUnsigned(static_cast<uint64_t>(time.minute), 2).AddChar('-');
    sink.AddUnsigned(static_cast<uint64_t>(time.second), 2);
    sink.Add("_N").AddUnsigned(static_cast<uint64_t>(DumpNumber(time))).Add(".dmp");
    return !sink.Truncated();
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

// A text too long for out is cut and still counts as success; only a failing uname gives false.
bool DescribeSystem(char* out, size_t size) {
    CharSink sink(out, size);
    struct utsname names;
    if (uname(&names) != 0) return false;
    sink.Add("System:  ").Add(names.sysname).AddChar(' ').Add(names.release).Add(", ");
    sink.Add(names.version).Add(", ").Add(names.machine);
    return true;
}

void AppendSystemVersion(ReportText& text, const ReportInputs& inputs) {
    if (inputs.system && inputs.system[0]) text.Append("\r\n").Append(inputs.system);
}

void AppendMemoryLine(ReportText& text, uint64_t residentBytes) {
    text.Append("\r\nMemory usage: ")
        .AppendDecimal(static_cast<int64_t>(residentBytes / 1048576))
        .Append("M");
}

// Parses by hand, without stdio. Example: "5000 1200 ..." with pages of 4096 bytes gives 4915200
// bytes, shown as 4M because the division rounds down.
void AppendMemoryUsage(ReportText& text, const ReportInputs& inputs) {
    int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buffer[256];
    ssize_t n;
    do {
        n = read(fd, buffer, sizeof buffer - 1);
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n <= 0) return;
    buffer[n] = '\0';
    // Fields in pages: total size, then resident.
    const char* p = buffer;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p != ' ') return;
    ++p;
    if (*p < '0' || *p > '9') return;
    uint64_t pages = 0;
    while (*p >= '0' && *p <= '9') pages = pages * 10 + static_cast<uint64_t>(*p++ - '0');
    AppendMemoryLine(text, pages * inputs.pageSize);
}

// The leading slash keeps out anonymous memory and the kernel's bracketed names such as [stack].
bool FindModule(uintptr_t address, Mapping& out) {
    return FindMapping(address, out) && out.path[0] == '/';
}

// If no frame equals the fault address, first stays 0 and the handler's own frames are listed too.
// The limit counts from first: with first 3 and 40 frames, frames 3 to 28 are printed.
void AppendCallStack(ReportText& text, const FaultInfo& fault) {
    // The unwinder starts in the handler; the report starts at the fault.
    int first = 0;
    for (int i = 0; i < fault.frameCount; ++i) {
        if (fault.frames[i] == fault.instructionAddress) {
            first = i;
            break;
        }
    }
    Mapping module;
    for (int i = first; i < fault.frameCount && i - first < kMaxReportFrames; ++i) {
        uintptr_t address = fault.frames[i];
        text.Append("\r\n");
        if (FindModule(address, module))
            text.Append(module.path).Append(" : 0x").AppendHex(address - module.moduleBase, 1);
        else
            text.Append("?? : 0x").AppendHex(address, 1);
    }
}

namespace {

void AppendModuleDate(ReportText& text, const char* path, int64_t utcOffset) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status;
    if (fstat(fd, &status) == 0) {
        CivilTime date = SplitTime(static_cast<int64_t>(status.st_mtime) + utcOffset);
        char buffer[32];
        CharSink sink(buffer, sizeof buffer);
        sink.AddUnsigned(static_cast<uint64_t>(date.month), 2).AddChar('/');
        sink.AddUnsigned(static_cast<uint64_t>(date.day), 2).AddChar('/');
        sink.AddSigned(date.year);
        text.Append("\r\nDate Modified:  ").Append(sink.Text(), sink.Length());
    }
    close(fd);
}

// Gives four lines of four registers, then one with RIP and EFlags.
void AppendRegisters(ReportText& text, const FaultInfo& fault) {
    text.Append("\r\nRegisters:");
    for (int i = 0; i < kRegisterCount; ++i) {
        bool lineStart = i % 4 == 0 || i == kInstructionRegister;
        text.Append(lineStart ? "\r\n" : "  ").Append(kRegisterNames[i]).Append(": ");
        // The flags are a 32-bit register.
        text.AppendHex(fault.registers[i], i == kRegisterCount - 1 ? 8 : 16);
    }
}

}  // namespace

// Sections begin with their own line break, so whichever comes first leaves one at the start,
// removed at the end. A full buffer refuses further text, so the log messages, being last, are the
// first to be lost. Without a fault the "Call Stack:" heading still appears, with nothing below
// it.
void BuildCrashReport(const FaultInfo* fault, const ReportInputs& inputs, ReportText& text) {
    text.Clear();
    AppendSystemVersion(text, inputs);
    text.Append("\r\nProcess:  ").Append(inputs.processPath);
    text.Append("\r\nGame version: ").Append(inputs.version).Append("\r\n");
    if (fault) {
        Mapping module;
        if (FindModule(fault->instructionAddress, module)) {
            text.Append("\r\nModule:  ").Append(module.path);
            AppendModuleDate(text, module.path, inputs.utcOffset);
        } else {
            text.Append("\r\nException Addr:  ").AppendHex(fault->instructionAddress, 8);
        }
        text.Append("\r\nSignal:  ").AppendDecimal(fault->signal);
        text.Append(" (").Append(SignalName(fault->signal)).Append("), code ");
        text.AppendDecimal(fault->code);
        if (fault->reason && fault->reason[0])
            text.Append("\r\nUncaught exception:  ").Append(fault->reason);
        if (fault->hasAccess) {
            text.Append("\r\n").Append(fault->write ? "Write" : "Read").Append(" Address:  ");
            text.AppendHex(fault->accessAddress, 8);
        }
        if (fault->hasRegisters) AppendRegisters(text, *fault);
    }
    AppendMemoryUsage(text, inputs);
    text.Append("\r\n\r\nCall Stack:");
    if (fault) AppendCallStack(text, *fault);
    text.Append("\r\n\r\nLast log messages:\r\n");
    for (int i = 0; i < inputs.logCount; ++i)
        if (inputs.logLines && inputs.logLines[i]) text.Append(inputs.logLines[i]).Append("\r\n");
    text.RemoveLeadingLineBreak();
}

}  // namespace crash
