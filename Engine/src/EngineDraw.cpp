// 2D drawing: the draw batch, materials, colour, transforms and the clip
// rectangle.
#include <GL/gl.h>
#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EngineImpl.h"

using irr::video::ITexture;
using irr::video::S3DVertex;
using irr::video::SMaterial;

namespace {

// Primitive counts at which a batch is full. A quad adds two primitives, so
// these keep a batch of lines, triangles or quads far below the arrays.
constexpr uint32_t kLineLimit = 6000;
constexpr uint32_t kTriangleLimit = 6001;
// Reached by 3001 quads, which take 12004 vertices and 18006 indices.
constexpr uint32_t kQuadLimit = 6002;
// InitMaterials also compares the device's own primitive limit with this number.
constexpr uint32_t kListLimit = 6000;

constexpr uint32_t kVertexCapacity = EngineImpl::kBatchVertexCapacity;
constexpr uint32_t kIndexCapacity = EngineImpl::kBatchIndexCapacity;

constexpr int kTriangles = irr::scene::EPT_TRIANGLES;
constexpr int kLines = irr::scene::EPT_LINES;
constexpr int kPoints = irr::scene::EPT_POINTS;
constexpr float kPi = 3.14159265358979f;

// 2D vertices lie at z 0 with a zero normal; the colour is packed as 0xAARRGGBB.
S3DVertex MakeVertex(float x, float y, uint32_t colour, float u, float v) {
    return S3DVertex(x, y, 0.0f, 0.0f, 0.0f, 0.0f, irr::video::SColor(colour), u, v);
}

// ---- Clipping a batch on the CPU -------------------------------------------------

// A batch vertex with its position where the clip rectangle is given: after
// the world and view transforms. Clipping interpolates both.
struct ClipVertex {
    float x;
    float y;
    S3DVertex v;
};

// t = 0 gives a and t = 1 gives b, for the clip position and for the vertex that is finally drawn
// alike.
ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) {
    ClipVertex r;
    r.x = a.x + (b.x - a.x) * t;
    r.y = a.y + (b.y - a.y) * t;
    r.v.Pos = a.v.Pos + (b.v.Pos - a.v.Pos) * t;
    r.v.Normal = a.v.Normal + (b.v.Normal - a.v.Normal) * t;
    // getInterpolated weights the object it is called on by t and its argument by 1 - t, so b
    // comes first here to run the same way as the other fields.
    r.v.Color = b.v.Color.getInterpolated(a.v.Color, t);
    r.v.TCoords = a.v.TCoords + (b.v.TCoords - a.v.TCoords) * t;
    return r;
}

// Distance of a point inside the half-plane of one rectangle edge (negative
// outside).
float Inside(const ClipVertex& p, int edge, const std::array<float, 4>& rect) {
    // Edges run left, right, top, bottom, while rect is stored as left, top, right, bottom. With a
    // left edge at 10, x = 4 gives -6; a point on the edge gives 0 and counts as inside.
    switch (edge) {
        case 0: return p.x - rect[0];
        case 1: return rect[2] - p.x;
        case 2: return p.y - rect[1];
        default: return rect[3] - p.y;
    }
}

// Sutherland-Hodgman of a convex polygon of up to 3 vertices against the
// rectangle; each edge adds at most one vertex.
int ClipToRect(ClipVertex* polygon, int count, const std::array<float, 4>& rect) {
    // Three vertices and four edges make at most 3 + 4 = 7, so eight places suffice. The caller's
    // array must have the same room, since the result is written back into it.
    ClipVertex buffer[8];
    for (int edge = 0; edge < 4 && count > 0; ++edge) {
        int out = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& a = polygon[i];
            const ClipVertex& b = polygon[(i + 1) % count];
            // The two distances also give the cut: with da = 6 and db = -2 the side crosses the
            // edge at 6 / (6 + 2) = 0.75 of the way from a to b.
            const float da = Inside(a, edge, rect);
            const float db = Inside(b, edge, rect);
            if (da >= 0.0f) buffer[out++] = a;
            // A corner on the edge is its own cut point: no second copy.
            if ((da > 0.0f && db < 0.0f) || (da < 0.0f && db > 0.0f))
                buffer[out++] = Lerp(a, b, da / (da - db));
        }
        // What is left after one edge is the input for the next.
        std::copy(buffer, buffer + out, polygon);
        count = out;
    }
    // The result can have fewer than three corners, which the caller's fan loop turns into no
    // triangle.
    return count;
}

// Narrows the visible stretch from t0 to t1 edge by edge. For x from -5 to 15 and a rectangle from
// 0 to 10, the left edge raises t0 to 0.25 and the right one lowers t1 to 0.75, so the ends land
// on 0 and 10.
bool ClipSegment(ClipVertex& a, ClipVertex& b, const std::array<float, 4>& rect) {
    float t0 = 0.0f;
    float t1 = 1.0f;
    for (int edge = 0; edge < 4; ++edge) {
        const float da = Inside(a, edge, rect);
        const float db = Inside(b, edge, rect);
        // With both ends outside one edge nothing is visible. Past this test at most one distance
        // is negative, so the divisions below never have a zero divisor.
        if (da < 0.0f && db < 0.0f) return false;
        if (da < 0.0f) t0 = std::max(t0, da / (da - db));
        if (db < 0.0f) t1 = std::min(t1, da / (da - db));
    }
    // A line can pass a corner of the rectangle outside without both ends lying beyond the same
    // edge; then it leaves before it enters. Equal values keep a single point.
    if (t0 > t1) return false;
    // The original start is kept because a is overwritten before b is computed from it.
    const ClipVertex from = a;
    a = Lerp(from, b, t0);
    b = Lerp(from, b, t1);
    return true;
}

}  // namespace

// ---- Device set-up -----------------------------------------------------------------

