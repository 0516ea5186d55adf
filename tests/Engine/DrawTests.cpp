// The draw batch, the geometry of every draw operation, materials, the clip
// rectangle and the polygon clipper, headless: a null-driver device, with the
// batches the driver would get recorded at the engine's submit seam.
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CoordsClipperHelper.h"
#include "TestSupport.h"

using irr::video::ITexture;
using irr::video::S3DVertex;
using irr::video::SMaterial;
using testsupport::TempDir;

namespace {

// One submission as SubmitBatch received it, held as copies so that a test can inspect it after
// the engine has gone on to refill its arrays. The texture is kept as the plain pointer inside the
// copied material: compare it with an entry's pointer, but don't follow it once the texture has
// been dropped.
struct Batch {
    std::vector<S3DVertex> vertices;
    std::vector<uint16_t> indices;
    uint32_t primitives = 0;
    int type = 0;
    SMaterial material;
    ITexture* texture() const { return material.getTexture(0); }
};

// Turns a primitive count into the number of indices behind it. For 3 primitives that is 3 for
// points, 4 for a line strip, 6 for lines, 5 for a triangle strip or fan, and 9 for the default,
// which serves triangle lists. SubmitBatch copies exactly this many indices from a raw pointer, so
// a primitive type with another ratio needs its own case here.
size_t IndicesOf(int type, uint32_t primitives) {
    switch (type) {
        case irr::scene::EPT_POINTS: return primitives;
        case irr::scene::EPT_LINE_STRIP: return primitives + 1;
        case irr::scene::EPT_LINES: return 2 * primitives;
        case irr::scene::EPT_TRIANGLE_STRIP:
        case irr::scene::EPT_TRIANGLE_FAN: return primitives + 2;
        default: return 3 * primitives;
    }
}

// Catches the output of the engine by overriding SubmitBatch, and opens up the inherited state
// that the tests have to read or change. The tests draw, call Flush and then compare the recorded
// batches with expected geometry.
class DrawEngine : public testsupport::TestEngine {
public:
    explicit DrawEngine(std::wstring folder) : TestEngine(std::move(folder), true) {}

    // Takes the place of the submission to the driver and calls nothing further. Vertices and
    // indices are copied here because the arguments are bare pointers with counts; the index count
    // is not passed and has to be worked out from the type and the primitive count.
    void SubmitBatch(const S3DVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                     uint32_t primitiveCount, int primitiveType,
                     const SMaterial& material) override {
        Batch batch;
        batch.vertices.assign(vertices, vertices + vertexCount);
        batch.indices.assign(indices, indices + IndicesOf(primitiveType, primitiveCount));
        batch.primitives = primitiveCount;
        batch.type = primitiveType;
        batch.material = material;
        batches.push_back(batch);
    }

    // Grows over flushes and frames alike, in order of submission. Nothing in this class empties
    // it, so a test that looks at a second round of drawing clears it first.
    std::vector<Batch> batches;

    // What has been drawn but not yet submitted; it is back at 0 after a flush.
    uint32_t pendingPrimitives() const { return batchPrimitiveCount_; }
    std::vector<SMaterial>& materials() { return materials_; }
    // The handle is used as an index without a check, and -1 would turn into a huge number. Pass
    // handles that are known to name an entry.
    EngineTextureEntry& entry(int texture) { return textures_[static_cast<size_t>(texture)]; }
    // Lowers the limit that decides when a loaded picture is split into parts. It has to be set
    // before LoadTexture, as the split tests do.
    void LimitTextureSize(uint32_t size) { textureSizeLimit_ = size; }
    uint32_t maxTextureWidth() const { return maxTextureWidth_; }
    uint32_t maxTextureHeight() const { return maxTextureHeight_; }
    bool nonSquare() const { return nonSquareTextures_; }
};

// Builds an engine that is ready to draw: Construct first, then Init, after which device and
// materials exist. XDG_DATA_HOME is set just when the environment lacks it, so a value from
// outside wins, and one set here stays for the rest of the process. A test that needs an option
// set between Construct and Init has to repeat these steps itself.
std::unique_ptr<DrawEngine> MakeDrawEngine(const TempDir& dir) {
    if (!std::getenv("XDG_DATA_HOME")) setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    auto engine = std::make_unique<DrawEngine>(testsupport::Wide(dir.path()));
    engine->Construct();
    engine->Init();
    return engine;
}

// A texture of the given size filled with one colour; its uv rectangle is
// set to a known, non-trivial value so that the mapping shows.
int MakeTexture(DrawEngine& engine, int width, int height, uint32_t colour = 0xFFFFFFFFu,
                std::array<float, 4> uv = {0.125f, 0.25f, 0.5f, 0.25f}) {
    const int image = engine.CreateImage(width, height);
    if (image < 0) return -1;
    auto* pixels = static_cast<uint32_t*>(engine.LockImage(image));
    // Fills the image as one run of width * height 32-bit pixels, which relies on rows lying
    // directly behind each other.
    std::fill(pixels, pixels + width * height, colour);
    engine.UnlockImage(image);
    const int texture = engine.CreateTextureFromImage(image, 0);
    // The image was needed only as the source of the texture, so its handle is given back whether
    // or not the texture could be made.
    engine.DropImage(image);
    // Overwriting the uv rectangle after creation makes the expected coordinates independent of
    // the size of the texture: u 0 to 1 becomes 0.125 to 0.625 and v 0 to 1 becomes 0.25 to 0.5
    // with the default value.
    if (texture >= 0) engine.entry(texture).uv = uv;
    return texture;
}

// Matches whole lines, not parts of them, so the expected text must be complete.
bool HasLine(const std::vector<std::wstring>& lines, const std::wstring& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

size_t CountLine(const std::vector<std::wstring>& lines, const std::wstring& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// Reduces the recording to its primitive counts, so that one comparison checks the number of
// batches, their order and their sizes.
std::vector<uint32_t> PrimitivesPerBatch(const DrawEngine& engine) {
    std::vector<uint32_t> counts;
    for (const Batch& b : engine.batches) counts.push_back(b.primitives);
    return counts;
}

// ---- Batch limits and flush points -------------------------------------------------

TEST(DrawBatch, SevenThousandQuadsOfOneTextureMakeThreeDrawCalls) {
    TempDir dir;
    auto engine = MakeDrawEngine(dir);
    const int texture = MakeTexture(*engine, 8, 8);
    ASSERT_GE(texture, 0);
    // The changing x position does not end a batch; texture, material and primitive type stay the
    // same, so only the size limit can cut the sequence.
    for (int i = 0; i < 7000; ++i) engine->DrawTexture(texture, static_cast<float>(i % 100), 0, 0);
    engine->Flush();

    // A full batch holds 3001 quads, which is 6002 triangles and 12004 vertices. Two of them take
    // 6002 of the 7000 quads, and the remaining 998 give 1996 triangles and 3992 vertices.
    ASSERT_EQ(PrimitivesPerBatch(*engine), (std::vector<uint32_t>{6002, 6002, 1996}));
    const std::vector<size_t> vertices = {12004, 12004, 3992};
    for (size_t b = 0; b < 3; ++b) {
        const Batch& batch = engine->batches[b];
        EXPECT_EQ(batch.vertices.size(), vertices[b]);
        EXPECT_EQ(batch.type, irr::scene::EPT_TRIANGLES);
        EXPECT_EQ(batch.texture(), engine->entry(texture).texture);
        // Quad k: triangles 0-1-3 and 3-1-2 of its four vertices.
        const size_t last = batch.indices.size() / 6 - 1;
        // The first and the last quad are enough to show that the base index advances by 4 per
        // quad. In a full batch the last is quad 3000 with base 12000, so its indices are 12000,
        // 12001, 12003, 12003, 12001, 12002. The base starts again at 0 in the next batch.
        for (size_t quad : {size_t{0}, last}) {
            const uint16_t base = static_cast<uint16_t>(4 * quad);
            const std::vector<uint16_t> six(batch.indices.begin() + 6 * quad,
                                            batch.indices.begin() + 6 * quad + 6);
            EXPECT_EQ(six, (std::vector<uint16_t>{base, uint16_t(base + 1), uint16_t(base + 3),
                                                  uint16_t(base + 3), uint16_t(base + 1),
                                                  uint16_t(base + 2)}));
        }
    }
    // The statistics add up over the three submissions: 12004 + 12004 + 3992 = 28000 vertices and
    // 6002 + 6002 + 1996 = 14000 triangles. Flush leaves them standing, whereas the pending count
    // goes back to 0.
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_BATCH_COUNT), 3);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_VERTEX_COUNT), 28000);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TRIANGLE_COUNT), 14000);
    EXPECT_EQ(engine->pendingPrimitives(), 0u);
}

