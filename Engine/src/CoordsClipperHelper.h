// Polygon clipping in texture space: cuts the batch vertices of a triangle or
// quad to the rectangle one part of a split image covers.
#pragma once

#include <S3DVertex.h>

#include <vector>

class IClipperHelper {
public:
    // Edge codes, also the bits of the combined outcode.
    enum : int { EDGE_LEFT = 1, EDGE_RIGHT = 2, EDGE_TOP = 4, EDGE_BOTTOM = 8, EDGE_ALL = 15 };

    // The bit of `code` (or bits, for EDGE_ALL) on whose outer side the
    // vertex's texture coordinates lie; 0 when inside. Border points are inside.
    virtual int GetOutcode(const irr::video::S3DVertex& vertex, int code) const = 0;
    // Moves the outside vertex onto the edge along the line to the inside
    // one; position and texture coordinates move, normal and colour stay.
    virtual irr::video::S3DVertex Intersect(int edge, irr::video::S3DVertex outside,
                                            const irr::video::S3DVertex& inside) const = 0;

    // Sutherland-Hodgman against the four edges (left, right, top, bottom).
    // False, with the polygon untouched, when an edge leaves nothing to clip;
    // otherwise the polygon becomes the clipped one, which may be empty.
    bool ClipPolygon(std::vector<irr::video::S3DVertex>& polygon);

protected:
    ~IClipperHelper() = default;

private:
    // Reused between calls so that clipping allocates only while they grow.
    std::vector<irr::video::S3DVertex> input_;
    std::vector<irr::video::S3DVertex> output_;
};

class CoordsClipperHelper final : public IClipperHelper {
public:
    void SetRect(float left, float top, float right, float bottom) {
        left_ = left;
        top_ = top;
        right_ = right;
        bottom_ = bottom;
    }
    float left() const { return left_; }
    float top() const { return top_; }
    float right() const { return right_; }
    float bottom() const { return bottom_; }

    int GetOutcode(const irr::video::S3DVertex& vertex, int code) const override;
    irr::video::S3DVertex Intersect(int edge, irr::video::S3DVertex outside,
                                    const irr::video::S3DVertex& inside) const override;

private:
    float left_ = 0.0f;
    float top_ = 0.0f;
    float right_ = 0.0f;
    float bottom_ = 0.0f;
};
