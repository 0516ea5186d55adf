/*
 * Shows the campaign's planets one at a time, with the progress of one save slot, and starts,
 * continues or restarts the chosen one. Open loads the picture rules first and then the levels,
 * because LoadLevels matches each level against those rules, and ShowLevel sends the selected
 * entry to the layout as requests. Browsing changes selectedIndex and sets a slide flag. Update
 * then steps through slide out, slide in, stars stopping and, for a newly won planet, the padlock
 * opening, moving on each time the layout has no animation left. UnlockNextPlanet enters the same
 * chain through a timer.
 */
#include "ui/ChooseLevelDialog.h"

#include <cmath>
#include <string>

#include "IEngine.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "framework/core/AppContext.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/SharedNames.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TimerManager.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engFile.h"
#include "framework/core/engLog.h"
#include "framework/core/engTimer.h"
#include "framework/core/engXml.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutEffect.h"
#include "framework/ui/engLayoutImageScroll.h"
#include "framework/ui/engLayoutRequest.h"
#include "framework/ui/engLayoutSpine.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/GameSaves.h"
#include "session/ProfileAccess.h"
#include "world/generation/PlanetTypes.h"

namespace {

constexpr int kPlanetCount = 4;
// Layout names of the star bands. The constructor places them by index, and SlideOut and StopStars
// run them.
constexpr const char* kStars[] = {"stars1", "stars2", "stars3"};
const TBaseColor<int> kOpenText(255, 255, 255, 255);
const TBaseColor<int> kClosedText(165, 173, 179, 255);

// The two slides mirror each other: going to the next planet moves the old one 550 left in 0.5 s
// and brings the new one in from 200 right in 0.25 s. Going back uses the same pairs swapped, so
// either way takes 0.75 s.
constexpr float kSlideNextMove = -550.0f;
constexpr float kSlideNextSeconds = 0.5f;
constexpr float kSlidePrevMove = 200.0f;
constexpr float kSlidePrevSeconds = 0.25f;
constexpr float kSlideScale = 0.3f;
constexpr float kSlideAlpha = 0.2f;
constexpr float kStarSpeed = 50.0f;
constexpr float kPadlockDelay = 1.5f;
constexpr float kPadlockSeconds = 0.5f;
constexpr float kNextPlanetSeconds = 1.0f;

// OnButton returns int while the hashes are unsigned, so a hash with its top bit set comes out
// negative.
int Result(uint32_t hash) { return static_cast<int>(hash); }

// The pointer must still be over the button when it is let go, so dragging off before the release
// cancels the press.
bool IsReleaseOver(const engLayoutRequest& event, const char* var) {
    return event.IsUnclick() && event.IsFrom(var) && event.sender && event.sender->IsHovered();
}

vec2<float> ScreenSize() {
    if (!g_AppContext) return vec2<float>();
    const int* screen = g_AppContext->GetScreenSize();
    return vec2<float>(static_cast<float>(screen[0]), static_cast<float>(screen[1]));
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// "0%1" below 10, else "%1".
std::wstring TwoDigits(int value) { return (value < 10 ? L"0" : L"") + std::to_wstring(value); }


// The third field of a game file: version and part index come first.
float ReadPlayTime(const std::wstring& path) {
    if (!g_Engine || !g_Engine->FileExists(path.c_str())) return 0.0f;
    engFile file;
    if (!file.Open(path.c_str(), engFile::MODE_READ)) return 0.0f;
    int32_t version = 0;
    int32_t part = 0;
    float seconds = 0.0f;
    // The two integers are read just to move on to the float behind them. A missing, unopenable or
    // short file counts as no play time.
    if (!ReadInt32(file, &version) || !ReadInt32(file, &part) || !ReadFloat(file, &seconds)) return 0.0f;
    return seconds;
}

// Items between commas, blanks trimmed from each.
// The templates' size of that name, unless it is kept from the planet.
bool IsSizeOffered(const std::string& size, const std::string& planet) {
    const engXmlNode sizes = XmlLoader::Instance()->templates.root.FirstChildElement("sizes");
    const engXmlNode element = sizes ? sizes.FirstChildElement(size.c_str()) : engXmlNode();
    // A missing "sizes" group or an unknown size name leaves the node empty, which counts as not
    // offered.
    return element && SizeOffersPlanet(element, planet);
}

std::string SizeLocalKey(const std::string& size) {
    const engXmlNode element = XmlLoader::Instance()->templates.root.FindElement(("sizes/" + size).c_str());
    return element ? ReadAttributeString(element, "local", "") : std::string();
}

const char* HumidityKey(const std::string& humidity) {
    if (humidity == "low") return "HumLow";
    if (humidity == "high") return "HumHigh";
    // Any other template, a misspelt one included, is shown as normal humidity.
    return "HumNormal";
}

const char* TopographyKey(const std::string& landscape) {
    if (landscape == "mountains") return "TopoMountain";
    if (landscape == "hills") return "TopoHills";
    return "TopoPlain";
}

// Indexed by the difficulty number, so the order matters. CustomGameDialog pairs the same keys
// with the ids 0 to 5.
const char* const kDifficultyKeys[] = {"VeryEasy", "Easy", "Normal", "Hard", "VeryHard", "Nightmare"};

// The header of the level now loaded, which is reached separately from the slot headers that
// LoadLevels reads out of GameSaves. Null when there is no level or it has no header.
GameSaveHeader* RunningHeader() {
    LevelConfig* level = LevelConfig::PeekInstance();
    return level ? level->header.Get() : nullptr;
}

// Gives -1 when the profile has no slot accessor. LoadLevels then finds no header and opens just
// the first planet.
int32_t ProfileSlot() { return g_ProfileAccess.currentSlot ? *g_ProfileAccess.currentSlot() : -1; }

}  // namespace

ChooseLevelDialog::ChooseLevelDialog(int slot) : Dialog(true, "choose_level"), slotIndex(slot) {
    if (!layout) return;
    Relayout();
    const vec2<float> screen = ScreenSize();
    if (engLayoutObject* sky = layout->FindObject("sky")) {
        sky->SetPosition(screen.x * 0.5f, screen.y * 0.5f);
        sky->SetSize(screen.x, screen.y);
    }
    // Three bands of stars, one above the other.
    for (int i = 0; i < 3; ++i) {
        engLayoutObject* stars = layout->FindObject(kStars[i]);
        if (!stars) continue;
        const float height = stars->GetSize().y;
        // Sets the centre of each band so that they touch: with a height of 300 the centres lie at
        // 150, 450 and 750.
        stars->SetPosition(screen.x * 0.5f, (static_cast<float>(i) + 0.5f) * height);
        stars->SetSize(screen.x, height);
        if (auto* scroll = dynamic_cast<engLayoutImageScroll*>(stars)) {
            // Staggers the second and third bands by 100 and 200, so the three do not scroll in
            // step.
            if (i > 0) scroll->SetPos(100.0f * static_cast<float>(i));
        }
    }
}

ChooseLevelDialog::~ChooseLevelDialog() {
    // The timer holds a pointer to this dialog and would call OnNextPlanetTimer on a destroyed
    // object if it were left running.
    if (TimerManager* timers = TimerManager::PeekInstance())
        if (engTimer* timer = timers->FindTimer(TIMER_NAME)) timer->Stop(true);
}

ChooseLevelDialog::LevelEntry* ChooseLevelDialog::Selected() const {
    if (selectedIndex < 0 || selectedIndex >= static_cast<int>(levels.size())) return nullptr;
    return levels[static_cast<size_t>(selectedIndex)].get();
}

void ChooseLevelDialog::Open() {
    // Resolved here and not in the constructor, so the profile's slot is the one current at
    // opening time.
    if (slotIndex == -1) slotIndex = ProfileSlot();
    Dialog::Open();
    LoadPlanetIcons();
    if (engLayoutObject* planet = layout ? layout->FindObject("planet") : nullptr) {
        // Scale and position are taken before ShowLevel changes the scale. ShowPlanetPicture
        // multiplies this base by the size factor, so a base read afterwards would apply the
        // factor twice: 0.7 would become 0.49.
        baseScale = planet->GetScale();
        basePosition = planet->GetPosition();
    }
    LoadLevels();
    ShowLevel();
    if (layout) layout->SetPosition(vec2<float>(0.0f, 0.0f));
}

// ---- Reading ------------------------------------------------------------------------

void ChooseLevelDialog::LoadPlanetIcons() {
    // On a failed load the list stays empty, and the planets are then shown without a picture
    // path.
    planetIcons.clear();
    engXml document;
    if (!document.LoadFile(ICONS_FILE)) {
        std::string text = "Error loading xml: %1 corrupt.";
        engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, FormatArg(text, ICONS_FILE)));
        return;
    }
    for (engXmlNode icon = document.root.FirstChildElement("ico"); icon; icon = icon.NextSiblingElement())
        planetIcons.push_back({ReadAttributeString(icon, "temp", ""), ReadAttributeString(icon, "hum", ""),
                               ReadAttributeString(icon, "topo", ""), ReadAttributeString(icon, "file", "")});
}