bool EngineImpl::InitMaterials() {
    projectionDirty_ = true;
    if (driver_) {
        driver_->setTextureCreationFlag(irr::video::ETCF_ALWAYS_32_BIT, true);
        driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
        // Material 1, alpha blending, is the one in force after set-up.
        currentMaterial_ = 1;
        batchMaterial_ = 1;
        // Materials are created once and outlive the device, so blends set by the caller survive a
        // new set-up. Index 0 is solid, 1 blends by alpha and 2 adds.
        if (materials_.empty()) {
            LogMessage(L"initialize materials");
            for (int i = 0; i < 3; ++i) CreateMaterial();
            materials_[0].MaterialType = irr::video::EMT_SOLID;
            SetMaterialBlend(1, irr::video::EBF_SRC_ALPHA, irr::video::EBF_ONE_MINUS_SRC_ALPHA);
            SetMaterialBlend(2, irr::video::EBF_SRC_ALPHA, irr::video::EBF_ONE);
        }
        // Textures of the previous device are gone.
        for (SMaterial& material : materials_) material.setTexture(0, nullptr);

        const irr::core::dimension2du maxSize = driver_->getMaxTextureSize();
        maxTextureWidth_ = maxSize.Width;
        maxTextureHeight_ = maxSize.Height;
        nonSquareTextures_ = driver_->queryFeature(irr::video::EVDF_TEXTURE_NSQUARE);
        // A lower device limit is only logged; the batch limits stay as they are.
        const uint32_t maxPrimitives = driver_->getMaximalPrimitiveCount();
        if (maxPrimitives < kListLimit)
            LogMessage(L"device max primitive count(%d) < engine max primitive count",
                       static_cast<int>(maxPrimitives));
        LogMessage(L"device max texture size(%dx%d)", static_cast<int>(maxTextureWidth_),
                   static_cast<int>(maxTextureHeight_));
        if (!nonSquareTextures_) LogMessage(L"device support only square textures");
        // The hooks run when the materials exist and the texture limits have been read.
        onDeviceCreated();
        onMaterialsCreated();
    }
    // The batch is emptied without being drawn, as its textures belonged to the previous device.
    // This happens without a driver too, although the result is then false.
    batchPrimitiveType_ = kTriangles;
    batchVertexCount_ = 0;
    batchIndexCount_ = 0;
    batchPrimitiveCount_ = 0;
    batchTextureOwner_ = -1;
    // A new device starts without a clip rectangle.
    cpuClip_ = false;
    return driver_ != nullptr;
}

// ---- Materials --------------------------------------------------------------------

int EngineImpl::CreateMaterial() {
    SMaterial material;
    // This material type takes its blend factors from MaterialTypeParam, which SetMaterialBlend
    // fills in.
    material.MaterialType = irr::video::EMT_ONETEXTURE_BLEND;
    material.MaterialTypeParam2 = 0.0f;
    material.TextureLayer[0].BilinearFilter = true;
    material.AntiAliasing = antialias_ ? 1 : 0;
    if (depthBuffer_) {
        material.ZBuffer = irr::video::ECFN_LESSEQUAL;
        material.ZWriteEnable = true;
        material.Lighting = true;
        material.BackfaceCulling = true;
        material.FrontfaceCulling = true;
    } else {
        // Without a depth buffer the order of drawing decides what covers what. Culling is off so
        // that pictures mirrored by a negative scale, whose corners run the other way round, still
        // show.
        material.ZBuffer = irr::video::ECFN_NEVER;
        material.ZWriteEnable = false;
        material.Lighting = false;
        material.BackfaceCulling = false;
        // Clamped to the edge texels, as Direct3D clamps: OpenGL's plain
        // clamp would filter the outer texels against a border colour.
        material.TextureLayer[0].TextureWrapU = irr::video::ETC_CLAMP_TO_EDGE;
        material.TextureLayer[0].TextureWrapV = irr::video::ETC_CLAMP_TO_EDGE;
    }
    // Materials are named by index, which stays valid when the vector moves its contents.
    materials_.push_back(material);
    return static_cast<int>(materials_.size()) - 1;
}

void EngineImpl::SetMaterialBlend(int index, int sourceFactor, int destinationFactor) {
    if (index < 0 || static_cast<size_t>(index) >= materials_.size()) return;
    // Primitives already batched keep the blend they were drawn with.
    if (index == batchMaterial_) FlushBatch();
    // The packed value is a bit pattern carried in a float, not a number to calculate with. A
    // factor has four bits in it, hence the masks. Alpha is taken from the texture and the vertex
    // colour together.
    materials_[static_cast<size_t>(index)].MaterialTypeParam = irr::video::pack_textureBlendFunc(
        static_cast<irr::video::E_BLEND_FACTOR>(sourceFactor & 0xF),
        static_cast<irr::video::E_BLEND_FACTOR>(destinationFactor & 0xF),
        irr::video::EMFN_MODULATE_1X, irr::video::EAS_VERTEX_COLOR | irr::video::EAS_TEXTURE);
}

// The index is neither checked nor applied here. The next draw compares it with the batch's
// material and PrepareBatch refuses one that does not exist, so switching back and forth without
// drawing costs no flush.
void EngineImpl::SetMaterial(int index) { currentMaterial_ = index; }

int EngineImpl::GetMaterial() { return currentMaterial_; }

void EngineImpl::MarkMaterialDirty() {}

// ---- Transforms and colour ------------------------------------------------------

void EngineImpl::SetTransform(int state, const float* matrix) {
    if (!driver_) return;
    irr::core::matrix4 m;
    // A null matrix sets the identity, which is what a new matrix4 holds. The pending batch is not
    // flushed: its vertices are transformed by the matrices in force when it is submitted.
    if (matrix) m.setM(matrix);
    driver_->setTransform(static_cast<irr::video::E_TRANSFORMATION_STATE>(state), m);
}

void EngineImpl::GetTransform(int state, float* matrix) {
    // The caller's array needs room for 16 floats and is left unchanged when there is no driver.
    if (!driver_ || !matrix) return;
    const irr::core::matrix4& m =
        driver_->getTransform(static_cast<irr::video::E_TRANSFORMATION_STATE>(state));
    std::memcpy(matrix, m.pointer(), 16 * sizeof(float));
}

