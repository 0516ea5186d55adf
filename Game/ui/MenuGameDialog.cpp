/*
 * Fills, places and answers for the in-game menu. Open reads the GameSaveHeader and the level's
 * templates, sends the texts to layout elements by name, then calls Relayout and the base Open.
 * OnButton only turns a released button into a hash for the caller to act on. RefreshTexts runs
 * Open again, so a translated panel text has to be written there to follow a change of language.
 */
#include "ui/MenuGameDialog.h"

#include <cmath>
#include <string>

#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "framework/core/AppContext.h"
#include "framework/core/NameHash.h"
#include "framework/core/SharedNames.h"
#include "framework/core/StringHelpers.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutRequest.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/Sounds.h"

namespace {

constexpr float kSlideSeconds = 0.2f;

// Two digits up to 9, the number as it is above.
std::string Padded(int value) { return (value > 9 ? "" : "0") + std::to_string(value); }

// A template name without its element gives no key: nothing is shown.
std::string Local(const std::string& key) { return key.empty() ? std::string() : LocalizeUtf8(key.c_str()); }


}  // namespace

MenuGameDialog::MenuGameDialog() : Dialog(true, "ui_gamemenu") {
    const GameSettings* settings = GameSettings::PeekInstance();
    // Relayout multiplies the layout's size by this scale, so the smaller menu is centred as well.
    if (layout && settings && settings->UsesPhoneLayouts()) layout->SetScale(0.9f);
}

void MenuGameDialog::Open() {
    const LevelConfig* level = LevelConfig::PeekInstance();
    const GameSaveHeader* header = level ? level->header.Get() : nullptr;
    if (!header || !layout) return;

    const Game* game = Game::PeekInstance();
    // Without a Game the clock shows 00 and 00. Hours are not capped: from 100 on they take three
    // digits.
    const int seconds = GameSaveHeader::WholeSeconds(game ? game->playTime : 0.0f);
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "time", TaggedValue::FromString(Padded(seconds / 3600)));
    // Hours and minutes go to the same element as two neighbouring kinds. 3725 seconds give "01"
    // and "02"; the 5 left over are dropped.
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE + 1, "time",
                         TaggedValue::FromString(Padded(seconds % 3600 / 60)));

    const bool custom = header->singleLevel == 1;
    const auto show = [this](const std::string& var, const std::string& value) {
        layout->ThrowRequest(engLayoutRequest::KIND_VALUE, var, TaggedValue::FromString(value));
    };
    // The layout has two sets of elements, such as "size" and "c_size". Only one set is filled,
    // and the group of the other is hidden below.
    const std::string prefix = custom ? "c_" : "";
    show(prefix + "size", Local(header->GetSizeText()));
    show(prefix + "humidity", Local(header->GetHumidityText()));
    show(prefix + "diff", Local(header->GetDifficultyName()));
    show(prefix + "world_type", Local(header->GetPlanetText()));
    layout->ThrowRequest(engLayoutRequest::KIND_VISIBLE, "campaign", TaggedValue::FromBool(!custom));
    layout->ThrowRequest(engLayoutRequest::KIND_VISIBLE, "custom", TaggedValue::FromBool(custom));
    if (custom) {
        show("tech_mode", Local(header->GetTechModeName()));
        show("game_mode", Local(header->GetRuleModeName()));
    } else {
        layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "level", TaggedValue(header->currentPart));
        const std::string& temperature = level->temperatureTemplate;
        // A template other than "cold" or "hot", an empty one included, counts as normal; the
        // relief below falls back to the plain in the same way.
        show("temp", LocalizeUtf8(temperature == "cold"  ? "TempCold"
                                  : temperature == "hot" ? "TempHot"
                                                         : "TempNormal"));
        const std::string& relief = level->lanscapeTemplate;
        show("topo", LocalizeUtf8(relief == "mountains" ? "TopoMountain"
                                  : relief == "hills"   ? "TopoHills"
                                                        : "TopoPlain"));
    }

    Relayout();
    Dialog::Open();
    Sounds::Instance()->PlayByName("window_appear", vec2<float>());
}

int MenuGameDialog::OnButton(const engLayoutRequest& event) {
    // Let go over the button, not dragged off it.
    if (!event.IsUnclick() || !event.sender || !event.sender->IsHovered()) return 0;
    if (event.IsFrom("options")) return static_cast<int>(HASH_OPTIONS);
    if (event.IsFrom("quit")) return static_cast<int>(NameHash("quit"));
    return 0;
}

void MenuGameDialog::Relayout() {
    if (!layout || !g_AppContext) return;
    const int* screen = g_AppContext->GetScreenSize();
    const vec2<float>& size = layout->GetSize();
    const vec2<float>& scale = layout->GetScale();
    // Adding 0.5 before floor rounds the half size, so the menu lands on whole pixels: 505 wide at
    // scale 0.9 gives 227.25, thus 227, and a 1024 wide screen puts the left edge at 285.
    const float halfWidth = std::floor(size.x * scale.x * 0.5f + 0.5f);
    const float halfHeight = std::floor(size.y * scale.y * 0.5f + 0.5f);
    layout->SetPosition(static_cast<float>(screen[0] / 2) - halfWidth, static_cast<float>(screen[1] / 2) - halfHeight);
    engLayoutObject* first = layout->GetRootObject();
    if (!first) return;
    // Only y is taken from the present position. The slide runs in x from minus the object's own
    // width to 0, wherever the object stands when this is called.
    const vec2<float> rest = first->GetPosition();
    engLayoutAnimation slide;
    engLayoutAnimation::Value* move = slide.AddValueEased(engLayoutAnimation::PROP_POS, "SineOut");
    move->SetStart(-first->GetSize().x, rest.y);
    move->SetEnd(0.0f, rest.y);
    move->SetDelay(0.0f);
    move->SetTime(kSlideSeconds);
    layout->AddAnimation(slide, 0, first);
}

void MenuGameDialog::RefreshTexts() {
    // The layout goes first so that the values Open writes are the last ones set.
    if (layout) layout->RefreshTexts();
    Open();
}