// Rebuilds the entries from scratch, so earlier LevelEntry pointers become invalid and a set
// unlocking flag is lost. The slot headers are refreshed first so that progress just saved is
// seen.
void ChooseLevelDialog::LoadLevels() {
    levels.clear();
    GameSaves* saves = GameSaves::Instance();
    saves->Refresh();
    // Null for a slot outside the range. Progress then reads as none: no saves, no play time and
    // the first planet selected.
    const GameSaveHeader* header =
        slotIndex >= 0 && slotIndex < GameSaves::SLOT_COUNT ? saves->slots[slotIndex].Get() : nullptr;
    for (int i = 0; i < kPlanetCount; ++i) {
        engXml document;
        if (!document.LoadFile("levels/" + std::to_string(i + 1) + ".xml")) continue;
        const engXmlNode level = document.root.FirstChildElement("level");
        if (!level) continue;
        auto entry = std::make_unique<LevelEntry>();
        entry->name = ReadAttributeString(level, "name", "");
        StringTrim(entry->name, " \t");
        // A leading percent sign marks a localisation key: "%abc" is looked up as "abc". Other
        // names are shown as written.
        if (!entry->name.empty() && entry->name[0] == '%') entry->name = LocalizeUtf8(entry->name.c_str() + 1);
        entry->sizeTemplate = ReadChildValueString(level, "params/sizeTemplate", "normal");
        entry->temperatureTemplate = ReadChildValueString(level, "params/temperatureTemplate", "normal");
        entry->humidityTemplate = ReadChildValueString(level, "params/humidityTemplate", "normal");
        entry->landscapeTemplate = ReadChildValueString(level, "params/lanscapeTemplate", "hills");
        entry->vegetationTemplate = ReadChildValueString(level, "params/vegetationTemplate", "normal");
        const int difficulty = DifficultyIndex(ReadChildValueString(level, "params/difficulty", "normal"));
        // A number outside 0 to 5 falls back to 2, which is "Normal".
        entry->difficultyText = LocalizeUtf8(kDifficultyKeys[difficulty >= 0 && difficulty <= 5 ? difficulty : 2]);
        entry->planetType = ReadChildValueString(level, "params/planetType", "usual_medium");
        // highestPart counts from 0, unlike currentPart. With highestPart 1 the planets at index 0
        // and 1 are open and those at 2 and 3 are closed. The first is open even without a header.
        entry->open = i == 0 || (header && i <= header->highestPart);
        // partFiles may hold fewer parts than there are planets, so its length is checked before
        // the lookup.
        entry->hasSave = header && i < static_cast<int>(header->partFiles.size()) &&
                         !header->partFiles[static_cast<size_t>(i)].empty();
        // The first rule that fits wins, even when a later one fits better.
        for (const PlanetIcon& icon : planetIcons) {
            // A rule may list several values in one text, so "low,normal" fits a planet with
            // "low". Humidity and topography also accept "any" for whatever the planet has;
            // temperature has no such case.
            if (!Contains(icon.temperature, entry->temperatureTemplate)) continue;
            if (icon.humidity != "any" && !Contains(icon.humidity, entry->humidityTemplate)) continue;
            if (icon.topography != "any" && !Contains(icon.topography, entry->landscapeTemplate)) continue;
            entry->picturePath = "gfx\\ui\\choose_level\\" + icon.file;
            break;
        }
        if (header)
            entry->playTime =
                ReadPlayTime(GameSaves::SlotFolder(slotIndex) + L"game" + std::to_wstring(i + 1) + L".sav");
        // Matches part of the name, so a template such as "very_small" would also get 0.7. Names
        // with neither word keep 1.0.
        if (Contains(entry->sizeTemplate, "small"))
            entry->sizeFactor = 0.7f;
        else if (Contains(entry->sizeTemplate, "large"))
            entry->sizeFactor = 1.3f;
        // Kept with the entry because both ShowLevel and OnButton refuse to start a planet whose
        // size is not offered.
        entry->sizeOffered = IsSizeOffered(entry->sizeTemplate, entry->planetType);
        levels.push_back(std::move(entry));
    }
    // currentPart counts from 1: part 3 selects index 2. A value outside the list selects the
    // first planet, and with an empty list Selected still returns null.
    selectedIndex = header ? header->currentPart - 1 : 0;
    if (selectedIndex < 0 || selectedIndex >= static_cast<int>(levels.size())) selectedIndex = 0;
}

