/*
 * Runs a two-part machine whose look follows the open flag of its cell. Precache builds the
 * skeletons, the four looks and the effects once; until it succeeds, Update leaves the state
 * alone. From then on each update reads the flag, switches looks on a change, advances the
 * skeletons and restarts an active look that has finished. Drawing goes through two callbacks, one
 * for the object with its back skeleton and effects, one for the front skeleton.
 */
#include "objects/DeviceEntity.h"

#include "framework/core/StringHelpers.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "objects/ItemLooks.h"
#include "objects/StateEntity.h"
#include "session/Effecter.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

// The look becomes active even without a skeleton or an animation name; there is just nothing to
// play then. Update calls this again whenever the skeleton has finished, which makes the look
// repeat.
void Start(DeviceEntity::Player& player) {
    player.active = true;
    if (player.skeleton && !player.animation.empty()) {
        player.skeleton->SetAnimationByName(player.animation.c_str(), false);
        player.skeleton->stopped = false;
    }
}

int BlockSize() { return CurrentWorld ? CurrentWorld->blockSize : 40; }

}  // namespace

DeviceEntity::DeviceEntity(const Item* type) : ItemEntity(type) {}

DeviceEntity::~DeviceEntity() {
    // Effects live in the Effecter and are known here only by slot, so they have to be stopped
    // before the slots are forgotten.
    if (Effecter* effecter = Effecter::PeekInstance())
        for (const Effect& effect : effects) effecter->Stop(effect.slot, 0, 0.0f);
}

vec2<float> DeviceEntity::Anchor() const {
    return vec2<float>(position.x, position.y + static_cast<float>(BlockSize() / 2));
}

bool DeviceEntity::Precache() {
    if (ready_) return true;
    if (!item || !item->Precache()) return false;
    // Set before the building starts, so the part below runs once even if a skeleton cannot be
    // made. A failure above leaves it false and the next call tries again.
    ready_ = true;
    auto text = [this](const char* key) { return StateEntity::KeyedText(item.Get(), HashStringBase<32>(key)); };
    front = MakeNamedSpine(text("front_spine"));
    back = MakeNamedSpine(text("back_spine"));
    // The looks borrow plain pointers from front and back, so replacing either skeleton would mean
    // setting these again.
    frontOn = {front.Get(), text("front_on"), false};
    frontOff = {front.Get(), text("front_off"), false};
    backOn = {back.Get(), text("back_on"), false};
    backOff = {back.Get(), text("back_off"), false};
    std::vector<std::string> entries;
    SplitStringSkipEmpty(text("effects"), ',', entries, 0);
    for (const std::string& entry : entries) {
        std::vector<std::string> parts;
        SplitString(entry, '\\', parts, 3, true);
        // An entry needs three parts and a back skeleton to hang on. For example, pipe\smoke\on
        // puts the effect smoke at the bone pipe and shows it while on; any last part other than
        // "on" means off.
        if (parts.size() != 3 || !back) continue;
        // An update of no time poses the skeleton, because the bone's position is read right after
        // it. That happens once: nothing here moves the effect later.
        back->Update(true, 0.0f);
        const vec2<float> bone = back->GetBonePosition(parts[0], 1, 1.0f);
        const vec2<float> anchor = Anchor();
        const int slot = Effecter::Instance()->Spawn(parts[1], vec2<float>(anchor.x + bone.x, anchor.y + bone.y), 1, 1,
                                                     0.0f, EFFECT_LAYER, 0.0f, 1, 0, 0.0f, 0.0f);
        effects.push_back({slot, parts[2] == "on"});
    }
    return true;
}

void DeviceEntity::SwitchOn() {
    // Update calls this on every frame the cell is open; without the early return the animations
    // would start over each time.
    if (state == STATE_ON) return;
    state = STATE_ON;
    // The opposite looks go inactive first. They share the same skeletons, and the restart loop in
    // Update would otherwise play both in turn.
    backOff.active = frontOff.active = false;
    Start(backOn);
    Start(frontOn);
}

void DeviceEntity::SwitchOff() {
    if (state == STATE_OFF) return;
    state = STATE_OFF;
    backOn.active = frontOn.active = false;
    Start(backOff);
    Start(frontOff);
}

bool DeviceEntity::Update(float dt) {
    const bool alive = ItemEntity::Update(dt);
    if (!Precache()) return alive;
    const World* world = CurrentWorld;
    // Having no world counts as off. The state begins as STATE_NONE, so the first pass takes one
    // of the two switches and starts a look.
    if (world && world->TestCellFlag(cell.x, cell.y, CELL_OPEN))
        SwitchOn();
    else
        SwitchOff();
    if (front) front->Update(true, dt);
    if (back) back->Update(true, dt);
    for (Player* player : {&frontOn, &frontOff, &backOn, &backOff})
        if (player->active && player->skeleton && player->skeleton->IsFinished()) Start(*player);
    return alive;
}

void DeviceEntity::Render(const vec2<float>& scroll) {
    ItemEntity::Render(scroll);
    const vec2<float> anchor = Anchor();
    DrawItemSpine(back.Get(), anchor + scroll);
    Effecter* effecter = Effecter::PeekInstance();
    if (!effecter) return;
    // Effects of both looks stay spawned all the time; the choice between them is made only here,
    // when drawing.
    for (const Effect& effect : effects)
        if (effect.on == (state == STATE_ON)) effecter->DrawEffect(effect.slot);
}

void DeviceEntity::RenderFront(const vec2<float>& scroll) { DrawItemSpine(front.Get(), Anchor() + scroll); }

namespace {

class DeviceFrontDrawer : public Drawer {
public:
    DeviceFrontDrawer(DeviceEntity* owner_, const vec2<float>& scroll_) : owner(owner_), scroll(scroll_) {}
    void Draw() override {
        if (owner) owner->RenderFront(scroll);
    }
    // Holds the device while the callback waits to be drawn, after DrawImages has returned.
    Ref<DeviceEntity> owner;
    vec2<float> scroll;
};

}  // namespace

void DeviceEntity::DrawImages(const vec2<float>& scroll) {
    ::Render* render = ::Render::Instance();
    render->AddDrawCallback(drawLayer, new ItemEntityDrawer(this, scroll), TBaseColor<int>(255, 255, 255, 255));
    TBaseColor<int> tint(255, 255, 255, 255);
    // Only the front skeleton's callback takes the light of the cell; the other one is queued with
    // plain white.
    if (World* world = CurrentWorld; world && world->gameMode) {
        const TBaseColor3<int> light = world->LightColorAtCell(cell);
        tint = TBaseColor<int>(light.r, light.g, light.b, 255);
    }
    render->AddDrawCallback(FRONT_LAYER, new DeviceFrontDrawer(this, scroll), tint);
}
