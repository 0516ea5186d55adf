// What the skeleton runtime asks of the program that uses it: textures for
// atlas pages and whole-file reads. The program sets them once at start; the
// defaults read the plain file system and leave pages without a texture.
#pragma once

namespace skel {

class AtlasPage;

struct ProgramHooks {
    // Gives the page a renderer object and, when it knows them, its width and
    // height in pixels. Leaving the renderer object null is a failure the
    // runtime tolerates: the page simply has no texture.
    void (*createAtlasPageTexture)(AtlasPage* page, const char* path) = nullptr;
    // Releases what createAtlasPageTexture put on the page.
    void (*disposeAtlasPageTexture)(AtlasPage* page) = nullptr;
    // Reads a whole file into a buffer from malloc (the runtime frees it with
    // free); null and *length = 0 when the file cannot be read in full.
    char* (*readFile)(const char* path, int* length) = nullptr;
};

// Hooks left null fall back to the defaults.
void SetProgramHooks(const ProgramHooks& hooks);
const ProgramHooks& GetProgramHooks();

// Reads through the program's file hook (or the default).
char* ReadFile(const char* path, int* length);

// Skeleton space is authored y-up; with this switch on, world transforms
// come out y-down, the way the screen counts.
void SetYDown(bool yDown);
bool IsYDown();

}  // namespace skel
