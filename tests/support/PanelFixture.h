// The in-game panel of a Game in play over a small layout written in the
// test: the objects the panel's commands, character panel, marks list and
// crafting icons use; real dwarves of the level's colony.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/engMemoryFile.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "framework/ui/engLayoutText.h"
#include "framework/ui/engLayoutHint.h"
#include "ui/FastPanelDialog.h"
#include "ui/LayoutHintInGameObj.h"

namespace paneltest {

inline std::string Obj(const std::string& cls, const std::string& var, const std::string& inner = "",
                       const std::string& at = "0|0") {
    return "<obj class=\"" + cls + "\" name=\"" + var + "\" var=\"" + var + "\" center=\"" + at +
           "\" size=\"40|40\" visible=\"1\" enabled=\"1\">" + inner + "</obj>";
}

inline std::string SmallPanelLayout() {
    std::string rows;
    for (int k = 1; k <= 6; ++k)
        rows += Obj("button", std::to_string(k), Obj("text", "t"), "0|" + std::to_string(k * 40));
    std::string info;
    for (const char* name : {"char_name", "char_work"}) info += Obj("text", name);
    for (const char* name : {"char_h1", "char_h2", "char_h3", "char_f1", "char_f2", "char_f3"})
        info += Obj("image", name);
    for (const char* name : {"take_control", "go_home", "go_rest", "go_eat"}) info += Obj("checkbox", name);
    for (const char* name : {"close", "next", "prev", "showme"}) info += Obj("button", name);
    std::string buttons;
    for (const char* name : {"population", "free", "leave", "inventory", "characters", "rodad_tree", "menu", "marks",
                             "money_b", "diary", "prevm", "nextm", "call_dwarf", "change_sp"})
        buttons += Obj("button", name, "", "500|500");
    const std::string body =
        Obj("object", "panel") + Obj("object", "target") + Obj("object", "char_info", info) +
        Obj("object", "char_frame", Obj("object", "char_target", "", "10|20")) + buttons + Obj("text", "char_count") +
        Obj("object", "marks_list", Obj("object", "mark_buttons", rows)) + Obj("text", "marks_count") +
        Obj("checkbox", "new_sign") + Obj("object", "butts") + Obj("object", "new_sign_cursor") +
        Obj("object", "icons",
            Obj("object", "build_group",
                Obj("image", "ico") + Obj("bar", "bar") + Obj("object", "cancel_row", Obj("button", "build_cancel"))));
    return "<root size=\"1024|768\" var=\"ui_game\">" + body + "</root>";
}

class PanelInPlayTest : public gametest::PlayingGameTest {
protected:
    ~PanelInPlayTest() override {
        if (AIManager* board = AIManager::PeekInstance()) {
            board->candidates.clear();
            board->workers.clear();
            board->orders.clear();
        }
    }
    // In play with count dwarves standing side by side from the home cell,
    // the panel on the small layout.
    // With shipped true the panel keeps the shipped "ui_game".
    void StartWithDwarves(int count, bool shipped = false) {
        Load();
        Play();
        for (int i = 0; i < count; ++i) {
            Worker* dwarf = AIManager::Instance()->CreateWorker("worker", game->world->trackedCell + vec2<int>(i, 0));
            ASSERT_NE(dwarf, nullptr);
            dwarves.push_back(dwarf);
        }
        Step(2);
        for (Worker* dwarf : dwarves) {
            dwarf->job = AIAction::None;
            dwarf->state = AIAction::None;
        }
        panel = game->hud.Get();
        ASSERT_NE(panel, nullptr);
        if (shipped) {
            panel->GetLayout()->ClearEvents();
            return;
        }
        engMemoryFile file(SmallPanelLayout());
        ASSERT_TRUE(panel->GetLayout()->LoadFromFile(file));
        panel->GetLayout()->LoadAll();
        Rebind();
        // Texts the code fills carry their argument.
        for (const char* name : {"char_name", "char_work", "marks_count"}) Template(name);
        // The free dwarves are its second value.
        Template(Find("char_count"), L"%2");
        std::vector<engLayoutObject*> rowTexts;
        panel->GetLayout()->FindAllByVar("t", rowTexts);
        for (engLayoutObject* text : rowTexts) Template(text);
        panel->GetLayout()->ClearEvents();
    }
    // The panel keeps what it looked up on its layout: the objects, its two
    // hint controllers and its drawing listener go with the new one, and it
    // opens on it again.
    void Rebind() {
        engLayout* layout = panel->GetLayout();
        panel->takeControlBox = layout->FindObject("take_control");
        panel->goEatBox = layout->FindObject("go_eat");
        panel->goRestBox = layout->FindObject("go_rest");
        panel->goHomeBox = layout->FindObject("go_home");
        panel->buttonsGroup = layout->FindObject("buttons");
        panel->siegeModeObject = layout->FindObject("siege_mode");
        panel->waveBar = layout->FindObject("wave_bar");
        panel->waveTimer = layout->FindObject("wave_timer");
        panel->waveBarEffect = layout->FindObject("wave_bar_eff");
        panel->slowObject = nullptr;
        panel->craftIcons.clear();
        panel->craftOrders.clear();
        panel->buttonHints = SharedRef<engLayoutHint>(new engLayoutHint(layout, "", 0.3f, 0));
        panel->buttonHints->RegisterHints();
        panel->objectHints = new LayoutHintInGameObj(layout, "");
        layout->SetListener(new FastPanelDialog::ItemDrawListener(panel));
        panel->Open();
        layout->Update(0.0f);
    }
    void Template(const char* name) { Template(Find(name)); }
    static void Template(engLayoutObject* object, const wchar_t* pattern = L"%1") {
        auto* text = dynamic_cast<engLayoutText*>(object);
        ASSERT_NE(text, nullptr);
        text->SetStringId(-1);
        text->SetText(pattern);
    }
    // The refresh's part this panel builds: the selected dwarf's panel.
    void Select(AI* dwarf) {
        panel->SetSelectedCreature(dwarf);
        panel->RefreshCharacterPanel();
    }
    engLayoutObject* Find(const char* name) const { return panel->GetLayout()->FindObject(name); }
    bool Visible(const char* name) const {
        engLayoutObject* object = Find(name);
        return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE);
    }
    // What the text shows, its arguments filled, as its runs hold it.
    static std::wstring Shown(engLayoutObject* object) {
        auto* text = dynamic_cast<engLayoutText*>(object);
        if (!text) return L"<no text>";
        std::wstring out;
        for (const auto& run : text->GetRuns()) out += run.text;
        return out;
    }
    std::wstring Shown(const char* name) const { return Shown(Find(name)); }
    // The pointer let go over the object, as the layout reports it.
    void Release(engLayoutObject* object) {
        ASSERT_NE(object, nullptr);
        object->Update(0.0f);
        const vec2<float> at = object->GetWorldPosition();
        object->OnPointer(IEngine::MOUSE_MOVE, vec2<int>(static_cast<int>(at.x), static_cast<int>(at.y)));
        ASSERT_TRUE(object->IsHovered());
        panel->OnButton(
            engLayoutRequest(object, engLayoutRequest::KIND_EVENT, object->GetVar().c_str(), TaggedValue("unclick")));
    }
    void Release(const char* name) { Release(Find(name)); }
    void Click(const char* name) {
        panel->OnButton(engLayoutRequest(Find(name), engLayoutRequest::KIND_EVENT, name, TaggedValue("click")));
    }
    void Value(const char* name, bool on) {
        panel->OnButton(engLayoutRequest(Find(name), engLayoutRequest::KIND_VALUE, name, TaggedValue::FromBool(on)));
    }

    FastPanelDialog* panel = nullptr;
    std::vector<Worker*> dwarves;
};

}  // namespace paneltest
