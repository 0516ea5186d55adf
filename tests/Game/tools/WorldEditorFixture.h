// The level editor over the shipped data, headless, with a temporary user
// folder: the editor started as the application starts it, its edit world
// and the way back from the level list.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ShippedDialogFixture.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/HashStringBase.h"
#include "session/Render.h"
#include "tools/WorldEditor.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace editortest {

inline int EditorAnswer(const char* name) { return static_cast<int>(HashStringBase<32>(name).hash); }

class WorldEditorTest : public dialogtest::ShippedDialogTest {
protected:
    WorldEditorTest() : editor(new WorldEditor()) {
        Render::ClearInstance();
        Water::ClearInstance();
        userLevels = FileSystemHelper::Instance()->GetUserFolder() + L"levels";
        std::filesystem::create_directories(testsupport::Narrow(userLevels));
        editor->Init();
    }
    ~WorldEditorTest() override {
        editor.Reset();
        Water::ClearInstance();
        Render::ClearInstance();
        Config::ClearInstance();
    }

    World& W() { return *editor->editWorld; }
    int Dirt() { return W().FindBlockTypeIndex(HashStringBase<32>("dirt")); }
    // A block type other than dirt and its children.
    int Rock() {
        const int dirt = Dirt();
        for (BlockType* type : W().blockTypes)
            if (type->index != dirt && type->parentIndex != dirt && type->parentIndex < 0) return type->index;
        return -1;
    }
    // Leaves the level list by "cancel": the 30 x 30 first level.
    void CancelList() { editor->OnDialogResult(EditorAnswer("cancel")); }
    // The level saved under the name in the folder, read back.
    Ref<World> ReadBack(const std::wstring& path) {
        Ref<World> back(new World());
        World* current = CurrentWorld;
        EXPECT_TRUE(back->LoadMapFile(editor->editWorld.Get(), path));
        CurrentWorld = current;
        return back;
    }

    Ref<WorldEditor> editor;
    std::wstring userLevels;
};

}  // namespace editortest
