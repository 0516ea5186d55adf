// A test that starts the real program: an X server of its own, the test's
// connection to it and a folder for the program, with the shipped archives
// when the test copies them in. Skipped without a display.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ProgramRun.h"
#include "ProgramWindow.h"
#include "ScriptedProgram.h"
#include "TestSupport.h"

namespace testsupport {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        server = std::make_unique<PrivateDisplay>();
        if (!server->Ready()) GTEST_SKIP() << "no X server of its own";
        display = OpenDisplay();
        if (!display) GTEST_SKIP() << "display cannot be opened";
    }
    void TearDown() override {
        if (display) CloseDisplay(display);
    }

    std::unique_ptr<PrivateDisplay> server;
    XDisplay* display = nullptr;
    TempDir dir;
};

#if defined(TOLVANE_MAIN_PAK)
// The shipped archives beside the program, as an installation has them.
inline void CopyShippedArchives(const std::string& folder) {
    namespace fs = std::filesystem;
    fs::copy_file(TOLVANE_MAIN_PAK, fs::path(folder) / "main.pak");
    fs::copy_file(TOLVANE_LANG_PAK, fs::path(folder) / "lang.pak");
}
#endif

}  // namespace testsupport
