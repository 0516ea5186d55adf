// The cells of the running level whose block was destroyed, each with the
// game time at which a dwarf was last there. The world records a cell when a
// block goes, a dwarf refreshes the cell it stands on, and the spider spawner
// picks long-unvisited cells. Saved with the game.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class engFile;

class CrashVisitHistory : public ReferenceCount, public IInstance<CrashVisitHistory> {
public:
    // The section's closing word.
    static constexpr int32_t END_MARKER = 0x7fffffff;

    struct Entry {
        float time = 0.0f;
        // x + y × the current World's width.
        int32_t cellIndex = 0;
    };

    CrashVisitHistory() = default;
    CrashVisitHistory(const CrashVisitHistory&) = delete;
    CrashVisitHistory& operator=(const CrashVisitHistory&) = delete;

    // Remembers the cell at the current game time; a cell met again keeps
    // its one entry with a new time.
    void Record(const vec2<int>& cell);
    // A remembered cell gets the current game time; others are ignored.
    void Touch(const vec2<int>& cell);

    virtual void Save(engFile& stream);
    // Every loaded cell gets the game time of the load. False for a short
    // read or a missing end marker; cells outside the grid are dropped.
    virtual bool Load(engFile& stream);

    std::unordered_map<int32_t, int32_t> index;
    std::vector<Entry> entries;
    vec2<int> lastCell;

private:
    void RecordIndex(int32_t key);
};
