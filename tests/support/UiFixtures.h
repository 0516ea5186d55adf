// Fixtures of the user-interface tests: the recording engine with an
// application (screen 800 x 600), fresh interface singletons, every log line,
// layout files in the engine's memory, and a layout object that records its
// hooks.
#pragma once

#include <tinyxml.h>

#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "LogLines.h"
#include "framework/core/engXml.h"
#include "framework/ui/LayoutAnimationLibrary.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutFactory.h"

namespace uitest {

inline void ResetUiSingletons() {
    engInput::ClearInstance();
    LayoutFactoryRegistry::ClearInstance();
    LayoutAnimationLibrary::ClearInstance();
}

struct UiWorld : coretest::FakeEngineWorld {
    UiWorld() { ResetUiSingletons(); }
    ~UiWorld() { ResetUiSingletons(); }

    // "Layouts/<name>.xml" as the engine stores it.
    void PutLayout(const std::string& name, const std::string& xml) {
        engine.PutFile(L"layouts/" + testsupport::Wide(name) + L".xml", xml);
    }
    // Where the pointer rests, as the input state last saw it.
    void PointerAt(int x, int y) { engInput::Instance()->pointer = vec2<int>(x, y); }

    testsupport::LogLines log;
};

// Records its hooks as short lines.
class Probe : public engLayoutObject {
public:
    void OnHover(bool inside) override { calls.push_back(inside ? "hover in" : "hover out"); }
    void OnButton(int button, bool down) override {
        calls.push_back("button " + std::to_string(button) + (down ? " down" : " up"));
    }
    void OnMoved() override { moves.push_back(GetPosition()); }
    void OnFocus(bool focused) override { calls.push_back(focused ? "focus" : "blur"); }
    ~Probe() override { ++destroyed; }

    std::vector<std::string> calls;
    std::vector<vec2<float>> moves;
    static inline int destroyed = 0;

    // Widgets that take no focus (groups, targets) set this.
    void SkipFocusPick(bool value) { skipFocusPick = value; }
};

// An object at a point, size given, updated once so that its box is placed.
inline Probe* PlacedProbe(engLayoutObject& parent, float x, float y, float w, float h) {
    Probe* probe = new Probe();
    parent.AddChild(probe, false, false);
    probe->SetPosition(x, y);
    probe->SetSize(w, h);
    probe->Init();
    probe->Update(0.0f);
    probe->calls.clear();
    probe->moves.clear();
    return probe;
}

// An object made by the factory from one "obj" element, attached to parent,
// initialised, loaded and placed; null when the class has no factory.
inline engLayoutObject* MakeObject(engLayoutObject& parent, const std::string& xml) {
    engXml document;
    if (!document.Parse(xml)) return nullptr;
    std::string word;
    document.root.GetAttribute("class", word);
    engLayoutFactory* factory = LayoutFactoryRegistry::Instance()->Find(word.c_str());
    if (!factory) return nullptr;
    std::string name;
    document.root.GetAttribute("name", name);
    engLayoutObject* object = factory->Create(name.c_str());
    parent.AddChild(object, false, true);
    object->LoadFromXml(document.root);
    object->Init();
    object->LoadAll();
    object->Update(0.0f);
    return object;
}

// Each queued event of the layout as "name kind value", the queue emptied.
inline std::vector<std::string> DrainEvents(engLayout& layout) {
    std::vector<std::string> out;
    engLayoutRequest event;
    while (layout.PopEvent(event)) {
        std::string value;
        event.value.ToString(value);
        out.push_back(std::string(event.name.c_str()) + " " + std::to_string(event.kind) + " " + value);
    }
    return out;
}

// One element as TinyXML streams it: no indent, no line ends.
inline std::string PrintElement(const engXmlNode& node) {
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    if (node.element) node.element->Accept(&printer);
    return printer.Str();
}

}  // namespace uitest