// The limit lands on a different count for each kind of primitive. Of 13000 single draws, lines
// close a batch at 6000 and leave 1000, while triangles close it at 6001 and leave 998. Changing
// the limit check in the engine moves these numbers and those of the quad test above.
TEST(DrawBatch, LinesAndTrianglesFillBatchesToTheirLimits) {
    const float xs[3] = {0, 10, 0};
    const float ys[3] = {0, 0, 10};
    struct Case {
        const char* name;
        std::function<void(DrawEngine&)> draw;
        std::vector<uint32_t> batches;
        int type;
    };
    const std::vector<Case> cases = {
        {"lines", [](DrawEngine& e) { e.DrawLine(0, 0, 5, 5); }, {6000, 6000, 1000},
         irr::scene::EPT_LINES},
        {"triangles", [&](DrawEngine& e) { e.DrawTriangle(xs, ys); }, {6001, 6001, 998},
         irr::scene::EPT_TRIANGLES},
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto engine = MakeDrawEngine(dir);
        // Each draw adds one primitive, so the expected counts of a case sum to 13000.
        for (int i = 0; i < 13000; ++i) c.draw(*engine);
        engine->Flush();
        EXPECT_EQ(PrimitivesPerBatch(*engine), c.batches) << c.name;
        for (const Batch& b : engine->batches) EXPECT_EQ(b.type, c.type) << c.name;
    }
}

TEST(DrawBatch, TextureMaterialAndTypeChangesEndTheBatch) {
    TempDir dir;
    auto engine = MakeDrawEngine(dir);
    const int a = MakeTexture(*engine, 8, 8);
    const int b = MakeTexture(*engine, 8, 8);
    ASSERT_GE(b, 0);
    // Switching between two textures on every draw is the worst case for batching: none of the six
    // quads can join its predecessor, so each goes out alone with its 2 triangles.
    for (int i = 0; i < 6; ++i) engine->DrawTexture(i % 2 ? b : a, 0, 0, 0);
    engine->Flush();
    ASSERT_EQ(engine->batches.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(engine->batches[static_cast<size_t>(i)].primitives, 2u);
        EXPECT_EQ(engine->batches[static_cast<size_t>(i)].texture(),
                  engine->entry(i % 2 ? b : a).texture);
    }

    // Same texture, then another material, then lines, then quads again.
    engine->batches.clear();
    // The first two quads share everything and merge into 4 triangles. The material change, the
    // line and the return to quads then each force a submission, which gives 4, 2, 1, 2. Material
    // 2 remains selected to the end.
    engine->DrawTexture(a, 0, 0, 0);
    engine->DrawTexture(a, 0, 0, 0);
    engine->SetMaterial(2);
    engine->DrawTexture(a, 0, 0, 0);
    engine->DrawLine(0, 0, 1, 1);
    engine->DrawTexture(a, 0, 0, 0);
    engine->Flush();
    ASSERT_EQ(PrimitivesPerBatch(*engine), (std::vector<uint32_t>{4, 2, 1, 2}));
    // Materials 1 and 2 have the same type and differ in the packed blend factors, so this
    // parameter identifies which of them a batch was submitted with.
    const float alphaBlend = engine->materials()[1].MaterialTypeParam;
    const float additive = engine->materials()[2].MaterialTypeParam;
    EXPECT_EQ(engine->batches[0].material.MaterialTypeParam, alphaBlend);
    EXPECT_EQ(engine->batches[1].material.MaterialTypeParam, additive);
    EXPECT_EQ(engine->batches[2].type, irr::scene::EPT_LINES);
    // A line carries no texture, even when the quads before it did.
    EXPECT_EQ(engine->batches[2].texture(), nullptr);
    EXPECT_EQ(engine->batches[3].texture(), engine->entry(a).texture);
}

// Each of these calls has to submit the two pending lines, because what it changes would otherwise
// apply to geometry drawn earlier. Called a second time with an empty batch, it must not produce a
// submission without primitives.
TEST(DrawBatch, ExplicitFlushPointsEmptyTheBatchOnce) {
    TempDir dir;
    auto engine = MakeDrawEngine(dir);
    const std::vector<std::function<void()>> flushes = {
        [&] { engine->BindTexture(-1); },
        [&] { engine->SetClipRect(0, 0, 0, 0); },
        [&] { engine->Flush(); },
    };
    size_t expected = 0;
    for (const auto& flush : flushes) {
        engine->DrawLine(0, 0, 1, 1);
        engine->DrawLine(0, 0, 1, 1);
        flush();
        // GoogleTest evaluates a macro argument once, so the expected count rises by one per
        // round.
        ASSERT_EQ(engine->batches.size(), ++expected);
        EXPECT_EQ(engine->batches.back().primitives, 2u);
        EXPECT_EQ(engine->pendingPrimitives(), 0u);
        flush();  // nothing left to draw
        EXPECT_EQ(engine->batches.size(), expected);
    }
}

TEST(DrawBatch, BlendChangeOfTheBatchMaterialKeepsWhatWasDrawn) {
    TempDir dir;
    auto engine = MakeDrawEngine(dir);
    engine->DrawLine(0, 0, 1, 1);
    const float before = engine->materials()[1].MaterialTypeParam;
    // Material 1 is the one in use, and the first line is still pending. The engine has to submit
    // that line before it alters the material, or the line would go out with the new factors; the
    // two recorded batches show the old parameter first and a different one after it.
    engine->SetMaterialBlend(1, irr::video::EBF_ONE, irr::video::EBF_ZERO);
    engine->DrawLine(0, 0, 1, 1);
    engine->Flush();
    ASSERT_EQ(engine->batches.size(), 2u);
    EXPECT_EQ(engine->batches[0].material.MaterialTypeParam, before);
    EXPECT_NE(engine->batches[1].material.MaterialTypeParam, before);
}

// An index without a material is accepted by SetMaterial and returned by GetMaterial; the refusal
// comes at the draw. 7 lies past the three existing materials and -1 before them.
TEST(DrawBatch, UnknownMaterialDrawsNothingAndIsReportedOnce) {
    TempDir dir;
    auto engine = MakeDrawEngine(dir);
    const float xs[4] = {0, 1, 1, 0};
    const float ys[4] = {0, 0, 1, 1};
    for (int index : {7, -1}) {
        engine->SetMaterial(index);
        EXPECT_EQ(engine->GetMaterial(), index);
        engine->DrawQuad(xs, ys);
        engine->DrawLine(0, 0, 1, 1);
        engine->Flush();
        EXPECT_TRUE(engine->batches.empty());
        // Two draws were refused under this index, but the message appears once. The next index
        // gets a message of its own.
        EXPECT_EQ(CountLine(engine->QueuedLogLines(),
                            L"Draw refused: no material " + std::to_wstring(index)),
                  1u);
    }
    // The refusal leaves nothing behind: with a valid material selected again, the same quad is
    // drawn.
    engine->SetMaterial(1);
    engine->DrawQuad(xs, ys);
    engine->Flush();
    EXPECT_EQ(engine->batches.size(), 1u);
}

TEST(DrawBatch, DroppedTextureIsNotDrawnFromAfterward) {
    TempDir dir;
    auto engine = MakeDrawEngine(dir);
    const int texture = MakeTexture(*engine, 8, 8);
    const int other = MakeTexture(*engine, 8, 8);
    engine->DrawTexture(texture, 0, 0, 0);
    // The quad is still pending here. Dropping its texture must discard it and not submit it,
    // since the batch would refer to a texture that no longer exists; the empty recording after
    // Flush covers both moments.
    engine->DropTexture(texture);
    engine->Flush();
    EXPECT_TRUE(engine->batches.empty());
    // The batch works on as before.
    engine->DrawTexture(other, 0, 0, 0);
    engine->Flush();
    ASSERT_EQ(engine->batches.size(), 1u);
    EXPECT_EQ(engine->batches[0].texture(), engine->entry(other).texture);
}

