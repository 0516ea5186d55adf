/*
 * Holds the shared plumbing of the creature spawners: a night-bound countdown, the reset of their
 * state, the reading of their level settings, thin per-frame ticks and the saving of simple
 * switches. The state lives at namespace and class level, so ResetAll has to run before the Load
 * functions of a level, not after them. Ticks and resets mostly forward to the spawner classes.
 */
#include "monsters/CreatureSpawners.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/ParamReaders.h"
#include "fauna/AnimalSpawner.h"
#include "fauna/CaveGoblinSpawner.h"
#include "fauna/Elfs.h"
#include "fauna/FrostlingSpawner.h"
#include "fauna/LarvaSpawner.h"
#include "fauna/LittleDragonSpawner.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "framework/core/engLog.h"
#include "framework/core/StringHelpers.h"
#include "session/Messager.h"
#include "world/World.h"
#include "fauna/FishSpawner.h"
#include "monsters/ZombieSpawner.h"
#include "monsters/Goblin.h"
#include "monsters/Octopus.h"
#include "monsters/Slug.h"
#include "monsters/Beetle.h"
#include "monsters/BlackFluffy.h"
#include "monsters/Ghost.h"
#include "monsters/Spider.h"
#include "monsters/Worm.h"

// Returns true on the call in which a spawn is due. Time runs only during day phase 3, and only
// once the start of such a phase has been seen.
bool NightClock::Run(float dt, const char* countdownLine, int messageId, const char* quietLine) {
    // Written as a negation so that NaN is turned away along with zero and negative periods. The
    // log line is written once, not on every frame.
    if (!(period > 0.0f)) {
        if (!quietReported) {
            engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, quietLine));
            quietReported = true;
        }
        return false;
    }
    const World* world = CurrentWorld;
    if (world && world->dayPhase == 3) {
        // The first second of the phase sets the flag, so a clock first run in the middle of the
        // phase waits for the next one. Nothing here clears the flag again.
        if (world->phaseTimer < 1.0f) nightPending = true;
        if (nightPending) {
            countdown -= dt;
            std::string line = countdownLine;
            Messager::Instance()->AddMessage(messageId, FormatArgInt(line, WholeSecondsOf(countdown)), 1);
        }
    }
    // This stands outside the phase check, so a countdown already at or below zero fires in any
    // phase.
    if (countdown > 0.0f) return false;
    // The overshoot is dropped: with period 60, a countdown of -0.5 restarts at 60, not 59.5.
    countdown = period;
    return true;
}

namespace CreatureSpawners {

void ResetAll() {
    octopusWidthPerOctopus = 20;
    octopusCountdown = 0.0f;
    miteDistance = 3;
    miteTreeHeight = 3;
    miteCountdown = 0.0f;
    wormReserved = 0;
    wormCountdown = 0.0f;
    scorpionCountdown = 0.0f;
    scorpionChance = 0.0f;
    LittleDragonSpawner::Reset();
    vampireGuardEnabled = true;
    LarvaSpawner::Reset();
    zombieSpawner = ZombieSpawnerState();
    // LoadArmed only ever sets the armed flag, so without this a switch armed earlier would stay
    // armed.
    spider = animal = slug = SpawnerSwitch();
    BlackFluffy::ResetSpawner();
    FishSpawner::Reset();
    Ghost::ResetSpawner();
    frostling = SpawnerSwitch();
    FrostlingSpawner::Reset();
    Beetle::ResetSpawner();
    Goblin::ResetSpawner();
    Slug::ResetSpawner();
    Spider::ResetSpawner();
    Worm::ResetSpawner();
    slugTail.fill(0);
    AnimalSpawner::Reset();
    CaveGoblinSpawner::Reset();
}

void LoadOctopus(const engXmlNode& element) {
    octopusWidthPerOctopus = ReadChildValueInt(element, "params/width_for_one", 20);
    octopusCountdown = OCTOPUS_DELAY;
}

void LoadMite(const engXmlNode& element) {
    miteDistance = ReadChildValueInt(element, "params/distance", 3);
    // Without the node mites need a tree of 3; a node without a value asks
    // for none.
    const engXmlNode height = element.FindElement("params/tree_height");
    if (!height.IsValid()) {
        miteTreeHeight = 3;
    } else {
        std::string text;
        // Text that does not start with a number gives 0 from atoi, so it also asks for no tree
        // height.
        miteTreeHeight = height.GetAttribute("value", text) ? std::atoi(text.c_str()) : 0;
    }
}

void LoadScorpion(const engXmlNode& element) { scorpionChance = ReadParamPercent(element, "params/chance"); }

void LoadArmed(SpawnerSwitch& spawner, const engXmlNode& element) {
    if (element.IsValid()) spawner.armed = 1;
}

void TickCaveGoblins(float dt) { CaveGoblinSpawner::Update(dt); }
void TickElfWitch(float dt) { Elfs::UpdateWitchSpawner(dt); }
void TickFrostling(float dt) {
    if (frostling.armed) FrostlingSpawner::Update(dt);
}
void TickLarva(float dt) { LarvaSpawner::Update(dt); }

void SpawnOctopus() { Octopus::Spawn(); }

// Writes 1 + 4 + 4 = 9 bytes, in the order LoadSwitchBlock reads them.
void SaveSwitchBlock(engFile& stream, const SpawnerSwitch& spawner) {
    WriteUInt8(stream, spawner.armed);
    WriteFloat(stream, spawner.countdown);
    WriteInt32(stream, MARKER);
}

bool LoadSwitchBlock(engFile& stream, SpawnerSwitch& spawner) {
    int32_t marker = 0;
    // The reads stop at the first failure, and fields read before it keep their new values. The
    // marker only has to be present; its value is not compared.
    return ReadUInt8(stream, &spawner.armed) && ReadFloat(stream, &spawner.countdown) && ReadInt32(stream, &marker);
}

}  // namespace CreatureSpawners