// ---- Showing ------------------------------------------------------------------------

void ChooseLevelDialog::ShowLevel() {
    const LevelEntry* entry = Selected();
    if (!entry || !layout) return;
    const auto request = [this](int kind, const char* var, const TaggedValue& value) {
        layout->ThrowRequest(kind, var, value);
    };
    const auto text = [](const std::string& utf8) { return TaggedValue::FromString(utf8); };
    const auto flag = [](bool on) { return TaggedValue::FromBool(on); };
    // While the old planet slides out, its picture has to stay although selectedIndex already
    // names the new one. Update calls ShowPlanetPicture when that slide has ended.
    if (!slidingOutNext && !slidingOutPrev) ShowPlanetPicture();
    request(engLayoutRequest::KIND_ENABLED, "replay", flag(entry->hasSave));
    request(engLayoutRequest::KIND_VISIBLE, "leave", flag(false));
    request(engLayoutRequest::KIND_VISIBLE, "restart", flag(true));
    request(engLayoutRequest::KIND_VALUE, "name", TaggedValue(selectedIndex + 1));
    // The same element takes two values: the planet's number under KIND_VALUE and its name under
    // the kind after it. The elapsed time below passes hours and minutes the same way.
    request(engLayoutRequest::KIND_VALUE + 1, "name", text(entry->name));
    const int seconds = GameSaveHeader::WholeSeconds(entry->playTime);
    request(engLayoutRequest::KIND_VISIBLE, "elapsed", flag(entry->hasSave));
    // For 3725 seconds the hours are 3725 / 3600 = 1, shown as "01", and the minutes are 125 / 60
    // = 2, shown as "02". The remaining 5 seconds are dropped.
    request(engLayoutRequest::KIND_VALUE, "elapsed", TaggedValue::FromWideString(TwoDigits(seconds / 3600)));
    request(engLayoutRequest::KIND_VALUE + 1, "elapsed", TaggedValue::FromWideString(TwoDigits(seconds % 3600 / 60)));
    request(engLayoutRequest::KIND_VISIBLE, "prev", flag(selectedIndex > 0));
    request(engLayoutRequest::KIND_VISIBLE, "next", flag(selectedIndex < static_cast<int>(levels.size()) - 1));
    request(engLayoutRequest::KIND_VISIBLE, "normal_but_bg", flag(true));
    // The two groups exclude each other: a planet with a save offers to continue, one without
    // offers to start.
    request(engLayoutRequest::KIND_VISIBLE, "start_group", flag(!entry->hasSave));
    request(engLayoutRequest::KIND_VISIBLE, "continue_group", flag(entry->hasSave));
    // Without a size of its own the generator would make a world of none.
    const bool startable = entry->open && entry->sizeOffered;
    request(engLayoutRequest::KIND_ENABLED, "start", flag(startable));
    request(engLayoutRequest::KIND_ENABLED, "start_eff", flag(startable));
    request(engLayoutRequest::KIND_COLOR, "start_text", TaggedValue(startable ? kOpenText : kClosedText));
    request(engLayoutRequest::KIND_VALUE, "size", text(LocalizeUtf8(SizeLocalKey(entry->sizeTemplate).c_str())));
    PlanetTypes* planets = PlanetTypes::Instance();
    const int planet = planets->FindByName(HashStringBase<32>(entry->planetType.c_str()));
    request(engLayoutRequest::KIND_VALUE, "world_type", text(LocalizeUtf8(planets->GetLocalName(planet).c_str())));
    request(engLayoutRequest::KIND_VALUE, "humidity", text(LocalizeUtf8(HumidityKey(entry->humidityTemplate))));
    request(engLayoutRequest::KIND_VALUE, "topo", text(LocalizeUtf8(TopographyKey(entry->landscapeTemplate))));
    request(engLayoutRequest::KIND_VALUE, "fauna", text(entry->vegetationTemplate));
    request(engLayoutRequest::KIND_VALUE, "diff", text(entry->difficultyText));
}