TEST(DrawBatch, FrameStatisticsStartAtZeroEachFrame) {
    TempDir dir;
    auto engine = MakeDrawEngine(dir);
    // The callback below captures nothing, so the engine, the texture handles and the switch it
    // reads must have static storage. They are filled before the first Render.
    static DrawEngine* current = nullptr;
    static int textures[2] = {-1, -1};
    static bool drawing = true;
    current = engine.get();
    textures[0] = MakeTexture(*engine, 8, 8);
    textures[1] = MakeTexture(*engine, 8, 8);
    engine->SetCallback(IEngine::CALLBACK_RENDER, [] {
        if (!drawing) return;
        current->DrawTexture(textures[0], 0, 0, 0);
        current->DrawTexture(textures[0], 9, 0, 0);
        current->DrawTexture(textures[1], 0, 9, 0);
    });
    // Render calls the callback and submits what it drew. The two quads of the first texture merge
    // and the third stands alone, hence 2 batches, 3 * 4 = 12 vertices and 3 * 2 = 6 triangles.
    engine->Render();
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_BATCH_COUNT), 2);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_VERTEX_COUNT), 12);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_TRIANGLE_COUNT), 6);
    EXPECT_EQ(engine->pendingPrimitives(), 0u);
    drawing = false;
    // This frame draws nothing, so values other than 0 would be left over from the frame before.
    engine->Render();
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_BATCH_COUNT), 0);
    EXPECT_EQ(engine->GetIntValue(IEngine::VALUE_VERTEX_COUNT), 0);
}

// ---- Primitive lists ------------------------------------------------------------------

TEST(DrawPrimitives, TypesReadTheirIndexCountsAndStripsBeginTheirOwnBatch) {
    struct Case {
        // The number callers pass to DrawPrimitives. It is the engine's own numbering and has to
        // be translated to the driver's enumeration in the next field.
        int type;
        int driverType;
        size_t indices;  // for 3 primitives
        // True for strips and fans. Their primitives share vertices with their neighbours, so
        // appending a second list would join the two by unwanted primitives.
        bool ownBatch;
    };
    const std::vector<Case> cases = {
        {0, irr::scene::EPT_POINTS, 3, false},
        {1, irr::scene::EPT_LINES, 6, false},
        {2, irr::scene::EPT_LINE_STRIP, 4, true},
        {3, irr::scene::EPT_TRIANGLES, 9, false},
        {4, irr::scene::EPT_TRIANGLE_STRIP, 5, true},
        {5, irr::scene::EPT_TRIANGLE_FAN, 5, true},
    };
    std::vector<EngineVertex2D> vertices(10);
    for (size_t i = 0; i < vertices.size(); ++i) {
        const float f = static_cast<float>(i);
        vertices[i] = {f, 2.0f * f, 0.1f * f, 0.05f * f, 0xFF000000u + static_cast<uint32_t>(i)};
    }
    const std::vector<uint16_t> indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (const Case& c : cases) {
        TempDir dir;
        auto engine = MakeDrawEngine(dir);
        // The same list is drawn twice. Separate points, lines and triangles merge into one batch
        // of 6 primitives, while a strip or fan gives two batches of 3.
        engine->DrawPrimitives(-1, c.type, vertices.data(), 10, indices.data(), 3);
        engine->DrawPrimitives(-1, c.type, vertices.data(), 10, indices.data(), 3);
        engine->Flush();
        ASSERT_EQ(engine->batches.size(), c.ownBatch ? 2u : 1u) << c.type;
        const Batch& first = engine->batches[0];
        EXPECT_EQ(first.type, c.driverType) << c.type;
        EXPECT_EQ(first.primitives, c.ownBatch ? 3u : 6u) << c.type;
        if (!c.ownBatch) {
            // The second list's indices follow its vertices, behind the first.
            ASSERT_EQ(first.indices.size(), 2 * c.indices) << c.type;
            // Indices of an appended list are shifted by the number of vertices already in the
            // batch, here 10. For triangles, index 9 of the batch is the second list's 0 and
            // becomes 10, and its last index, 8, becomes 18.
            EXPECT_EQ(first.indices[c.indices], 10) << c.type;
            EXPECT_EQ(first.indices.back(), 10 + c.indices - 1) << c.type;
        }
    }
}

TEST(DrawPrimitives, VerticesAreMappedIntoTheTexturePicture) {
    TempDir dir;
    auto engine = MakeDrawEngine(dir);
    const int texture = MakeTexture(*engine, 8, 8);
    const EngineVertex2D vertices[3] = {{1, 2, 0, 0, 0x11223344u},
                                        {3, 4, 1, 0, 0x55667788u},
                                        {5, 6, 0.5f, 1, 0x99AABBCCu}};
    const uint16_t indices[3] = {2, 1, 0};
    engine->DrawPrimitives(texture, 3, vertices, 3, indices, 1);
    // The same list without a texture cannot join the textured batch, so it arrives as a second
    // one with a null texture.
    engine->DrawPrimitives(-1, 3, vertices, 3, indices, 1);
    engine->Flush();
    ASSERT_EQ(engine->batches.size(), 2u);
    const Batch& textured = engine->batches[0];
    EXPECT_EQ(textured.texture(), engine->entry(texture).texture);
    // The caller's index order 2, 1, 0 survives unsorted, and no shift applies because the list is
    // the first in its batch.
    EXPECT_EQ(textured.indices, (std::vector<uint16_t>{2, 1, 0}));
    // uv (0.125, 0.25, 0.5, 0.25): u' = u * 0.5 + 0.125, v' = v * 0.25 + 0.25.
    const float us[3] = {0.125f, 0.625f, 0.375f};
    const float vs[3] = {0.25f, 0.25f, 0.5f};
    for (int i = 0; i < 3; ++i) {
        const S3DVertex& v = textured.vertices[static_cast<size_t>(i)];
        EXPECT_FLOAT_EQ(v.Pos.X, vertices[i].x);
        EXPECT_FLOAT_EQ(v.Pos.Y, vertices[i].y);
        EXPECT_EQ(v.Pos.Z, 0.0f);
        // Colours are handed through as given; the current drawing colour plays no part in these
        // lists.
        EXPECT_EQ(v.Color.color, vertices[i].colour);
        EXPECT_FLOAT_EQ(v.TCoords.X, us[i]);
        EXPECT_FLOAT_EQ(v.TCoords.Y, vs[i]);
    }
    EXPECT_EQ(engine->batches[1].texture(), nullptr);
}

TEST(DrawPrimitives, ListsThatCannotFitAreRefusedAndOthersNeverOverflow) {
    TempDir dir;
    auto engine = MakeDrawEngine(dir);
    // The arrays are one step larger than what fits: 24001 vertices, and 36003 indices for 12001
    // triangles. The oversized counts in the calls below therefore still describe real memory.
    std::vector<EngineVertex2D> vertices(24001, EngineVertex2D{1, 1, 0, 0, 0xFFFFFFFFu});
    std::vector<uint16_t> indices(36003, 0);

    struct Refusal {
        int vertexCount;
        int type;
        int primitives;
        std::wstring log;
    };
    const std::vector<Refusal> refusals = {
        {24001, 0, 1, L"DrawPrimitives() 24001 vertices and 1 indices do not fit the batch"},
        {3, 3, 12001, L"DrawPrimitives() 3 vertices and 36003 indices do not fit the batch"},
        {3, 6, 1, L"DrawPrimitives() unknown primitive type 6"},
    };
    for (const Refusal& r : refusals) {
        // The vertex count, the index count and the type are each refused by a case of their own.
        // The first uses a point list, whose single primitive needs one index, so only its
        // vertices are too many.
        engine->DrawPrimitives(-1, r.type, vertices.data(), r.vertexCount, indices.data(),
                               r.primitives);
        EXPECT_TRUE(HasLine(engine->QueuedLogLines(), r.log)) << testsupport::Narrow(r.log);
    }
    indices[1] = 3;  // names the fourth of three vertices
    engine->DrawPrimitives(-1, 3, vertices.data(), 3, indices.data(), 1);
    EXPECT_TRUE(HasLine(engine->QueuedLogLines(), L"DrawPrimitives() index 3 names no vertex"));
    // Puts the index back to 0, because the later lists read the same array and would otherwise
    // keep the bad value.
    indices[1] = 0;
    engine->Flush();
    EXPECT_TRUE(engine->batches.empty());

    // Lists that fit alone but not behind what the batch holds go into a new
    // batch; lines behind a list of many vertices and few lines, or behind a
    // long line list, never pass the arrays.
    engine->DrawPrimitives(-1, 1, vertices.data(), 23999, indices.data(), 5999);
    // The list before this line filled 23999 vertices. Two more would make 24001, one over the
    // limit of 24000, so the line opens a new batch and the first one stays at 5999 primitives.
    engine->DrawLine(0, 0, 1, 1);
    engine->DrawPrimitives(-1, 1, vertices.data(), 12100, indices.data(), 6050);
    for (int i = 0; i < 20000; ++i) engine->DrawLine(0, 0, 1, 1);
    // Two lists of 20000 vertices with only 10 lines each: far from any primitive limit, yet 40000
    // vertices cannot share a batch. This shows that the vertex count is watched on its own.
    engine->DrawPrimitives(-1, 1, vertices.data(), 20000, indices.data(), 10);
    engine->DrawPrimitives(-1, 1, vertices.data(), 20000, indices.data(), 10);
    engine->Flush();
    ASSERT_GE(engine->batches.size(), 2u);
    EXPECT_EQ(engine->batches[0].primitives, 5999u);
    // The sum proves that splitting loses and repeats nothing, while the loop checks both array
    // limits and that each index points into its own batch.
    uint32_t total = 0;
    for (const Batch& b : engine->batches) {
        EXPECT_LE(b.vertices.size(), 24000u);
        EXPECT_LE(b.indices.size(), 36000u);
        for (uint16_t index : b.indices) ASSERT_LT(index, b.vertices.size());
        total += b.primitives;
    }
    EXPECT_EQ(total, 5999u + 1u + 6050u + 20000u + 20u);
}

