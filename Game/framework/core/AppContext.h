// What the framework's core asks of the running application: its screen size
// and word of a language change. The application base registers itself here
// for its lifetime, so the core needs nothing from the layers above it.
#pragma once

class IAppContext {
public:
    // The pair (width, height) of the logical video mode.
    virtual const int* GetScreenSize() const = 0;
    // After the language changed and every text was reloaded.
    virtual void OnLanguageChanged() = 0;

protected:
    virtual ~IAppContext() = default;
};

// Null while no application lives; the log writes nothing then.
inline IAppContext* g_AppContext = nullptr;

// The window caption, the log's file name and the name the rating prompt shows.
inline constexpr const wchar_t* PRODUCT_NAME = L"Tolvane";
