// What the dwarf's other pieces give, in their least form until their own
// work lands; each answer is the one that changes nothing.
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"

// --- Update and dispatch ---------------------------------------------
// The job handlers: until their work lands a frame of the job does nothing.
void Worker::DoHaircutTask(float dt) { (void)dt; }
void Worker::DoCarryAnimalTask(float dt) { (void)dt; }
void Worker::DoReleaseTask(float dt) { (void)dt; }
void Worker::DoFishingTask(float dt) { (void)dt; }

// --- The dwarf's other pieces ----------------------------------------
void Worker::DropCarried() {}
void Worker::PutToolAway() {}
