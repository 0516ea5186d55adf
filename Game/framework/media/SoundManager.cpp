#include "framework/media/SoundManager.h"

void SoundManager::Update() {}
