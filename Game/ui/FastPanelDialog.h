// The main in-game panel, the HUD (layout "ui_game"): the player's control
// surface for the whole level. Command and speed buttons, the character
// panel of the selected dwarf, 18 quick slots, the indicators (money, mana,
// population, quests, experience, waves, timers), the marks list, the
// crafting icons over working dwarves, and two tooltip controllers (its own
// buttons, cells of the world). Its skeletal-animation buttons play the
// animations named below; a finished animation is matched by hash, then text.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/iqArray.h"
#include "framework/core/vec2.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/engLayout.h"

class AI;
class CharTask;
class IEnemyBase;
class LayoutHintInGameObj;
class SignEntity;
class engLayoutButton;
class engLayoutHint;
class engLayoutObject;
class engParticleEmitterRef;

class FastPanelDialog : public Dialog {
public:
    static constexpr int SLOT_COUNT = 18;
    static constexpr int SLOTS_PER_PAGE = 9;
    static constexpr int MARKS_PER_PAGE = 6;

    // Draws the minimap and the spine buttons in the layout's drawing pass.
    class ItemDrawListener : public engLayout::Listener {
    public:
        explicit ItemDrawListener(FastPanelDialog* owner_) : owner(owner_) {}
        bool DrawObject(engLayoutObject* object, bool before) override;
        FastPanelDialog* owner;
    };

    FastPanelDialog();
    ~FastPanelDialog() override;

    // ---- Layout, spine buttons and input ---------------------------------
    void Open() override;
    int OnButton(const engLayoutRequest& event) override;
    int Update(float dt) override;
    void Draw() override;
    bool OnInput(int kind, int x, int y) override;
    int Hide() override;
    void RefreshTexts() override;

    // The Game decides per mode whether the HUD shows.
    void SetShown(bool value) { shown = value; }
    void ShowDownPanel(bool value);
    // The "ui" and "fpanel" elements.
    void ShowUi(bool value);
    void ShowFastPanel(bool value);
    // The buttons that open the inventory and the dwarves' page; both
    // permissions are remembered for every population refresh.
    void SetDialogButtons(bool inventory, bool characters);
    void UpdateSpeedButtons();
    void BlinkSpeedButton();
    void ShowSlowWarning();
    void UpdateSiegeButton();
    // Where a picked-up item flies: the screen point of "inventory" or
    // "characters"; (0, 0) without it.
    void GetInventoryButtonPosition(vec2<float>& out) const;
    void GetCharactersButtonPosition(vec2<float>& out) const;
    void PulseInventoryButton();
    void PulseCharactersButton();
    // End handlers of the spine buttons: the manager hands the animation that
    // ended and the button's key by pointer; a null one changes nothing.
    void OnSpineButtonEvent(HashStringBase<32>* event, HashStringBase<32>* name);
    void OnSiegeButtonEvent(HashStringBase<32>* animation);
    // "siege_mode" pressed: the siege mode toggles with its button.
    void ToggleSiege();
    // "close_minimap": the map goes, its button comes back.
    void CloseMinimap();
    // "change_sp": 1 -> 1.5 -> 2 -> 1.
    void ChangeSpeed();
    // The text of a button hint's argument ("%<argument>").
    void SetHintText(const std::string& var, int argument, const std::wstring& text);

    // ---- Quick slots and drag and drop -----------------------------------
    // Every slot empty and shown, the selected dwarf released, nothing armed.
    void ClearPanelSlots();
    int GetSlot(int index) const;
    engLayoutButton* GetSlotButton(int index) const;
    engLayoutObject* GetSlotChild(int index) const;
    engLayoutObject* SlotButtonAt(const vec2<int>& point) const;
    void UpdateSlot(int index);
    void ToggleSlot(int index);
    // The nine buttons of the page, in a refresh without a selected dwarf.
    void RefreshSlotButtons();
    // "999", "1k", "1.1k" ...
    static std::string CountText(int count);
    std::string GetDragName() override { return "FastPanelDialog"; }
    DragItem BeginDrag(const vec2<int>& point) override;
    bool HitTest(const vec2<int>& point) override;
    bool CanDrag(const DragItem& item, const vec2<int>& point) override;
    bool Drop(const DragItem& item, const vec2<int>& point) override;
    void OnDropped(const DragItem& item, DialogDrag* target, const vec2<int>& point) override;

