// Deferred rebuilds of a World's static light tree. Water may put out many
// lamps in one frame; each change of the records only marks the tree stale,
// and the first light query afterwards rebuilds it once. A removal moves a
// record to another index, so no query may walk a stale tree: readers take
// the root through StaticLightRoot, and the tree's own queries flush first.
#pragma once

class World;
struct QuadTreeNode;

void MarkStaticLightsChanged(const World& world);
bool StaticLightsStale(const World& world);
// Rebuilds the tree when it is stale; World::RebuildStaticLights rebuilds it
// at once and clears the mark.
void FlushStaticLights(World& world);
QuadTreeNode* StaticLightRoot(World& world);
// A World that goes takes its mark with it.
void ForgetStaticLights(const World& world);
