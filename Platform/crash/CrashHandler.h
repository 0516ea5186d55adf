// The process's crash handler. Install sets handlers for SIGSEGV, SIGBUS,
// SIGFPE, SIGILL and SIGABRT that run on an alternate stack, and a
// terminate handler that names the exception nobody caught before the
// program aborts. On a fault the handler writes the crash report and the
// dump into the user folder, copies both below "<copy folder>/crash/", and
// then raises the signal again with its default action, so the process
// ends with the signal's status.
//
// Everything the handler needs is made at install time or lives in fixed
// memory: it allocates nothing, prints nothing through stdio and takes no
// lock. It runs once per process; a fault inside it ends the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "crash/CrashReport.h"

namespace crash {

struct Settings {
    // Called in the handler: the folder the report and the dump go to
    // (ending in "/"), and the folder they are copied below. Both must be
    // safe in a signal handler (no allocation, no lock); null, or a null
    // answer, means an empty folder. They are asked at the crash because
    // either may change while the program runs.
    const char* (*userFolder)() = nullptr;
    const char* (*copyFolder)() = nullptr;
    std::string versionText;
    // The report goes to the standard error too, in place of a message box.
    bool echoToStderr = true;
};

constexpr int kRecentLogLines = 5;
constexpr size_t kLogLineBytes = 1024;

// False when the version text is too long for the fixed memory or a
// handler cannot be set. Installing again replaces the settings and keeps the handlers.
bool Install(const Settings& settings);
// Gives back the handlers and the stack that were there before Install.
void Uninstall();
bool IsInstalled();

// Keeps the text (UTF-8, cut at kLogLineBytes) as the newest of the last
// kRecentLogLines log messages the report lists.
void NoteLogMessage(const char* utf8, size_t length);
void ClearLogMessages();

struct WriteResult {
    int dumpNumber = 0;
    bool reportWritten = false;
    bool reportCopied = false;
    bool dumpWritten = false;
    bool dumpCopied = false;
};

// The whole reporter for one fault at the given time (seconds since 1970,
// UTC; named in the local time of install): builds the report, echoes it,
// writes the report and the dump and copies them. The signal handler calls
// it; tests may too, with a fault of their own.
WriteResult WriteCrashReport(const FaultInfo& fault, int64_t unixTime);

}  // namespace crash