void ChooseLevelDialog::ShowPlanetPicture() {
    const LevelEntry* entry = Selected();
    if (!entry || !layout) return;
    if (engLayoutObject* planet = layout->FindObject("planet")) {
        planet->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue::FromString(entry->picturePath));
        // Scales from the stored base and not from the current scale, so repeated calls do not add
        // up.
        planet->SetScale(baseScale.x * entry->sizeFactor, baseScale.y * entry->sizeFactor);
    }
    engLayoutObject* padlock = layout->FindObject("padlock_spine");
    if (!padlock) return;
    // A planet being unlocked is already open in the slot's progress, but it keeps its padlock
    // until the opening animation has finished.
    const bool locked = !entry->open || entry->unlocking;
    padlock->SetFlag(engLayoutObject::FLAG_VISIBLE, locked);
    if (!locked) return;
    // An earlier unlock left it faded out.
    padlock->SetAlpha(1.0f);
    if (auto* spine = dynamic_cast<engLayoutSpine*>(padlock)) {
        // Loop and animation are set again each time because the unlock step in Update leaves the
        // spine on "unlock" without looping.
        spine->SetLoop(true);
        spine->SetAnimation("main");
        spine->SetPlay(true);
    }
}

// ---- Slides -------------------------------------------------------------------------