    // ---- Indicators and refresh ------------------------------------------
    void Refresh();
    void UpdateManaCount();
    void ShowManaUp();
    void StopManaUp();
    void UpdateManaTimer(int minutes, int seconds);
    void RefreshMoney();
    void OnResourcesChanged();
    void RefreshPopulation();
    void RefreshQuestCount();
    void OnStorageChanged(const iqArray<int>& resources);
    void RefreshItemBadges();
    void UpdateExpBar(int experience, int next, int span);
    void SetLevel(int level, bool silent);
    void StopLevelUp();
    void GetExpBarPosition(vec2<int>& out) const;
    void ShowExpGain(int amount, int size);
    void StopExpUp();
    void UpdateWaveBar(float secondsLeft, float fill, bool show);
    void ShowBiomeTimer();
    void HideBiomeTimer();
    void UpdateBiomeTimer(float fill, int minutes, int seconds);
    void UpdateCharTimer(int minutes, int seconds);
    void OnCharacterListChanged();

    // ---- Commands and the selected dwarf ---------------------------------
    void SetSelectedCreature(AI* creature);
    void StashSelectedCreature();
    bool RestoreSelectedCreature();
    void SelectNextDwarf();
    void SelectPreviousDwarf();
    void RefreshFreeDwarves();
    void RefreshWorkName();
    void RefreshHearts();
    void RefreshFood();
    // Refresh's part: the selected dwarf's panel, or the free dwarves.
    void RefreshCharacterPanel();
    // Draw's part: the panel follows its dwarf, the boxes its orders.
    void SyncCharacterPanel();
    // The view centred on the cell at once.
    void CenterView(const vec2<int>& cell);
    AI* GetSelected() const { return selected.Get(); }

    // ---- Marks list and crafting icons -----------------------------------
    void CollectMarks();
    void ShowMarkList();
    void SortMarks();
    static bool CompareMarks(const SignEntity* a, const SignEntity* b);
    // The row number r (1..6) of the page was released.
    void JumpToMark(int row);
    void UpdateCraftIcons();
    // Draw's part: the sign cursor at the pointer while placing.
    void UpdateSignCursor();
    // "build_cancel" released on an icon.
    void CancelCraftOrder(engLayoutObject* button);

    // ---- State -------------------------------------------------------------
    SharedRef<engLayoutHint> buttonHints;
    Ref<LayoutHintInGameObj> objectHints;
    std::unique_ptr<engParticleEmitterRef> fireflies;

    engLayoutObject* takeControlBox = nullptr;
    engLayoutObject* goEatBox = nullptr;
    engLayoutObject* goRestBox = nullptr;
    engLayoutObject* goHomeBox = nullptr;
    engLayoutObject* buttonsGroup = nullptr;
    engLayoutObject* siegeModeObject = nullptr;
    engLayoutObject* waveBar = nullptr;
    engLayoutObject* waveTimer = nullptr;
    engLayoutObject* waveBarEffect = nullptr;
    engLayoutObject* buildGroup = nullptr;
    engLayoutObject* newSignCursor = nullptr;
    engLayoutObject* minimapObject = nullptr;
    engLayoutObject* minimapBorder = nullptr;
    engLayoutObject* closeMinimap = nullptr;
    engLayoutObject* leaveObject = nullptr;
    engLayoutObject* slowObject = nullptr;

    float heartScale = 1.0f;
    float foodScale = 1.0f;
    vec2<float> minimapSize;
    vec2<float> minimapBorderSize;
    vec2<float> closeMinimapPosition;

    int32_t page = 0;
    int32_t refreshedPage = 0;
    Ref<AI> selected;
    Ref<AI> stashed;

