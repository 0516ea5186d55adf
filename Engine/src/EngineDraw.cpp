// 2D drawing: the draw batch, materials, colour and transforms.
#include <irrlicht.h>

#include <cstring>

#include "EngineImpl.h"

bool EngineImpl::InitMaterials() {
    onDeviceCreated();
    onMaterialsCreated();
    projectionDirty_ = true;
    return true;
}

void EngineImpl::FlushBatch() {}

// ---- Transforms and colour ------------------------------------------------------

void EngineImpl::SetTransform(int state, const float* matrix) {
    if (!driver_) return;
    irr::core::matrix4 m;
    if (matrix) m.setM(matrix);
    driver_->setTransform(static_cast<irr::video::E_TRANSFORMATION_STATE>(state), m);
}

void EngineImpl::GetTransform(int state, float* matrix) {
    if (!driver_ || !matrix) return;
    const irr::core::matrix4& m =
        driver_->getTransform(static_cast<irr::video::E_TRANSFORMATION_STATE>(state));
    std::memcpy(matrix, m.pointer(), 16 * sizeof(float));
}

void EngineImpl::SetColor(int r, int g, int b, int a) {
    colour_ = (static_cast<uint32_t>(a & 0xFF) << 24) | (static_cast<uint32_t>(r & 0xFF) << 16) |
              (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
}

void EngineImpl::SetColorRGB(int r, int g, int b) { SetColor(r, g, b, 255); }

void EngineImpl::SetColorARGB(uint32_t argb) { colour_ = argb; }

void EngineImpl::GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) {
    if (a) *a = static_cast<uint8_t>(colour_ >> 24);
    if (r) *r = static_cast<uint8_t>(colour_ >> 16);
    if (g) *g = static_cast<uint8_t>(colour_ >> 8);
    if (b) *b = static_cast<uint8_t>(colour_);
}

// ---- Drawing ---------------------------------------------------------------------

void EngineImpl::DrawLine(float, float, float, float) {}
void EngineImpl::DrawLineColored(float, float, uint32_t, float, float, uint32_t) {}
void EngineImpl::DrawTexture(int, float, float, int) {}
void EngineImpl::DrawTextureRegion(int, float, float, int, int, int, int, int) {}
void EngineImpl::DrawTextureTransformed(int, float, float, float, float, float, float, float, int) {}
void EngineImpl::DrawTextureRotated(int, float, float, float, float, float, int) {}
void EngineImpl::DrawTextureRegionTransformed(int, float, float, float, float, float, float, float,
                                              int, int, int, int, int) {}
void EngineImpl::DrawTextureRegionRotated(int, float, float, float, float, float, int, int, int, int,
                                          int) {}
void EngineImpl::SetClipRect(int, int, int, int) {}
void EngineImpl::SetMaterial(int) {}
int EngineImpl::GetMaterial() { return 0; }
int EngineImpl::CreateMaterial() { return INVALID_HANDLE; }
void EngineImpl::SetMaterialBlend(int, int, int) {}
void EngineImpl::DrawTriangle(const float*, const float*) {}
void EngineImpl::DrawTriangleTextured(const float*, const float*, int, const float*, const float*) {}
void EngineImpl::DrawQuad(const float*, const float*) {}
void EngineImpl::DrawQuadTextured(const float*, const float*, int, const float*, const float*) {}
void EngineImpl::DrawTriangleColored(const float*, const float*, const uint32_t*) {}
void EngineImpl::DrawTriangleTexturedColored(const float*, const float*, int, const float*,
                                             const float*, const uint32_t*) {}
void EngineImpl::DrawQuadColored(const float*, const float*, const uint32_t*) {}
void EngineImpl::DrawQuadTexturedColored(const float*, const float*, int, const float*,
                                         const float*, const uint32_t*) {}
void EngineImpl::DrawPrimitives(int, int, const EngineVertex2D*, int, const uint16_t*, int) {}
void EngineImpl::Flush() { FlushBatch(); }
void EngineImpl::BindTexture(int) {}
void EngineImpl::MarkMaterialDirty() {}

