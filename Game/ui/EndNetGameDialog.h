// The result of a match played through the lobby: the six match totals of
// both sides row by row, each counted up while a balance bar leans towards
// the side ahead, then the winner, the level's match awards and the close
// button. It also reports what the match earned to the online statistics.
#pragma once

#include <cstdint>

#include "framework/core/AnimationContainer.h"
#include "framework/ui/Dialog.h"

class engLayoutBar;
class engLayoutObject;

class EndNetGameDialog : public Dialog {
public:
    static constexpr const char* TIMER_NAME = "stats";
    static constexpr int ROW_COUNT = 6;
    // One row every period; the seventh firing is the final step.
    static constexpr float ROW_PERIOD = 1.3f;
    static constexpr int TIMER_FIRINGS = ROW_COUNT + 1;
    // A row's value counts up over a second; the bar moves for at most two.
    static constexpr float MOVE_TIME = 2.0f;
    static constexpr int ROW_WEIGHTS[ROW_COUNT] = {150, 100, 3, 3, 2, 1};
    // A grant row holds this many entries before the second row takes them.
    static constexpr int AWARDS_PER_ROW = 3;

    EndNetGameDialog();
    // Stops a pending "stats" timer: it holds a plain pointer to us.
    ~EndNetGameDialog() override;

    void Open() override;
    int Update(float dt) override;
    void OnStatsTimer();

    // The lobby's game mode (0 single, 1 competitive, 2 co-operative),
    // written by the opener before Open.
    int32_t gameMode = 0;
    float share = 0.5f;
    float targetShare = 0.5f;
    float previousShare = 0.5f;
    float moveTime = 0.0f;
    int32_t step = -1;
    float ownWeighted = 0.0f;
    float opponentWeighted = 0.0f;
    AnimationContainer ownCounter;
    AnimationContainer opponentCounter;
    engLayoutBar* bar = nullptr;
    engLayoutObject* barPoint = nullptr;
    engLayoutObject* leftPercent = nullptr;
    engLayoutObject* rightPercent = nullptr;
    engLayoutObject* ownRows = nullptr;
    engLayoutObject* opponentRows = nullptr;

private:
    void ResetRows();
    void DrawBalance();
    void FinalStep();
    void GrantAwards();
    // Adds a shown entry for the resource to the side's rows; false when
    // nothing was granted.
    bool Grant(bool ownSide, const char* resourceName, int amount, int& entries);
    void ReportResults();
    // The row's value text of a side's group; null when missing.
    engLayoutObject* ValueText(engLayoutObject* rows, int row) const;
    void ShowCounter(AnimationContainer& counter, engLayoutObject*& rows, const char* var);

    bool arrived = false;
    int ownGrants = 0;
    int opponentGrants = 0;
};
