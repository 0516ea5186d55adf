// What raiders take from the colony and carry in their saved records: the
// stocks a thief may take a unit of, and the counted list of resource
// indices their records hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class World;
class engFile;

// The colony resources with a stock above 0 and none of "totem",
// "infinity_count" and "magic", in the resource table's order.
std::vector<int32_t> StealableResources(const World& world);

// An int32 count, then the indices as int32.
void WriteIndexList(engFile& stream, const std::vector<int32_t>& values);
// An int32 count, checked against the bytes left, then that many int32
// indices. On failure out is left alone and why names the fault.
bool ReadIndexList(engFile& stream, std::vector<int32_t>& out, std::string& why);
