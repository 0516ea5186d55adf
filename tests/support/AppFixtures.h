// Fixtures of the application tests: the recording engine bound as the
// program's engine, a log listener that keeps every accepted line, and an
// application base that records what the frame tick and the event pump call.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "RecordingEngine.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"

namespace apptest {

struct LogLine {
    std::wstring text;
    unsigned level;
};

// Registered with the log for one test; removed before it goes.
class LogCapture : public engLog::Listener {
public:
    LogCapture() { engLog::Instance()->AddListener(this); }
    ~LogCapture() override {
        if (engLog* log = engLog::PeekInstance()) log->RemoveListener(this);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void OnLogMessage(const wchar_t* text, unsigned level) override {
        lines.push_back({text ? text : L"", level});
    }
    bool Has(const std::wstring& text, unsigned level) const {
        for (const LogLine& line : lines)
            if (line.text == text && line.level == level) return true;
        return false;
    }
    size_t CountContaining(const std::wstring& part) const {
        size_t n = 0;
        for (const LogLine& line : lines)
            if (line.text.find(part) != std::wstring::npos) ++n;
        return n;
    }

    std::vector<LogLine> lines;
};

// The recording engine behind g_Engine for one test, with a user folder in
// its in-memory file system.
class RecordingEngineBinding {
public:
    RecordingEngineBinding() {
        engine.strings[IEngine::STRING_USER_FOLDER] = L"/user/";
        previous_ = SetEngineInterface(&engine);
    }
    ~RecordingEngineBinding() { SetEngineInterface(previous_); }
    RecordingEngineBinding(const RecordingEngineBinding&) = delete;
    RecordingEngineBinding& operator=(const RecordingEngineBinding&) = delete;

    testsupport::RecordingEngine engine;

private:
    IEngine* previous_ = nullptr;
};

inline EngineEvent Event(int type, int a = 0, int b = 0, int c = 0, int64_t d = 0) {
    return EngineEvent{type, a, b, c, d};
}

inline EngineEvent KeyPress(int key, int flags = 0, int character = 0) {
    return Event(IEngine::EVENT_KEY, key, character, IEngine::KEY_FLAG_PRESSED | flags);
}

inline EngineEvent KeyRelease(int key, int flags = 0) {
    return Event(IEngine::EVENT_KEY, key, 0, flags);
}

}  // namespace apptest
