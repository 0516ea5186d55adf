/*
 * Implements the mixer on OpenAL, with one device and one context that Open makes current and that
 * later AL calls act on. While device_ is null, before Open succeeds and after Close, operations
 * do nothing or return a failure value. In device mode the library plays through the default
 * output by itself; in loopback mode sound is mixed only as Render asks for it. OpenAL holds an
 * error until it is read, so methods that report success clear it before their call and test it
 * after.
 */
#include "sound/OpenALOutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace sound {

namespace {

constexpr float kHalfPi = 1.57079632679f;
constexpr float kStereoSpread = 0.52359877559f;  // the library's default: 30 degrees

// Enough sources for every channel the engine can hold; the library grants
// what it can.
constexpr ALCint kMonoSources = 2048;
constexpr ALCint kStereoSources = 256;

ALCdevice* Device(void* device) { return static_cast<ALCdevice*>(device); }

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Without a sound device the output libraries would print their own
// diagnostics on the terminal. The game says in its log that it runs
// silent; the libraries keep quiet unless the user asked them to talk.
void QuietenSoundLibraries() {
    // Read by OpenAL Soft when its first device is opened.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // OpenAL Soft loads the ALSA library on its own; the same instance gets
    // a handler that drops its messages. It stays loaded, so the handler
    // holds for the life of the process.
    static const bool done = [] {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        // Looked up at run time, so a machine without ALSA still works: a missing library or
        // symbol just leaves the handler unset. The static's initializer runs once per process,
        // however many devices are opened.
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return true;
        auto setHandler =
            reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (setHandler) setHandler(IgnoreAlsaMessage);
        return true;
    }();
    (void)done;
}

}  // namespace

OpenALOutput::OpenALOutput(Mode mode) : mode_(mode) {}

OpenALOutput::~OpenALOutput() { Close(); }

// An output that is already open refuses a second Open and keeps its device. The device and
// context members are set only once everything has succeeded, so a failure leaves the output
// closed.
bool OpenALOutput::Open(int frequency) {
    if (device_ || frequency <= 0) return false;
    ALCdevice* device = nullptr;
    if (mode_ == Mode::Loopback) {
        // Loopback is an extension of OpenAL Soft, so its functions are fetched by name, and a
        // library that lacks one of the three cannot open in this mode.
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        render_ = alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
        if (!open || !supported || !render_) return false;
        device = open(nullptr);
        // Must agree with the attributes below and with Render, which counts two 16-bit samples to
        // a frame.
        if (device && !supported(device, frequency, ALC_STEREO_SOFT, ALC_SHORT_SOFT)) {
            alcCloseDevice(device);
            device = nullptr;
        }
    } else {
        QuietenSoundLibraries();
        device = alcOpenDevice(nullptr);
    }
    if (!device) return false;

    const ALCint attributes[] = {ALC_FREQUENCY, frequency,
                                 ALC_MONO_SOURCES, kMonoSources,
                                 ALC_STEREO_SOURCES, kStereoSources,
                                 ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 0};
    // The format attributes are for loopback devices only.
    const ALCint* used = attributes;
    // Holds the first three pairs, six values, and the terminating zero. The copy relies on the
    // format pairs coming last in the list above.
    ALCint deviceAttributes[7];
    if (mode_ == Mode::Device) {
        std::copy(attributes, attributes + 6, deviceAttributes);
        deviceAttributes[6] = 0;
        used = deviceAttributes;
    }
    ALCcontext* context = alcCreateContext(device, used);
    // A context that was created but cannot be made current is destroyed first, since OpenAL does
    // not close a device that still has contexts.
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    device_ = device;
    context_ = context;
    frequency_ = frequency;
    // Extension queries need a current context, so this waits until here. The answer decides
    // whether SetPan can move stereo sources.
    stereoAngles_ = alIsExtensionPresent("AL_EXT_STEREO_ANGLES") == AL_TRUE;
    alGetError();
    return true;
}

void OpenALOutput::Close() {
    if (!device_) return;
    // A context should not be destroyed while current, so it is released first, but only if it is
    // this output's own. The device goes last, after its context.
    if (alcGetCurrentContext() == static_cast<ALCcontext*>(context_)) alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(Device(device_));
    device_ = nullptr;
    context_ = nullptr;
    render_ = nullptr;
    frequency_ = 0;
}

