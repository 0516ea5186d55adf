#include "objects/MsgControlledEntity.h"

#include <vector>

#include "framework/media/SpineAnimationEntity.h"
#include "objects/ItemLooks.h"
#include "session/Render.h"

namespace {

// The non-empty parts of the text between the separators.
std::vector<std::string> SplitNonEmpty(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

MsgControlledEntity::MsgControlledEntity(const Item* type) : ItemEntity(type), StateEntity(this) {
    if (type) AddStatesFromText(*this, KeyedText(type, HashStringBase<32>("states")));
}

MsgControlledEntity::~MsgControlledEntity() = default;

void MsgControlledEntity::AddStatesFromText(StateEntity& table, const std::string& text) {
    for (const std::string& entry : SplitNonEmpty(text, ',')) {
        const std::vector<std::string> names = SplitNonEmpty(entry, '-');
        if (names.empty()) continue;
        StateRecord record;
        record.name = HashStringBase<32>(names[0]);
        // A third name and any after it are ignored.
        record.loop = names.size() < 2;
        if (!record.loop) record.next = HashStringBase<32>(names[1]);
        table.PutState(record.name.hash, record);
    }
}

SpineAnimationEntity* MsgControlledEntity::Spine() {
    return LazyItemSpine(spine, spineTried_, item.Get());
}

bool MsgControlledEntity::PrecacheOwner() {
    Spine();
    return StateEntity::PrecacheOwner();
}

bool MsgControlledEntity::Update(float dt) {
    const bool alive = ItemEntity::Update(dt);
    if (spine) spine->Update(true, dt);
    Advance();
    return alive;
}

void MsgControlledEntity::OnSignal(const std::string& key) { SetState(HashStringBase<32>(key)); }

void MsgControlledEntity::DrawImages(const vec2<float>& scroll) {
    if (!Spine()) return;
    Render::Instance()->AddDrawCallback(drawLayer, new ItemDrawer(this, scroll), TBaseColor<int>(255, 255, 255, 255));
}

void MsgControlledEntity::Render(const vec2<float>& scroll) {
    ItemEntity::Render(scroll);
    DrawItemSpine(Spine(), position + scroll);
}