void EngineImpl::SetColor(int r, int g, int b, int a) {
    // Channels wrap to their low eight bits rather than saturate: 256 becomes 0 and -1 becomes
    // 255. Red 255, green 128, blue 0 and alpha 64 pack to 0x40FF8000.
    colour_ = (static_cast<uint32_t>(a & 0xFF) << 24) | (static_cast<uint32_t>(r & 0xFF) << 16) |
              (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
}

void EngineImpl::SetColorRGB(int r, int g, int b) { SetColor(r, g, b, 255); }

void EngineImpl::SetColorARGB(uint32_t argb) { colour_ = argb; }

void EngineImpl::GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) {
    // Pointers may be null for channels the caller does not need; the casts keep the low eight
    // bits of the shifted value.
    if (a) *a = static_cast<uint8_t>(colour_ >> 24);
    if (r) *r = static_cast<uint8_t>(colour_ >> 16);
    if (g) *g = static_cast<uint8_t>(colour_ >> 8);
    if (b) *b = static_cast<uint8_t>(colour_);
}

// ---- The batch ---------------------------------------------------------------------

ITexture* EngineImpl::DriverTexture(int texture, int* owner) const {
    *owner = -1;
    // A dead handle yields no texture and owner -1, so the primitive is batched as untextured.
    if (!IsTextureLive(texture)) return nullptr;
    const EngineTextureEntry& entry = textures_[static_cast<size_t>(texture)];
    if (!entry.texture) return nullptr;
    *owner = texture;
    // A region borrows its sheet's driver texture, so the sheet is named as owner while it still
    // has that texture. FlushBatch checks the owner, and a batch can thus still be drawn after the
    // region itself was dropped.
    if (entry.kind == TEXTURE_REGION && IsTextureLive(entry.parent) &&
        textures_[static_cast<size_t>(entry.parent)].texture == entry.texture)
        *owner = entry.parent;
    return entry.texture;
}

bool EngineImpl::PrepareBatch(int primitiveType, ITexture* texture, int owner,
                              bool compareTexture, bool flushFirst, uint32_t vertices,
                              uint32_t indices) {
    // False means the caller must add nothing. After true there is room for the requested vertices
    // and indices, and the batch has the right type, material and texture.
    if (currentMaterial_ < 0 || static_cast<size_t>(currentMaterial_) >= materials_.size()) {
        // The refusal is logged when the bad index changes, not on each draw, so a loop drawing
        // with one bad material does not flood the log.
        if (reportedMaterial_ != currentMaterial_) {
            reportedMaterial_ = currentMaterial_;
            LogMessage(L"Draw refused: no material %d", currentMaterial_);
        }
        return false;
    }
    // A request larger than the arrays would not fit an empty batch either, so flushing could not
    // help.
    if (vertices > kVertexCapacity || indices > kIndexCapacity) return false;
    // Any difference in type, material or texture ends the running batch, as does a lack of room.
    // Lines pass compareTexture as false, since they can join a line batch without looking at its
    // texture.
    const bool begin =
        flushFirst || batchPrimitiveType_ != primitiveType || batchMaterial_ != currentMaterial_ ||
        (compareTexture &&
         texture != materials_[static_cast<size_t>(batchMaterial_)].getTexture(0)) ||
        batchVertexCount_ + vertices > kVertexCapacity ||
        batchIndexCount_ + indices > kIndexCapacity;
    if (!begin) return true;
    // The flush comes before the material is touched: it draws with the batch's material, which
    // may be the very one whose texture is about to change.
    FlushBatch();
    SMaterial& material = materials_[static_cast<size_t>(currentMaterial_)];
    if (material.getTexture(0) != texture) material.setTexture(0, texture);
    batchPrimitiveType_ = primitiveType;
    batchMaterial_ = currentMaterial_;
    // Remembered so that FlushBatch can tell whether the texture is still alive when the batch is
    // finally drawn.
    batchTextureOwner_ = owner;
    return true;
}

void EngineImpl::AddLine(const S3DVertex& p0, const S3DVertex& p1) {
    if (!PrepareBatch(kLines, nullptr, -1, false, batchPrimitiveCount_ >= kLineLimit, 2, 2))
        return;
    // The base is read after PrepareBatch because a flush in there sets the count back to 0. With
    // 4 vertices waiting, the line gets indices 4 and 5.
    const uint32_t base = batchVertexCount_;
    batchVertices_[base] = p0;
    batchVertices_[base + 1] = p1;
    batchIndices_[batchIndexCount_++] = static_cast<uint16_t>(base);
    batchIndices_[batchIndexCount_++] = static_cast<uint16_t>(base + 1);
    batchVertexCount_ += 2;
    ++batchPrimitiveCount_;
}

void EngineImpl::AddTriangle(const S3DVertex& p0, const S3DVertex& p1, const S3DVertex& p2,
                             int texture) {
    // A split picture is drawn part by part. DrawSplitPolygon calls back with handles of parts,
    // which are not split themselves, so this goes one level deep.
    if (IsTextureLive(texture) && textures_[static_cast<size_t>(texture)].kind == TEXTURE_SPLIT) {
        const S3DVertex corners[3] = {p0, p1, p2};
        DrawSplitPolygon(corners, 3, texture);
        return;
    }
    int owner = -1;
    ITexture* wanted = DriverTexture(texture, &owner);
    if (!PrepareBatch(kTriangles, wanted, owner, true, batchPrimitiveCount_ >= kTriangleLimit, 3,
                      3))
        return;
    // Indices are relative to the whole batch, so they start at the number of vertices already in
    // it.
    const uint32_t base = batchVertexCount_;
    batchVertices_[base] = p0;
    batchVertices_[base + 1] = p1;
    batchVertices_[base + 2] = p2;
    for (uint32_t i = 0; i < 3; ++i)
        batchIndices_[batchIndexCount_++] = static_cast<uint16_t>(base + i);
    batchVertexCount_ += 3;
    ++batchPrimitiveCount_;
}

