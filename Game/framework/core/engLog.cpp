/*
 * Filters log messages and delivers them to listeners, the console and a file. Write does the work
 * in that order: it checks the mask, tells the listeners, builds the line with time and tag, and
 * has OpenForLine open the file for that one line. SetName chooses the path and raises
 * headerPending, which makes the next opening recreate the file with a header instead of
 * appending.
 */
#include "framework/core/engLog.h"

#include <algorithm>
#include <cwctype>

#include "Platform.h"
#include "framework/core/AppContext.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"

namespace {

std::wstring TwoDigits(int value) {
    wchar_t buffer[16];
    Platform::string_format(buffer, 16, L"%02d", value);
    return buffer;
}

const wchar_t* Tag(uint32_t level) {
    switch (level) {
        case engLog::LEVEL_DEBUG: return L"d ";
        case engLog::LEVEL_WARNING: return L"w ";
        case engLog::LEVEL_ERROR: return L"e ";
        case engLog::LEVEL_CRITICAL: return L"c ";
        default: return L"";
    }
}

// g_Engine is used without a test, so it must exist; Write checks it before OpenForLine gets here.
std::string EngineString(int id) {
    const wchar_t* text = g_Engine->GetString(id);
    return text ? TextConverter::Instance()->WideToUtf8(text) : std::string();
}

}  // namespace

engLog::Message::Message(uint32_t level_, const std::string& utf8)
    : level(level_), text(TextConverter::Instance()->Utf8ToWide(utf8.c_str())) {}

engLog::engLog() { SetName(L"engine"); }

void engLog::SetName(const wchar_t* name) {
    name_.clear();
    // "My Game-2" becomes "MyGame2.log"; a null name leaves just ".log".
    for (const wchar_t* c = name; c && *c; ++c)
        if (std::iswalpha(static_cast<wint_t>(*c)) || (*c >= L'0' && *c <= L'9'))
            name_.push_back(*c);
    name_ += L".log";
    const wchar_t* folder = g_Engine ? g_Engine->GetString(IEngine::STRING_USER_FOLDER) : nullptr;
    // Folder and name are joined as they are, so the folder text must bring its own trailing
    // separator.
    path_ = (folder ? std::wstring(folder) : std::wstring()) + name_;
    headerPending = true;
}

void engLog::WriteText(const std::string& utf8) { Write(Message(LEVEL_PLAIN, utf8)); }

void engLog::AddListener(Listener* listener) {
    if (!listener) return;
    // A listener already in the list is not added again, so it hears each message once.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void engLog::RemoveListener(Listener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener),
                     listeners_.end());
}

// Opens the file for one line: recreated with its header after a rename,
// appended to otherwise.
bool engLog::OpenForLine() {
    if (!headerPending) return file_.Open(path_.c_str(), engFile::MODE_APPEND);
    EngineDate date{};
    g_Engine->GetDate(&date);
    if (!file_.Open(path_.c_str(), engFile::MODE_WRITE)) {
        // Beside the program when the user folder cannot take the file.
        path_ = name_;
        if (!file_.Open(path_.c_str(), engFile::MODE_WRITE)) return false;
    }
    // Cleared only once a file is open; after a failure the next accepted message tries to start
    // the file again.
    headerPending = false;
    std::string started = "Log Started (%1.%2.%3)\n";
    char number[16];
    Platform::string_format(number, sizeof number, "%02d", static_cast<int>(date.day));
    // The calls fill the places in turn, day, month, year: 5 March 2024 reads "05.03.2024".
    FormatArg(started, number);
    Platform::string_format(number, sizeof number, "%02d", static_cast<int>(date.month));
    FormatArg(started, number);
    Platform::string_format(number, sizeof number, "%04d", static_cast<int>(date.year));
    FormatArg(started, number);
    file_.WriteString(started.c_str());
    file_.WriteString(("Engine version: " + EngineString(IEngine::STRING_ENGINE_VERSION) + "\n").c_str());
    file_.WriteString(("App: '" + EngineString(IEngine::STRING_PRODUCT) + "', version " +
                       EngineString(IEngine::STRING_APP_VERSION) + "\n")
                          .c_str());
    file_.WriteString(("Language: " + EngineString(IEngine::STRING_LANGUAGE) + "\n").c_str());
    file_.WriteString((std::string(38, '-') + "\n").c_str());
    return true;
}

void engLog::Write(const Message& message) {
    // Without the application context a message is dropped entirely, listeners included.
    if (!g_AppContext) return;
    // Levels are single bits, so the mask can switch each one off separately. A level of 0 matches
    // no mask and is dropped.
    if ((message.level & mask) == 0) return;
    // By index: a listener may add another while it is told.
    for (size_t i = 0; i < listeners_.size(); ++i)
        listeners_[i]->OnLogMessage(message.GetText(), message.level);
    if (!g_Engine) return;

    std::wstring line;
    if (timePrefix_) {
        EngineTime time{};
        g_Engine->GetTime(&time);
        // A warning "low memory" at 9:05:03 becomes "09:05:03: w low memory".
        std::wstring prefix = L"%1:%2:%3: ";
        FormatArg(prefix, TwoDigits(time.hour));
        FormatArg(prefix, TwoDigits(time.minute));
        FormatArg(prefix, TwoDigits(time.second));
        line = prefix;
    }
    line += Tag(message.level);
    line += message.text;

    if (message.level != LEVEL_INTERNAL && g_Engine->GetOption(IEngine::OPTION_CONSOLE))
        g_Engine->PrintConsole(line.c_str());

    if (!OpenForLine()) return;
    file_.WriteString(TextConverter::Instance()->WideToUtf8(line.c_str()).c_str());
    file_.WriteString("\n");
    file_.Close();
}