// ---- Geometry of the draw operations ------------------------------------------------

struct Corner {
    // Position on screen and the final texture coordinate, after mapping into the uv rectangle of
    // the texture.
    float x, y, u, v;
};

// Compares the vertices in the order of submission, so corners must be listed the same way.
// Positions get a wider tolerance than texture coordinates because rotation goes through sine and
// cosine. The indices are not looked at. A failing ASSERT leaves this helper only, and the calling
// test goes on.
void ExpectQuad(const Batch& batch, const std::vector<Corner>& corners, const char* name) {
    ASSERT_EQ(batch.vertices.size(), corners.size()) << name;
    for (size_t i = 0; i < corners.size(); ++i) {
        const S3DVertex& v = batch.vertices[i];
        EXPECT_NEAR(v.Pos.X, corners[i].x, 1e-3) << name << " corner " << i;
        EXPECT_NEAR(v.Pos.Y, corners[i].y, 1e-3) << name << " corner " << i;
        EXPECT_NEAR(v.TCoords.X, corners[i].u, 1e-6) << name << " corner " << i;
        EXPECT_NEAR(v.TCoords.Y, corners[i].v, 1e-6) << name << " corner " << i;
    }
}

TEST(DrawGeometry, TexturedQuadsPlaceFlipAndTurnTheirCorners) {
    TempDir dir;
    auto engine = MakeDrawEngine(dir);
    // Picture at uv (0.125, 0.25) size (0.5, 0.25): L 0.125, R 0.625, T 0.25, B 0.5.
    const int t20x10 = MakeTexture(*engine, 20, 10);
    const int t101x50 = MakeTexture(*engine, 101, 50);
    const int t40x20 = MakeTexture(*engine, 40, 20);
    ASSERT_GE(t40x20, 0);
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::vector<Corner> corners;  // top-left, top-right, bottom-right, bottom-left
    };
    const float L = 0.125f, R = 0.625f, T = 0.25f, B = 0.5f;
    // For the region, 10 / 40 of the width gives u = 0.125 + 0.25 * 0.5 = 0.25. The 101 wide
    // picture turns about x 100 - 0.5 = 99.5 and so spans 49 to 150. At 90 degrees an offset (x,
    // y) becomes (-y, x): the top-left corner (-20, -5) of the 40 x 10 picture turns into (5, -20)
    // and lands on (55, 30).
    const std::vector<Case> cases = {
        {"plain", [&] { engine->DrawTexture(t20x10, 5, 7, 0); },
         {{5, 7, L, T}, {25, 7, R, T}, {25, 17, R, B}, {5, 17, L, B}}},
        {"flip x", [&] { engine->DrawTexture(t20x10, 5, 7, 1); },
         {{5, 7, R, T}, {25, 7, L, T}, {25, 17, L, B}, {5, 17, R, B}}},
        {"flip y", [&] { engine->DrawTexture(t20x10, 5, 7, 2); },
         {{5, 7, L, B}, {25, 7, R, B}, {25, 17, R, T}, {5, 17, L, T}}},
        {"flip both", [&] { engine->DrawTexture(t20x10, 5, 7, 3); },
         {{5, 7, R, B}, {25, 7, L, B}, {25, 17, L, T}, {5, 17, R, T}}},
        // Region (10, 5, 10, 5) of the 40 x 20 texture: a quarter of the picture.
        {"region", [&] { engine->DrawTextureRegion(t40x20, 1, 2, 10, 5, 10, 5, 0); },
         {{1, 2, 0.25f, 0.3125f}, {11, 2, 0.375f, 0.3125f}, {11, 7, 0.375f, 0.375f},
          {1, 7, 0.25f, 0.375f}}},
        // Odd width: the anchor moves half a pixel left.
        {"rotated 101x50", [&] { engine->DrawTextureRotated(t101x50, 100, 100, 0, 1, 1, 0); },
         {{49, 75, L, T}, {150, 75, R, T}, {150, 125, R, B}, {49, 125, L, B}}},
        {"rotated 90 scaled",
         [&] { engine->DrawTextureRotated(t20x10, 50, 50, 90, 2, 1, 0); },
         {{55, 30, L, T}, {55, 70, R, T}, {45, 70, R, B}, {45, 30, L, B}}},
        {"transformed 90 about centre",
         [&] { engine->DrawTextureTransformed(t20x10, 0, 0, 90, 1, 1, 0, 0, 0); },
         {{5, -10, L, T}, {5, 10, R, T}, {-5, 10, R, B}, {-5, -10, L, B}}},
        {"transformed about top-left",
         [&] { engine->DrawTextureTransformed(t20x10, 3, 4, 0, 1, 1, 10, 5, 0); },
         {{3, 4, L, T}, {23, 4, R, T}, {23, 14, R, B}, {3, 14, L, B}}},
        // Region (1, 0, 3, 5): odd width, but this operation keeps x as anchor.
        {"region transformed",
         [&] { engine->DrawTextureRegionTransformed(t40x20, 10, 10, 0, 1, 1, 0, 0, 1, 0, 3, 5, 0); },
         {{8.5f, 7.5f, 0.1375f, T}, {11.5f, 7.5f, 0.175f, T}, {11.5f, 12.5f, 0.175f, 0.3125f},
          {8.5f, 12.5f, 0.1375f, 0.3125f}}},
        {"region rotated",
         [&] { engine->DrawTextureRegionRotated(t40x20, 10, 10, 0, 1, 1, 1, 0, 3, 5, 2); },
         {{8.0f, 7.0f, 0.1375f, 0.3125f}, {11.0f, 7.0f, 0.175f, 0.3125f},
          {11.0f, 12.0f, 0.175f, T}, {8.0f, 12.0f, 0.1375f, T}}},
    };
    for (const Case& c : cases) {
        // Each case is judged alone; without this the batches of earlier cases would be counted
        // too.
        engine->batches.clear();
        c.draw();
        engine->Flush();
        ASSERT_EQ(engine->batches.size(), 1u) << c.name;
        ExpectQuad(engine->batches[0], c.corners, c.name);
    }

    // A handle that is not live draws nothing.
    engine->batches.clear();
    // All three handles are refused without touching the batch. This differs from the triangle and
    // quad calls that take a texture, which fall back to untextured drawing.
    engine->DrawTexture(99, 0, 0, 0);
    engine->DrawTextureRotated(-1, 0, 0, 0, 1, 1, 0);
    engine->DrawTextureRegion(4000, 0, 0, 0, 0, 1, 1, 0);
    engine->Flush();
    EXPECT_TRUE(engine->batches.empty());
}

