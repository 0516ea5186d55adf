/*
 * Keeps a list of images it owns and marks each one with managed and manager, which
 * engImage::Release reads to find its way back here. Removal therefore clears these marks before
 * Release is called; otherwise the two would call each other again. Images are matched by pointer,
 * so looking one up does not touch the object.
 */
#include "framework/media/engImageManager.h"

#include <algorithm>

#include "framework/app/engGameApp.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"
#include "framework/media/engImage.h"
#include "framework/media/engImagePack.h"

engImageManager::~engImageManager() { ReleaseAll(); }

void engImageManager::ReleaseAll() {
    // Taken out first: each Release calls back into Unregister.
    std::vector<engImage*> images;
    images.swap(images_);
    for (engImage* image : images) {
        // With the mark cleared, Release frees the image itself instead of going through
        // ReleaseImage.
        image->managed = false;
        image->manager = nullptr;
        image->Release();
        delete image;
    }
}

engImage* engImageManager::CreateImage(const std::wstring& name, const ImageRect* part, int) {
    engImage* image = part ? new engImagePart(*part) : new engImage();
    image->SetFileName(name);
    // The warning does not stop registration. The caller gets a non-null image whose draws return
    // false.
    if (!image->IsValid()) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_WARNING, L"can't load '" + name + L"' image"));
    }
    Register(image);
    return image;
}

engImage* engImageManager::CreateImage(const std::string& utf8Name, const ImageRect* part,
                                       int unused) {
    return CreateImage(TextConverter::Instance()->Utf8ToWide(utf8Name.c_str()), part, unused);
}

// The pack is not listed here, but the parts it creates through this manager are.
engImagePack* engImageManager::CreatePack(const std::wstring& name) {
    engImagePack* pack = new engImagePack(this);
    pack->SetFileName(name);
    return pack;
}

engImagePack* engImageManager::CreatePack(const std::string& utf8Name) {
    return CreatePack(TextConverter::Instance()->Utf8ToWide(utf8Name.c_str()));
}

// Only the local pointer is cleared, so holders of a tagged image must drop theirs. With tags 1,
// 1, 2 and tag 1, index 0 is visited three times before it advances.
void engImageManager::ReleaseByTag(int tag) {
    for (size_t i = 0; i < images_.size();) {
        engImage* image = images_[i];
        if (image->GetTag() == tag)
            DestroyImage(image);  // removes entry i, so the index stays
        else
            ++i;
    }
}

// Null is harmless: Register never lists it, so Unregister finds nothing.
void engImageManager::ReleaseImage(engImage* image) {
    Unregister(image);
    if (image) image->Release();
}

// An image that is not listed is released and deleted as well.
void engImageManager::DestroyImage(engImage*& image) {
    Unregister(image);
    if (!image) return;
    image->Release();
    delete image;
    image = nullptr;
}

void engImageManager::LoadAll() {
    for (engImage* image : images_) image->Load();
}

void engImageManager::UnloadAll() {
    for (engImage* image : images_) image->Unload();
}

// Register an image once: duplicates are not filtered, and ReleaseAll deletes per entry.
void engImageManager::Register(engImage* image) {
    if (!image) return;
    images_.push_back(image);
    image->manager = this;
    image->managed = true;
}

void engImageManager::Unregister(engImage* image) {
    auto it = std::find(images_.begin(), images_.end(), image);
    // An unlisted image keeps its fields, so a second call changes nothing.
    if (it == images_.end()) return;
    images_.erase(it);
    image->manager = nullptr;
    image->managed = false;
}

bool engImageManager::IsRegistered(const engImage* image) const {
    return std::find(images_.begin(), images_.end(), image) != images_.end();
}

engImageManager* engImageManager::Current() { return g_App ? g_App->imageManager : nullptr; }

// The tests run in this order so that creator is used only once it equals the live manager, and
// image only once it is found in the list.
void engImageManager::ReturnImage(engImageManager* creator, engImage*& image) {
    if (creator && creator == Current() && creator->IsRegistered(image))
        creator->DestroyImage(image);
    image = nullptr;
}
