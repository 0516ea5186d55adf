/*
 * Finds a skeleton by its file name, reads it once and hands out separate instances built on that
 * shared data. Init settles the bare name, Load picks between the atlas and loose picture files,
 * and CreateInstance loads on demand. In the loose case the skeleton reader calls back into
 * CreateFromFolder through a function table to make attachments. A failed Load leaves the object
 * unloaded, so it can be tried again.
 */
#include "framework/media/engSpineSkeletonData.h"

#include <cstdlib>

#include "framework/core/GlobalObjects.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"
#include "framework/media/SpineRuntime.h"
#include "framework/media/SpineStateWrapper.h"
#include "framework/media/engImage.h"
#include "skeleton/Atlas.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/SkeletonJson.h"

namespace {

void LogError(const char* pattern, const std::string& argument) {
    std::string text = pattern;
    FormatArg(text, argument);
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, text));
}

skel::Attachment* CreateFromFolder(skel::AttachmentLoader* self, skel::Skin*, skel::AttachmentType type,
                                   const char* name, const char*) {
    auto* loader = static_cast<SpineAttachmentLoader*>(self);
    // A bounding box has no picture and is made here; the three picture kinds leave the switch for
    // the shared helper, and an unlisted type is recorded on the loader, logged and answered with
    // null.
    switch (type) {
        case skel::AttachmentType::BoundingBox: return new skel::BoundingBoxAttachment(name);
        case skel::AttachmentType::Region:
        case skel::AttachmentType::Mesh:
        case skel::AttachmentType::SkinnedMesh: break;
        default:
            loader->SetUnknownTypeError(type);
            engLog::Instance()->Write(
                engLog::Message(engLog::LEVEL_ERROR, std::string("Spine: Unknown type of the attachment")));
            return nullptr;
    }
    return CreateSpinePictureAttachment(*loader, type, loader->folder, name, engLog::LEVEL_ERROR);
}

void DisposeFolderLoader(skel::AttachmentLoader* self) { delete static_cast<SpineAttachmentLoader*>(self); }

const skel::AttachmentLoader::Functions kFolderLoaderFunctions = {CreateFromFolder, DisposeFolderLoader};

}  // namespace

SpineAttachmentLoader::SpineAttachmentLoader(const char* folder_)
    : skel::AttachmentLoader(&kFolderLoaderFunctions), folder(folder_ ? folder_ : "") {}

skel::AttachmentLoader* CreateSpineAttachmentLoader(const char* folder) {
    return new SpineAttachmentLoader(folder);
}

engSpineSkeletonData::engSpineSkeletonData() = default;

// Members die in reverse order of declaration, atlas first; Unload drops the skeleton data before
// it.
engSpineSkeletonData::~engSpineSkeletonData() { Unload(); }

void engSpineSkeletonData::Init() {
    if (valid) return;
    // Load appends both .json and .atlas to this name, so hero.json must become hero; the cut
    // starts at the last .json and takes whatever follows it too.
    const size_t at = fileName.rfind(L".json");
    if (at != std::wstring::npos) fileName.erase(at);
    valid = g_Engine && g_Engine->FileExists((fileName + L".json").c_str());
}

bool engSpineSkeletonData::Load() {
    if (!valid) return false;
    if (loaded) return true;
    InstallSpineRuntimeHooks();
    const std::string name = TextConverter::Instance()->WideToUtf8(fileName.c_str());
    const std::string folder = SpineFolderOf(name);

    std::unique_ptr<skel::Atlas> newAtlas;
    int length = 0;
    if (char* text = ReadSpineFile((name + ".atlas").c_str(), &length)) {
        std::string why;
        newAtlas = skel::Atlas::Read(text, length, folder == name ? std::string() : folder, &why);
        std::free(text);
        // An atlas that is there but broken refuses the skeleton: drawing it
        // from loose pictures instead would hide the fault.
        if (!newAtlas) {
            LogError("Spine: Can't load skeleton %1", name);
            return false;
        }
    }

    std::unique_ptr<skel::SkeletonData> data;
    if (newAtlas) {
        skel::SkeletonJson json(newAtlas.get());
        data = json.ReadSkeletonDataFile(name + ".json");
    } else {
        skel::AttachmentLoader* loader = CreateSpineAttachmentLoader(folder.c_str());
        {
            // The inner block ends the reader, which was given the loader, before Dispose deletes
            // that loader.
            skel::SkeletonJson json(loader);
            data = json.ReadSkeletonDataFile(name + ".json");
        }
        loader->Dispose();
    }
    if (!data) {
        LogError("Spine: Can't load skeleton %1", name);
        return false;
    }
    // Members change only once the skeleton has been read, so loaded is never true without
    // skeleton data.
    skeletonData = std::move(data);
    atlas = std::move(newAtlas);
    usesAtlas = atlas != nullptr;
    loaded = true;
    return true;
}

void engSpineSkeletonData::Unload() {
    if (!loaded) return;
    loaded = false;
    skeletonData.reset();
    atlas.reset();
    usesAtlas = false;
}

SpineStateWrapper* engSpineSkeletonData::CreateInstance() {
    if (!Load()) return nullptr;
    // Load returns true at once when the data is already there, so instances share one parsed
    // skeleton.
    return new SpineStateWrapper(std::make_unique<skel::Skeleton>(*skeletonData), usesAtlas);
}
