// The single log of the game program. Each accepted message goes to the
// listeners, to the engine's console when that is on, and as one UTF-8 line
// to a file in the user folder that is opened, written and closed per line,
// so the file on disk is complete after every message.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/engTextFile.h"

class engLog : public ReferenceCount, public IInstance<engLog> {
public:
    enum : uint32_t {
        LEVEL_DEBUG = 1,
        LEVEL_PLAIN = 2,
        LEVEL_WARNING = 4,
        LEVEL_ERROR = 8,
        LEVEL_CRITICAL = 16,
        LEVEL_INTERNAL = 32,  // engine lines; never echoed to the console
    };

    struct Message {
        // Invalid UTF-8, or a text too long for the converter, gives "".
        Message(uint32_t level_, const std::string& utf8);
        Message(uint32_t level_, std::wstring text_) : level(level_), text(std::move(text_)) {}
        const wchar_t* GetText() const { return text.c_str(); }

        uint32_t level;
        std::wstring text;
    };

    class Listener {
    public:
        // The text is valid during the call only.
        virtual void OnLogMessage(const wchar_t* text, unsigned level) = 0;

    protected:
        virtual ~Listener() = default;
    };

    engLog();

    // Keeps only letters and digits of name, appends ".log" and places the
    // file in the user folder; the next accepted message starts it afresh.
    void SetName(const wchar_t* name);
    void Write(const Message& message);
    void WriteText(const std::string& utf8);
    void AddListener(Listener* listener);
    // A listener that goes away before the log must leave the list first.
    void RemoveListener(Listener* listener);

    const std::wstring& GetName() const { return name_; }
    const std::wstring& GetPath() const { return path_; }

    bool headerPending = true;
    uint32_t mask = 0xFFFF;

private:
    bool OpenForLine();

    std::wstring name_;
    std::wstring path_;
    bool timePrefix_ = true;
    engTextFile file_;
    std::vector<Listener*> listeners_;
};
