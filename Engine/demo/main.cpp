// A window that runs the engine's frame loop: textured sprites drawn from a
// picture made in memory, and a short tone played at start and on Space.
// Escape or closing the window ends it; "--frames N" ends it after N frames.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IEngine.h"

namespace {

IEngine* g_engine = nullptr;
long g_framesLeft = -1;
long g_frame = 0;
int g_texture = IEngine::INVALID_HANDLE;
int g_tone = IEngine::INVALID_HANDLE;
const int kKeyEscape = 0x1B;
const int kKeySpace = 0x20;

void PutLe(std::vector<unsigned char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A quarter second of a 440 Hz tone as a 16-bit mono WAV file in the user
// folder; the engine loads sounds by path only.
std::wstring WriteTone() {
    const int rate = 22050;
    const int samples = rate / 4;
    std::vector<unsigned char> wav;
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    PutLe(wav, 36 + samples * 2, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);  // PCM
    PutLe(wav, 1, 2);  // mono
    PutLe(wav, rate, 4);
    PutLe(wav, rate * 2, 4);
    PutLe(wav, 2, 2);
    PutLe(wav, 16, 2);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    PutLe(wav, samples * 2, 4);
    for (int i = 0; i < samples; ++i) {
        const double fade = 1.0 - static_cast<double>(i) / samples;
        const double value = std::sin(2.0 * 3.14159265358979 * 440.0 * i / rate) * fade * 12000;
        PutLe(wav, static_cast<uint32_t>(static_cast<int16_t>(value)) & 0xFFFFu, 2);
    }
    std::wstring path = std::wstring(g_engine->GetString(IEngine::STRING_USER_FOLDER)) + L"demo_tone.wav";
    int file = g_engine->OpenFile(path.c_str(), IEngine::FILE_WRITE);
    if (file < 0) return L"";
    g_engine->WriteFile(file, wav.data(), 1, static_cast<int>(wav.size()));
    g_engine->CloseFile(file);
    return path;
}

// A 64x64 picture: a shaded stone block with a lighter rim.
int MakeTexture() {
    const int size = 64;
    int image = g_engine->CreateImage(size, size);
    if (image < 0) return IEngine::INVALID_HANDLE;
    auto* pixels = static_cast<uint32_t*>(g_engine->LockImage(image));
    if (pixels) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const bool rim = x < 4 || y < 4 || x >= size - 4 || y >= size - 4;
                const int noise = ((x * 7 + y * 13) ^ (x * y)) & 15;
                const int shade = (rim ? 170 : 110) + noise - y / 2;
                pixels[y * size + x] = 0xFF000000u | (static_cast<uint32_t>(shade + 20) << 16) |
                                       (static_cast<uint32_t>(shade + 10) << 8) |
                                       static_cast<uint32_t>(shade);
            }
    }
    g_engine->UnlockImage(image);
    int texture = g_engine->CreateTextureFromImage(image, 0);
    g_engine->DropImage(image);
    return texture;
}

void OnInit() {
    g_texture = MakeTexture();
    std::wstring tone = WriteTone();
    if (!tone.empty()) g_tone = g_engine->LoadSound(tone.c_str());
    if (g_tone >= 0) g_engine->PlaySound(g_tone);
}

void OnUpdate() {
    EngineEvent event;
    while (g_engine->PollEvent(&event)) {
        if (event.type != IEngine::EVENT_KEY || !(event.c & IEngine::KEY_FLAG_PRESSED)) continue;
        if (event.a == kKeyEscape) g_engine->Quit();
        if (event.a == kKeySpace && g_tone >= 0) g_engine->PlaySound(g_tone);
    }
    ++g_frame;
    if (g_framesLeft > 0 && --g_framesLeft == 0) g_engine->Quit();
}

void OnRender() {
    if (g_texture < 0) return;
    int width = 0, height = 0;
    g_engine->GetVideoMode(&width, &height, nullptr);
    g_engine->SetColor(255, 255, 255, 255);
    // A floor of blocks, and one block circling above it.
    for (int x = 0; x < width; x += 64) g_engine->DrawTexture(g_texture, x, height - 64, 0);
    const float t = static_cast<float>(g_frame) * 0.03f;
    g_engine->DrawTextureRotated(g_texture, width * 0.5f + std::cos(t) * 150.0f,
                                 height * 0.4f + std::sin(t) * 100.0f, t * 57.3f, 1.0f, 1.0f, 0);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0) g_framesLeft = std::atol(argv[i + 1]);

    g_engine = getEngineInterface(IEngine::VERSION);
    if (!g_engine) return 1;
    g_engine->SetString(IEngine::STRING_PRODUCT, L"Tolvane");
    g_engine->SetString(IEngine::STRING_CAPTION, L"Tolvane engine");
    g_engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    g_engine->SetCallback(IEngine::CALLBACK_INIT, OnInit);
    g_engine->SetCallback(IEngine::CALLBACK_UPDATE, OnUpdate);
    g_engine->SetCallback(IEngine::CALLBACK_RENDER, OnRender);
    g_engine->Init();
    g_engine->Run();
    std::puts("engine demo: loop ended");
    return 0;
}
