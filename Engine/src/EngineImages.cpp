// Images and textures: the image and texture tables, device re-creation and
// the texture dump.
#include <irrlicht.h>

#include <cstring>

#include "EngineImpl.h"

void EngineImpl::LoadAtlasIndex() {}
void EngineImpl::SuspendGraphics() {}
void EngineImpl::ResumeGraphics() {}
void EngineImpl::ReleaseAllTextures() {}

// ---- Images and textures -------------------------------------------------------

int EngineImpl::LoadImage(const wchar_t*) { return INVALID_HANDLE; }
int EngineImpl::CreateImageFromTexture(int, int, int, int, int) { return INVALID_HANDLE; }
int EngineImpl::CreateImage(int, int) { return INVALID_HANDLE; }
int EngineImpl::GrabImage(int image) { return image < 0 ? image : 0; }
void EngineImpl::DropImage(int) {}
void* EngineImpl::LockImage(int) { return nullptr; }
void EngineImpl::UnlockImage(int) {}
bool EngineImpl::GetImageSize(int, int*, int*) { return false; }
bool EngineImpl::CopyImageRect(int, int, const int*, const int*) { return false; }
bool EngineImpl::CopyImage(int, int, const int*) { return false; }
bool EngineImpl::CopyImageScaled(int, int, int, int) { return false; }
bool EngineImpl::CopyImageFiltered(int, int) { return false; }
bool EngineImpl::SaveImage(int, const wchar_t*) { return false; }
int EngineImpl::CreateTextureFromImage(int, int) { return INVALID_HANDLE; }
int EngineImpl::LoadTexture(const wchar_t*, int) { return INVALID_HANDLE; }
int EngineImpl::CreateRenderTarget(int, int, void*) { return INVALID_HANDLE; }
bool EngineImpl::IsRenderTarget(int) { return false; }
bool EngineImpl::UpdateTextureFromImage(int, int) { return false; }
int EngineImpl::GrabTexture(int texture) { return texture < 0 ? texture : 0; }
void EngineImpl::DropTexture(int) {}
bool EngineImpl::GetTextureSize(int, int*, int*) { return false; }
void* EngineImpl::GetTextureUserData(int) { return nullptr; }
bool EngineImpl::SetRenderTarget(int, bool) { return false; }
void EngineImpl::ResetRenderTarget(bool) {}
int EngineImpl::TakeScreenshot() { return INVALID_HANDLE; }
bool EngineImpl::GetMaxTextureSize(int*, int*) { return false; }
void EngineImpl::DumpTextures() {}

