// The game's sound bank: the named sounds of "data/sounds.xml", read once on
// first use, and the two volumes that the user settings set at start and
// write back. Playing comes with the game's sound voices.
#pragma once

#include <string>
#include <vector>

#include "data/Properties.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class engXmlNode;

// One named sound of the bank.
class Sound : public ReferenceCount {
public:
    void Load(const engXmlNode& element);

    Properties properties;
    HashStringBase<32> name;
    // One is picked per start.
    std::vector<std::string> files;
    bool ambient = false;
};

class Sounds : public ReferenceCount, public IInstance<Sounds> {
public:
    static constexpr const char* FILE_NAME = "data/sounds.xml";

    Sounds() = default;
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    // The sound of that name (hash, then text ignoring case); null when none.
    Sound* GetSound(const char* name);

    std::vector<Ref<Sound>> sounds;
    // Base volume of ambient sounds, and of those flagged music.
    float ambientVolume = 1.0f;
    float musicVolume = 1.0f;

private:
    void LoadBank();

    bool loaded_ = false;
};
