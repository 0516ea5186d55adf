// A shipped layout is kept in the layout writer's form: loaded and saved
// again, it comes out byte for byte as shipped.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "TestSupport.h"
#include "IEngine.h"
#include "framework/core/GlobalObjects.h"
#include "framework/ui/engLayout.h"

namespace testsupport {

// folder: where the copy is written.
inline void ExpectLayoutInWritersForm(const std::string& name, const std::string& folder) {
    SCOPED_TRACE(name);
    engLayout layout;
    ASSERT_TRUE(layout.Load(name));
    const std::string file = "layouts/" + name + ".xml";
    const int handle = g_Engine->OpenFile(Wide(file).c_str(), IEngine::FILE_READ);
    ASSERT_GE(handle, 0);
    std::string shipped(static_cast<size_t>(g_Engine->GetFileSize(handle)), '\0');
    ASSERT_EQ(g_Engine->ReadFile(handle, &shipped[0], 1, static_cast<int>(shipped.size())),
              static_cast<int>(shipped.size()));
    g_Engine->CloseFile(handle);
    const std::string copy = folder + "/copy.xml";
    ASSERT_TRUE(layout.SaveToFile(copy));
    std::ifstream in(copy, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, shipped);
    layout.Release();
}

}  // namespace testsupport
