/*
 * Reads the sound bindings from the data file and writes their sounds into the block types. Load
 * runs from the constructor and sorts the bindings by kind through AddBinding; ApplyToBlocks then
 * needs a current World with its block types and their parents in place. Bindings are tried in
 * file order, so an earlier one takes precedence over a later one of the same kind.
 */
#include "data/SoundBinder.h"

#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

// Names are tried before properties, but either one is enough. The parent counts like the type
// itself, so a binding for a parent reaches its children too.
bool Matches(const SoundBinding& binding, uint32_t own, uint32_t parentHash, const BlockType& type) {
    for (uint32_t hash : binding.blockHashes)
        if (hash == own || hash == parentHash) return true;
    for (int32_t id : binding.propertyIds) {
        // An id from this limit on is no property and is not looked up in the bits.
        if (id >= PROPERTY_ID_COUNT) continue;
        if (type.properties.bits.Has(id) || (type.parent && type.parent->properties.bits.Has(id))) return true;
    }
    return false;
}

}  // namespace

SoundBinder::SoundBinder() { Load(); }

void SoundBinder::Load() {
    engXml document;
    if (!document.LoadFile(FILE_NAME)) return;
    // The file's order of reading, not of the kinds.
    static const struct {
        const char* path;
        int kind;
    } paths[] = {{"hit/bind", SOUND_HIT},
                 {"break/bind", SOUND_BREAK},
                 {"open/bind", SOUND_OPEN},
                 {"close/bind", SOUND_CLOSE},
                 {"build/bind", SOUND_BUILD}};
    for (const auto& path : paths)
        for (engXmlNode element = document.root.FindElement(path.path); element; element = element.NextSiblingElement())
            AddBinding(element, path.kind);
}

void SoundBinder::AddBinding(const engXmlNode& element, int kind) {
    if (kind < 0 || kind >= SOUND_EVENT_COUNT) return;
    SoundBinding binding;
    binding.sound = Sounds::Instance()->GetSound(ReadAttributeString(element, "sound", "").c_str());
    // Block names are split as written: blanks around a name stay part of it.
    std::string blocks = ReadAttributeString(element, "blocks", "");
    // Lowered before hashing, as the comparison with the type's name sees only hashes.
    StringToLower(blocks);
    std::vector<std::string> names;
    SplitString(blocks, ',', names, 0, false);
    for (const std::string& name : names) binding.blockHashes.push_back(HashStringBase<32>(name).hash);
    for (const std::string& word : ReadAttributeList(element, "props", ','))
        binding.propertyIds.push_back(PropertyIdByName(HashStringBase<32>(word)));
    bindings[kind].push_back(binding);
}

void SoundBinder::ApplyToBlocks() {
    if (!CurrentWorld) return;
    for (BlockType* type : CurrentWorld->blockTypes) {
        if (!type) continue;
        const uint32_t own = type->name.hash;
        const uint32_t parentHash = type->parent ? type->parent->name.hash : 0;
        for (int kind = 0; kind < SOUND_EVENT_COUNT; ++kind) {
            for (const SoundBinding& binding : bindings[kind]) {
                if (!Matches(binding, own, parentHash, *type)) continue;
                // The first match ends the search even when its sound is null, so such a binding
                // leaves the type silent for this kind. A kind without any match keeps the sound
                // the type already has.
                type->sounds[kind] = binding.sound;
                break;
            }
        }
    }
}
