/*
 * Keeps the program's callbacks and the y-down switch in plain globals shared by the whole
 * runtime. SetProgramHooks fills each missing callback with a default, so callers can use the
 * table without null checks, and ReadFile passes file requests to whichever reader is set.
 */
#include "skeleton/Hooks.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "skeleton/Atlas.h"

namespace skel {
namespace {

void NoPageTexture(AtlasPage*, const char*) {}
void NoPageDispose(AtlasPage*) {}

char* ReadPlainFile(const char* path, int* length) {
    *length = 0;
    FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    char* buffer = nullptr;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    // The upper limit keeps the size within the int that reports it.
    if (size >= 0 && size < INT_MAX && std::fseek(file, 0, SEEK_SET) == 0) {
        // An empty file still gets one byte, because malloc(0) may return null and would look like
        // a failed read. It comes back as a buffer with length 0.
        buffer = static_cast<char*>(std::malloc(size > 0 ? size : 1));
        // A short read drops the buffer, so a caller does not get part of a file.
        if (buffer && std::fread(buffer, 1, size, file) != static_cast<size_t>(size)) {
            std::free(buffer);
            buffer = nullptr;
        }
    }
    std::fclose(file);
    if (buffer) *length = static_cast<int>(size);
    return buffer;
}

ProgramHooks Defaults() {
    ProgramHooks hooks;
    hooks.createAtlasPageTexture = NoPageTexture;
    hooks.disposeAtlasPageTexture = NoPageDispose;
    hooks.readFile = ReadPlainFile;
    return hooks;
}

ProgramHooks g_hooks = Defaults();
bool g_yDown = false;

}  // namespace

void SetProgramHooks(const ProgramHooks& hooks) {
    const ProgramHooks defaults = Defaults();
    // Each hook falls back on its own, and passing a default-constructed ProgramHooks restores all
    // three defaults.
    g_hooks.createAtlasPageTexture =
        hooks.createAtlasPageTexture ? hooks.createAtlasPageTexture : defaults.createAtlasPageTexture;
    g_hooks.disposeAtlasPageTexture =
        hooks.disposeAtlasPageTexture ? hooks.disposeAtlasPageTexture : defaults.disposeAtlasPageTexture;
    g_hooks.readFile = hooks.readFile ? hooks.readFile : defaults.readFile;
}

const ProgramHooks& GetProgramHooks() { return g_hooks; }

char* ReadFile(const char* path, int* length) {
    int ignored = 0;
    // Hooks can write the length without checking the pointer, even when the caller passes null.
    if (!length) length = &ignored;
    *length = 0;
    if (!path) return nullptr;
    return g_hooks.readFile(path, length);
}

void SetYDown(bool yDown) { g_yDown = yDown; }
bool IsYDown() { return g_yDown; }

}  // namespace skel
