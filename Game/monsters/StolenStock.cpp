/*
 * Picks the resources a thief may take and moves lists of resource indices to and from a save
 * stream. ReadIndexList reads back the layout WriteIndexList produces, so a change to one needs
 * the same change to the other.
 */
#include "monsters/StolenStock.h"

#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "framework/core/StreamHelpers.h"
#include "world/World.h"

std::vector<int32_t> StealableResources(const World& world) {
    std::vector<int32_t> candidates;
    for (const ResourceType& type : world.resources) {
        if (type.GetStockCount() <= 0) continue;
        if (type.properties.bits.Has(PROPERTY_TOTEM) || type.properties.bits.Has(PROPERTY_INFINITY_COUNT) ||
            type.properties.bits.Has(PROPERTY_MAGIC))
            continue;
        candidates.push_back(type.index);
    }
    return candidates;
}

void WriteIndexList(engFile& stream, const std::vector<int32_t>& values) {
    WriteInt32(stream, static_cast<int32_t>(values.size()));
    for (int32_t value : values) WriteInt32(stream, value);
}

bool ReadIndexList(engFile& stream, std::vector<int32_t>& out, std::string& why) {
    int32_t count = 0;
    // The count is checked against the bytes left before the list is made.
    if (!ReadRecordCount(stream, &count, 4)) {
        why = "count does not fit the record";
        return false;
    }
    // Filled apart from out and moved over once the last index is in, so a short stream leaves the
    // caller's old list whole. A count of 0 skips the loop and leaves out empty.
    std::vector<int32_t> stored(static_cast<size_t>(count));
    for (int32_t& index : stored)
        if (!ReadInt32(stream, &index)) {
            why = "short list";
            return false;
        }
    out = std::move(stored);
    return true;
}