void EngineImpl::AddQuad(const S3DVertex& p0, const S3DVertex& p1, const S3DVertex& p2,
                         const S3DVertex& p3, int texture) {
    if (IsTextureLive(texture) && textures_[static_cast<size_t>(texture)].kind == TEXTURE_SPLIT) {
        // The corners must run round the quad in order, both for the clipping and for the two
        // triangles below.
        const S3DVertex corners[4] = {p0, p1, p2, p3};
        DrawSplitPolygon(corners, 4, texture);
        return;
    }
    int owner = -1;
    ITexture* wanted = DriverTexture(texture, &owner);
    if (!PrepareBatch(kTriangles, wanted, owner, true, batchPrimitiveCount_ >= kQuadLimit, 4, 6))
        return;
    // Two corners are shared, so six indices need four vertices. With a base of 8 they read 8, 9,
    // 11, 11, 9, 10.
    const uint32_t base = batchVertexCount_;
    batchVertices_[base] = p0;
    batchVertices_[base + 1] = p1;
    batchVertices_[base + 2] = p2;
    batchVertices_[base + 3] = p3;
    // Triangles 0-1-3 and 3-1-2.
    for (uint32_t corner : {0u, 1u, 3u, 3u, 1u, 2u})
        batchIndices_[batchIndexCount_++] = static_cast<uint16_t>(base + corner);
    batchVertexCount_ += 4;
    // A quad counts as two primitives, because the batch is submitted as a triangle list.
    batchPrimitiveCount_ += 2;
}

void EngineImpl::DrawSplitPolygon(const S3DVertex* corners, int count, int split) {
    const std::set<int32_t>& parts = textures_[static_cast<size_t>(split)].children;
    for (int32_t part : parts) {
        // Children that are dead or of another kind are passed over; the remaining parts are still
        // drawn.
        if (!IsTextureLive(part)) continue;
        const EngineTextureEntry& entry = textures_[static_cast<size_t>(part)];
        if (entry.kind != TEXTURE_PART) continue;
        clipper_.SetRect(entry.partUvRect[0], entry.partUvRect[1], entry.partUvRect[2],
                         entry.partUvRect[3]);
        // Clipping changes the polygon in place, so each part starts again from the full set of
        // corners.
        splitPolygon_.assign(corners, corners + count);
        if (!clipper_.ClipPolygon(splitPolygon_)) continue;
        for (S3DVertex& v : splitPolygon_) {
            // For a part, uv[2] and uv[3] are scales and uv[0] and uv[1] offsets to subtract,
            // unlike the left, top, width and height of a region. With scale 2 and offset 1, a
            // coordinate of 0.75 in the whole picture becomes 0.5 in the part.
            v.TCoords.X = v.TCoords.X * entry.uv[2] - entry.uv[0];
            v.TCoords.Y = v.TCoords.Y * entry.uv[3] - entry.uv[1];
        }
        // This refers to the member itself, which the calls below leave alone because a part does
        // not come back into this method.
        const std::vector<S3DVertex>& p = splitPolygon_;
        if (p.size() == 3) {
            AddTriangle(p[0], p[1], p[2], part);
        } else if (p.size() == 4) {
            AddQuad(p[0], p[1], p[2], p[3], part);
        } else {
            // A fan around corner 0: five corners give 0-1-2, 0-2-3 and 0-3-4. Writing k + 1 <
            // size() rather than subtracting keeps an empty polygon from wrapping round.
            for (size_t k = 1; k + 1 < p.size(); ++k) AddTriangle(p[0], p[k], p[k + 1], part);
        }
    }
}

void EngineImpl::FlushBatch() {
    // Also keeps the statistics from counting empty draws.
    if (batchPrimitiveCount_ == 0) return;
    SMaterial& material = materials_[static_cast<size_t>(batchMaterial_)];
    // A texture dropped after it was batched is no longer the driver's to
    // draw with: such a batch is given up rather than drawn from freed memory.
    ITexture* texture = material.getTexture(0);
    // Untextured batches pass at once. Otherwise the owner must be live and still hold the same
    // pointer, since its slot may have been given another texture in the meantime.
    const bool textureLive =
        !texture || (IsTextureLive(batchTextureOwner_) &&
                     textures_[static_cast<size_t>(batchTextureOwner_)].texture == texture);
    if (textureLive) {
        // The hook sees the vertices before clipping, so the clip applies to the positions it
        // leaves behind.
        adjustVertices(batchVertices_.data(), static_cast<int>(batchVertexCount_));
        if (cpuClip_)
            SubmitClippedBatch(material);
        else
            SubmitBatch(batchVertices_.data(), batchVertexCount_, batchIndices_.data(),
                        batchPrimitiveCount_, batchPrimitiveType_, material);
        // Counted per batch with the sizes before clipping, even when clipping sends the batch out
        // in several pieces or hides it.
        ++drawCalls_;
        verticesDrawn_ += static_cast<int32_t>(batchVertexCount_);
        if (batchPrimitiveType_ == kTriangles)
            trianglesDrawn_ += static_cast<int32_t>(batchPrimitiveCount_);
    } else {
        // The stale pointer is forgotten so that a new texture created at the same address is not
        // mistaken for it by PrepareBatch.
        material.setTexture(0, nullptr);
    }
    // Only the counts are reset. Type, material and texture stay, so the next primitive with the
    // same state joins without a new set-up.
    batchVertexCount_ = 0;
    batchIndexCount_ = 0;
    batchPrimitiveCount_ = 0;
}

void EngineImpl::Flush() { FlushBatch(); }

void EngineImpl::SubmitBatch(const S3DVertex* vertices, uint32_t vertexCount,
                             const uint16_t* indices, uint32_t primitiveCount, int primitiveType,
                             const SMaterial& material) {
    if (!driver_) return;
    if (driver_->getDriverType() == irr::video::EDT_BURNINGSVIDEO) {
        // The software driver combines its matrices only when the view and
        // world are set: a projection set on its own would not count.
        driver_->setTransform(irr::video::ETS_VIEW,
                              irr::core::matrix4(driver_->getTransform(irr::video::ETS_VIEW)));
        driver_->setTransform(irr::video::ETS_WORLD,
                              irr::core::matrix4(driver_->getTransform(irr::video::ETS_WORLD)));
    }
    // The material is set for each submission, so whatever BindTexture left in the driver does not
    // carry over into a batch.
    driver_->setMaterial(material);
    driver_->drawVertexPrimitiveList(vertices, vertexCount, indices, primitiveCount,
                                     irr::video::EVT_STANDARD,
                                     static_cast<irr::scene::E_PRIMITIVE_TYPE>(primitiveType),
                                     irr::video::EIT_16BIT);
}

