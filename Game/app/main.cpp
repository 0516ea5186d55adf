// The program's entry. The engine is bound before main, by the one binding
// object of the program.
#include "app/CrashReport.h"
#include "app/TolvaneApp.h"
#include "framework/core/GlobalObjects.h"

static EngineInterfaceBinding engineBinding;

int main() {
    // Before the application exists, so that a fault during its start-up is
    // reported too. Without the handlers the program runs unguarded.
    InstallCrashReporter(ReadVersionString());
    return RunApplication();
}
