// The shaman of the god altar: it strolls about the altar and talks to the
// player in speech bubbles, goes back through a small portal when it strays
// or stands in deep water, stands guard beside the altar while its countdown
// runs out, runs from attackers and answers repeated blows with fire or a
// portal of goblins and orcs, and turns built blocks on its way into water.
// Its whole behaviour lives in its task queue; nothing of it is saved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "creatures/AI_Task.h"
#include "monsters/Monster.h"

class AltarShaman : public Monster, public AI_TaskManagerV2 {
public:
    static constexpr int32_t KIND = 0x0C21;
    static constexpr float TALK_START_COOLDOWN = 5.0f;
    static constexpr float TALK_PAUSE = 20.0f;
    static constexpr float TALK_AFTER_LAST_LINE = 3600.0f;
    static constexpr float TALK_AFTER_HIT = 300.0f;
    static constexpr int TALKS_BEFORE_PAUSE = 4;
    static constexpr float LINE_SECONDS = 6.0f;
    static constexpr float ANGER_AFTER_MAGIC = 15.0f;
    // Squared cell distance beyond which it goes back to the altar.
    static constexpr int STRAY_RANGE_SQ = 100;
    static constexpr float GUARD_TIME_LEFT = 60.0f;
    static constexpr float RAIN_CHANCE = 0.4f;

    AltarShaman(const HashStringBase<32>& typeName, const vec2<int>& cell);

    // Agent slots.
    void Update(float dt) override;
    void UpdateMovement() override;
    void LoadParams(engXmlNode& element) override;
    bool Load(engFile& stream) override;
    bool IsCellBlocked(int x, int y, bool flag, const vec2<int>& from) override;
    bool CanStandAt(int x, int y, bool flag, int typeIndex) override;
    int GetKind() override { return KIND; }
    int GetThreatClass() override { return 4; }
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;
    float GetSpeedFactor() override;
    void Think() override;
    void HandleMessage(const std::string& key, const EntityMessage& value) override;

    // The dialog text as its lines: split at LF, CR dropped, spaces trimmed
    // at both ends, empty lines kept.
    static std::vector<std::string> SplitDialog(const std::string& text);
    // The next line in a bubble; past the last one a long pause and the
    // first line again.
    void SayNextLine();
    // 1 at full health up to 4 at none.
    int MagicPower() const;
    void CastMagic();
    // Shots launched.
    int RainFire(int power);
    // The row a shot from the start row lands on in the column, -1 for a
    // dropped shot.
    int FireLandingRow(int column, int startRow) const;
    // Creatures made.
    int Summon(int power);
    // Back to the altar through the portal.
    void ReturnByPortal();

    // Fields, in order.
    int32_t altarId = 0;
    vec2<int> altarCell{0, 0};
    float anger = 0.0f;
    float portalTimer = 0.0f;
    std::vector<std::string> dialogLines;
    int32_t nextLine = 0;
    float talkCooldown = TALK_START_COOLDOWN;
    int32_t talkCount = 0;
    int32_t hintId = -1;
    bool altarFight = false;

private:
    void ResetScript();
    void ReadDialog();
};
