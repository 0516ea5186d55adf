// The application's image cache. It starts empty; the image types that fill
// it arrive with the image loader.
#pragma once

class engImageManager {
public:
    engImageManager() = default;
    engImageManager(const engImageManager&) = delete;
    engImageManager& operator=(const engImageManager&) = delete;
    ~engImageManager() = default;

    // Releases every cached image and leaves the cache empty. Needs the engine
    // while images are held, so the owner calls it before deleting the cache.
    void ReleaseAll();
};
