// A counted image with reduced copies of itself (mip levels) kept as files
// "<name>_mip1", "<name>_mip2", ... next to it; the texture handed out
// follows the zoom's detail level.
#pragma once

#include <string>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/media/engImage.h"

class iqMPImage : public ReferenceCount, public engImage {
public:
    explicit iqMPImage(const std::string& utf8Name);
    ~iqMPImage() override;

    // Loads the full picture and, the first time, finds the levels up to
    // the first missing one.
    bool Load() override;
    // Drops the texture and the levels; the next Load searches again.
    void Unload() override;
    // The only choice of a level: draws and quads use the full picture.
    int GetTexture() override;

    const std::vector<engImage*>& GetLevels() const { return levels_; }

private:
    void DropLevels();

    // Index 0 is level 1; created through the application's image manager.
    std::vector<engImage*> levels_;
    engImageManager* levelsManager_ = nullptr;
};
