/*
 * Makes test sounds in memory and lets tests drive the sound layer by hand. MakeSoundFile has
 * libsndfile encode a sine tone into a string, through callbacks that treat the string as a file.
 * LoopbackRig gives a system an output and a clock that share one time, which moves in Advance.
 * MemoryFile serves such bytes to streams, counting reads and closes and failing seeks on request.
 * Peak then measures what was mixed.
 */
#include "SoundTestKit.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace soundtest {

namespace {

struct Sink {
    std::string bytes;
    sf_count_t position = 0;
};

sf_count_t SinkLength(void* user) { return static_cast<sf_count_t>(static_cast<Sink*>(user)->bytes.size()); }

// A whence other than SEEK_CUR and SEEK_END counts from the start. Going before the start returns
// -1 and leaves the position alone; going past the end is allowed, and a later write fills the gap
// with zeros.
sf_count_t SinkSeek(sf_count_t offset, int whence, void* user) {
    auto* sink = static_cast<Sink*>(user);
    sf_count_t base = whence == SEEK_CUR ? sink->position
                      : whence == SEEK_END ? static_cast<sf_count_t>(sink->bytes.size())
                                           : 0;
    if (base + offset < 0) return -1;
    sink->position = base + offset;
    return sink->position;
}

sf_count_t SinkRead(void* buffer, sf_count_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const sf_count_t size = static_cast<sf_count_t>(sink->bytes.size());
    // A position past the end makes the remainder negative, and the max turns that into a read of
    // 0 bytes: size 10, position 12, count 4 gives min(4, -2) = -2, then 0.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - sink->position));
    std::memcpy(buffer, sink->bytes.data() + sink->position, static_cast<size_t>(n));
    sink->position += n;
    return n;
}

sf_count_t SinkWrite(const void* data, sf_count_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t end = static_cast<size_t>(sink->position + count);
    // Grows but does not shrink: rewriting 44 header bytes at the start of a 1000-byte file leaves
    // it at 1000.
    if (sink->bytes.size() < end) sink->bytes.resize(end);
    std::memcpy(&sink->bytes[static_cast<size_t>(sink->position)], data, static_cast<size_t>(count));
    sink->position += count;
    return count;
}

sf_count_t SinkTell(void* user) { return static_cast<Sink*>(user)->position; }

}  // namespace

// Returns an empty string when libsndfile refuses the format or writes too few frames.
std::string MakeSoundFile(Container container, const Tone& tone) {
    SF_VIRTUAL_IO io{SinkLength, SinkSeek, SinkRead, SinkWrite, SinkTell};
    Sink sink;
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.channels = tone.channels;
    info.samplerate = tone.rate;
    info.format = container == Container::Wav ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16)
                                              : (SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!file) return {};
    std::vector<short> pcm(tone.frames * static_cast<size_t>(tone.channels));
    // The sine's angle per frame, in radians: 441 Hz at 44100 Hz would take 100 frames for a full
    // turn.
    const double step = 2.0 * M_PI * tone.frequency / tone.rate;
    for (size_t i = 0; i < tone.frames; ++i)
        for (int c = 0; c < tone.channels; ++c)
            pcm[i * static_cast<size_t>(tone.channels) + static_cast<size_t>(c)] =
                static_cast<short>(std::lround(32767.0 * tone.amplitude * std::sin(step * static_cast<double>(i))));
    const sf_count_t written = sf_writef_short(file, pcm.data(), static_cast<sf_count_t>(tone.frames));
    // Must come before the bytes are used: closing writes out what the encoder still holds and
    // completes the header.
    sf_close(file);
    if (written != static_cast<sf_count_t>(tone.frames)) return {};
    return sink.bytes;
}

void LoopbackRig::Install(sound::SoundSystem& system) {
    // The factory and the clock capture copies of the rig's pointers, so Advance sees the output
    // they made and they see the time it sets.
    auto slot = output;
    system.SetOutputFactory([slot]() -> std::unique_ptr<sound::AudioOutput> {
        auto made = std::make_unique<sound::OpenALOutput>(sound::OpenALOutput::Mode::Loopback);
        *slot = made.get();
        return made;
    });
    auto clock = now;
    system.SetClock([clock] { return *clock; });
}

void LoopbackRig::Advance(uint32_t milliseconds, std::vector<int16_t>* mix) {
    // Frames come from the difference of two running totals, so fractions are not lost. At 44100
    // Hz, 16 ms are 705.6 frames: the first step mixes 705, the second 1411 - 705 = 706.
    const uint64_t before = *now * kRate / 1000;
    *now += milliseconds;
    const size_t frames = static_cast<size_t>(*now * kRate / 1000 - before);
    if (!*output) return;
    if (mix) {
        // Appends to what mix already holds, two interleaved values a frame. Without a mix the
        // same frames are rendered and dropped, so playback moves on alike.
        const size_t start = mix->size();
        mix->resize(start + 2 * frames);
        (*output)->Render(mix->data() + start, frames);
    } else {
        (*output)->Render(nullptr, frames);
    }
}

namespace {

MemoryFile* File(void* user) { return static_cast<MemoryFile*>(user); }

void FileClose(void* user) { ++File(user)->closes; }
uint64_t FileLength(void* user) { return File(user)->data.size(); }

size_t FileRead(void* buffer, size_t length, void* user) {
    MemoryFile* file = File(user);
    ++file->reads;
    // The subtraction is unsigned and needs a position no greater than the size; FileSeek keeps to
    // that by refusing offsets beyond the end. At the end the read returns 0.
    const size_t n = std::min(length, file->data.size() - file->position);
    std::memcpy(buffer, file->data.data() + file->position, n);
    file->position += n;
    return n;
}

bool FileSeek(uint64_t offset, void* user) {
    MemoryFile* file = File(user);
    if (file->failSeeks || offset > file->data.size()) return false;
    file->position = static_cast<size_t>(offset);
    return true;
}

}  // namespace

// The callbacks hold no state; the MemoryFile itself is passed to StreamCreate as the user
// pointer.
sound::StreamSource MemoryFile::Callbacks() {
    sound::StreamSource source;
    source.close = FileClose;
    source.length = FileLength;
    source.read = FileRead;
    source.seek = FileSeek;
    return source;
}

std::string WithoutItsLength(std::string ogg) {
    // The granule position: 8 bytes from byte 6 of the page.
    const size_t lastPage = ogg.rfind("OggS");
    if (lastPage == std::string::npos || lastPage + 14 > ogg.size()) return ogg;
    // All ones read as -1, which in Ogg means that no packet ends on the page, so the last page no
    // longer tells where the sound ends.
    for (size_t i = 6; i < 14; ++i) ogg[lastPage + i] = '\xFF';
    return ogg;
}

// Channel 0 is left and 1 is right in the interleaved stereo mix. An empty mix gives 0.
int Peak(const std::vector<int16_t>& mix, int channel) {
    int peak = 0;
    for (size_t i = static_cast<size_t>(channel); i < mix.size(); i += 2)
        peak = std::max(peak, std::abs(static_cast<int>(mix[i])));
    return peak;
}

}  // namespace soundtest