TEST(DrawGeometry, TrianglesQuadsAndLinesTakeTheirColoursAndFallBackUntextured) {
    TempDir dir;
    auto engine = MakeDrawEngine(dir);
    const int texture = MakeTexture(*engine, 8, 8);
    const float xs[4] = {1, 2, 3, 4};
    const float ys[4] = {5, 6, 7, 8};
    const float us[4] = {0, 1, 1, 0};
    const float vs[4] = {0, 0, 1, 1};
    const uint32_t colours[4] = {0x10000001u, 0x20000002u, 0x30000003u, 0x40000004u};
    engine->SetColor(0x1AB, 0x2CD, 0x3EF, 0x480);  // low 8 bits of each
    // The masked channels in ARGB order: 0x480 leaves alpha 0x80, and 0x1AB, 0x2CD, 0x3EF leave
    // 0xAB, 0xCD, 0xEF. Draws without colours of their own must carry this value.
    const uint32_t current = 0x80ABCDEFu;
    const float L = 0.125f, R = 0.625f, T = 0.25f, B = 0.5f;

    struct Case {
        const char* name;
        std::function<void()> draw;
        int type;
        bool textured;
        std::vector<uint32_t> colours;
        std::vector<uint16_t> indices;
        std::vector<std::pair<float, float>> uvs;
    };
    // Untextured vertices are expected to have zero coordinates, even if the caller passed some
    // along with a handle that is not usable.
    const std::vector<std::pair<float, float>> none(4, {0.0f, 0.0f});
    // The corners of the unit square after mapping: u 0 and 1 become L and R, v 0 and 1 become T
    // and B.
    const std::vector<std::pair<float, float>> mapped = {{L, T}, {R, T}, {R, B}, {L, B}};
    const std::vector<uint32_t> cur4(4, current);
    const std::vector<uint32_t> given(colours, colours + 4);
    const std::vector<uint16_t> quad = {0, 1, 3, 3, 1, 2};
    const std::vector<uint16_t> tri = {0, 1, 2};
    // Triangles read the first three entries of the same arrays the quads use, so their
    // expectations are the quad's cut to three.
    auto three = [](const std::vector<uint32_t>& v) { return std::vector<uint32_t>(v.begin(), v.begin() + 3); };
    auto threeUv = [](const std::vector<std::pair<float, float>>& v) {
        return std::vector<std::pair<float, float>>(v.begin(), v.begin() + 3);
    };
    // The cases with handle 77 and -1 show the fallback: the shape is still drawn in its colours,
    // but with a null texture and zero coordinates.
    const std::vector<Case> cases = {
        {"triangle", [&] { engine->DrawTriangle(xs, ys); }, irr::scene::EPT_TRIANGLES, false,
         three(cur4), tri, threeUv(none)},
        {"triangle coloured", [&] { engine->DrawTriangleColored(xs, ys, colours); },
         irr::scene::EPT_TRIANGLES, false, three(given), tri, threeUv(none)},
        {"triangle textured", [&] { engine->DrawTriangleTextured(xs, ys, texture, us, vs); },
         irr::scene::EPT_TRIANGLES, true, three(cur4), tri, threeUv(mapped)},
        {"triangle textured coloured",
         [&] { engine->DrawTriangleTexturedColored(xs, ys, texture, us, vs, colours); },
         irr::scene::EPT_TRIANGLES, true, three(given), tri, threeUv(mapped)},
        {"triangle dead texture", [&] { engine->DrawTriangleTextured(xs, ys, 77, us, vs); },
         irr::scene::EPT_TRIANGLES, false, three(cur4), tri, threeUv(none)},
        {"quad", [&] { engine->DrawQuad(xs, ys); }, irr::scene::EPT_TRIANGLES, false, cur4,
         quad, none},
        {"quad coloured", [&] { engine->DrawQuadColored(xs, ys, colours); },
         irr::scene::EPT_TRIANGLES, false, given, quad, none},
        {"quad textured", [&] { engine->DrawQuadTextured(xs, ys, texture, us, vs); },
         irr::scene::EPT_TRIANGLES, true, cur4, quad, mapped},
        {"quad textured coloured",
         [&] { engine->DrawQuadTexturedColored(xs, ys, texture, us, vs, colours); },
         irr::scene::EPT_TRIANGLES, true, given, quad, mapped},
        {"quad negative texture", [&] { engine->DrawQuadTexturedColored(xs, ys, -1, us, vs, colours); },
         irr::scene::EPT_TRIANGLES, false, given, quad, none},
        {"line", [&] { engine->DrawLine(1, 5, 2, 6); }, irr::scene::EPT_LINES, false,
         {current, current}, {0, 1}, {{0, 0}, {0, 0}}},
        {"line coloured", [&] { engine->DrawLineColored(1, 5, colours[0], 2, 6, colours[1]); },
         irr::scene::EPT_LINES, false, {colours[0], colours[1]}, {0, 1}, {{0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        engine->batches.clear();
        c.draw();
        engine->Flush();
        ASSERT_EQ(engine->batches.size(), 1u) << c.name;
        const Batch& b = engine->batches[0];
        EXPECT_EQ(b.type, c.type) << c.name;
        EXPECT_EQ(b.texture(), c.textured ? engine->entry(texture).texture : nullptr) << c.name;
        EXPECT_EQ(b.indices, c.indices) << c.name;
        ASSERT_EQ(b.vertices.size(), c.colours.size()) << c.name;
        // One loop serves all shapes because the line cases use the first two points of xs and ys,
        // (1, 5) and (2, 6), as their ends.
        for (size_t i = 0; i < b.vertices.size(); ++i) {
            EXPECT_FLOAT_EQ(b.vertices[i].Pos.X, xs[i]) << c.name;
            EXPECT_FLOAT_EQ(b.vertices[i].Pos.Y, ys[i]) << c.name;
            EXPECT_EQ(b.vertices[i].Pos.Z, 0.0f) << c.name;
            EXPECT_EQ(b.vertices[i].Normal, irr::core::vector3df(0, 0, 0)) << c.name;
            EXPECT_EQ(b.vertices[i].Color.color, c.colours[i]) << c.name;
            EXPECT_FLOAT_EQ(b.vertices[i].TCoords.X, c.uvs[i].first) << c.name;
            EXPECT_FLOAT_EQ(b.vertices[i].TCoords.Y, c.uvs[i].second) << c.name;
        }
    }
}

// The setters differ in what they do with alpha. SetColor masks it like the other channels,
// SetColorRGB replaces the earlier 0x78 by 255, and SetColorARGB takes it from the top byte, so
// 0x0A0B0C0D reads back as red 0x0B, green 0x0C, blue 0x0D, alpha 0x0A.
TEST(DrawColour, ChannelsKeepTheirLowBitsAndRgbIsOpaque) {
    TempDir dir;
    auto engine = MakeDrawEngine(dir);
    uint8_t r = 0, g = 0, b = 0, a = 0;
    engine->SetColor(0x112, 0x234, 0x356, 0x478);
    engine->GetColor(&r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{0x12, 0x34, 0x56, 0x78}));
    engine->SetColorRGB(1, 2, 3);
    engine->GetColor(&r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{1, 2, 3, 255}));
    engine->SetColorARGB(0x0A0B0C0Du);
    engine->GetColor(&r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{0x0B, 0x0C, 0x0D, 0x0A}));
}

// ---- Materials and device limits ------------------------------------------------------

