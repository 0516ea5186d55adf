/*
 * Loads a named sound through the global engine and starts or stops it on bool requests. The music
 * flag picks the path at every step: music plays by its stream handle, a sample through a channel
 * created anew by each Play.
 */
#include "framework/ui/engLayoutSound.h"

#include "framework/core/GlobalObjects.h"
#include "framework/core/TextConverter.h"

engLayoutSound::~engLayoutSound() {
    // The hooks of this class must run while it is still this class.
    Release();
}

bool engLayoutSound::OnLoad() {
    if (!g_Engine) return false;
    const std::wstring path = TextConverter::Instance()->Utf8ToWide(soundName.c_str());
    if (music) {
        stream = g_Engine->LoadMusic(path.c_str());
        return stream >= 0;
    }
    sample = g_Engine->LoadSound(path.c_str());
    return sample >= 0;
}

bool engLayoutSound::OnUnload() {
    // Stop comes first because it still needs the stream handle, which is released and reset to -1
    // below.
    Stop();
    if (!g_Engine) return true;
    if (music) {
        if (stream >= 0) g_Engine->ReleaseMusic(stream);
        stream = -1;
    } else {
        if (sample >= 0) g_Engine->ReleaseSound(sample);
        sample = -1;
    }
    return true;
}

void engLayoutSound::Play() {
    // A second call starts over: the old channel is stopped before its number is overwritten.
    Stop();
    if (!Load() || !g_Engine) return;
    if (music) {
        g_Engine->PlayMusic(stream, 0.0f, loop);
    } else {
        channel = g_Engine->CreateChannel(sample);
        g_Engine->PlayChannel(channel, 1.0f, 0);
    }
    playing = true;
}

void engLayoutSound::Stop() {
    if (!playing) return;
    if (g_Engine) {
        if (music) {
            g_Engine->StopMusic(stream);
        } else {
            g_Engine->StopChannel(channel);
            channel = -1;
        }
    }
    playing = false;
}

void engLayoutSound::OnUpdate(float /*dt*/) {
    // Music loops inside the engine; a sample's channel is started again.
    if (playing && loop && !music && g_Engine && !g_Engine->IsChannelPlaying(channel))
        g_Engine->PlayChannel(channel, 1.0f, 0);
}

bool engLayoutSound::OnRequest(const engLayoutRequest& request) {
    if (request.kind != engLayoutRequest::KIND_VALUE) return false;
    bool on = false;
    // A value that does not read as a bool changes nothing and leaves the request unhandled.
    if (!request.value.ToBool(on)) return false;
    if (on)
        Play();
    else
        Stop();
    return true;
}
