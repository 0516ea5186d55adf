/*
 * Fills and opens the message for a finished quest. The simple dialog sets the title, opens and
 * marks the quest as shown; the derived one first plays a sound and fills in awards, picture,
 * description and buttons, then hands over to the simple Open. Values reach the layout in two
 * ways: Send acts on an object already found, while ThrowRequest goes through the layout by name.
 * The button flags are read during Open, so a later change to them does not show.
 */
#include "ui/TaskCompleteDialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/ResourceType.h"
#include "framework/core/SharedNames.h"
#include "framework/core/TaggedValue.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLocal.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"
#include "session/Game.h"
#include "session/Sounds.h"

namespace {

std::wstring Wide(const std::string& text) { return TextConverter::Instance()->Utf8ToWide(text.c_str()); }

// A missing object is skipped, so callers can pass the result of a lookup straight in.
void Send(engLayoutObject* object, int kind, const TaggedValue& value) {
    if (object) object->ApplyRequest(engLayoutRequest(nullptr, kind, "", value));
}

bool IsReleaseOver(const engLayoutRequest& event, const char* name) {
    // The sender must still be hovered at the release, so letting go elsewhere does not count.
    // Names compare without regard to case.
    return event.IsUnclick() && event.sender && event.sender->IsHovered() &&
           StringCompareNoCase(event.name.c_str(), name) == 0;
}

// Pictures larger than the slot shrink to it; smaller ones keep their size.
float FitScale(int width, int height) {
    // A picture of 200 by 100 gets 50 / 200 = 0.25 and shows as 50 by 25. A size of 0 by 0 takes
    // the scale 1, so there is no division by zero.
    const float side = static_cast<float>(std::max(width, height));
    return side > TaskCompleteDialog::PICTURE_SIDE ? TaskCompleteDialog::PICTURE_SIDE / side : 1.0f;
}

}  // namespace

// ---- The plain message ------------------------------------------------------------

TaskCompleteSimpleDialog::TaskCompleteSimpleDialog(QuestInstance* quest_, const std::string& layoutName)
    : Dialog(true, layoutName), quest(quest_) {}

TaskCompleteSimpleDialog::~TaskCompleteSimpleDialog() = default;

void TaskCompleteSimpleDialog::Open() {
    if (!quest) return;
    if (layout) layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "name", TaggedValue::FromString(quest->titleText));
    Dialog::Open();
    // The registry lets a shown completion go at its next clean-up.
    quest->completionShown = 1;
}

int TaskCompleteSimpleDialog::OnButton(const engLayoutRequest& event) {
    if (IsReleaseOver(event, "diary"))
        if (Game* game = Game::PeekInstance()) {
            std::vector<int> pages;
            game->OpenDiaryDialog(pages);
        }
    return 0;
}

// ---- The message with its awards ----------------------------------------------------

TaskCompleteDialog::TaskCompleteDialog(QuestInstance* quest_) : TaskCompleteSimpleDialog(quest_, "mess_task") {
    hint = SharedRef<engLayoutHint>(new engLayoutHint(layout, "", 0.3f, engLayoutHint::TRIGGER_REST_OR_PRESS));
}

// The hint was built on the dialog's layout, so it is let go here, before the base destructors
// run.
TaskCompleteDialog::~TaskCompleteDialog() { hint = SharedRef<engLayoutHint>(); }

void TaskCompleteDialog::Open() {
    if (!quest) return;
    // Played before the layout is looked at, so a dialog without a layout still sounds.
    if (Sounds* sounds = Sounds::PeekInstance()) sounds->Play(sounds->GetSound("quest_completed"), vec2<float>());
    if (!layout) {
        TaskCompleteSimpleDialog::Open();
        return;
    }
    if (engLayoutObject* awards = layout->FindObject("awards")) {
        Send(awards, engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(true));
        Send(awards->FindByVar("exp"), engLayoutRequest::KIND_VALUE, TaggedValue(quest->awards.experience));
        const auto& resources = quest->awards.resources;
        // The loop walks the slots and not the awards, so that unused slots get hidden: with one
        // resource "a1" shows and "a2" does not.
        for (int i = 0; i < AWARD_SLOTS; ++i) {
            const std::string name = "a" + std::to_string(i + 1);
            engLayoutObject* slot = awards->FindByVar(name.c_str());
            if (!slot) continue;
            const bool shown = static_cast<size_t>(i) < resources.size();
            Send(slot, engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(shown));
            if (!shown) continue;
            const auto& [index, count] = resources[static_cast<size_t>(i)];
            // The registry hands out only resources of the table.
            if (const ResourceType* resource = GetResourceById(index)) {
                engLayoutObject* icon = slot->FindByVar("ico");
                Send(icon, engLayoutRequest::KIND_VALUE, TaggedValue::FromString(resource->file));
                // Without an image the size stays 0 by 0, and FitScale then gives 1.
                const vec2<int> picture = resource->mainImage ? resource->mainImage->GetSize() : vec2<int>();
                Send(icon, engLayoutRequest::KIND_SCALE, TaggedValue(FitScale(picture.x, picture.y)));
                if (hint.Get()) hint->SetText(slot, Wide(resource->title));
            }
            // Sent outside the resource check, so the slot tells its count even when no resource
            // was found for the index.
            Send(slot->FindByVar("c"), engLayoutRequest::KIND_VALUE, TaggedValue(count));
        }
    }
    // The new file is sent first and the picture updated with no time passing, and only then is
    // its image asked for. A holder whose image has no name is not rescaled.
    if (engLayoutObject* picture = layout->FindObject("quest_ico")) {
        Send(picture, engLayoutRequest::KIND_VALUE, TaggedValue::FromString(quest->file));
        picture->Update(0.0f);
        if (auto* holder = dynamic_cast<engLayoutImageHolder*>(picture))
            if (engImage* image = holder->GetImage(0); image && !holder->GetImageName(0).empty()) {
                // The layout loads its pictures only when it opens; the size is wanted now.
                if (!image->IsLoaded()) image->Load();
                const vec2<int>& size = image->GetSize();
                Send(picture, engLayoutRequest::KIND_SCALE, TaggedValue(FitScale(size.x, size.y)));
            }
    }
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "desc", TaggedValue::FromString(quest->descText));
    // Each button has its own bit: flags of 3 show both buttons and 0 hides both.
    layout->ThrowRequest(engLayoutRequest::KIND_VISIBLE, "close", TaggedValue::FromBool((buttonFlags & SHOW_CLOSE) != 0));
    layout->ThrowRequest(engLayoutRequest::KIND_VISIBLE, "rodad_tree",
                         TaggedValue::FromBool((buttonFlags & SHOW_RODAD_TREE) != 0));
    // Comes after the filling, so that the message is complete when it opens. It also sets the
    // title and marks the quest as shown.
    TaskCompleteSimpleDialog::Open();
    layout->Update(0.0f);
}

int TaskCompleteDialog::OnButton(const engLayoutRequest& event) {
    // The result is the hash of the button's name, or 0 for anything else.
    return IsReleaseOver(event, "rodad_tree") ? static_cast<int>(NAME_RODAD_TREE.hash) : 0;
}

int TaskCompleteDialog::Update(float dt) {
    if (hint.Get()) hint->Update(dt);
    return Dialog::Update(dt);
}

bool TaskCompleteDialog::OnInput(int kind, int x, int y) {
    // The hint follows the pointer even while the dialog takes no input, so this comes before the
    // inputActive test.
    if (hint.Get()) hint->OnPointer(kind, x, y);
    if (!inputActive) return false;
    return Dialog::OnInput(kind, x, y);
}