TEST(DrawMaterials, FirstDeviceMakesTheThreeMaterialsAndRecordsItsLimits) {
    TempDir dir;
    auto engine = MakeDrawEngine(dir);
    // Taken once after Init, so the messages checked below were written while the engine started.
    const std::vector<std::wstring> lines = engine->QueuedLogLines();
    EXPECT_EQ(CountLine(lines, L"initialize materials"), 1u);
    // The null driver: 65536 x 65536, square textures only.
    EXPECT_TRUE(HasLine(lines, L"device max texture size(65536x65536)"));
    EXPECT_TRUE(HasLine(lines, L"device support only square textures"));
    EXPECT_EQ(engine->maxTextureWidth(), 65536u);
    EXPECT_EQ(engine->maxTextureHeight(), 65536u);
    EXPECT_FALSE(engine->nonSquare());

    ASSERT_EQ(engine->materials().size(), 3u);
    EXPECT_EQ(engine->GetMaterial(), 1);
    EXPECT_EQ(engine->materials()[0].MaterialType, irr::video::EMT_SOLID);
    struct Blend {
        int index;
        uint32_t packed;
    };
    for (const Blend& blend : {Blend{1, 0x3167u}, Blend{2, 0x3161u}}) {
        const SMaterial& m = engine->materials()[static_cast<size_t>(blend.index)];
        EXPECT_EQ(m.MaterialType, irr::video::EMT_ONETEXTURE_BLEND) << blend.index;
        uint32_t bits = 0;
        // The parameter is a float whose bits hold the packed blend function. Copying the bytes
        // reads that pattern; converting the float to an integer would yield a different number.
        std::memcpy(&bits, &m.MaterialTypeParam, sizeof bits);
        EXPECT_EQ(bits, blend.packed) << blend.index;
    }

    // A new material is appended, so its index equals the previous count of three.
    const int made = engine->CreateMaterial();
    EXPECT_EQ(made, 3);
    // This reference is taken after CreateMaterial on purpose: growing the vector may move its
    // elements and would leave an older reference dangling.
    const SMaterial& m = engine->materials()[3];
    EXPECT_EQ(m.MaterialType, irr::video::EMT_ONETEXTURE_BLEND);
    // Without the depth buffer option a material neither tests nor writes depth. The next test
    // sets the option and expects the opposite.
    EXPECT_EQ(m.ZBuffer, irr::video::ECFN_NEVER);
    EXPECT_FALSE(m.ZWriteEnable);
    EXPECT_FALSE(m.Lighting);
    EXPECT_FALSE(m.BackfaceCulling);
    EXPECT_TRUE(m.TextureLayer[0].BilinearFilter);
    EXPECT_EQ(m.TextureLayer[0].TextureWrapU, irr::video::ETC_CLAMP_TO_EDGE);
    EXPECT_EQ(m.TextureLayer[0].TextureWrapV, irr::video::ETC_CLAMP_TO_EDGE);
    EXPECT_EQ(m.AntiAliasing, 0);

    // Factors land in their four bits; indices that name no material are ignored.
    engine->SetMaterialBlend(3, irr::video::EBF_DST_COLOR, irr::video::EBF_ZERO);
    uint32_t bits = 0;
    std::memcpy(&bits, &engine->materials()[3].MaterialTypeParam, sizeof bits);
    // The last two hex digits are the source and the destination factor: EBF_DST_COLOR is 2 and
    // EBF_ZERO is 0, which gives 0x20. The digits above them equal those of the built-in blend
    // materials.
    EXPECT_EQ(bits, 0x3120u);
    // A copy, not a reference, so that it still shows the old values after the two ignored calls.
    // Index 4 is the first past the end and -1 the first before the start.
    const std::vector<SMaterial> before = engine->materials();
    engine->SetMaterialBlend(4, 1, 1);
    engine->SetMaterialBlend(-1, 1, 1);
    EXPECT_EQ(engine->materials().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(engine->materials()[i].MaterialTypeParam, before[i].MaterialTypeParam);
}

// The steps of MakeDrawEngine are written out here because the option must be set after Construct
// and before Init, where the materials are made.
TEST(DrawMaterials, DepthBufferMaterialsTestDepthAndMaterialsSurviveANewDevice) {
    TempDir dir;
    if (!std::getenv("XDG_DATA_HOME")) setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    auto engine = std::make_unique<DrawEngine>(testsupport::Wide(dir.path()));
    engine->Construct();
    engine->SetOption(IEngine::OPTION_DEPTH_BUFFER, 1);
    engine->Init();
    ASSERT_EQ(engine->materials().size(), 3u);
    const SMaterial& m = engine->materials()[1];
    EXPECT_EQ(m.ZBuffer, irr::video::ECFN_LESSEQUAL);
    EXPECT_TRUE(m.ZWriteEnable);

    // A mode switch keeps the materials and resets the batch.
    engine->SetMaterial(2);
    // Leaves a line pending and a material other than the default selected, so that the checks
    // after the switch can tell a reset from an unchanged state.
    engine->DrawLine(0, 0, 1, 1);
    engine->SetVideoMode(640, 480, true);
    engine->ApplyPendingSwitch();
    ASSERT_TRUE(engine->HasDevice());
    EXPECT_EQ(engine->materials().size(), 3u);
    // Still one message after two devices: the second one found the materials in place and did not
    // make them again. The selection, however, is back at 1 and the pending line is gone.
    EXPECT_EQ(CountLine(engine->QueuedLogLines(), L"initialize materials"), 1u);
    EXPECT_EQ(engine->GetMaterial(), 1);
    EXPECT_EQ(engine->pendingPrimitives(), 0u);
}

// ---- Clip rectangle -----------------------------------------------------------------

TEST(DrawClip, DeviceRectangleFollowsTheLetterbox) {
    EngineLetterbox box;
    box.scale = 1.5f;
    box.left = 80;
    box.top = 0;
    struct Case {
        int x, y, w, h;
        bool letterboxed;
        std::array<int, 4> expected;
    };
    // Position and size are scaled and cut separately, then added. In the first case 10 * 1.5 + 80
    // = 95 and 95 + 150 = 245. In the third, 3 * 1.5 = 4.5 is cut to 4 and the size 1.5 to 1, so
    // the right edge is 80 + 4 + 1 = 85; scaling the right edge itself would give 86. A negative
    // width counts as 0, which makes left and right equal.
    const std::vector<Case> cases = {
        {10, 20, 100, 50, true, {95, 30, 245, 105}},
        {10, 20, 100, 50, false, {10, 20, 110, 70}},
        {3, 3, 1, 1, true, {84, 4, 85, 5}},  // 4.5 and 1.5 are cut toward zero
        {10, 20, -5, 50, false, {10, 20, 10, 70}},
    };
    for (const Case& c : cases) {
        std::array<int, 4> got{};
        // A static function that gets the letterbox as an argument, so no engine or device is
        // needed.
        EngineImpl::ClipRectToDevice(c.x, c.y, c.w, c.h, c.letterboxed, box, &got[0], &got[1],
                                     &got[2], &got[3]);
        EXPECT_EQ(got, c.expected) << c.x << "," << c.y << "," << c.w << "," << c.h;
    }
}

// Without OpenGL the batch is cut on the CPU; the null driver shows it.
TEST(DrawClip, BatchesAreCutToTheRectangleWithoutAScissor) {
    TempDir dir;
    auto engine = MakeDrawEngine(dir);
    const float xs[4] = {0, 40, 40, 0};
    const float ys[4] = {0, 0, 40, 40};
    const uint32_t colours[4] = {0xFF000000u, 0xFFFF0000u, 0xFFFF0000u, 0xFF000000u};
    engine->DrawQuadColored(xs, ys, colours);
    // Setting the rectangle first submits what is pending. The quad was drawn before the rectangle
    // applied, so it has to go out with its four original corners.
    engine->SetClipRect(10, 10, 20, 20);
    ASSERT_EQ(engine->batches.size(), 1u);  // flushed, uncut
    EXPECT_EQ(engine->batches[0].vertices.size(), 4u);

    engine->batches.clear();
    engine->DrawQuadColored(xs, ys, colours);
    // Runs horizontally through the rectangle and sticks out at both ends, so both of its vertices
    // have to move: x 0 to 10 and x 40 to 30.
    engine->DrawLine(0, 20, 40, 20);
    engine->Flush();
    ASSERT_EQ(engine->batches.size(), 2u);
    const Batch& quad = engine->batches[0];
    EXPECT_EQ(quad.type, irr::scene::EPT_TRIANGLES);
    // The extremes start beyond any position in the test, so the first vertex replaces them.
    // Together they show that the cut shape reaches all four edges of the rectangle and passes
    // none.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const S3DVertex& v : quad.vertices) {
        minX = std::min(minX, v.Pos.X);
        maxX = std::max(maxX, v.Pos.X);
        minY = std::min(minY, v.Pos.Y);
        maxY = std::max(maxY, v.Pos.Y);
        // Colours run from black at x 0 to red at x 40.
        EXPECT_NEAR(v.Color.getRed(), v.Pos.X / 40.0f * 255.0f, 1.0f);
    }
    EXPECT_FLOAT_EQ(minX, 10);
    EXPECT_FLOAT_EQ(maxX, 30);
    EXPECT_FLOAT_EQ(minY, 10);
    EXPECT_FLOAT_EQ(maxY, 30);
    const Batch& line = engine->batches[1];
    ASSERT_EQ(line.vertices.size(), 2u);
    EXPECT_FLOAT_EQ(line.vertices[0].Pos.X, 10);
    EXPECT_FLOAT_EQ(line.vertices[1].Pos.X, 30);

    // An empty rectangle hides everything; the full screen or zero switches off.
    struct Case {
        int x, y, w, h;
        size_t vertices;
    };
    // The quad is stored as two triangles split along the line from (40, 0) to (0, 40), which runs
    // through the rectangle's corners (30, 10) and (10, 30). Each half is thus cut to one
    // triangle, 6 vertices in total. Where clipping is off the quad keeps its 4 shared vertices.
    // An empty rectangle away from the origin hides everything, while four zeros switch clipping
    // off.
    for (const Case& c : {Case{10, 10, 0, 0, 0}, Case{0, 0, 800, 600, 4}, Case{10, 10, 20, 20, 6},
                          Case{0, 0, 0, 0, 4}}) {
        engine->SetClipRect(c.x, c.y, c.w, c.h);
        engine->batches.clear();
        engine->DrawQuad(xs, ys);
        engine->Flush();
        size_t count = 0;
        for (const Batch& b : engine->batches) count += b.vertices.size();
        EXPECT_EQ(count, c.vertices) << c.x << "," << c.y << "," << c.w << "," << c.h;
    }
}

