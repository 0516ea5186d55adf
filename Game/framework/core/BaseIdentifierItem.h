// The persistent 32-bit identifier of a world object, saved and loaded with
// it. Loaders keep a stored id and generate a new one when it is 0.
#pragma once

#include <cstdint>

class engFile;

class BaseIdentifierItem {
public:
    BaseIdentifierItem() : id(GenerateId()) {}
    explicit BaseIdentifierItem(uint32_t id_) : id(id_) {}
    virtual ~BaseIdentifierItem() = default;

    // Four bytes, little-endian; the stream's result.
    virtual bool WriteIdentifier(engFile& file);
    // A failed read leaves in id whatever the stream delivered.
    virtual bool ReadIdentifier(engFile& file);

    // 32 bytes drawn from the global generator, hashed (seed 5381, x 33).
    static uint32_t GenerateId();

    uint32_t id;
    // Set on the copy of an object that another peer owns.
    bool remote = false;
};
