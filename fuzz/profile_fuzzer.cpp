// The user profile: settings and both sections read from the input.
#include <cstdint>

#include "FuzzSupport.h"
#include "app/Profile.h"
#include "net/MultiplayerMaps.h"
#include "quests/QuestsManager.h"
#include "world/World.h"

// The level with its three resources is built on the first call and kept, while the maps and both
// singletons are reset on each call, so a profile loaded from one input is not carried into the
// next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = [] {
        fuzzsupport::World();
        auto* world = new World();
        world->resources.resize(3);
        for (size_t i = 0; i < world->resources.size(); ++i)
            world->resources[i].index = static_cast<int32_t>(i);
        CurrentWorld = world;
        return world;
    }();
    (void)level;
    multiplayerMaps.assign(5, MultiplayerMap{});
    multiplayerMapOrder = {0, 1, 2, 3, 4};
    fuzzsupport::PutInput(L"/user/profile", data, size);
    Profile::ClearInstance();
    QuestsManager::ClearInstance();
    Profile* profile = Profile::Instance();
    // The sections are read only after the settings have loaded.
    if (profile->LoadSettings()) profile->Load();
    return 0;
}
