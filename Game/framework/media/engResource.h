// The two-stage life of every media and layout object: initialised (valid:
// it knows what it stands for) and later loaded (its engine-side data
// exists). File resources add the wide name of the file behind them.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/engObject.h"

class engAbstractResource : public engObject {
public:
    engAbstractResource() = default;
    engAbstractResource(const engAbstractResource&) = delete;
    engAbstractResource& operator=(const engAbstractResource&) = delete;
    ~engAbstractResource() override = default;

    virtual void Init() {}
    void Release() override {}
    // Identifies the dynamic class; compared for equality only.
    virtual const void* GetClassId() const;
    virtual bool Load() = 0;
    virtual void Unload() = 0;
    virtual bool IsLoaded() const { return loaded; }
    virtual void SetTag(int value) { tag = value; }
    virtual int GetTag() const { return tag; }

protected:
    // Free for the owner; the image manager releases images by tag.
    int32_t tag = -1;
    // Set by deriving classes at construction; never read here.
    int32_t flagWord = -1;
    bool loaded = false;
};

class engFileResource : public engAbstractResource {
public:
    // Release, forget validity, store the name, Init.
    virtual void SetFileName(const std::wstring& name);
    virtual void SetFileName(const std::string& utf8Name);
    const std::wstring& GetFileName() const { return fileName; }

protected:
    std::wstring fileName;
};
