// What the skeleton drawings share: a part's place on its skeleton's atlas
// page, the page drawn from its parts, and the entries that make a
// skeleton's part files and page.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "Drawing.h"

namespace assets {

struct Part {
    const char* name;
    int x, y, width, height;
    void (*draw)(Canvas&);
};

template <size_t N>
void Page(Canvas& c, const Part (&parts)[N]) {
    for (const Part& part : parts) {
        Canvas picture(part.width, part.height, c.Scale());
        part.draw(picture);
        c.Paste(picture, part.x * c.Scale(), part.y * c.Scale());
    }
}

// The page of one skeleton's parts, as a drawing function.
template <const auto& parts>
void PageOf(Canvas& c) {
    Page(c, parts);
}

// Names live as long as the program: the table keeps pointers to them.
inline const char* KeptName(const std::string& name) {
    static std::deque<std::string> names;
    names.push_back(name);
    return names.back().c_str();
}

// The parts of a skeleton under its folder, then its page.
template <size_t N>
void AddSkeleton(std::vector<Drawing>& list, const std::string& folder, const Part (&parts)[N], int pageWidth,
                 int pageHeight, void (*page)(Canvas&)) {
    for (const Part& part : parts)
        list.push_back({KeptName(folder + part.name), part.width, part.height, Drawing::Plain, nullptr, part.draw});
    const std::string leaf = folder.substr(folder.rfind('/', folder.size() - 2) + 1);
    list.push_back({KeptName(folder + leaf.substr(0, leaf.size() - 1)), pageWidth, pageHeight, Drawing::Plain,
                    nullptr, page});
}

// The monsters of the pyramids, the ambushes, the altar shaman's summons
// and the dragon caves (MonsterDrawings.cpp): their parts, pages and
// bestiary portraits.
std::vector<Drawing> MonsterDrawings();

}  // namespace assets