void EngineImpl::SubmitClippedBatch(const SMaterial& material) {
    // The product applies the world matrix first and the view matrix second. Without a driver the
    // identity remains.
    irr::core::matrix4 toClip;
    if (driver_)
        toClip = driver_->getTransform(irr::video::ETS_VIEW) *
                 driver_->getTransform(irr::video::ETS_WORLD);
    const std::array<float, 4>& rect = cpuClipRect_;
    if (rect[2] <= rect[0] || rect[3] <= rect[1]) return;  // an empty rectangle hides all
    // The transformed position serves the comparison with the rectangle only. The vertex keeps its
    // original one, because the driver applies the same transforms again when it draws.
    auto project = [&](uint32_t index) {
        ClipVertex c;
        c.v = batchVertices_[index];
        irr::core::vector3df p = c.v.Pos;
        toClip.transformVect(p);
        c.x = p.X;
        c.y = p.Y;
        return c;
    };

    // The common case: when no vertex lies outside, the batch goes out unchanged and nothing is
    // rebuilt.
    bool allInside = true;
    for (uint32_t i = 0; i < batchVertexCount_ && allInside; ++i) {
        const ClipVertex c = project(i);
        allInside = c.x >= rect[0] && c.x <= rect[2] && c.y >= rect[1] && c.y <= rect[3];
    }
    if (allInside) {
        SubmitBatch(batchVertices_.data(), batchVertexCount_, batchIndices_.data(),
                    batchPrimitiveCount_, batchPrimitiveType_, material);
        return;
    }

    // Strips and fans become lists; the result goes out in pieces that the
    // 16-bit indices can address.
    const int type = batchPrimitiveType_;
    const bool lines = type == irr::scene::EPT_LINES || type == irr::scene::EPT_LINE_STRIP;
    const bool points = type == kPoints;
    // Clipped strips and fans cannot stay connected, so lines and triangles leave as separate
    // primitives.
    const int outType = lines ? kLines : points ? kPoints : kTriangles;
    const uint32_t perPrimitive = lines ? 2 : points ? 1 : 3;
    // Below the 65536 vertices a 16-bit index can reach.
    constexpr size_t kPieceVertices = 60000;
    clippedVertices_.clear();
    clippedIndices_.clear();
    // Sends what has been gathered and starts a new piece, whose indices begin at 0 again. The
    // index count divided by perPrimitive is the primitive count: 15 triangle indices make 5
    // triangles.
    auto emit = [&]() {
        if (clippedIndices_.empty()) return;
        SubmitBatch(clippedVertices_.data(), static_cast<uint32_t>(clippedVertices_.size()),
                    clippedIndices_.data(),
                    static_cast<uint32_t>(clippedIndices_.size()) / perPrimitive, outType,
                    material);
        clippedVertices_.clear();
        clippedIndices_.clear();
    };
    // The index is the vertex's own position, read before it is added. Corners are not shared, so
    // there are as many vertices as indices.
    auto push = [&](const ClipVertex& c) {
        clippedIndices_.push_back(static_cast<uint16_t>(clippedVertices_.size()));
        clippedVertices_.push_back(c.v);
    };

    const uint16_t* idx = batchIndices_.data();
    for (uint32_t p = 0; p < batchPrimitiveCount_; ++p) {
        // One primitive adds at most 15 vertices: a triangle clipped to 7 corners makes a fan of 5
        // triangles. A margin of 16 therefore keeps a primitive from being torn between two
        // pieces.
        if (clippedVertices_.size() + 16 > kPieceVertices) emit();
        if (points) {
            const ClipVertex c = project(idx[p]);
            if (c.x >= rect[0] && c.x <= rect[2] && c.y >= rect[1] && c.y <= rect[3]) push(c);
        } else if (lines) {
            // For p = 2 a line list uses entries 4 and 5, while a strip, whose lines share their
            // ends, uses 2 and 3.
            const uint32_t first = type == irr::scene::EPT_LINES ? 2 * p : p;
            ClipVertex a = project(idx[first]);
            ClipVertex b = project(idx[first + 1]);
            if (ClipSegment(a, b, rect)) {
                push(a);
                push(b);
            }
        } else {
            uint32_t corner[3];
            if (type == irr::scene::EPT_TRIANGLE_STRIP) {
                // Every second triangle of a strip turns the other way round.
                corner[0] = idx[p];
                // For p = 0 the corners are entries 0, 1, 2; for p = 1 they are 1, 3, 2, which
                // restores the common winding.
                corner[1] = idx[p + 1 + (p & 1)];
                corner[2] = idx[p + 2 - (p & 1)];
            } else if (type == irr::scene::EPT_TRIANGLE_FAN) {
                // All triangles of a fan share the first entry: p = 1 uses 0, 2 and 3.
                corner[0] = idx[0];
                corner[1] = idx[p + 1];
                corner[2] = idx[p + 2];
            } else {
                corner[0] = idx[3 * p];
                corner[1] = idx[3 * p + 1];
                corner[2] = idx[3 * p + 2];
            }
            // Three corners go in, but ClipToRect may write up to seven back.
            ClipVertex polygon[8] = {project(corner[0]), project(corner[1]), project(corner[2])};
            const int n = ClipToRect(polygon, 3, rect);
            // The clipped polygon is convex, so a fan around its first corner covers it. Fewer
            // than three corners push nothing.
            for (int k = 1; k + 1 < n; ++k) {
                push(polygon[0]);
                push(polygon[k]);
                push(polygon[k + 1]);
            }
        }
    }
    // Sends the last piece; when everything was clipped away there is nothing to send.
    emit();
}

// ---- Clip rectangle ----------------------------------------------------------------

void EngineImpl::ClipRectToDevice(int x, int y, int width, int height, bool letterboxed,
                                  const EngineLetterbox& box, int* left, int* top, int* right,
                                  int* bottom) {
    // An inverted rectangle would be an error to the driver: it is empty.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The size is scaled on its own and added to the shifted corner. With scale 1.5 and a left bar
    // of 40, x = 100 gives 190 and a width of 200 puts the right edge at 490. Fractions are cut
    // off.
    if (letterboxed) {
        *left = static_cast<int>(static_cast<float>(x) * box.scale) + box.left;
        *top = static_cast<int>(static_cast<float>(y) * box.scale) + box.top;
        *right = *left + static_cast<int>(static_cast<float>(width) * box.scale);
        *bottom = *top + static_cast<int>(static_cast<float>(height) * box.scale);
    } else {
        *left = x;
        *top = y;
        *right = x + width;
        *bottom = y + height;
    }
}

