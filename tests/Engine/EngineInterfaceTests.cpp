// The engine's binary contract: the factory, the exported constants and the
// slot order of the interface.
#include <gtest/gtest.h>

#include <cstring>

#include "EngineImpl.h"
#include "IEngine.h"

namespace {

// The vtable slot of a virtual member function (Itanium C++ ABI: the pointer
// part holds 1 + the byte offset into the vtable).
template <typename F>
size_t Slot(F function) {
    struct {
        uintptr_t pointer;
        ptrdiff_t adjust;
    } raw;
    static_assert(sizeof(function) == sizeof(raw), "member pointer layout");
    std::memcpy(&raw, &function, sizeof raw);
    return (raw.pointer - 1) / sizeof(void*);
}

TEST(EngineInterface, OperationsSitInTheirContractSlots) {
    // Slot numbers count from 0; the contract numbers its operations from 1.
    const std::vector<std::pair<size_t, size_t>> slots = {
        {Slot(&IEngine::Init), 1},
        {Slot(&IEngine::Render), 5},
        {Slot(&IEngine::SetString), 6},
        {Slot(&IEngine::PrintConsole), 17},
        {Slot(&IEngine::Reserved25), 26},
        {Slot(&IEngine::GetTransform), 35},
        {Slot(&IEngine::LoadImage), 36},
        {Slot(&IEngine::ResetRenderTarget), 59},
        {Slot(&IEngine::Reserved63), 64},
        {Slot(&IEngine::SetMaterialBlend), 77},
        {Slot(&IEngine::TakeScreenshot), 82},
        {Slot(&IEngine::DrawPrimitives), 91},
        {Slot(&IEngine::Reserved96), 97},
        {Slot(&IEngine::LoadSound), 98},
        {Slot(&IEngine::GetMusicVolume), 124},
        {Slot(&IEngine::PollEvent), 129},
        {Slot(&IEngine::OpenFile), 131},
        {Slot(&IEngine::FileExists), 146},
        {Slot(&IEngine::AddPlugin), 147},
        {Slot(&IEngine::Reserved159), 160},
        {Slot(&IEngine::Reserved171), 172},
        {Slot(&IEngine::GetDeviceModel), 173},
        {Slot(&IEngine::UncompressData), 177},
    };
    for (const auto& [slot, number] : slots) EXPECT_EQ(slot + 1, number);
}

TEST(EngineInterface, ConstantsAndNameHash) {
    EXPECT_EQ(IEngine::VERSION, 6208);
    EXPECT_EQ(IEngine::INVALID_HANDLE, -1);
    EXPECT_EQ(EngineImpl::NameHash(L""), 5381u);
    EXPECT_EQ(EngineImpl::NameHash(L"a"), 5381u * 33u + 'a');
    EXPECT_EQ(EngineImpl::NameHash(L"Gfx/UI/Button"), EngineImpl::NameHash(L"gfx/ui/button"));
    EXPECT_NE(EngineImpl::NameHash(L"gfx/ui/button"), EngineImpl::NameHash(L"gfx/ui/buttons"));
}

TEST(EngineInterface, FactoryRefusesOtherVersionsUntilTheEngineExists) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(getEngineInterface(6207), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Invalid version on engine. Program will now terminate."),
              std::string::npos);

    IEngine* engine = getEngineInterface(IEngine::VERSION);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(getEngineInterface(IEngine::VERSION), engine);

    // Once made, the engine answers every caller, whatever version it names.
    testing::internal::CaptureStderr();
    EXPECT_EQ(getEngineInterface(1), engine);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
