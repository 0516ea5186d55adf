#include "monsters/Beetle.h"

#include "creatures/PathContainer.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"

bool Beetle::GoToTarget() {
    moveTimer1 = 0.0f;
    moveTimer2 = 0.0f;
    return true;
}

void Beetle::BlockedPathStep(Monster& self) {
    if (self.job != AIAction::Escape && self.job != AIAction::Attack) return;
    if (self.state != AIAction::Walk && self.state != 9) return;
    if (!self.path || self.path->index + 1 >= self.path->PointCount() || self.path->index + 1 < 0) return;
    const PathPoint* next = self.path->GetPoint(self.path->index + 1);
    AIManager* board = AIManager::PeekInstance();
    if (!next || !board) return;
    Worker* dwarf = board->FindWorkerAt(next->Cell());
    if (!dwarf || dwarf->IsDeadOrDying()) return;
    if (self.job == AIAction::Escape) {
        self.AvoidTarget();
        return;
    }
    if (self.target.Get() == static_cast<IEnemyBase*>(dwarf)) return;
    self.target = dwarf;
    self.recordedTargetCell = dwarf->GetCell();
    self.SetJob(AIAction::Attack);
    self.ReturnToIdle();
}