void EngineImpl::SetClipRect(int x, int y, int width, int height) {
    if (!device_ || !driver_) return;
    // Primitives already batched belong to the old rectangle and must be drawn before it changes.
    FlushBatch();
    const bool opengl = driver_->getDriverType() == irr::video::EDT_OPENGL;
    // Clipping is switched off by an empty rectangle at the origin or by one covering the whole
    // screen. An empty rectangle elsewhere is a real clip that hides everything.
    const bool off = x == 0 && y == 0 &&
                     ((width == 0 && height == 0) ||
                      (width == static_cast<int>(screenWidth_) &&
                       height == static_cast<int>(screenHeight_)));
    if (off) {
        if (opengl) glDisable(GL_SCISSOR_TEST);
        cpuClip_ = false;
        return;
    }
    if (opengl) {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        ClipRectToDevice(x, y, width, height, fullscreen_ && letterboxActive_, letterbox_, &left,
                         &top, &right, &bottom);
        // OpenGL counts window rows from the bottom.
        const int targetHeight = static_cast<int>(driver_->getCurrentRenderTargetSize().Height);
        // In a target 600 high, a rectangle from row 50 to row 150 starts at 600 - 150 = 450 from
        // the bottom and is 100 high.
        glScissor(left, targetHeight - bottom, right - left, bottom - top);
        glEnable(GL_SCISSOR_TEST);
    } else {
        // Other drivers are clipped in SubmitClippedBatch, which compares positions after the
        // world and view transforms. The rectangle is therefore kept in the caller's units,
        // without the letterbox shift, and a negative size becomes an empty one.
        cpuClip_ = true;
        cpuClipRect_ = {static_cast<float>(x), static_cast<float>(y),
                        static_cast<float>(x) + static_cast<float>(std::max(width, 0)),
                        static_cast<float>(y) + static_cast<float>(std::max(height, 0))};
    }
}

void EngineImpl::BindTexture(int texture) {
    if (!driver_) return;
    // What is waiting is drawn first, so the order of drawing is kept when the driver's material
    // changes.
    FlushBatch();
    int owner = -1;
    // A copy is changed and set, so the texture stored in materials_, which PrepareBatch compares
    // with, stays as it was.
    SMaterial material;
    if (currentMaterial_ >= 0 && static_cast<size_t>(currentMaterial_) < materials_.size())
        material = materials_[static_cast<size_t>(currentMaterial_)];
    material.setTexture(0, DriverTexture(texture, &owner));
    // The OpenGL driver binds a material's textures as it is set.
    driver_->setMaterial(material);
}

// ---- Lines, triangles, quads, primitive lists --------------------------------------

void EngineImpl::DrawLine(float x0, float y0, float x1, float y1) {
    // The current colour is written into the vertices now, so a later SetColor does not affect
    // lines still waiting in the batch.
    AddLine(MakeVertex(x0, y0, colour_, 0.0f, 0.0f), MakeVertex(x1, y1, colour_, 0.0f, 0.0f));
}

void EngineImpl::DrawLineColored(float x0, float y0, uint32_t colour0, float x1, float y1,
                                 uint32_t colour1) {
    AddLine(MakeVertex(x0, y0, colour0, 0.0f, 0.0f), MakeVertex(x1, y1, colour1, 0.0f, 0.0f));
}

namespace {

// The corners of a triangle or quad. With a picture (uv) the texture
// coordinates are mapped into it, else they are 0.
void MakeCorners(S3DVertex* out, int count, const float* xs, const float* ys, const float* us,
                 const float* vs, const uint32_t* colours, uint32_t colour,
                 const std::array<float, 4>* uv) {
    for (int i = 0; i < count; ++i) {
        // The caller's 0 to 1 is mapped into the picture's left and width: with left 0.25 and
        // width 0.5, u = 0.5 becomes 0.5 * 0.5 + 0.25 = 0.5 and u = 1 becomes 0.75. When uv is
        // given, us and vs must be too.
        const float u = uv ? us[i] * (*uv)[2] + (*uv)[0] : 0.0f;
        const float v = uv ? vs[i] * (*uv)[3] + (*uv)[1] : 0.0f;
        // Without an array of colours, all corners take the one colour.
        out[i] = MakeVertex(xs[i], ys[i], colours ? colours[i] : colour, u, v);
    }
}

}  // namespace

void EngineImpl::DrawTriangle(const float xs[3], const float ys[3]) {
    // The shorter forms all end in the full one: -1 names no texture and null colours mean the
    // current colour.
    DrawTriangleTexturedColored(xs, ys, -1, nullptr, nullptr, nullptr);
}

void EngineImpl::DrawTriangleTextured(const float xs[3], const float ys[3], int texture,
                                      const float us[3], const float vs[3]) {
    DrawTriangleTexturedColored(xs, ys, texture, us, vs, nullptr);
}

void EngineImpl::DrawTriangleColored(const float xs[3], const float ys[3],
                                     const uint32_t colours[3]) {
    DrawTriangleTexturedColored(xs, ys, -1, nullptr, nullptr, colours);
}

void EngineImpl::DrawTriangleTexturedColored(const float xs[3], const float ys[3], int texture,
                                             const float us[3], const float vs[3],
                                             const uint32_t colours[3]) {
    if (!xs || !ys) return;
    // A texture that is not live draws as the untextured twin.
    const bool textured = IsTextureLive(texture) && us && vs;
    S3DVertex v[3];
    MakeCorners(v, 3, xs, ys, us, vs, colours, colour_,
                textured ? &textures_[static_cast<size_t>(texture)].uv : nullptr);
    // The same test picks the coordinates and the texture, so a picture is not drawn with
    // coordinates that were never mapped into it.
    AddTriangle(v[0], v[1], v[2], textured ? texture : -1);
}

void EngineImpl::DrawQuad(const float xs[4], const float ys[4]) {
    // As with triangles, the full form does the work and missing arguments select the plain
    // variant.
    DrawQuadTexturedColored(xs, ys, -1, nullptr, nullptr, nullptr);
}