std::string OpenALOutput::Describe() const {
    if (!device_) return {};
    const ALchar* renderer = alGetString(AL_RENDERER);
    const ALchar* version = alGetString(AL_VERSION);
    const ALCchar* name = alcGetString(Device(device_), ALC_DEVICE_SPECIFIER);
    alGetError();
    std::string text = renderer ? renderer : "OpenAL";
    // OpenAL Soft gives "1.1 ALSOFT 1.22.2": the interface's version, then
    // the library's own.
    if (version) {
        std::string numbers = version;
        // The marker is 7 characters long, so "1.1 ALSOFT 1.22.2" is cut to "1.22.2". A version
        // without it is kept whole.
        const size_t own = numbers.find("ALSOFT ");
        if (own != std::string::npos) numbers = numbers.substr(own + 7);
        text += " " + numbers;
    }
    if (name && *name) text += std::string(", device \"") + name + "\"";
    return text;
}

void OpenALOutput::Halt() {
    if (!device_) return;
    auto pause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(
        alcGetProcAddress(Device(device_), "alcDevicePauseSOFT"));
    // A loopback device needs no pausing, as it produces sound only when Render is called.
    if (pause && mode_ == Mode::Device) pause(Device(device_));
}

// With a null out the mixer still advances by frameCount frames and the samples are dropped.
bool OpenALOutput::Render(int16_t* out, size_t frameCount) {
    if (!device_ || mode_ != Mode::Loopback || !render_) return false;
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(render_);
    // Room for 1024 stereo frames, which is why each step is capped at that: 2500 frames are
    // rendered as 1024, 1024 and 452.
    int16_t scratch[2 * 1024];
    while (frameCount > 0) {
        const size_t step = std::min<size_t>(frameCount, 1024);
        render(Device(device_), out ? out : scratch, static_cast<ALCsizei>(step));
        if (out) out += 2 * step;
        frameCount -= step;
    }
    return true;
}

uint32_t OpenALOutput::NewBuffer() {
    if (!device_) return 0;
    ALuint buffer = 0;
    // Clears an older error, which would otherwise be taken for a failure of the call that
    // follows.
    alGetError();
    alGenBuffers(1, &buffer);
    return alGetError() == AL_NO_ERROR ? buffer : 0;
}

bool OpenALOutput::FillBuffer(uint32_t buffer, const int16_t* frames, size_t frameCount,
                              int channels, int rate) {
    if (!device_ || (channels != 1 && channels != 2) || rate <= 0) return false;
    const size_t bytes = frameCount * static_cast<size_t>(channels) * sizeof(int16_t);
    // ALsizei is a signed 32-bit type, so a larger byte count would not survive the cast. Stereo
    // frames take 4 bytes, which allows 536870911 of them.
    if (bytes > 0x7FFFFFFF) return false;
    alGetError();
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, frames,
                 static_cast<ALsizei>(bytes), rate);
    return alGetError() == AL_NO_ERROR;
}

// OpenAL refuses to delete a buffer that a source still holds, so detach it or take it from the
// queue first.
void OpenALOutput::DeleteBuffer(uint32_t buffer) {
    if (!device_ || buffer == 0) return;
    ALuint id = buffer;
    alDeleteBuffers(1, &id);
    alGetError();
}

uint32_t OpenALOutput::NewSource() {
    if (!device_) return 0;
    ALuint source = 0;
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return 0;
    // Sources are placed relative to the listener only to pan them; the
    // distance never attenuates.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    // One unit straight ahead of the listener, the same place SetPan gives a mono source at pan 0.
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, -1.0f);
    return source;
}

void OpenALOutput::DeleteSource(uint32_t source) {
    if (!device_ || source == 0) return;
    ALuint id = source;
    // The order matters: OpenAL rejects a buffer change on a playing source, and detaching
    // releases the buffers so that they can be deleted afterwards.
    alSourceStop(id);
    alSourcei(id, AL_BUFFER, 0);
    alDeleteSources(1, &id);
    alGetError();
}

