#include "framework/media/engImageManager.h"

void engImageManager::ReleaseAll() {}
