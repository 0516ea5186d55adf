// New dwarves: while the clan holds fewer dwarves than its level, a timer
// counts down on the HUD and, when it runs out, arrivals are scheduled as
// deferred tasks that open the home portal one after another.
#include <algorithm>

#include "data/Config.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "framework/core/StringHelpers.h"
#include "quests/TaskManager.h"
#include "session/Game.h"
#include "session/Messager.h"
#include "ui/FastPanelDialog.h"

namespace {

int ClanLevel() { return CharLevels::Instance()->level; }

}  // namespace

// Each call stands for 0.1 s, however long the frame was.
void AIManager::UpdateNewWorkerTimer(float dt) {
    (void)dt;
    const bool biome = LevelConfig::Instance()->isBiome;
    // Arrivals already waiting in workersToAdd skip the countdown and go straight to the
    // scheduling below.
    if (workersToAdd == 0 && !biome && LevelConfig::Instance()->IsNormalRules()) {
        // Scheduled arrivals count as present, or the same gap would be filled twice.
        const int n = CountClanWorkers() + newWorkerCount;
        UpdateCountdownHud();
        const int clanLevel = ClanLevel();
        if (n < clanLevel) {
            respawnTimer -= 0.1f;
            std::string text = "To spawn worker remains: %1 sec";
            Messager::Instance()->AddMessage(1, FormatArgInt(text, static_cast<int>(respawnTimer)), 1);
            // With nobody left the wait is cut to 20 s, but not while any dwarf's soulPhase is
            // nonzero.
            if (n == 0 && respawnTimer > 20.0f) {
                bool soulOut = false;
                for (const Ref<Worker>& w : workers)
                    if (w && w->soulPhase != 0) soulOut = true;
                if (!soulOut) respawnTimer = 20.0f;
            }
            // One soul in phase 3 moves on to phase 4 and shortens the wait to 5 s. The timer then
            // no longer exceeds 5, so other souls keep their phase for now.
            if (respawnTimer > 5.0f)
                for (const Ref<Worker>& w : workers)
                    if (w && w->soulPhase == 3) {
                        w->soulPhase = 4;
                        respawnTimer = 5.0f;
                        break;
                    }
            if (respawnTimer <= 0.0f) {
                ++workersToAdd;
                // At clan level 5 with n = 3, 3 + 1 < 5 starts another full wait; with n = 4 the
                // gap is filled and the timer rests at 0.
                respawnTimer = n + workersToAdd < clanLevel ? Config::Instance()->respawnworkertimefreq : 0.0f;
            }
        }
    }
    if (biome && biomeWorkersLeft > 0) {
        respawnTimer -= 0.1f;
        // The timer is not rewound here, so once it has run out each further call adds one dwarf
        // until biomeWorkersLeft reaches 0.
        if (respawnTimer <= 0.0f) {
            ++workersToAdd;
            --biomeWorkersLeft;
        }
        UpdateCountdownHud();
    }
    if (workersToAdd != 0) {
        for (int i = 0; i < workersToAdd; ++i) {
            // The tasks get 2, 3, 4 and so on, which keeps the arrivals of one batch apart.
            TaskManager::Instance()->AddTask(new TimerWorkerAddTask(static_cast<float>(i) + 2.0f));
            ++newWorkerCount;
        }
        workersToAdd = 0;
    }
}

// shownCountdown holds the seconds last shown, -1 for a hidden timer, so the HUD is told only when
// the whole second changes: 125.7 shows as 2 and 5.
void AIManager::UpdateCountdownHud() {
    Game* game = Game::PeekInstance();
    FastPanelDialog* hud = game ? game->hud.Get() : nullptr;
    if (respawnTimer <= 0.0f) {
        if (shownCountdown != -1) {
            if (hud) hud->UpdateCharTimer(-1, -1);
            shownCountdown = -1;
        }
        return;
    }
    const int seconds = static_cast<int>(respawnTimer);
    if (seconds == shownCountdown) return;
    if (hud) hud->UpdateCharTimer(seconds / 60, seconds % 60);
    shownCountdown = seconds;
}

void AIManager::OnClanLevelChanged(int oldLevel, int newLevel) {
    if (oldLevel == newLevel) return;
    const int n = CountClanWorkers() + newWorkerCount;
    // Going from level 3 to 5 with n = 4 adds min(2, 1) = 1; with n = 1 it adds 2, and the
    // countdown brings the rest.
    if (newLevel > n) workersToAdd = std::min(newLevel - oldLevel, newLevel - n);
}
