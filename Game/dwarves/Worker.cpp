#include "dwarves/Worker.h"

#include "creatures/PathMan.h"
#include "creatures/Wish.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "objects/DynamicEntity.h"
#include "framework/media/SpineAnimationEntity.h"
#include "objects/FlyAwayer.h"
#include "session/Sounds.h"

Worker::Worker(World* world_, bool mostDerived, const std::string& typeName)
    : Battle(world_, typeName), DLight(1, 1.0f, TBaseColor3<int>(255, 255, 255)), pathMan(new PathMan(this)) {
    (void)mostDerived;
}

Worker::~Worker() {
    // The bubbles refer to the dwarf's wishes: they go before anything else.
    wishBubbles.clear();
}

bool Worker::IsDead() { return dead && soulPhase == 0; }
