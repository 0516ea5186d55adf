// The particle manager: loads each effect file once and keeps its
// description for the rest of the run, creates running emitters, and owns
// the particle records, pooled in blocks of 512 on a free list so that
// emission and death never touch the heap after warm-up.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "framework/core/DrawHelper.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class engParticleSystem;
class engParticleEmitterRef;

// One particle; on the manager's free list or on one emitter's list.
struct engParticle {
    int32_t life = 0;  // steps left
    float rotation = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    float direction = 0.0f;  // degrees
    // The cosine the direction was last worked out from; not a number when
    // the direction was set otherwise.
    float directionCosine = std::numeric_limits<float>::quiet_NaN();
    float fall = 0.0f;
    float motionRandomness = 0.0f;
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    int32_t alpha = 0;
    float sizeX = 0.0f;
    float sizeY = 0.0f;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    float weight = 0.0f;
    float spin = 0.0f;
    float age = 0.0f;  // fraction of life
    float ageStep = 0.0f;
    int32_t frame = 0;
    int32_t frameTimer = 0;
    QuadVertices quad;
    // The rotation the quad was last built at, with its cosine and sine.
    float quadRotation = std::numeric_limits<float>::quiet_NaN();
    float quadCos = 0.0f;
    float quadSin = 0.0f;
    int32_t drawAlpha = 0;
    engParticle* next = nullptr;
};

class engParticleManager : public ReferenceCount, public IInstance<engParticleManager> {
public:
    static constexpr int BLOCK_SIZE = 512;

    engParticleManager();
    ~engParticleManager() override;
    engParticleManager(const engParticleManager&) = delete;
    engParticleManager& operator=(const engParticleManager&) = delete;

    // The description index, reading "<folder><name>.xml" the first time;
    // -1 when the file cannot be read (tried again next time).
    int LoadEmitter(const char* name);
    // An already loaded description; -1 when none.
    int FindEmitter(const char* name) const;
    // A running emitter of the effect, owned by the caller; null when the
    // effect cannot be loaded.
    engParticleEmitterRef* CreateEmitter(const char* name);
    // Adds 512 free particles; false when the heap gives none.
    bool AllocateBlock();

    // A record off the free list (a new block when it is empty); null when
    // no memory is left.
    engParticle* TakeParticle();
    void GiveBack(engParticle* particle);

    engParticleSystem* GetDescription(int index) const;
    int GetDescriptionCount() const { return static_cast<int>(descriptions.size()); }

    std::string folder = "gfx/particles/";
    // Multiplies emission rates and random point counts; 1 for the whole run.
    float density = 1.0f;
    int32_t totalParticles = 0;
    int32_t freeParticles = 0;

private:
    std::vector<engParticleSystem*> descriptions;
    std::map<HashStringBase<64>, int> nameIndex;
    // Blocks are never freed: emitters may still hold their records.
    std::vector<engParticle*> blocks;
    engParticle* freeList = nullptr;
};

// Cuts text at the last occurrence of suffix (it and what follows); false
// when it does not occur.
bool StripSuffix(std::string& text, const std::string& suffix);