    int32_t slots[SLOT_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool slotShown[SLOT_COUNT] = {true, true, true, true, true, true, true, true, true,
                                  true, true, true, true, true, true, true, true, true};
    // The resource the next world click places; -1 none.
    int32_t armed = -1;
    bool slotButtonsDisabled = false;
    bool dialogButtons[2] = {true, true};

    bool marksOpen = false;
    int32_t marksPage = 0;
    int32_t marksPageCount = 1;
    std::vector<SignEntity*> marks;
    // The next world click places a sign.
    bool placing = false;

    std::vector<Ref<AI>> freeDwarves;
    int32_t freeCursor = -1;

    float cachedHealth = -1.0f;
    float cachedFood = -1.0f;
    int32_t cachedMoney = -1;
    int32_t pendingExperience = 0;
    std::vector<engLayoutObject*> craftIcons;
    bool workNameDue = false;
    float workNameTime = 0.0f;
    float daytimeCountdown = 0.0f;

    // The session's side: a dialog of the game is open over the HUD, the
    // panels refresh when it closes, the two world selection indices.
    bool dialogOpen = false;
    uint8_t refreshPending = 0;
    int32_t selection[2] = {-1, -1};
    // The texts given to button hints, by var.
    std::map<std::string, std::wstring> hintTexts;
    // Counted for the session's tests of refreshes and item flights.
    int32_t refreshes = 0;
    int32_t inventoryPulses = 0;
    int32_t charactersPulses = 0;

    static constexpr HashStringBase<32> ANI_1{"1"};
    static constexpr HashStringBase<32> ANI_2{"2"};
    static constexpr HashStringBase<32> ANI_1_IDLE{"1_idle"};
    static constexpr HashStringBase<32> ANI_2_IDLE{"2_idle"};
    static constexpr HashStringBase<32> ANI_PUSH{"push"};
    static constexpr HashStringBase<32> ANI_IDLE{"idle"};
    static constexpr HashStringBase<32> ANI_ON{"on"};
    static constexpr HashStringBase<32> ANI_OFF{"off"};

    // Quick slots: a value event of a child of "buttons" chooses its slot.
    void ChooseSlot(engLayoutObject* child, bool on);

    // Commands: the three event classes of OnButton, the call of a dwarf on
    // biome levels, the nearest dwarf to the view's centre.
    void OnClickCommand(const engLayoutRequest& event);
    void OnReleaseCommand(const engLayoutRequest& event);
    void OnValueCommand(const engLayoutRequest& event, bool on);
    void CallDwarf();
    void SelectNearestDwarf();
    // The key of the localised work name for the dwarf's job and state.
    static const char* WorkNameKey(const AI& dwarf);
    // Hearts or food: three icons "<pattern>1".."<pattern>3".
    void ShowUnits(const char* pattern, float value, float maximum, float fullScale);
    engLayoutObject* FindPanelObject(const char* name) const;
    // Players' texts (signs, names) shown as typed and cut after 14
    // characters with "..".
    static std::wstring ShortText(const std::wstring& text);
    static void SetLiteralText(engLayoutObject* object, const std::wstring& text);

    // Crafting icons: the order each icon cancels, by the icon's position.
    std::vector<Ref<CharTask>> craftOrders;

    // Layout, spine buttons and input: shared helpers of the frame's parts.
    // The dial's angle in degrees for a day phase and the time spent in it.
    static float DayDialAngle(float day, float night, float riseFall, int phase, float t);
    // Where the nine firefly copies go for the world's scroll and viewport.
    static void FireflyPlaces(const vec2<float>& scroll, const vec2<int>& viewport, vec2<float> out[9]);
    // The minimap's y in the layout for its height and the viewport width.
    static float MinimapTop(float height, int viewportWidth);
    void ShowElement(const char* var, bool visible);
    void Pulse(engLayoutObject* object);
};

// True when the point lies on the running game's panel ("hit_p"): a press
// there that closes a dialog still goes on to the panel.
bool PointOnGamePanel(const vec2<int>& point);
