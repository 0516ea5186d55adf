/*
 * Turns a picture's text description into frame rectangles in steps that the caller joins: read
 * the words of the line, cut frames from the numbers, then warn when words were missing or frames
 * fell outside. The functions share no state.
 */
#include "framework/media/FrameSheet.h"

#include "framework/core/StringHelpers.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"
#include "framework/core/engTextFile.h"

// True says only that the file opened; an empty first line can still leave too few parts, so
// callers must count them.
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
    // A width of 0 would never move x, and the list would grow to the full count.
    if (frameWidth <= 0 || frameHeight <= 0) return frames;
    int x = 0;
    int y = 0;
    for (int i = 0; i < count; ++i) {
        // 64-bit sums: sizes from a file may be near the int limit.
        if (int64_t{x} + frameWidth > picture.x || int64_t{y} + frameHeight > picture.y) break;
        frames.push_back(ImageRect{x, y, frameWidth, frameHeight});
        // x + 2 x width is the right edge of the next frame in this row. With a picture of 100 x
        // 50 and frames of 40 x 25, x = 40 gives 120 > 100, so the row ends after two frames; a
        // count of 5 yields four, as the fifth would start at y = 50.
        if (int64_t{picture.x} < int64_t{x} + 2 * int64_t{frameWidth}) {
            y += frameHeight;
            x = 0;
        } else {
            x += frameWidth;
        }
    }
    return frames;
}

void WarnShortDescription(const char* operation, const std::wstring& file) {
    const std::string name = TextConverter::Instance()->WideToUtf8(file.c_str());
    engLog::Instance()->Write(engLog::Message(
        engLog::LEVEL_WARNING, std::string(operation) + " Can't read frame width, height and count from '" +
                                   name + "'"));
}

void WarnFramesCut(const char* operation, const std::wstring& file, int asked, int kept) {
    // Silent when nothing was lost, so it can be called after every cut.
    if (kept >= asked) return;
    const std::string name = TextConverter::Instance()->WideToUtf8(file.c_str());
    engLog::Instance()->Write(engLog::Message(
        engLog::LEVEL_WARNING, std::string(operation) + " '" + name + "' asks for " +
                                   IntToString(asked) + " frames, " + IntToString(kept) +
                                   " lie inside the picture"));
}