// Construct runs but Init does not, so there is no device. The calls must return without one, and
// the matrix passed to GetTransform must still start with the 0 it was given.
TEST(DrawClip, WithoutADeviceNothingHappens) {
    TempDir dir;
    if (!std::getenv("XDG_DATA_HOME")) setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    DrawEngine engine(testsupport::Wide(dir.path()));
    engine.Construct();
    engine.SetClipRect(1, 2, 3, 4);
    engine.BindTexture(0);
    float m[16] = {};
    engine.GetTransform(0, m);
    EXPECT_EQ(m[0], 0.0f);
    // No materials before the first device: draws are refused, not crashed.
    engine.DrawLine(0, 0, 1, 1);
    engine.Flush();
    EXPECT_TRUE(engine.batches.empty());
}

// ---- Split images -----------------------------------------------------------------

// Writes a PNG of the given size through the engine's driver.
bool WritePng(DrawEngine& engine, const std::string& path, int width, int height) {
    irr::video::IVideoDriver* driver = engine.device()->getVideoDriver();
    irr::video::IImage* image = driver->createImage(
        irr::video::ECF_A8R8G8B8,
        irr::core::dimension2du(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->setPixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                            irr::video::SColor(255, static_cast<uint32_t>(x),
                                               static_cast<uint32_t>(y), 0));
    const bool written = driver->writeImageToFile(image, path.c_str());
    // createImage hands its reference to the caller, so it is released here whether or not writing
    // worked.
    image->drop();
    return written;
}

TEST(DrawSplit, QuadOverTwoPartsIsCutAtTheirBorder) {
    TempDir dir;
    auto engine = MakeDrawEngine(dir);
    ASSERT_TRUE(WritePng(*engine, dir.path() + "/wide.png", 100, 60));
    // Set after the file is written and before it is loaded. With a limit of 64, the 100 pixel
    // width becomes parts of 64 and 36, while the height of 60 fits into one row.
    engine->LimitTextureSize(64);
    const int split = engine->LoadTexture(L"wide.png", 0);
    ASSERT_GE(split, 0);
    ASSERT_EQ(engine->entry(split).kind, TEXTURE_SPLIT);
    ASSERT_EQ(engine->entry(split).children.size(), 2u);
    // The children are ordered from left to right here, so the first is the part that starts at x
    // 0 and the last the one that starts at x 64.
    const int part0 = *engine->entry(split).children.begin();
    const int part1 = *engine->entry(split).children.rbegin();

    // Corner colours: top-left, top-right, bottom-right, bottom-left.
    const float xs[4] = {0, 100, 100, 0};
    const float ys[4] = {0, 0, 60, 60};
    const float us[4] = {0, 1, 1, 0};
    const float vs[4] = {0, 0, 1, 1};
    const uint32_t colours[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
    engine->DrawQuadTexturedColored(xs, ys, split, us, vs, colours);
    engine->Flush();
    ASSERT_EQ(engine->batches.size(), 2u);

    struct Expect {
        int part;
        float left, right;     // x range on screen
        float uRight;          // u at the right edge, in the part's own texture
        // A cut corner takes the colour of the corner that lay outside the part and is not
        // blended. Part 0 loses the right side of the quad, so its cut corners carry the two right
        // colours; part 1 loses the left side and carries the two left ones.
        uint32_t cutTop, cutBottom;  // colours at the cut corners
    };
    // Part 0 covers pixels 0-64 of a 64 x 64 texture; part 1 pixels 64-100.
    const Expect expects[2] = {{part0, 0, 64, 1.0f, 0xFF000002u, 0xFF000003u},
                               {part1, 64, 100, 36.0f / 64.0f, 0xFF000001u, 0xFF000004u}};
    for (int k = 0; k < 2; ++k) {
        const Batch& b = engine->batches[static_cast<size_t>(k)];
        const Expect& e = expects[k];
        EXPECT_EQ(b.texture(), engine->entry(e.part).texture) << k;
        ASSERT_EQ(b.vertices.size(), 4u) << k;
        float minX = 1e9f, maxX = -1e9f, maxU = -1e9f, maxV = -1e9f;
        for (const S3DVertex& v : b.vertices) {
            minX = std::min(minX, v.Pos.X);
            maxX = std::max(maxX, v.Pos.X);
            maxU = std::max(maxU, v.TCoords.X);
            maxV = std::max(maxV, v.TCoords.Y);
            // Corners at x 64 are those the cut created. The height test at 30, half of the 60
            // pixels, separates the top one from the bottom one.
            const bool cut = std::fabs(v.Pos.X - 64.0f) < 1e-3f;
            if (cut) {
                EXPECT_EQ(v.Color.color, v.Pos.Y < 30 ? e.cutTop : e.cutBottom) << k;
            }
        }
        EXPECT_NEAR(minX, e.left, 1e-3) << k;
        EXPECT_NEAR(maxX, e.right, 1e-3) << k;
        EXPECT_NEAR(maxU, e.uRight, 1e-5) << k;
        // The picture is 60 pixels high in a texture of 64, so v ends at 0.9375 and not at 1.
        EXPECT_NEAR(maxV, 60.0f / 64.0f, 1e-5) << k;
    }
}

TEST(DrawSplit, QuadOverFourPartsGivesEachPartItsPolygon) {
    TempDir dir;
    auto engine = MakeDrawEngine(dir);
    ASSERT_TRUE(WritePng(*engine, dir.path() + "/square.png", 60, 60));
    // A limit of 32 divides 60 pixels into 32 and 28 in both directions, which gives four parts.
    engine->LimitTextureSize(32);
    const int split = engine->LoadTexture(L"square.png", 0);
    ASSERT_GE(split, 0);
    ASSERT_EQ(engine->entry(split).children.size(), 4u);

    engine->DrawTexture(split, 0, 0, 0);
    engine->Flush();
    ASSERT_EQ(engine->batches.size(), 4u);
    for (const Batch& b : engine->batches) EXPECT_EQ(b.primitives, 2u);

    // A diamond in texture space: the top-left part cuts it to five corners
    // (a fan of three triangles). Positions are the texture coordinates of
    // the 64-pixel split space, so every cut point must keep them in step.
    engine->batches.clear();
    const float us[4] = {0.5f, 1.0f, 0.5f, 0.0f};
    const float vs[4] = {0.0f, 0.5f, 1.0f, 0.5f};
    float xs[4];
    float ys[4];
    // Positions span the 60 pixels of the picture, so the corners are (30, 0), (60, 30), (30, 60)
    // and (0, 30). The top-left part, 32 x 32, cuts this to (30, 0), (32, 2), (32, 32), (2, 32)
    // and (0, 30): five corners, drawn as three triangles.
    for (int i = 0; i < 4; ++i) {
        xs[i] = us[i] * 60.0f;
        ys[i] = vs[i] * 60.0f;
    }
    engine->DrawQuadTextured(xs, ys, split, us, vs);
    engine->Flush();
    ASSERT_EQ(engine->batches.size(), 4u);
    EXPECT_EQ(engine->batches[0].primitives, 3u);
    size_t k = 0;
    for (int part : engine->entry(split).children) {
        // Pairs the batches with the parts, which requires them to be submitted in the order of
        // the children. The counter has moved on already, so failure messages number the parts
        // from 1.
        const Batch& b = engine->batches[k++];
        const EngineTextureEntry& p = engine->entry(part);
        EXPECT_EQ(b.texture(), p.texture);
        EXPECT_EQ(b.type, irr::scene::EPT_TRIANGLES);
        for (const S3DVertex& v : b.vertices) {
            // Undoes the mapping of a part, where the offset is subtracted: the stored coordinate
            // is u * uv[2] - uv[0]. The result is a coordinate in the space of the whole split
            // picture and can be compared with the part's rectangle, whose entries are left, top,
            // right, bottom.
            const float u = (v.TCoords.X + p.uv[0]) / p.uv[2];
            const float w = (v.TCoords.Y + p.uv[1]) / p.uv[3];
            EXPECT_GE(u, p.partUvRect[0] - 1e-5f) << k;
            EXPECT_LE(u, p.partUvRect[2] + 1e-5f) << k;
            EXPECT_GE(w, p.partUvRect[1] - 1e-5f) << k;
            EXPECT_LE(w, p.partUvRect[3] + 1e-5f) << k;
            EXPECT_NEAR(v.Pos.X, u * 64.0f, 1e-3) << k;
            EXPECT_NEAR(v.Pos.Y, w * 64.0f, 1e-3) << k;
        }
    }
}

// ---- The polygon clipper ------------------------------------------------------------

S3DVertex UvVertex(float x, float y, float u, float v, uint32_t colour = 0xFFFFFFFFu) {
    // Depth and normal are zero; the clipper tests use position, texture coordinate and colour.
    return S3DVertex(x, y, 0, 0, 0, 0, irr::video::SColor(colour), u, v);
}

TEST(Clipper, OutcodesTestEachEdgeAndKeepTheBorderInside) {
    CoordsClipperHelper clipper;
    clipper.SetRect(0.25f, 0.5f, 0.75f, 1.0f);
    struct Case {
        float u, v;
        int code;
        int expected;
    };
    // Edges are 1 left, 2 right, 4 top and 8 bottom. Asking for 15 tests all four and adds up the
    // hits, so a point left of and above the rectangle gives 1 + 4 = 5. Other sums are not
    // combined: mask 3 returns 0 for a point that mask 1 reports as outside.
    const std::vector<Case> cases = {
        {0.1f, 0.7f, 1, 1},  {0.1f, 0.7f, 2, 0},  {0.8f, 0.7f, 2, 2},  {0.5f, 0.4f, 4, 4},
        {0.5f, 1.1f, 8, 8},  {0.1f, 0.4f, 15, 5}, {0.9f, 1.2f, 15, 10}, {0.25f, 0.5f, 15, 0},
        {0.75f, 1.0f, 15, 0}, {0.1f, 0.7f, 3, 0}, {0.5f, 0.7f, 15, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clipper.GetOutcode(UvVertex(0, 0, c.u, c.v), c.code), c.expected)
            << c.u << "," << c.v << " code " << c.code;
}

TEST(Clipper, IntersectMovesTheOutsideVertexOntoTheEdge) {
    CoordsClipperHelper clipper;
    clipper.SetRect(0.25f, 0.25f, 0.75f, 0.75f);
    const S3DVertex inside = UvVertex(100, 200, 0.5f, 0.5f, 0xFF00FF00u);
    struct Case {
        int edge;
        S3DVertex outside;
        float u, v, x, y;
    };
    // In each case the edge lies half way between the two vertices in texture space, so the
    // position must be half way too. For the bottom edge, (1 - 0.75) / (1 - 0.5) = 0.5 of the way
    // from (200, 400) to (100, 200) is (150, 300).
    const std::vector<Case> cases = {
        // Half way from (0, 0.5) to the centre: position half way too.
        {1, UvVertex(0, 100, 0.0f, 0.5f), 0.25f, 0.5f, 50, 150},
        {2, UvVertex(300, 200, 1.0f, 0.5f), 0.75f, 0.5f, 200, 200},
        {4, UvVertex(100, 0, 0.5f, 0.0f), 0.5f, 0.25f, 100, 100},
        // Along a diagonal to the bottom edge: v fixed, u follows the line.
        {8, UvVertex(200, 400, 1.0f, 1.0f), 0.75f, 0.75f, 150, 300},
    };
    for (const Case& c : cases) {
        // The argument order matters: the outside vertex comes first, and the new vertex inherits
        // its colour.
        const S3DVertex moved = clipper.Intersect(c.edge, c.outside, inside);
        EXPECT_NEAR(moved.TCoords.X, c.u, 1e-6) << c.edge;
        EXPECT_NEAR(moved.TCoords.Y, c.v, 1e-6) << c.edge;
        EXPECT_NEAR(moved.Pos.X, c.x, 1e-3) << c.edge;
        EXPECT_NEAR(moved.Pos.Y, c.y, 1e-3) << c.edge;
        // The colour is not interpolated.
        EXPECT_EQ(moved.Color.color, c.outside.Color.color) << c.edge;
    }
}

TEST(Clipper, PolygonsAreCutEdgeByEdge) {
    CoordsClipperHelper clipper;
    clipper.SetRect(0.0f, 0.0f, 0.5f, 0.5f);
    // Uses the same numbers for position and texture coordinate, which lets the checks below find
    // a vertex where the two were moved by different amounts.
    auto square = [](float u0, float v0, float u1, float v1) {
        return std::vector<S3DVertex>{UvVertex(u0, v0, u0, v0), UvVertex(u1, v0, u1, v0),
                                      UvVertex(u1, v1, u1, v1), UvVertex(u0, v1, u0, v1)};
    };
    struct Case {
        const char* name;
        std::vector<S3DVertex> polygon;
        bool result;
        size_t corners;  // after clipping
    };
    // The return value alone does not say whether something is left. A polygon left of the
    // rectangle is gone after the first edge, which gives false and leaves the caller's vertices
    // as they were. One below it vanishes at the last edge, which gives true with an empty
    // polygon, so callers have to handle both.
    const std::vector<Case> cases = {
        {"inside", square(0.1f, 0.1f, 0.4f, 0.4f), true, 4},
        {"over the right edge", square(0.25f, 0.1f, 0.75f, 0.4f), true, 4},
        {"over a corner", square(0.25f, 0.25f, 0.75f, 0.75f), true, 4},
        // A diamond over the bottom-right corner: five corners.
        {"diamond over a corner",
         {UvVertex(0.4f, 0.1f, 0.4f, 0.1f), UvVertex(0.7f, 0.4f, 0.7f, 0.4f),
          UvVertex(0.4f, 0.7f, 0.4f, 0.7f), UvVertex(0.1f, 0.4f, 0.1f, 0.4f)},
         true, 5},
        // Entirely left of the rectangle: nothing left for the second edge.
        {"left of it", square(-0.8f, 0.1f, -0.2f, 0.4f), false, 4},
        // Below it: only the last edge removes it, and the result is empty.
        {"below it", square(0.1f, 0.6f, 0.4f, 0.9f), true, 0},
    };
    for (const Case& c : cases) {
        // ClipPolygon works in place, and the original is needed below to show that a false result
        // changed nothing.
        std::vector<S3DVertex> polygon = c.polygon;
        EXPECT_EQ(clipper.ClipPolygon(polygon), c.result) << c.name;
        ASSERT_EQ(polygon.size(), c.corners) << c.name;
        if (!c.result) {
            for (size_t i = 0; i < polygon.size(); ++i)
                EXPECT_EQ(polygon[i].TCoords, c.polygon[i].TCoords) << c.name;
        }
        for (const S3DVertex& v : polygon) {
            if (!c.result) break;
            // The border counts as inside, so corners created by a cut may lie on an edge but not
            // beyond it.
            EXPECT_EQ(clipper.GetOutcode(v, 15), 0) << c.name;
            // Positions equal uv in these polygons, and clipping keeps that.
            EXPECT_NEAR(v.Pos.X, v.TCoords.X, 1e-5) << c.name;
            EXPECT_NEAR(v.Pos.Y, v.TCoords.Y, 1e-5) << c.name;
        }
    }
}

}  // namespace