// OpenAL accepts the change only on a source that is neither playing nor paused, so stop it first.
// A refusal is not reported to the caller.
void OpenALOutput::Attach(uint32_t source, uint32_t buffer) {
    if (!device_) return;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alGetError();
}

// False also when the buffer's format differs from those already queued, since OpenAL wants one
// format throughout a queue.
bool OpenALOutput::Enqueue(uint32_t source, uint32_t buffer) {
    if (!device_) return false;
    ALuint id = buffer;
    alGetError();
    alSourceQueueBuffers(source, 1, &id);
    return alGetError() == AL_NO_ERROR;
}

size_t OpenALOutput::TakeProcessed(uint32_t source, uint32_t* buffers, size_t max) {
    if (!device_ || max == 0) return 0;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // A negative count is raised to zero before the cast, where it would become huge.
    size_t count = std::min(static_cast<size_t>(std::max(processed, 0)), max);
    size_t taken = 0;
    for (; taken < count; ++taken) {
        ALuint id = 0;
        // Taken one at a time, so that if a call fails, the ids already stored and the returned
        // count still agree.
        alSourceUnqueueBuffers(source, 1, &id);
        if (alGetError() != AL_NO_ERROR) break;
        buffers[taken] = id;
    }
    return taken;
}

void OpenALOutput::Play(uint32_t source) {
    if (device_) alSourcePlay(source);
}

void OpenALOutput::Pause(uint32_t source) {
    if (device_) alSourcePause(source);
}

void OpenALOutput::Stop(uint32_t source) {
    if (device_) alSourceStop(source);
}

void OpenALOutput::Rewind(uint32_t source) {
    if (device_) alSourceRewind(source);
}

SourceState OpenALOutput::State(uint32_t source) {
    if (!device_) return SourceState::Stopped;
    // Preset so that a query that writes nothing reads as stopped, the same answer as a closed
    // output gives.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    switch (state) {
        case AL_INITIAL: return SourceState::Initial;
        case AL_PLAYING: return SourceState::Playing;
        case AL_PAUSED: return SourceState::Paused;
        default: return SourceState::Stopped;
    }
}

size_t OpenALOutput::Offset(uint32_t source) {
    if (!device_) return 0;
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    return offset > 0 ? static_cast<size_t>(offset) : 0;
}

void OpenALOutput::SetOffset(uint32_t source, size_t frame) {
    if (!device_) return;
    // Capped to what a signed 32-bit ALint can hold.
    alSourcei(source, AL_SAMPLE_OFFSET, static_cast<ALint>(std::min<size_t>(frame, 0x7FFFFFFF)));
    alGetError();
}

void OpenALOutput::SetGain(uint32_t source, float gain) {
    if (!device_) return;
    // Negative, infinite and NaN gains all become silence, so OpenAL is never handed a value
    // outside its range.
    alSourcef(source, AL_GAIN, std::isfinite(gain) && gain > 0.0f ? gain : 0.0f);
}

void OpenALOutput::SetPan(uint32_t source, float pan, int channels) {
    if (!device_) return;
    pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    if (channels == 1) {
        const float angle = pan * kHalfPi;
        // Moves the source along a half circle in front of the listener, always one unit away. Pan
        // 1 gives (1, 0, 0), fully right; pan -0.5 is 45 degrees to the left, about (-0.71, 0,
        // -0.71).
        alSource3f(source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
    } else if (stereoAngles_) {
        // Angles count anticlockwise: positive is left. Both channels move
        // towards the side, meeting there at full pan.
        const float side = pan >= 0.0f ? -kHalfPi : kHalfPi;
        const float amount = std::fabs(pan);
        // Slides each channel from its default angle towards the side in proportion to the pan. In
        // degrees, pan 0 leaves 30 and -30, pan 0.5 gives -30 and -60, and pan 1 puts both at -90.
        // At pan 0 the chosen side has no effect, as the amount is zero.
        const ALfloat angles[2] = {kStereoSpread + (side - kStereoSpread) * amount,
                                   -kStereoSpread + (side + kStereoSpread) * amount};
        alSourcefv(source, AL_STEREO_ANGLES, angles);
    }
    alGetError();
}

}  // namespace sound
