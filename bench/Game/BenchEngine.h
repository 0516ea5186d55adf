// The engine over a program folder of the benchmark's own, made as far as
// its file system (Irrlicht's null device): enough to read and write files.
#pragma once

#include <string>
#include <utility>

#include "EngineImplWin32.h"

class BenchEngine : public EngineImplWin32 {
public:
    explicit BenchEngine(std::wstring folder) : folder_(std::move(folder)) {}
    std::wstring getProgramFolder() override { return folder_; }
    std::wstring getCommandLine() override { return L"game_bench"; }

private:
    std::wstring folder_;
};
