// The exit of a level. Its item type lists parts, each waiting for one
// resource; a resource dropped on the portal flies into every empty part
// that needs it. Once every part is filled the portal's effects start and a
// click on it finishes the level. Until then a hint over it counts the
// filled parts and the parts wobble in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/AnimationContainer.h"
#include "framework/media/engTransform.h"
#include "objects/ItemEntity.h"

class LayoutHintInGameObj;
class engLayoutObject;
class engParticleEmitterRef;

// One part of the portal, copied from the item type's part list.
struct PortalPart {
    // The var of the part's layout object; "<name>_c" is its filled overlay.
    std::string name;
    // Index in the World's resource table; -1 when the type's name matched none.
    int32_t resource = -1;
    bool inserted = false;
};

// Where a part object rests, and its wobble around that place.
struct PartAnchor {
    engLayoutObject* object = nullptr;
    engTransform transform;
    // Sine and cosine of the line the part swings along.
    vec2<float> direction;
    // Degrees through the swing; 0 picks a new line.
    float phase = 0.0f;
};

class LevelPortal : public ItemEntity {
public:
    static constexpr int RENDER_LAYER = 74;
    static constexpr int ACHIEVEMENT_INDEX = 27;
    static constexpr const char* ACHIEVEMENT_NAME = "ACH_IMMORTAL";
    static constexpr float FLIGHT_SECONDS = 1.5f;
    static constexpr float FADE_SECONDS = 1.0f;
    // Pixels a part swings to each side, and degrees of its swing a second.
    static constexpr float WOBBLE_PIXELS = 3.0f;
    static constexpr float WOBBLE_DEGREES_PER_SECOND = 100.0f;

    explicit LevelPortal(const Item* type);
    ~LevelPortal() override;

    // The object's graphics first, then the filled parts, their anchors and the hint.
    bool Precache() override;
    // The player put the resource in at the screen point: every empty part
    // that needs it is filled, the last of them flying in from the point.
    void InsertResource(int resource, const vec2<float>& dropPoint);
    // Every part filled at once.
    void CompleteAllParts();
    bool IsDiscovered() const { return discovered; }
    // Discovered once its cell is revealed, or when it stands outside the grid.
    void TickSecond(float elapsed) override;
    bool Update(float dt) override;
    // The trail under the portal, then the portal.
    void Render(const vec2<float>& offset) override;

    // The part list with names and flags, then complete and discovered,
    // then the object's record. Saved entries are matched to the parts by
    // their resource's name.
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    // Shows the filled parts and their overlays, the completion object and
    // the effects as the flags say; the first call records the anchors.
    void RefreshParts();
    // "LevelPortalHint" with the filled and the total parts, over the cell.
    void UpdateHint();
    // Every part object back to where it rests.
    void RestoreAnchors();

    int InsertedCount() const;
    // A part needs the resource and is still empty.
    bool NeedsResource(int resource) const;

    bool complete = false;
    bool discovered = false;
    std::vector<PortalPart> parts;
    std::vector<PartAnchor> anchors;
    engLayoutObject* flyingObject = nullptr;
    // A flight is under way (its part may have no object in the layout).
    bool flying = false;
    std::unique_ptr<engParticleEmitterRef> trail;
    // Carries the flight: its position, scale and angle.
    AnimationContainer flight;
    vec2<float> flightStart;
    Ref<LayoutHintInGameObj> hint;
    // The World's scroll at the last update, to carry the trail with the view.
    vec2<float> scrollSeen;

private:
    // The achievement, when the running game has not ruled it out.
    static void UnlockAchievement();
    // The layout placed and scaled as the drawing places it, and updated.
    void PlaceLayoutForFlight();
    // The object back to its anchor: position and scale, its first child's angle.
    void PutBack(engLayoutObject* object);
    // The flight has ended: the completion shows, the parts are refreshed
    // and the trail fades out.
    void EndFlight();
    void ThrowVisible(const std::string& var, bool visible);
    void FadeIn(const std::string& var);
    void Wobble(float dt);
};

// The first world object whose type has "level_portal", when it is a
// LevelPortal; null otherwise.
LevelPortal* FindLevelPortal();
