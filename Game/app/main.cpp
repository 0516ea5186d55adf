// The program's entry. The engine is bound before main, by the one binding
// object of the program.
#include <string>
#include <vector>

#include "app/CrashReport.h"
#include "app/OnlineService.h"
#include "app/TolvaneApp.h"
#include "framework/core/GlobalObjects.h"

static EngineInterfaceBinding engineBinding;

int main(int argc, char** argv) {
    // Before the application exists, so that a fault during its start-up is
    // reported too. Without the handlers the program runs unguarded.
    InstallCrashReporter(ReadVersionString());
    // A friend's invitation comes as the launcher's "+connect_lobby <id>".
    TakeInvitation(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
    return RunApplication();
}
