#include "framework/media/FrameSheet.h"

#include "framework/core/StringHelpers.h"
#include "framework/core/engTextFile.h"

bool ReadDescriptionLine(const std::wstring& path, int maxChars, std::vector<std::string>& parts) {
    parts.clear();
    engTextFile file(path.c_str(), engFile::MODE_READ);
    if (!file.IsOpen()) return false;
    std::string line;
    file.ReadLine(line, maxChars);
    file.Close();
    SplitStringSkipEmpty(line, ' ', parts, 4);
    return true;
}

std::vector<ImageRect> CutFrames(int frameWidth, int frameHeight, int count,
                                 const vec2<int>& picture) {
    std::vector<ImageRect> frames;
    if (frameWidth <= 0 || frameHeight <= 0) return frames;
    int x = 0;
    int y = 0;
    for (int i = 0; i < count; ++i) {
        // 64-bit sums: sizes from a file may be near the int limit.
        if (int64_t{x} + frameWidth > picture.x || int64_t{y} + frameHeight > picture.y) break;
        frames.push_back(ImageRect{x, y, frameWidth, frameHeight});
        if (int64_t{picture.x} < int64_t{x} + 2 * int64_t{frameWidth}) {
            y += frameHeight;
            x = 0;
        } else {
            x += frameWidth;
        }
    }
    return frames;
}
