// Every log line accepted while a test runs, with its level.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "framework/core/engLog.h"

namespace testsupport {

// Registers itself with the log on construction and leaves it on destruction, so a test sees what
// arrives during the object's lifetime. Messages are appended to one list in arrival order, and
// the queries scan that list without consuming it.
class LogLines : public engLog::Listener {
public:
    LogLines() { engLog::Instance()->AddListener(this); }
    ~LogLines() override {
        // The log may already be gone when the test ends; a null here leaves nothing to unregister
        // from.
        if (engLog* log = engLog::PeekInstance()) log->RemoveListener(this);
    }
    // The log holds this object's address; a copy would not be registered, yet its destructor
    // would still call RemoveListener.
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    void OnLogMessage(const wchar_t* text, unsigned level) override {
        lines.push_back({text ? text : L"", level});
    }
    bool Has(const std::wstring& text, unsigned level) const {
        for (const auto& line : lines)
            if (line.first == text && line.second == level) return true;
        return false;
    }
    size_t CountContaining(const std::wstring& part) const {
        size_t n = 0;
        // Adds at most 1 per line, however often the part occurs in it.
        for (const auto& line : lines) n += line.first.find(part) != std::wstring::npos;
        return n;
    }
    size_t Count(unsigned level) const {
        size_t n = 0;
        // Compares the whole level value, whereas Problems tests single bits.
        for (const auto& line : lines) n += line.second == level;
        return n;
    }
    // The warning, error and critical lines, as UTF-8.
    std::vector<std::string> Problems() const {
        std::vector<std::string> out;
        for (const auto& [text, level] : lines)
            if (level & (engLog::LEVEL_WARNING | engLog::LEVEL_ERROR | engLog::LEVEL_CRITICAL))
                out.push_back(Narrow(text));
        return out;
    }

    std::vector<std::pair<std::wstring, unsigned>> lines;
};

}  // namespace testsupport
