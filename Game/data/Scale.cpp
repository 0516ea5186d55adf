/*
 * Answers the detail questions from the current zoom: unless forced, a zoom of 0.5 shows detail
 * but no fine detail.
 */
#include "data/Scale.h"

#include "data/GameSettings.h"

bool Scale::DetailForced() const {
    return forceDetail || GameSettings::Instance()->disableDetailDegradation;
}

bool Scale::IsDetailReduced() const { return !DetailForced() && GetZoom() <= 0.4f; }

bool Scale::ShowDetail() const { return DetailForced() || GetZoom() > 0.4f; }

bool Scale::ShowFineDetail() const { return DetailForced() || GetZoom() > 0.59f; }
