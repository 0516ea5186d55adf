/*
 * Holds the pointer through which the program reaches the engine, and creates the shared empty
 * texts on first use.
 */
#include "framework/core/GlobalObjects.h"

#include <new>

// Constant-initialised: valid before any dynamic initialiser runs.
IEngine* g_Engine = nullptr;

IEngine* BindEngineInterface() {
    if (!g_Engine) g_Engine = getEngineInterface(IEngine::VERSION);
    return g_Engine;
}

IEngine* SetEngineInterface(IEngine* engine) {
    // Saved before the overwrite so that the caller can put it back later.
    IEngine* previous = g_Engine;
    g_Engine = engine;
    return previous;
}

const std::string& EmptyString() {
    static const std::string* empty = new std::string();
    return *empty;
}

const std::wstring& EmptyWString() {
    static const std::wstring* empty = new std::wstring();
    return *empty;
}