void EngineImpl::DrawQuadTextured(const float xs[4], const float ys[4], int texture,
                                  const float us[4], const float vs[4]) {
    DrawQuadTexturedColored(xs, ys, texture, us, vs, nullptr);
}

void EngineImpl::DrawQuadColored(const float xs[4], const float ys[4],
                                 const uint32_t colours[4]) {
    DrawQuadTexturedColored(xs, ys, -1, nullptr, nullptr, colours);
}

void EngineImpl::DrawQuadTexturedColored(const float xs[4], const float ys[4], int texture,
                                         const float us[4], const float vs[4],
                                         const uint32_t colours[4]) {
    if (!xs || !ys) return;
    // Both coordinate arrays are needed; if one is missing the quad is drawn in plain colour.
    const bool textured = IsTextureLive(texture) && us && vs;
    S3DVertex v[4];
    MakeCorners(v, 4, xs, ys, us, vs, colours, colour_,
                textured ? &textures_[static_cast<size_t>(texture)].uv : nullptr);
    AddQuad(v[0], v[1], v[2], v[3], textured ? texture : -1);
}

void EngineImpl::DrawPrimitives(int texture, int primitiveType, const EngineVertex2D* vertices,
                                int vertexCount, const uint16_t* indices, int primitiveCount) {
    if (!vertices || !indices || vertexCount <= 0 || primitiveCount <= 0) return;
    // Counted in 64 bits because three indices for 1000000000 triangles would no longer fit in an
    // int.
    const int64_t n = primitiveCount;
    int type = 0;
    int64_t indexCount = 0;
    bool flushFirst = false;
    // A list needs a fixed number of indices per primitive, a strip or fan one or two more than
    // its primitives. Strips and fans start a batch of their own, since indices appended to a
    // running one would connect the two shapes.
    switch (primitiveType) {
        case 0: type = irr::scene::EPT_POINTS; indexCount = n; break;
        case 1: type = irr::scene::EPT_LINES; indexCount = 2 * n; break;
        case 2: type = irr::scene::EPT_LINE_STRIP; indexCount = n + 1; flushFirst = true; break;
        case 3: type = irr::scene::EPT_TRIANGLES; indexCount = 3 * n; break;
        case 4: type = irr::scene::EPT_TRIANGLE_STRIP; indexCount = n + 2; flushFirst = true; break;
        case 5: type = irr::scene::EPT_TRIANGLE_FAN; indexCount = n + 2; flushFirst = true; break;
        default:
            LogMessage(L"DrawPrimitives() unknown primitive type %d", primitiveType);
            return;
    }
    // Tested before the narrowing casts below, so the counts handed to PrepareBatch are known to
    // be small.
    if (vertexCount > kBatchVertexCapacity || indexCount > kBatchIndexCapacity) {
        LogMessage(L"DrawPrimitives() %d vertices and %d indices do not fit the batch",
                   vertexCount, static_cast<int>(std::min<int64_t>(indexCount, INT32_MAX)));
        return;
    }
    // All indices are checked before anything is added, so a refused call leaves the batch
    // untouched. An index past the caller's vertices would otherwise reach those of another
    // primitive, or unused places in the array.
    for (int64_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount) {
            LogMessage(L"DrawPrimitives() index %d names no vertex", static_cast<int>(indices[i]));
            return;
        }
    }
    int owner = -1;
    ITexture* wanted = DriverTexture(texture, &owner);
    flushFirst = flushFirst || batchPrimitiveCount_ >= kListLimit + static_cast<uint64_t>(n);
    if (!PrepareBatch(type, wanted, owner, true, flushFirst, static_cast<uint32_t>(vertexCount),
                      static_cast<uint32_t>(indexCount)))
        return;

    // A texture was found only if the handle is live, so the handle may index the table here.
    const std::array<float, 4> uv =
        wanted ? textures_[static_cast<size_t>(texture)].uv : std::array<float, 4>{};
    // Read after PrepareBatch, which may have emptied the batch.
    const uint32_t base = batchVertexCount_;
    for (int i = 0; i < vertexCount; ++i) {
        const EngineVertex2D& in = vertices[i];
        const float u = wanted ? in.u * uv[2] + uv[0] : 0.0f;
        const float v = wanted ? in.v * uv[3] + uv[1] : 0.0f;
        batchVertices_[base + static_cast<uint32_t>(i)] = MakeVertex(in.x, in.y, in.colour, u, v);
    }
    // The caller's indices count from 0 and are moved to where its vertices now lie: index 2 with
    // a base of 10 becomes 12.
    for (int64_t i = 0; i < indexCount; ++i)
        batchIndices_[batchIndexCount_++] = static_cast<uint16_t>(base + indices[i]);
    batchVertexCount_ += static_cast<uint32_t>(vertexCount);
    batchPrimitiveCount_ += static_cast<uint32_t>(n);
}

// ---- Textured quads ----------------------------------------------------------------

void EngineImpl::DrawTextureQuad(int texture, const float xs[4], const float ys[4], float left,
                                 float top, float right, float bottom, int flags) {
    // Bit 1 mirrors left to right and bit 2 top to bottom. Swapping the texture edges does this
    // without moving the corners on the screen.
    if (flags & 1) std::swap(left, right);
    if (flags & 2) std::swap(top, bottom);
    // The position arrays run top left, top right, bottom right, bottom left. The texture edges
    // are already final coordinates and are not mapped into the picture again.
    AddQuad(MakeVertex(xs[0], ys[0], colour_, left, top),
            MakeVertex(xs[1], ys[1], colour_, right, top),
            MakeVertex(xs[2], ys[2], colour_, right, bottom),
            MakeVertex(xs[3], ys[3], colour_, left, bottom), texture);
}

void EngineImpl::DrawTexture(int texture, float x, float y, int flags) {
    int w = 0;
    int h = 0;
    // This test must come before the table is indexed with the handle.
    if (!GetTextureSize(texture, &w, &h)) return;
    const std::array<float, 4>& uv = textures_[static_cast<size_t>(texture)].uv;
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const float xs[4] = {x, x + fw, x + fw, x};
    const float ys[4] = {y, y, y + fh, y + fh};
    // uv stores a size, so the right and bottom edges are sums.
    DrawTextureQuad(texture, xs, ys, uv[0], uv[1], uv[0] + uv[2], uv[1] + uv[3], flags);
}