void ChooseLevelDialog::SlideOut(float moveX, float seconds, float starSpeed) {
    // Set even when "planet" is missing, so that Update still reaches StopStars and brings the
    // effect back.
    starsRunning = true;
    engLayoutObject* planet = layout ? layout->FindObject("planet") : nullptr;
    if (planet) {
        engLayoutAnimation slide;
        engLayoutAnimation::Value* move = slide.AddValueEased(engLayoutAnimation::PROP_MOVEX, "SineOut");
        // The move is relative and starts from 0, while SlideIn animates the absolute position.
        // That is how the planet returns exactly to basePosition.
        move->SetStart(0.0f);
        move->SetEnd(moveX);
        move->SetTime(seconds);
        engLayoutAnimation::Value* scale = slide.AddValueEased(engLayoutAnimation::PROP_SCALE, "SineOut");
        scale->SetEnd(kSlideScale);
        scale->SetTime(seconds);
        engLayoutAnimation::Value* fade = slide.AddValueEased(engLayoutAnimation::PROP_FADE, "SineOut");
        fade->SetEnd(kSlideAlpha);
        fade->SetTime(seconds);
        layout->AddAnimation(slide, 0, planet);
    }
    for (const char* var : kStars) {
        if (auto* stars = dynamic_cast<engLayoutImageScroll*>(layout ? layout->FindObject(var) : nullptr)) {
            stars->SetSpeed(starSpeed);
            stars->SetPlay(true);
        }
    }
    if (auto* effect = dynamic_cast<engLayoutEffect*>(layout ? layout->FindObject("eff") : nullptr)) {
        effect->SetPlay(false);
        // The effect stays hidden during both slides. StopStars shows and restarts it.
        effect->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    }
}

void ChooseLevelDialog::SlideOutNext() {
    // Callers change selectedIndex before this and call ShowLevel after it, since the flag is what
    // makes ShowLevel keep the old picture.
    slidingOutNext = true;
    SlideOut(kSlideNextMove, kSlideNextSeconds, -kStarSpeed);
}

void ChooseLevelDialog::SlideOutPrev() {
    slidingOutPrev = true;
    SlideOut(kSlidePrevMove, kSlidePrevSeconds, kStarSpeed);
}

