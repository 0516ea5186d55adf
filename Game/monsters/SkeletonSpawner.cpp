#include "monsters/SkeletonSpawner.h"

#include "creatures/Creature.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engXml.h"

void LoadSkeletonSpawnerParams(const engXmlNode& node) { (void)node; }

void UpdateSkeletonSpawner(float dt) { (void)dt; }

void SaveSkeletonSpawnerState(engFile& stream) {
    WriteUInt8(stream, 0);
    WriteFloat(stream, 0.0f);
    WriteInt32(stream, 0);
    WriteInt32(stream, 0x7fffffff);
}

bool LoadSkeletonSpawnerState(engFile& stream) {
    uint8_t pending = 0;
    float countdown = 0.0f;
    int32_t count = 0;
    int32_t marker = 0;
    return ReadUInt8(stream, &pending) && ReadFloat(stream, &countdown) && ReadInt32(stream, &count) &&
           ReadInt32(stream, &marker);
}

Creature* CreateRandomSkeleton(const vec2<int>& cell) {
    (void)cell;
    return nullptr;
}

void RiseSkeletonFromNearestGrave() {}
