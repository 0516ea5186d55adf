// A dwarf's creature description: the input as "data/creatures.xml" over the
// shipped skeletons, wishes and resources, read by a new dwarf (its keys,
// colours, attachment tables, glow slots, animal bag and animations); the
// dwarf then carries every resource, wears every item and draws its slots.
#include <cstdint>

#include "GameData.h"
#include "data/ResourceType.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "dwarves/WorkerLooks.h"
#include "framework/core/engXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::DataWorld scope(true);
    fuzzsupport::PutInput(L"data/creatures.xml", data, size);
    SharedWorkerLooks() = WorkerLooks();
    XmlLoader::Instance()->LoadTemplates();
    {
        Ref<Worker> dwarf = new Worker(scope.world.Get(), true, "worker");
        engXmlNode node;
        dwarf->LoadParams(node);
        // The looks are drawn from lists that are never empty.
        const WorkerLooks& looks = SharedWorkerLooks();
        if (looks.skinColors.empty() || looks.hairColors.empty()) __builtin_trap();
        if (dwarf->animationTable.size() < 102) __builtin_trap();
        for (const ResourceType& type : scope.world->resources) dwarf->carried.push_back(type.index);
        for (int slot = 0; slot < 7; ++slot)
            for (const ResourceType& type : scope.world->resources) dwarf->ShowSlotVisual(slot, type.index);
        dwarf->DrawCarriedResources(100.0f, 100.0f, 30.0f);
        dwarf->carriedAnimal = 1;
        for (int slot : {1, 5, 32, 57}) {
            dwarf->animationIndex = slot;
            dwarf->DrawAnimalBag(100.0f, 100.0f, 0.0f);
        }
        dwarf->Draw(vec2<float>());
        for (int frame = 0; frame < 3; ++frame) dwarf->OnAnimationEvent(1.0f / 60.0f);
    }
    AIManager::ClearInstance();
    SharedWorkerLooks() = WorkerLooks();
    return 0;
}
