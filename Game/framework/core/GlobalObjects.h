// The process-wide objects of the game program that exist before its entry
// point: the engine interface and the shared empty texts.
#pragma once

#include <string>

#include "IEngine.h"

// Every call of the game program into the engine goes through this pointer.
// It is a plain pointer, null until bound, so reading it is safe at any time
// of start-up or exit. Tests put a fake engine here with SetEngineInterface.
extern IEngine* g_Engine;

// Binds g_Engine with getEngineInterface(IEngine::VERSION) unless it is
// already set; the result may be null (a refused version). The engine object
// belongs to the engine library and is never released.
IEngine* BindEngineInterface();
// Replaces the pointer (tests: a fake engine; null unbinds). Returns the old one.
IEngine* SetEngineInterface(IEngine* engine);

// Defined once, in the program's entry source file, so that the engine is
// bound before main. Library code and tests never define one: a test binary
// must not create the real engine while it starts.
struct EngineInterfaceBinding {
    EngineInterfaceBinding() { BindEngineInterface(); }
};

// Returned by reference where a lookup has nothing to give. They are never
// destroyed, so exit-time code may still hand them out.
const std::string& EmptyString();
const std::wstring& EmptyWString();
