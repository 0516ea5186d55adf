// Heap allocations made while counting: game_bench replaces the global
// operator new once, in AllocationCounter.cpp, and every benchmark that
// reports allocations counts through it.
#pragma once

namespace benchalloc {

// Starts counting from zero.
void Start();
// Stops counting; the allocations since Start.
long Stop();

}  // namespace benchalloc
