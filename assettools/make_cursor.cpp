// Draws the game's mouse pointer, an arrow with its hot spot at the top-left
// pixel, and writes it as an RGBA PNG.
//   make_cursor <output.png>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSize = 32;
constexpr int kSamples = 4;  // per axis, to decide which pixels the arrow covers

struct Point {
    float x, y;
};

// Classic pointer outline, tip at (0,0).
const Point kArrow[] = {{0, 0}, {0, 25}, {6, 19.5f}, {10.5f, 29}, {14.5f, 27.2f},
                        {10.2f, 18.2f}, {18, 18}};

bool Inside(float x, float y) {
    // Even-odd rule over the polygon's edges.
    bool inside = false;
    const int count = sizeof(kArrow) / sizeof(kArrow[0]);
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const Point& a = kArrow[i];
        const Point& b = kArrow[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

bool Covered(int px, int py) {
    // The tip pixel is the hot spot: it must be visible however thin the tip is.
    if (px == 0 && py == 0) return true;
    int hits = 0;
    for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
            if (Inside(px + (sx + 0.5f) / kSamples, py + (sy + 0.5f) / kSamples)) ++hits;
    return hits * 4 >= kSamples * kSamples;  // a quarter of the pixel or more
}

bool WritePng(const char* path, const std::vector<uint8_t>& rgba) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kSize; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<size_t>(y) * kSize * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cursor <output.png>\n");
        return 2;
    }
    std::vector<bool> shape(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) shape[y * kSize + x] = Covered(x, y);
    auto inShape = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < kSize && y < kSize && shape[y * kSize + x];
    };

    std::vector<uint8_t> rgba(kSize * kSize * 4, 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (!inShape(x, y)) continue;
            // Pixels on the shape's border form the dark outline, so the
            // pointer stays visible on light ground too.
            const bool edge = !inShape(x - 1, y) || !inShape(x + 1, y) || !inShape(x, y - 1) ||
                              !inShape(x, y + 1);
            uint8_t* p = &rgba[(y * kSize + x) * 4];
            const uint8_t shade = edge ? 24 : static_cast<uint8_t>(255 - y / 4);  // faint top-lit body
            p[0] = p[1] = p[2] = shade;
            p[3] = 255;
        }
    }
    if (!WritePng(argv[1], rgba)) {
        std::fprintf(stderr, "make_cursor: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
