#include "net/Lobby.h"

// Offline there is no session to advance or to end.
void Lobby::Update(float) {}

void Lobby::Leave() {}
