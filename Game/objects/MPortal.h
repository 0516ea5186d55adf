// The magic portal: a timed spell standing on one cell and linked to other
// portals. A creature stepping in comes out at a linked one; each passage
// costs both ends time, the time left shows above the portal, and a portal
// whose cell gets blocked closes its whole network.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/AnimationContainer.h"
#include "framework/core/CacheContainer.h"
#include "objects/MTimeredSpell.h"

class MPortal : public MTimeredSpell, public CacheContainer<MPortal> {
public:
    static constexpr float DEFAULT_LIFETIME = 180.0f;
    // A passage never costs less than this.
    static constexpr float MIN_DECREASE_TIME = 2.0f;
    static constexpr int DEFAULT_RADIUS = 2;
    static constexpr int PORTAL_DRAW_LAYER = 80;
    // Saves from this version on carry the passing flag; older ones carry
    // a list of pairs nothing reads any more.
    static constexpr int32_t PASSING_FLAG_VERSION = 107;

    explicit MPortal(const Item* type);
    // Its links forget it: they hold plain pointers.
    ~MPortal() override;

    // Extends the live portal on the cell, or opens a new one and wires it
    // to the portals near home or near the other warehouses; false when
    // nothing happened.
    static bool Cast(const vec2<int>& cell, const Item* type);

    // The first portal not removed standing on the cell; null off the grid.
    static MPortal* FindAt(const vec2<int>& cell);
    // Links both portals to each other (once) and revives both.
    static void Link(MPortal* a, MPortal* b);
    // Removed, unlinked, expired, or with two or more links all expired.
    static bool IsDead(const MPortal* portal);
    // Open-floor cells around start at a squared distance between minR²
    // and maxR², found by walking from start over free cells with a floor.
    static void CollectStandableCells(const vec2<int>& start, int minR, int maxR, std::vector<vec2<int>>& out);
    // Something to stand on: a solid object, a "stayon" block or any block
    // below, or a "stayon" object below; never a blocked cell.
    static bool IsStandableCell(const vec2<int>& cell);
    // The countdown as minutes and seconds, "m:ss"; below 0 reads 0:00.
    static std::string CountdownText(float seconds);

    bool IsUsable() const;
    // The link on the cell is open and leads somewhere.
    bool IsExitUsable(const vec2<int>& cell) const;
    std::vector<vec2<int>> GetExitCells() const;
    // Where a passer comes out: a random link's cell, or near home without one.
    vec2<int> GetExitCell();
    // A creature went from this portal to the link on the cell.
    void OnPass(const vec2<int>& cell);
    MPortal* FindLinkAt(const vec2<int>& cell) const;
    // Expires and unlinks; without force it waits while a link is alive,
    // with force it closes the whole network.
    void Close(bool force);
    void Unlink(MPortal* other);
    vec2<int> PickCellNearHome();
    vec2<int> PickCellNear(const vec2<int>& cell);
    // The smallest lifetime of this portal and its links, at least 0.
    float CountdownSeconds() const;

    bool Update(float dt) override;
    void Render(const vec2<float>& offset) override;
    void OnWorldLoaded() override;
    bool OccupiesCell(const vec2<int>& at) const override {
        (void)at;
        return false;
    }
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    bool IsCacheEnabled() override { return !removed; }
    bool IsAtCell(const vec2<int>& at) override { return !removed && at == GetCell(); }

    uint8_t passing = 0;
    // What is left of the running one-second change, and its whole amount
    // (negative for a loss).
    float drainWindow = 0.0f;
    float drainTotal = 0.0f;
    std::vector<MPortal*> links;
    // Object-list indices of the links, until the World is loaded.
    std::vector<int32_t> pendingLinks;
    float decreaseTime = MIN_DECREASE_TIME;
    // Tints the countdown.
    AnimationContainer colours;

private:
    // Over the next second the lifetime changes by amount more, on top of
    // what is left of a running change.
    void Drain(float amount);
    // To the colour and back to white, unless a flash is running.
    void Flash(const TBaseColor<float>& colour);
    vec2<int> PickCellAround(const vec2<int>& centre);
};
