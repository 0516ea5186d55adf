// The registry of images several owners share: plain and part images created
// by name (a missing file is warned about once, here), released together or
// by tag. The application owns one; it deletes the images it lists.
#pragma once

#include <string>
#include <vector>

#include "framework/core/engObject.h"

class engImage;
class engImagePack;
struct ImageRect;

class engImageManager : public engBaseObject {
public:
    engImageManager() = default;
    engImageManager(const engImageManager&) = delete;
    engImageManager& operator=(const engImageManager&) = delete;
    virtual ~engImageManager();

    // Releases and deletes every listed image and empties the list.
    virtual void ReleaseAll();
    virtual void Reserved(int) {}
    // A plain image, or a part image over that rectangle of the picture;
    // registered and returned even when its file is missing.
    virtual engImage* CreateImage(const std::wstring& name, const ImageRect* part, int unused);
    virtual engImage* CreateImage(const std::string& utf8Name, const ImageRect* part, int unused);
    // A pack bound to this manager; the caller owns it.
    virtual engImagePack* CreatePack(const std::wstring& name);
    virtual engImagePack* CreatePack(const std::string& utf8Name);
    virtual void ReleaseByTag(int tag);
    // Unregisters and releases; the object itself stays.
    virtual void ReleaseImage(engImage* image);
    // Unregisters, releases and deletes; the caller's pointer becomes null.
    virtual void DestroyImage(engImage*& image);
    virtual void LoadAll();
    virtual void UnloadAll();
    virtual void Register(engImage* image);
    virtual void Unregister(engImage* image);

    const std::vector<engImage*>& GetImages() const { return images_; }
    bool IsRegistered(const engImage* image) const;

    // The application's manager; null without an application.
    static engImageManager* Current();
    // Destroys an image that creator made, when creator is still the
    // application's manager and still lists it: at the end of the program,
    // or after a release by tag, the manager has deleted it already.
    static void ReturnImage(engImageManager* creator, engImage*& image);

private:
    std::vector<engImage*> images_;
};
