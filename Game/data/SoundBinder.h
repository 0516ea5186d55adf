// Which sound each block type makes when it is hit, opened, closed, built or
// broken, bound from outside the block definitions by "data/sound_bind.xml":
// each binding names one sound of the bank and the blocks it applies to, by
// name or by property keyword.
#pragma once

#include <cstdint>
#include <vector>

#include "data/BlockType.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class Sound;
class engXmlNode;

struct SoundBinding {
    // Null when the bank has no such sound; still a binding.
    Sound* sound = nullptr;
    std::vector<uint32_t> blockHashes;
    std::vector<int32_t> propertyIds;
};

class SoundBinder : public ReferenceCount, public IInstance<SoundBinder> {
public:
    static constexpr const char* FILE_NAME = "data/sound_bind.xml";

    // Reads the file.
    SoundBinder();
    SoundBinder(const SoundBinder&) = delete;
    SoundBinder& operator=(const SoundBinder&) = delete;

    void Load();
    void AddBinding(const engXmlNode& element, int kind);
    // The five sounds of every block type of the current World: the first
    // binding of each kind that names the type, its parent, or a property
    // of either.
    void ApplyToBlocks();

    // Indexed by BlockSoundEvent, in file order.
    std::vector<SoundBinding> bindings[SOUND_EVENT_COUNT];
};
