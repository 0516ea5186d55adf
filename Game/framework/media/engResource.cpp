/*
 * Gives file resources their renaming sequence, in which old data goes before Init judges the new
 * name, and reports an object's dynamic class.
 */
#include "framework/media/engResource.h"

#include <typeinfo>

#include "framework/core/TextConverter.h"

const void* engAbstractResource::GetClassId() const { return &typeid(*this); }

void engFileResource::SetFileName(const std::wstring& name) {
    Release();
    valid = false;
    fileName = name;
    Init();
}

void engFileResource::SetFileName(const std::string& utf8Name) {
    SetFileName(TextConverter::Instance()->Utf8ToWide(utf8Name.c_str()));
}
