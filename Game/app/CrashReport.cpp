#include "app/CrashReport.h"

#include "IEngine.h"
#include "crash/CrashHandler.h"
#include "data/Config.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"

namespace {

// Both run inside the signal handler: they read what exists, allocate
// nothing and create nothing.
const char* UserFolderAtCrash() {
    static char folder[crash::kPathBytes];
    crash::CharSink sink(folder, sizeof folder);
    if (g_Engine) sink.AddWide(g_Engine->GetString(IEngine::STRING_USER_FOLDER));
    return folder;
}

const char* DebugPathAtCrash() {
    // No configuration yet reads as an empty one.
    const Config* config = Config::PeekInstance();
    return config ? config->debugpath.c_str() : "";
}

// The report lists the last log messages. The handler cannot read the
// application's list of them safely (it is made of heap strings that may be
// changing), so the reporter keeps its own copy in fixed memory.
class CrashLogMirror : public engLog::Listener {
public:
    void OnLogMessage(const wchar_t* text, unsigned) override {
        std::string utf8 = TextConverter::Instance()->WideToUtf8(text);
        crash::NoteLogMessage(utf8.data(), utf8.size());
    }
};

// Never destroyed: the log may still write while the program exits.
CrashLogMirror* Mirror() {
    static CrashLogMirror* mirror = new CrashLogMirror();
    return mirror;
}

}  // namespace

bool InstallCrashReporter(const std::string& versionText) {
    crash::Settings settings;
    settings.userFolder = &UserFolderAtCrash;
    settings.copyFolder = &DebugPathAtCrash;
    settings.versionText = versionText;
    if (!crash::Install(settings)) return false;
    engLog::Instance()->AddListener(Mirror());
    return true;
}

void RemoveCrashReporter() {
    crash::Uninstall();
    if (engLog* log = engLog::PeekInstance()) log->RemoveListener(Mirror());
    crash::ClearLogMessages();
}
