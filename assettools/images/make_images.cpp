// Draws every picture of the image table and writes it below the output
// folder (emptied first): single pictures with their "@hd"/"@sd" variants,
// and the atlas sheets under "gfx_atlas/" with their index files.
//   make_images <output folder>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Drawing.h"
#include "Files.h"
#include "Png.h"

namespace fs = std::filesystem;
using namespace assets;

namespace {

// The engine's default atlas folder.
const std::string kAtlasFolder = "gfx_atlas";
// Free logical pixels around each atlas picture: two pixels even on the
// half-size sheet, so filtering never mixes neighbours.
constexpr int kAtlasGap = 4;

bool Write(const fs::path& root, const std::string& name, const Canvas& canvas) {
    return WritePng((root / (name + ".png")).string(), canvas.Width(), canvas.Height(),
                    canvas.ToRgba8());
}

// The hd rendering and the two pictures made from it.
bool WriteVariants(const fs::path& root, const std::string& name, const Canvas& hd) {
    return Write(root, name + "@hd", hd) && Write(root, name, hd.Downsampled(2)) &&
           Write(root, name + "@sd", hd.Downsampled(4));
}

bool ValidName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('.') != std::string::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) || c == '\\' || c == ' ';
    });
}

struct Placed {
    const Drawing* drawing;
    int x, y;
};

// Shelf packing: tallest first, then by name, rows left to right. Every
// position is even so the half-size sheet keeps whole pixels.
std::vector<Placed> Pack(std::vector<const Drawing*> items, int* sheetWidth, int* sheetHeight) {
    std::sort(items.begin(), items.end(), [](const Drawing* a, const Drawing* b) {
        if (a->height != b->height) return a->height > b->height;
        return std::string(a->name) < b->name;
    });
    long area = 0;
    int widest = 0;
    for (const Drawing* d : items) {
        area += static_cast<long>(d->width + kAtlasGap) * (d->height + kAtlasGap);
        widest = std::max(widest, d->width + kAtlasGap);
    }
    int width = 64;
    while (width < widest || static_cast<long>(width) * width < area) width *= 2;
    std::vector<Placed> placed;
    int x = 0, y = 0, rowHeight = 0;
    for (const Drawing* d : items) {
        if (x + d->width > width) {
            x = 0;
            y += rowHeight + kAtlasGap;
            rowHeight = 0;
        }
        placed.push_back({d, x, y});
        x += d->width + kAtlasGap;
        rowHeight = std::max(rowHeight, d->height);
    }
    *sheetWidth = width;
    *sheetHeight = (y + rowHeight + 3) / 4 * 4;
    return placed;
}

// The index the engine reads: coordinates in the pixels of the sheet file
// it describes (divisor 2 for the half-size sheet).
bool WriteIndex(const fs::path& path, const std::string& sheet, const std::vector<Placed>& placed,
                int divisor) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<atlas>\n";
    out << "    <list name=\"" << XmlEscaped(sheet) << "\" count=\"" << placed.size() << "\">\n";
    for (const Placed& p : placed) {
        out << "        <image path=\"" << XmlEscaped(p.drawing->name) << "\" x=\""
            << p.x / divisor << "\" y=\"" << p.y / divisor << "\" w=\""
            << p.drawing->width / divisor << "\" h=\"" << p.drawing->height / divisor
            << "\"/>\n";
    }
    out << "    </list>\n</atlas>\n";
    return WriteTextFile(path, out.str());
}

bool WriteSheet(const fs::path& root, const std::string& sheet,
                const std::vector<const Drawing*>& items) {
    int width = 0, height = 0;
    const std::vector<Placed> placed = Pack(items, &width, &height);
    Canvas hd(width, height, 2);
    for (const Placed& p : placed) {
        Canvas picture(p.drawing->width, p.drawing->height, 2);
        p.drawing->draw(picture);
        hd.Paste(picture, p.x * 2, p.y * 2);
    }
    const std::string base = kAtlasFolder + "/" + sheet;
    return WriteVariants(root, base, hd) &&
           WriteIndex(root / (base + ".xml"), sheet, placed, 1) &&
           WriteIndex(root / (base + "@sd.xml"), sheet, placed, 2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_images <output folder>\n");
        return 2;
    }
    const fs::path root = argv[1];
    if (!MakeEmptyFolder(root)) return 1;

    const std::vector<Drawing> drawings = AllDrawings();
    std::set<std::string> names;
    std::map<std::string, std::vector<const Drawing*>> sheets;
    for (const Drawing& d : drawings) {
        const std::string name = d.name;
        const bool halves = d.kind != Drawing::Plain;
        if (!ValidName(name) || !names.insert(name).second || d.width <= 0 || d.height <= 0 ||
            (halves && (d.width % 2 || d.height % 2)) || (d.kind == Drawing::Atlas) != !!d.sheet) {
            std::fprintf(stderr, "make_images: bad or repeated table entry '%s'\n", d.name);
            return 1;
        }
        bool written = true;
        if (d.kind == Drawing::Atlas) {
            sheets[d.sheet].push_back(&d);
        } else if (d.kind == Drawing::Plain) {
            Canvas canvas(d.width, d.height, 1);
            d.draw(canvas);
            written = Write(root, name, canvas);
        } else {
            Canvas hd(d.width, d.height, 2);
            d.draw(hd);
            written = WriteVariants(root, name, hd);
        }
        if (!written) return 1;
    }
    for (const auto& [sheet, items] : sheets)
        if (!WriteSheet(root, sheet, items)) return 1;
    return 0;
}
