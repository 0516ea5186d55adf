/*
 * Runs the timed effects a creature carries and stores them in its save. A container first resets
 * its speed, freeze and damage factors, then lets each held affect act; a health affect passes its
 * share back through the owner pointer. Load also goes through Add, which sets that pointer and
 * keeps one affect per type. Type ids are name hashes, and they let Load rebuild the right class.
 */
#include "creatures/AffecterContainer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dwarves/Affects.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "session/Game.h"

namespace {

int NameId(const char* name) { return static_cast<int>(HashStringBase<32>(name).hash); }

bool LogRefused(const std::string& why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "AffecterContainer::Load() " + why));
    return false;
}

// The type id of an affect and a fresh affect of that type; null for an
// id no type has.
IAffecter* CreateAffect(int typeId) {
    if (typeId == AffHealt::TypeId()) return new AffHealt();
    if (typeId == AffSpeed::TypeId()) return new AffSpeed();
    if (typeId == AffFrost::TypeId()) return new AffFrost();
    if (typeId == AffBeer::TypeId()) return new AffBeer();
    if (typeId == AffDamage::TypeId()) return new AffDamage();
    return nullptr;
}

// An int32 type id and three floats.
constexpr int64_t SAVED_AFFECT_BYTES = 16;

}  // namespace

template <class T>
bool AffecterInterface<T>::Save(engFile& stream) {
    // Each write stands before "&& ok", so the later floats are still attempted after one fails.
    bool ok = WriteFloat(stream, static_cast<float>(value));
    ok = WriteFloat(stream, elapsed) && ok;
    return WriteFloat(stream, duration) && ok;
}

template <class T>
bool AffecterInterface<T>::Load(engFile& stream) {
    float amount = 0.0f;
    if (!ReadFloat(stream, &amount) || !ReadFloat(stream, &elapsed) || !ReadFloat(stream, &duration)) return false;
    value = static_cast<T>(amount);
    return std::isfinite(amount) && std::isfinite(elapsed) && std::isfinite(duration);
}

// The bodies of Save and Load are in this source file, so other files link against this instance.
template class AffecterInterface<float>;

int AffHealt::TypeId() {
    static const int id = NameId("healt");
    return id;
}

void AffHealt::Update(float dt) {
    // Without a time to spread over, the whole value lands at once (and
    // nothing is left to land later).
    if (duration <= 0.0f) {
        if (owner && value != 0.0f) owner->ChangeHealth(value);
        value = 0.0f;
        return;
    }
    if (IsFinished()) return;
    elapsed += dt;
    // The last step is cut to the time that was left: value 10 over 2 seconds, at 1.5 with dt 1,
    // reaches 2.5, so dt becomes 0.5 and the final 2.5 brings the total to 10.
    if (IsFinished()) dt -= elapsed - duration;
    if (owner) owner->ChangeHealth(value * dt / duration);
}

void AffHealt::Merge(IAffecter* newer) {
    auto* health = dynamic_cast<AffHealt*>(newer);
    if (!health) return;
    const float remaining = std::max(duration - elapsed, 0.0f);
    // Value 10 over 4 seconds with 1 elapsed has 3 seconds and 7.5 unapplied; merging 6 over 2
    // seconds gives 13.5 over 5.
    const float unapplied = duration > 0.0f ? value * std::min(duration, remaining) / duration : 0.0f;
    value = health->value + unapplied;
    elapsed = 0.0f;
    duration = health->duration + remaining;
}

AffecterContainer::~AffecterContainer() {
    // Affects are reference counted and can outlive the container, so their pointer back to it is
    // cleared.
    for (Ref<IAffecter>& affect : affects) affect->owner = nullptr;
}

void AffecterContainer::Update(float dt) {
    speedFactor = 1.0f;
    frozen = false;
    damageFactor = 1.0f;
    for (size_t i = 0; i < affects.size();) {
        // Held here: an affect may change the list it is in.
        Ref<IAffecter> affect = affects[i];
        affect->Update(dt);
        // After a removal below, the last affect sits at i, so i stays put and that one still gets
        // its update.
        if (i >= affects.size() || affects[i] != affect || !affect->IsFinished()) {
            ++i;
            continue;
        }
        affect->owner = nullptr;
        affects[i] = affects.back();
        affects.pop_back();
    }
}

bool AffecterContainer::Add(IAffecter* affect) {
    if (!affect) return false;
    Ref<IAffecter> fresh = affect;
    for (Ref<IAffecter>& held : affects) {
        if (held->GetTypeId() != affect->GetTypeId()) continue;
        held->Merge(affect);
        return false;
    }
    affect->owner = this;
    affects.push_back(fresh);
    return true;
}

float AffecterContainer::PendingValue() {
    float sum = 0.0f;
    for (Ref<IAffecter>& affect : affects) sum += affect->GetValue(false);
    return sum;
}

void AffecterContainer::Save(engFile& stream) {
    WriteInt32(stream, static_cast<int32_t>(affects.size()));
    for (Ref<IAffecter>& affect : affects) {
        WriteInt32(stream, affect->GetTypeId());
        affect->Save(stream);
    }
}

bool AffecterContainer::Load(engFile& stream) {
    int32_t count = 0;
    if (!ReadInt32(stream, &count)) return LogRefused("short affect count");
    if (count < 1) return true;
    const int64_t remaining = int64_t{stream.GetSize()} - stream.Tell();
    // Multiplied in 64 bits so that a huge count cannot overflow and pass; 3 affects need 48
    // bytes.
    if (int64_t{count} * SAVED_AFFECT_BYTES > remaining)
        return LogRefused("affect count " + std::to_string(count) + " does not fit the section");
    for (int32_t i = 0; i < count; ++i) {
        int32_t typeId = 0;
        // Saves before 124 hold the name, and hashing it gives the same id as TypeId().
        if (SaveVersion < 124) {
            std::string name;
            if (!ReadString(stream, name)) return LogRefused("short affect name");
            typeId = NameId(name.c_str());
        } else if (!ReadInt32(stream, &typeId)) {
            return LogRefused("short affect type");
        }
        Ref<IAffecter> affect = CreateAffect(typeId);
        if (!affect) return LogRefused("unknown affect type " + std::to_string(typeId));
        if (!affect->Load(stream)) return LogRefused("short or broken affect");
        Add(affect.Get());
    }
    return true;
}
