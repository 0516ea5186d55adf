// The game's crash reporter. Once installed, a fault anywhere in the program
// (a bad memory access, an arithmetic or instruction fault, an abort, an
// exception nobody catches) writes a crash report ("crashdump-<local
// time>_N<hour * 60 + minute>.dmz", UTF-16LE text) and a dump (".dmp") into
// the user folder, copies both below "<debugpath>/crash/" of the game
// configuration, and ends the process with the fault's signal.
#pragma once

#include <string>

// Call once at the start of the program, before the application exists.
// The user folder and the configuration's "debugpath" are read at the crash,
// so later changes to either count. False when the handlers could not be set.
bool InstallCrashReporter(const std::string& versionText);
// Takes the handlers away again (tests).
void RemoveCrashReporter();
