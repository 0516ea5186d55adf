// The wish file: the input as "data/wishes.xml" read by the task board, then
// a bubble of every wish it kept, with and without its delay, drawn as
// shown and as shown out.
#include <cstdint>

#include "GameData.h"
#include "creatures/Wish.h"
#include "dwarves/AIManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::DataWorld scope(false);
    fuzzsupport::PutInput(L"data/wishes.xml", data, size);
    AIManager* board = AIManager::Instance();
    board->LoadWishes("data/wishes.xml");
    for (const Ref<Wish>& wish : board->wishes)
        for (bool noDelay : {false, true}) {
            Ref<WishEntity> bubble = new WishEntity(wish.Get(), 1, noDelay, -1);
            bubble->visible = true;
            bubble->Draw(vec2<float>(100.0f, 100.0f));
            bubble->shownCount = wish->showCounts;
            bubble->Draw(vec2<float>(100.0f, 100.0f));
        }
    return 0;
}
