// The shop's developer editor: switched on in developer mode, its keys change
// the selected good's pack and price in the running table and write them into
// the resource file.
#include <algorithm>
#include <string>

#include "data/ResourceType.h"
#include "framework/core/SharedNames.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "ui/ShopDialog.h"
#include "world/World.h"

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyE = 69;
constexpr int kKeyH = 72;
constexpr int kKeyS = 83;
constexpr int kKeyPadPlus = 107;
constexpr int kKeyPadMinus = 109;

void EditorLine(const std::string& text) { Messager::Instance()->AddMessage(-1, text, 16); }

}  // namespace

void ShopDialog::OnKey(int key, bool down) {
    // The layout gets presses and releases, but only while the dialog handles input. Everything
    // below reacts to presses alone, and Enter and Escape answer even while input is off.
    if (handlesInput && layout) layout->Key(key, down);
    if (!down) return;
    if (key == kKeyEnter) result = static_cast<int>(HASH_OK);
    if (key == kKeyEscape) result = static_cast<int>(HASH_CANCEL);
    const bool ctrl = engInput::Instance()->control != 0;
    if (key == kKeyE && ctrl && DeveloperMode) {
        editorOn = !editorOn;
        std::string text = "Shop editor %1";
        EditorLine(FormatArg(text, editorOn ? "enabled" : "disabled"));
        // Each switch uses up developer mode, so turning the editor off again also needs developer
        // mode to be set anew.
        DeveloperMode = false;
        return;
    }
    if (!editorOn) return;
    if (key == kKeyH) {
        EditorLine("To change items count press +/-");
        EditorLine("To change items Cost press Ctrl + +/-");
    } else if (key == kKeyS && ctrl) {
        SaveEdited();
    } else if (key == kKeyPadPlus || key == kKeyPadMinus) {
        // Ctrl chooses the price, without it the pack changes; one press is one step.
        ChangeSelected(ctrl, key == kKeyPadPlus ? 1 : -1);
    }
}

void ShopDialog::ChangeSelected(bool price, int delta) {
    const int resource = SelectedResource();
    if (resource < 0) return;
    ResourceType& good = world->resources[static_cast<size_t>(resource)];
    // A reference into the world's own table, so the change applies at once and the next Buy
    // already uses it, saved or not.
    int32_t& value = price ? good.shopCost : good.shopCount;
    // At 1 a further minus leaves 1, which keeps the value at the lowest that Buy still accepts.
    // There is no upper bound here, while Buy turns down packs above 999.
    value = std::max(value + delta, 1);
    if (std::find(edited.begin(), edited.end(), resource) == edited.end()) edited.push_back(resource);
    ShowItems();
}

void ShopDialog::WriteShopValues(const engXmlNode& root, std::vector<int32_t>& edited,
                                 const std::vector<ResourceType>& resources) {
    // Has to come first: the loop below uses the remaining indices on the table without checking
    // them again.
    edited.erase(std::remove_if(edited.begin(), edited.end(),
                                [&resources](int32_t index) { return !IsValidTypeIndex(resources, index); }),
                 edited.end());
    // Ends early once every edited resource has found its element, so the rest of the file is not
    // walked.
    for (engXmlNode element = root.FirstChildElement("resource"); element.IsValid() && !edited.empty();
         element = element.NextSiblingElement()) {
        std::string name;
        element.GetAttribute("name", name);
        // Elements are matched by the hash of the lower-case name, so the spelling in the file may
        // differ in case.
        StringToLower(name);
        const uint32_t hash = HashStringBase<32>(name).hash;
        for (auto it = edited.begin(); it != edited.end(); ++it) {
            const ResourceType& resource = resources[static_cast<size_t>(*it)];
            if (resource.name.hash != hash) continue;
            // Only shows whether the attribute exists; the value read into it is not used.
            std::string present;
            if (element.GetAttribute("shop_count", present))
                element.SetAttributeInt("shop_count", resource.shopCount);
            if (element.GetAttribute("shop_cost", present))
                element.SetAttributeInt("shop_cost", resource.shopCost);
            // Erasing makes the iterator invalid, so the loop has to be left right after. It also
            // means that the first element with the name gets the values and a later one of the
            // same name stays as it is.
            edited.erase(it);
            break;
        }
    }
}

void ShopDialog::SaveEdited() {
    EditorLine("Saving changes");
    // Only a switched-on editor writes, and it is only switched on in
    // developer mode; the file is always the one fixed name.
    if (!editorOn || !world) {
        // The list is emptied on every way out, failures included. The values stay in the running
        // table, but a later save only writes goods that are changed again after this.
        edited.clear();
        return;
    }
    // The file is read afresh and written back whole, so elements that were not edited go through
    // with their content.
    engXml document;
    if (!document.LoadFile(RESOURCE_FILE) || !document.root.IsValid()) {
        EditorLine(std::string("Shop editor: could not read ") + RESOURCE_FILE + ", nothing saved");
        edited.clear();
        return;
    }
    WriteShopValues(document.root, edited, world->resources);
    if (!document.Save(RESOURCE_FILE)) {
        const std::string line = std::string("Shop editor: could not write ") + RESOURCE_FILE + ", the old file is kept";
        EditorLine(line);
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, line));
    }
    edited.clear();
}