void EngineImpl::DrawTextureRegion(int texture, float x, float y, int rx, int ry, int rw, int rh,
                                   int flags) {
    int w = 0;
    int h = 0;
    // The size is divided by below, so an empty picture is refused.
    if (!GetTextureSize(texture, &w, &h) || w <= 0 || h <= 0) return;
    const std::array<float, 4>& uv = textures_[static_cast<size_t>(texture)].uv;
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const float xs[4] = {x, x + static_cast<float>(rw), x + static_cast<float>(rw), x};
    const float ys[4] = {y, y, y + static_cast<float>(rh), y + static_cast<float>(rh)};
    // Pixels of the picture become fractions of its size and are then mapped into its uv. For a
    // width of 128, uv left 0.5 and uv width 0.25, rx = 32 and rw = 64 give 0.25 * 0.25 + 0.5 =
    // 0.5625 and 0.75 * 0.25 + 0.5 = 0.6875.
    DrawTextureQuad(texture, xs, ys, static_cast<float>(rx) / fw * uv[2] + uv[0],
                    static_cast<float>(ry) / fh * uv[3] + uv[1],
                    static_cast<float>(rx + rw) / fw * uv[2] + uv[0],
                    static_cast<float>(ry + rh) / fh * uv[3] + uv[1], flags);
}

void EngineImpl::DrawTextureTurned(int texture, float x, float y, float angle, float scaleX,
                                   float scaleY, float centreX, float centreY, bool centred,
                                   int rx, int ry, int rw, int rh, bool region, bool exactAnchor,
                                   int flags) {
    int w = 0;
    int h = 0;
    if (!GetTextureSize(texture, &w, &h)) return;
    const std::array<float, 4>& uv = textures_[static_cast<size_t>(texture)].uv;
    float left = uv[0];
    float top = uv[1];
    float right = uv[0] + uv[2];
    float bottom = uv[1] + uv[3];
    if (region) {
        if (w <= 0 || h <= 0) return;
        const float fw = static_cast<float>(w);
        const float fh = static_cast<float>(h);
        left = static_cast<float>(rx) / fw * uv[2] + uv[0];
        right = static_cast<float>(rx + rw) / fw * uv[2] + uv[0];
        top = static_cast<float>(ry) / fh * uv[3] + uv[1];
        bottom = static_cast<float>(ry + rh) / fh * uv[3] + uv[1];
        // From here on the size is that of the cut-out, so the half sizes and the odd-size test
        // below refer to it and not to the whole picture.
        w = rw;
        h = rh;
    }
    const float hw = static_cast<float>(w) * 0.5f;
    const float hh = static_cast<float>(h) * 0.5f;
    // Degrees are reversed and turned into radians. Together with the signs below, a positive
    // angle turns clockwise where y grows downwards: at 90 the sine is -1, and a corner at (10, 0)
    // moves to (0, 10).
    const float theta = (360.0f - angle) * kPi / 180.0f;
    const float cs = std::cos(theta);
    const float sn = std::sin(theta);
    // An odd size centres on a pixel boundary, half a pixel up and left.
    const float anchorX = !exactAnchor && (w & 1) ? x - 0.5f : x;
    // Width and height are judged separately: a picture of 33 by 32 at (100, 100) is anchored at
    // (99.5, 100).
    const float anchorY = !exactAnchor && (h & 1) ? y - 0.5f : y;
    // The centre is where the picture's middle lies relative to the turning point. With a width of
    // 32 and centreX = 16 the corners run from 0 to 32, so the picture turns about its left edge.
    const float cx = centred ? 0.0f : centreX;
    const float cy = centred ? 0.0f : centreY;
    const float px[4] = {cx - hw, cx + hw, cx + hw, cx - hw};
    const float py[4] = {cy - hh, cy - hh, cy + hh, cy + hh};
    float xs[4];
    float ys[4];
    for (int i = 0; i < 4; ++i) {
        // Scaling comes before turning and follows the picture's own axes, so unequal scales do
        // not skew it. The centre offset is scaled along with the corners.
        xs[i] = anchorX + cs * scaleX * px[i] + sn * scaleY * py[i];
        ys[i] = anchorY + cs * scaleY * py[i] - sn * scaleX * px[i];
    }
    DrawTextureQuad(texture, xs, ys, left, top, right, bottom, flags);
}

void EngineImpl::DrawTextureTransformed(int texture, float x, float y, float angle, float scaleX,
                                        float scaleY, float centreX, float centreY, int flags) {
    // The zero rectangle is not looked at, because region is false.
    DrawTextureTurned(texture, x, y, angle, scaleX, scaleY, centreX, centreY, false, 0, 0, 0, 0,
                      false, false, flags);
}

void EngineImpl::DrawTextureRotated(int texture, float x, float y, float angle, float scaleX,
                                    float scaleY, int flags) {
    // With centred set the picture turns about its own middle, and the two centre values are
    // ignored.
    DrawTextureTurned(texture, x, y, angle, scaleX, scaleY, 0.0f, 0.0f, true, 0, 0, 0, 0, false,
                      false, flags);
}

void EngineImpl::DrawTextureRegionTransformed(int texture, float x, float y, float angle,
                                              float scaleX, float scaleY, float centreX,
                                              float centreY, int rx, int ry, int rw, int rh,
                                              int flags) {
    // This variant passes exactAnchor, so an odd-sized cut-out stays on the given point without
    // the half-pixel shift the other three apply.
    DrawTextureTurned(texture, x, y, angle, scaleX, scaleY, centreX, centreY, false, rx, ry, rw,
                      rh, true, true, flags);
}

void EngineImpl::DrawTextureRegionRotated(int texture, float x, float y, float angle,
                                          float scaleX, float scaleY, int rx, int ry, int rw,
                                          int rh, int flags) {
    // Turns about the middle of the cut-out, with the half-pixel shift for odd sizes.
    DrawTextureTurned(texture, x, y, angle, scaleX, scaleY, 0.0f, 0.0f, true, rx, ry, rw, rh,
                      true, false, flags);
}
