#include "fauna/CaveGoblin.h"
#include "fauna/CaveGoblinPaths.h"
#include "fauna/CaveGoblinSpawner.h"

void CaveGoblin::Think() {}

vec2<int> CaveGoblin::HomeCell() {
    const CaveGoblinSettlement* settlement = Settlement();
    return settlement ? settlement->anchor : vec2<int>();
}

CaveGoblinSettlement* CaveGoblin::Settlement() { return nullptr; }
DynamicEntity* CaveGoblin::FindLooseResource() { return nullptr; }
void CaveGoblin::OnWalkPathBuilt(bool found, PathMaker* maker) {
    (void)found;
    (void)maker;
}
bool CaveGoblin::TaskIdle(AI_TaskInstance&) { return true; }
bool CaveGoblin::TaskPatrol(AI_TaskInstance&) { return true; }
bool CaveGoblin::TaskGoHome(AI_TaskInstance&) { return true; }
bool CaveGoblin::TaskDigAt(AI_TaskInstance&) { return true; }
bool CaveGoblin::TaskExplore(AI_TaskInstance&) { return true; }
bool CaveGoblin::TaskGoTo(AI_TaskInstance&) { return true; }
bool CaveGoblin::TaskCollect(AI_TaskInstance&) { return true; }
bool CaveGoblin::TaskMourn(AI_TaskInstance&) { return true; }
bool CaveGoblin::TaskShear(AI_TaskInstance&) { return true; }
