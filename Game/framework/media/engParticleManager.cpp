/*
 * Turns effect names into parsed descriptions and lends out particle records from a shared free
 * list. A name is looked up by hash first, so its XML is parsed once; on a miss the new
 * description is appended and its index stored, which stays valid because no entry is removed
 * before destruction. Records circulate between TakeParticle and GiveBack, and a new block is
 * requested when the list runs dry.
 */
#include "framework/media/engParticleManager.h"

#include <new>

#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleSystem.h"

engParticleManager::engParticleManager() {
    // LoadEmitter joins folder and name directly, so the separator has to be there.
    if (folder.empty() || folder.back() != '/') folder += '/';
}

// Descriptions go first: deleting one releases the emitters still bound to it, which hand back
// their particles, so the blocks must outlive that step.
engParticleManager::~engParticleManager() {
    for (engParticleSystem* description : descriptions) delete description;
    for (engParticle* block : blocks) delete[] block;
}

int engParticleManager::FindEmitter(const char* name) const {
    auto it = nameIndex.find(HashStringBase<64>(name ? name : ""));
    return it == nameIndex.end() ? -1 : it->second;
}

int engParticleManager::LoadEmitter(const char* name) {
    std::string cut = name ? name : "";
    // The cut name is both lookup key and file name, so "fire.xml" and "fire" share one
    // description.
    const size_t xml = cut.find(".xml");
    if (xml != std::string::npos) cut.erase(xml);
    const int found = FindEmitter(cut.c_str());
    if (found >= 0) return found;
    const std::string path = folder + cut + ".xml";
    engXml document;
    if (!document.LoadFile(path) || !document.root) {
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_WARNING,
            "engParticleManager::LoadEmitter() Can't load emitter '" + path + "'"));
        return -1;
    }
    engParticleSystem* description = new engParticleSystem();
    description->LoadFromXml(document.root);
    if (description->Name.empty()) description->Name = cut;
    const int index = static_cast<int>(descriptions.size());
    descriptions.push_back(description);
    // Keyed by the requested name, not by the Name read from the XML, so that the next request
    // finds it.
    nameIndex[HashStringBase<64>(cut.c_str())] = index;
    return index;
}

engParticleEmitterRef* engParticleManager::CreateEmitter(const char* name) {
    const int index = LoadEmitter(name);
    return index < 0 ? nullptr : descriptions[static_cast<size_t>(index)]->CreateRef();
}

engParticleSystem* engParticleManager::GetDescription(int index) const {
    if (index < 0 || index >= GetDescriptionCount()) return nullptr;
    return descriptions[static_cast<size_t>(index)];
}

bool engParticleManager::AllocateBlock() {
    engParticle* block = new (std::nothrow) engParticle[BLOCK_SIZE];
    if (!block) return false;
    // Records are pushed in front: block[511] is handed out first and block[0] links to the former
    // head.
    for (int i = 0; i < BLOCK_SIZE; ++i) {
        block[i].next = freeList;
        freeList = &block[i];
    }
    freeParticles += BLOCK_SIZE;
    totalParticles += BLOCK_SIZE;
    blocks.push_back(block);
    return true;
}

engParticle* engParticleManager::TakeParticle() {
    if (!freeList && !AllocateBlock()) return nullptr;
    engParticle* particle = freeList;
    freeList = particle->next;
    particle->next = nullptr;
    --freeParticles;
    return particle;
}

void engParticleManager::GiveBack(engParticle* particle) {
    particle->next = freeList;
    freeList = particle;
    ++freeParticles;
}

bool StripSuffix(std::string& text, const std::string& suffix) {
    const size_t at = text.rfind(suffix);
    if (at == std::string::npos) return false;
    text.erase(at);
    return true;
}
