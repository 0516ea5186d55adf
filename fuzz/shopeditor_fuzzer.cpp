// The shop editor's saving: the input after its first byte is the resource
// file it reads, the first byte's bits choose which of a small table's goods
// were edited (with packs and prices from the byte). Whatever is read, what
// is written must parse again with the same elements holding the same
// attribute names; a file that does not parse is left as it was.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "data/ResourceType.h"
#include "framework/core/engXml.h"
#include "session/Messager.h"
#include "ui/ShopDialog.h"
#include "world/World.h"

namespace {

const char* const kNames[] = {"rope", "gem", "ore", "wood"};

// Every element's attribute names, depth first.
void Shape(const engXmlNode& node, std::vector<std::vector<std::string>>& out, int depth) {
    if (depth > 64) return;
    for (engXmlNode child = node.FirstChildElement(); child; child = child.NextSiblingElement()) {
        out.push_back(child.GetAttributeNames());
        out.back().insert(out.back().begin(), child.GetName());
        Shape(child, out, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& engine = fuzzsupport::World().world.engine;
    if (size < 1) return 0;
    static World* level = [] {
        World* w = new World();
        w->AddReference();
        for (int i = 0; i < 4; ++i) {
            ResourceType r;
            r.index = i;
            r.name = HashStringBase<32>(kNames[i]);
            r.application = 1;
            w->resources.push_back(r);
        }
        return w;
    }();
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzzsupport::PutInput(L"data/rodad_resources.xml", data + 1, size - 1);
    CurrentWorld = level;
    Ref<ShopDialog> dialog(new ShopDialog());
    dialog->world = level;
    dialog->editorOn = true;
    for (int i = 0; i < 4; ++i) {
        ResourceType& r = level->resources[static_cast<size_t>(i)];
        r.shopCount = 1 + (data[0] >> 4);
        r.shopCost = 1 + (data[0] & 0x0f) + i;
        if (data[0] & (1 << i)) dialog->edited.push_back(i);
    }
    engXml before;
    const bool parsed = before.Parse(input) && before.root.IsValid();
    dialog->SaveEdited();
    if (!dialog->edited.empty()) std::abort();
    const std::optional<std::string> written = engine.FileContent(L"data/rodad_resources.xml");
    if (!written) std::abort();
    if (!parsed) {
        if (*written != input) std::abort();
    } else {
        engXml after;
        if (!after.Parse(*written) || !after.root.IsValid()) std::abort();
        std::vector<std::vector<std::string>> a, b;
        Shape(before.root, a, 0);
        Shape(after.root, b, 0);
        if (a != b) std::abort();
    }
    if (Messager* messager = Messager::PeekInstance()) messager->lines.clear();
    return 0;
}