// Update passes the distance and time of the opposite slide: after a slide out to the left the new
// planet enters from the right.
void ChooseLevelDialog::SlideIn(float fromX, float seconds) {
    const LevelEntry* entry = Selected();
    engLayoutObject* planet = layout ? layout->FindObject("planet") : nullptr;
    if (!planet) return;
    // selectedIndex already names the new planet, so the slide ends at that one's size. A base
    // scale of 1.0 and a small planet end at 0.7.
    const float factor = entry ? entry->sizeFactor : 1.0f;
    engLayoutAnimation slide;
    engLayoutAnimation::Value* move = slide.AddValueEased(engLayoutAnimation::PROP_POS, "SineIn");
    move->SetStart(vec2<float>(basePosition.x + fromX, basePosition.y));
    move->SetEnd(basePosition);
    move->SetTime(seconds);
    engLayoutAnimation::Value* scale = slide.AddValueEased(engLayoutAnimation::PROP_SCALE, "SineIn");
    scale->SetStart(kSlideScale);
    scale->SetEnd(vec2<float>(baseScale.x * factor, baseScale.y * factor));
    scale->SetTime(seconds);
    engLayoutAnimation::Value* fade = slide.AddValueEased(engLayoutAnimation::PROP_FADE, "SineIn");
    fade->SetStart(0.0f);
    fade->SetEnd(1.0f);
    fade->SetTime(seconds);
    layout->AddAnimation(slide, 0, planet);
}

// Called from Update once the new planet has arrived.
void ChooseLevelDialog::StopStars() {
    if (!layout) return;
    if (auto* effect = dynamic_cast<engLayoutEffect*>(layout->FindObject("eff"))) {
        effect->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
        effect->SetPlay(true);
    }
    for (const char* var : kStars)
        if (auto* stars = dynamic_cast<engLayoutImageScroll*>(layout->FindObject(var))) stars->SetPlay(false);
}

// Takes at most one step of the sequence per call, and each step waits until the layout has no
// animation. The order of the branches is the order of the sequence.
int ChooseLevelDialog::Update(float dt) {
    const bool animating = layout && layout->HasAnimations();
    LevelEntry* entry = Selected();
    if (slidingOutNext && !animating) {
        // Adds an animation that the animating flag read above does not include. The else-if chain
        // keeps the stars from being stopped in this same call; from the next one on, the running
        // slide holds them back.
        SlideIn(kSlidePrevMove, kSlidePrevSeconds);
        ShowPlanetPicture();
        slidingOutNext = false;
    } else if (slidingOutPrev && !animating) {
        SlideIn(kSlideNextMove, kSlideNextSeconds);
        // The picture was kept while the old planet slid out.
        ShowPlanetPicture();
        slidingOutPrev = false;
    } else if (starsRunning && !animating) {
        // Cleared before the padlock fade is added, so that the last branch can run once that fade
        // has ended.
        starsRunning = false;
        StopStars();
        if (entry && entry->unlocking && layout) {
            if (engLayoutObject* padlock = layout->FindObject("padlock_spine")) {
                engLayoutAnimation fade;
                engLayoutAnimation::Value* alpha = fade.AddValueEased(engLayoutAnimation::PROP_FADE, "SineIn");
                alpha->SetStart(1.0f);
                alpha->SetEnd(0.0f);
                // The fade waits 1.5 s while the "unlock" animation plays and then takes 0.5 s, so
                // the planet counts as unlocked after about 2 s.
                alpha->SetDelay(kPadlockDelay);
                alpha->SetTime(kPadlockSeconds);
                layout->AddAnimation(fade, 0, padlock);
                if (auto* spine = dynamic_cast<engLayoutSpine*>(padlock)) {
                    spine->SetLoop(false);
                    spine->SetAnimation("unlock");
                    spine->SetPlay(true);
                }
            }
        }
    } else if (entry && entry->unlocking && !animating) {
        // Must be cleared before ShowPlanetPicture, which reads it. Otherwise the padlock would be
        // shown again at full alpha.
        entry->unlocking = false;
        ShowPlanetPicture();
    }
    return Dialog::Update(dt);
}

// ---- Choices ------------------------------------------------------------------------

