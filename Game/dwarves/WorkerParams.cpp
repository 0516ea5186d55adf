// The dwarf's parameters from its creature description: for now the
// creature core's keys and the wishes it can show.
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"

void Worker::LoadParams(engXmlNode& element) {
    Battle::LoadParams(element);
    static const char* const WISH_NAMES[9] = {"scared",  "nobed",    "hangry",    "want_sleep", "inwater",
                                              "dialog", "thinking", "need_home", "waiting"};
    const AIManager* board = AIManager::PeekInstance();
    for (int i = 0; i < 9; ++i) wishKinds[i] = board ? board->FindWishByName(WISH_NAMES[i]) : nullptr;
}
