// The zoom's detail tests, as the game's zoom state answers them. The
// framework knows no game, so the game sets these at start; unset, every
// test answers as at full zoom.
#pragma once

struct ZoomDetail {
    bool (*showFineDetail)() = nullptr;
    bool (*showDetail)() = nullptr;
    bool (*isDetailReduced)() = nullptr;

    bool ShowFineDetail() const { return showFineDetail ? showFineDetail() : true; }
    bool ShowDetail() const { return showDetail ? showDetail() : true; }
    bool IsDetailReduced() const { return isDetailReduced ? isDetailReduced() : false; }
};

inline ZoomDetail g_ZoomDetail;
