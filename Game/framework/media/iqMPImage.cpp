/*
 * Loads a picture together with its reduced copies and chooses which texture to hand out for the
 * current zoom detail. The copies come from the current image manager, which is remembered so that
 * they go back to the same one.
 */
#include "framework/media/iqMPImage.h"

#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/media/ZoomDetail.h"
#include "framework/media/engImageManager.h"

iqMPImage::iqMPImage(const std::string& utf8Name) { SetFileName(utf8Name); }

iqMPImage::~iqMPImage() {
    DropLevels();
    Release();
}

void iqMPImage::DropLevels() {
    for (engImage*& level : levels_) engImageManager::ReturnImage(levelsManager_, level);
    levels_.clear();
    levelsManager_ = nullptr;
}

bool iqMPImage::Load() {
    if (!valid) return false;
    // Without this return a repeated Load would append the same levels again.
    if (loaded) return true;
    if (!engImage::Load()) return false;
    engImageManager* manager = engImageManager::Current();
    levelsManager_ = manager;
    for (int n = 1; manager && !fileName.empty(); ++n) {
        // For a picture "hero" the first name tried is "hero_mip1", then "hero_mip2".
        std::wstring name = fileName + L"_mip%1";
        FormatArg(name, WStringFromInt(n));
        // Levels are bare, PNG or JPEG files, never TGA.
        if (!g_Engine->FileExists(name.c_str()) && !g_Engine->FileExists((name + L".png").c_str()) &&
            !g_Engine->FileExists((name + L".jpg").c_str()))
            break;
        engImage* level = manager->CreateImage(name, nullptr, 0);
        if (!level) break;
        levels_.push_back(level);
    }
    return true;
}

void iqMPImage::Unload() {
    engImage::Unload();
    DropLevels();
}

int iqMPImage::GetTexture() {
    if (g_ZoomDetail.ShowFineDetail()) return engImage::GetTexture();
    if (g_ZoomDetail.ShowDetail() && !levels_.empty()) return levels_[0]->GetTexture();
    // With a single level found, reduced detail falls through to the full picture.
    if (g_ZoomDetail.IsDetailReduced() && levels_.size() >= 2) return levels_[1]->GetTexture();
    return engImage::GetTexture();
}
