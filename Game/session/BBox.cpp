#include "session/BBox.h"

#include "framework/core/StreamHelpers.h"
#include "session/GameSaveHeader.h"

void BBox::SetCentreSize(const vec2<float>& centre_, const vec2<float>& size_) {
    centre = centre_;
    size = size_;
    min = vec2<float>(centre.x - size.x / 2.0f, centre.y - size.y / 2.0f);
    max = vec2<float>(centre.x + size.x / 2.0f, centre.y + size.y / 2.0f);
    valid = true;
}

void BBox::SetMinMax(const vec2<float>& min_, const vec2<float>& max_) {
    min = min_;
    max = max_;
    size = vec2<float>(max.x - min.x, max.y - min.y);
    centre = vec2<float>(min.x + size.x / 2.0f, min.y + size.y / 2.0f);
    valid = true;
}

bool BBox::Save(engFile& stream) const {
    return WriteFloat(stream, min.x) && WriteFloat(stream, min.y) && WriteFloat(stream, max.x) &&
           WriteFloat(stream, max.y);
}

bool BBox::Load(engFile& stream) {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    if (!ReadFloat(stream, &a) || !ReadFloat(stream, &b) || !ReadFloat(stream, &c) || !ReadFloat(stream, &d))
        return false;
    if (SaveVersion >= 252) {
        SetMinMax(vec2<float>(a, b), vec2<float>(c, d));
        return true;
    }
    int32_t skipped = 0;
    if (!ReadInt32(stream, &skipped)) return false;
    SetCentreSize(vec2<float>(a, b), vec2<float>(c, d));
    return true;
}