int ChooseLevelDialog::OnButton(const engLayoutRequest& event) {
    // Returns HASH_OK once a game has been started or loaded, and 0 for everything else, browsing
    // included.
    if (!event.IsUnclick() || !event.sender || !event.sender->IsHovered()) return 0;
    const int last = static_cast<int>(levels.size()) - 1;
    if (IsReleaseOver(event, "next")) {
        if (selectedIndex >= last) return 0;
        ++selectedIndex;
        // The slide has to begin before ShowLevel. In the other order the new picture would appear
        // on the planet that is still leaving. The texts change at once, the picture after the
        // slide out.
        SlideOutNext();
        ShowLevel();
        return 0;
    }
    if (IsReleaseOver(event, "prev")) {
        if (selectedIndex <= 0) return 0;
        --selectedIndex;
        SlideOutPrev();
        ShowLevel();
        return 0;
    }
    const LevelEntry* entry = Selected();
    Game* game = Game::PeekInstance();
    if (!entry || !game) return 0;
    const int part = selectedIndex + 1;
    if (IsReleaseOver(event, "start")) {
        // The same two conditions that ShowLevel uses to enable the button.
        if (!entry->open || !entry->sizeOffered) return 0;
        // Slot, part and level number are in place before NewMap runs. The slot is written back
        // because the dialog may show another one than the profile's.
        if (g_ProfileAccess.currentSlot) *g_ProfileAccess.currentSlot() = slotIndex;
        if (GameSaveHeader* header = RunningHeader()) header->currentPart = part;
        game->levelNumber = part;
        game->NewMap(false, false);
        return Result(HASH_OK);
    }
    if (IsReleaseOver(event, "continue")) {
        // Mirrors the visibility of "continue_group", so no load is tried for a planet without a
        // game file.
        if (!entry->hasSave) return 0;
        if (g_ProfileAccess.currentSlot) *g_ProfileAccess.currentSlot() = slotIndex;
        game->levelNumber = part;
        // A failed load shows its own message; this dialog stays as it is.
        return game->LoadGameFile(true, part) ? Result(HASH_OK) : 0;
    }
    if (IsReleaseOver(event, "replay")) {
        // Just opens the restart dialog. The result stays 0, as no game has begun yet.
        if (entry->hasSave) game->OpenRestartDialog();
    }
    return 0;
}

// ---- Progress -----------------------------------------------------------------------

void ChooseLevelDialog::UnlockNextPlanet() {
    // An index into levels, so the planet's number is one more, as in the log line below. On the
    // last planet nothing is left to open and the method returns at once.
    const int next = selectedIndex + 1;
    if (next < 0 || next >= static_cast<int>(levels.size())) return;
    GameSaveHeader* header = RunningHeader();
    // Only the furthest planet reached opens the next one.
    if (!levels[static_cast<size_t>(next)]->open && header && header->currentPart == header->highestPart + 1) {
        // Winning part 1 with highestPart 0 fits, as 1 == 0 + 1, and raises it to 1, which opens
        // index 1. Winning part 1 again compares 1 with 2 and changes nothing.
        ++header->highestPart;
        // Saved before the timer fires, because LoadLevels takes the progress from the slot's
        // header and not from the running one changed here.
        if (Game* game = Game::PeekInstance()) game->SaveSlotInfo();
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_PLAIN, "Planet " + std::to_string(next + 1) + " unlocked."));
        // The name lets the destructor find the timer and stop it.
        auto* timer = new engCallMethodTimer<ChooseLevelDialog>(TIMER_NAME, this, &ChooseLevelDialog::OnNextPlanetTimer);
        timer->Start(kNextPlanetSeconds, 1, true);
        TimerManager::Instance()->AddTimer(timer);
    }
    GameSaves::Instance()->Refresh();
}

void ChooseLevelDialog::OnNextPlanetTimer() {
    // Comes first because it replaces the entries and resets the selection. After part 1 is won it
    // selects index 0, and the increment moves on to index 1, the planet just opened.
    LoadLevels();
    ++selectedIndex;
    // Set before ShowLevel and the slides, so that the planet arrives with its padlock on and
    // Update then plays the opening.
    if (LevelEntry* entry = Selected()) entry->unlocking = true;
    SlideOutNext();
    ShowLevel();
}
