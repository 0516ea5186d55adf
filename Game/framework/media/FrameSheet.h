// The one-line text descriptions kept beside pictures ("<picture>.txt":
// frame width, frame height, frame count, ...) and the cutting of a picture
// into frames.
#pragma once

#include <string>
#include <vector>

#include "framework/core/vec2.h"
#include "framework/media/engImage.h"

// The first line of the file split at spaces (runs count as one), at most
// maxChars characters (0 or less: the whole line). False when the file does
// not open.
bool ReadDescriptionLine(const std::wstring& path, int maxChars, std::vector<std::string>& parts);

// Frames cut left to right from (0, 0); after a frame at x the next row
// starts when picture width < x + 2 x frame width. Only frames that lie
// wholly inside the picture are cut: a count read from a file can neither
// reach outside the picture nor make an unbounded list.
std::vector<ImageRect> CutFrames(int frameWidth, int frameHeight, int count,
                                 const vec2<int>& picture);

// Warnings about a description that cannot be used as written: one with
// fewer than three numbers, or one whose frames do not all fit the picture.
void WarnShortDescription(const char* operation, const std::wstring& file);
void WarnFramesCut(const char* operation, const std::wstring& file, int asked, int kept);
