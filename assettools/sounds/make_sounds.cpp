// Synthesises the game's sound effects and its music loop and writes them
// through libsndfile: short effects as WAV or OGG/Vorbis, the music as a
// seamless OGG/Vorbis loop.
//   make_sounds <output folder>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Files.h"
#include "Noise.h"
#include "OggSerial.h"

namespace fs = std::filesystem;
using assets::Sequence;

namespace {

constexpr int kRate = 44100;
constexpr float kPi = 3.14159265f;
// Any fixed value will do; it only has to be the same in every build.
constexpr uint32_t kOggSerial = 0x546F6C76u;

// Mono or interleaved stereo samples, -1..1.
struct Sound {
    int channels = 1;
    std::vector<float> samples;
    size_t Frames() const { return samples.size() / channels; }
};

Sound Silence(float seconds, int channels = 1) {
    Sound s;
    s.channels = channels;
    s.samples.assign(static_cast<size_t>(seconds * kRate) * channels, 0.0f);
    return s;
}

float Time(size_t frame) { return static_cast<float>(frame) / kRate; }

// White noise from a fixed seed, one-pole low-passed by smooth (0 none .. 1).
class Noise {
public:
    Noise(uint32_t seed, float smooth) : random_(seed), smooth_(smooth) {}
    float Next() {
        last_ = last_ * smooth_ + random_.Uniform(-1, 1) * (1 - smooth_);
        return last_;
    }

private:
    Sequence random_;
    float smooth_;
    float last_ = 0;
};

// A plucked string (Karplus-Strong) added into the sound at a start time.
void Pluck(Sound& s, float start, float frequency, float gain, float pan, uint32_t seed,
           float damping = 0.996f) {
    const size_t period = std::max<size_t>(2, static_cast<size_t>(kRate / frequency));
    std::vector<float> ring(period);
    Sequence random(seed);
    for (float& v : ring) v = random.Uniform(-1, 1);
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t length = static_cast<size_t>(2.5f * kRate);
    const size_t attack = kRate / 500;  // 2 ms, so the start does not click
    for (size_t i = 0; i < length && first + i < s.Frames(); ++i) {
        const size_t k = i % period;
        const float value = ring[k] * std::min(1.0f, static_cast<float>(i) / attack);
        ring[k] = damping * 0.5f * (ring[k] + ring[(k + 1) % period]);
        if (s.channels == 1) {
            s.samples[first + i] += value * gain;
        } else {
            s.samples[(first + i) * 2] += value * gain * (1 - pan);
            s.samples[(first + i) * 2 + 1] += value * gain * pan;
        }
    }
}

// ---- Effects -------------------------------------------------------------------

// A short dry tick for buttons.
Sound Click() {
    Sound s = Silence(0.04f);
    Noise noise(7, 0.3f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        s.samples[i] = 0.5f * std::sin(2 * kPi * 1800 * t) * std::exp(-t / 0.006f) +
                       0.35f * noise.Next() * std::exp(-t / 0.002f);
    }
    return s;
}

// A pick biting into earth: a falling thump, a burst of dull noise, then a
// trickle of crumbs.
Sound Dig() {
    Sound s = Silence(0.45f);
    Noise dull(11, 0.85f);
    Noise crumbs(12, 0.5f);
    Sequence grains(13);
    std::vector<float> grainTimes;
    for (int i = 0; i < 14; ++i) grainTimes.push_back(grains.Uniform(0.05f, 0.35f));
    float phase = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        phase += 2 * kPi * (70 + 90 * std::exp(-t / 0.03f)) / kRate;
        float v = 0.7f * std::sin(phase) * std::exp(-t / 0.06f);
        v += 0.9f * dull.Next() * std::exp(-t / 0.07f);
        float grain = 0;
        for (float g : grainTimes)
            if (t >= g && t < g + 0.012f) grain += std::exp(-(t - g) / 0.003f);
        v += 0.25f * crumbs.Next() * grain;
        s.samples[i] = v;
    }
    return s;
}

// A pick in frozen earth: a short hard knock and a brittle crunch of ice
// splinters, brighter than in soft ground.
Sound DigFrozen() {
    Sound s = Silence(0.4f);
    Noise crunch(14, 0.25f);
    Sequence shards(15);
    std::vector<std::pair<float, float>> ticks;
    for (int i = 0; i < 18; ++i) ticks.push_back({shards.Uniform(0.01f, 0.25f), shards.Uniform(2200.0f, 5200.0f)});
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        float v = 0.6f * std::sin(2 * kPi * 180 * t) * std::exp(-t / 0.025f);
        v += 0.7f * crunch.Next() * std::exp(-t / 0.05f);
        for (const auto& tick : ticks)
            if (t >= tick.first && t < tick.first + 0.02f)
                v += 0.3f * std::sin(2 * kPi * tick.second * (t - tick.first)) * std::exp(-(t - tick.first) / 0.003f);
        s.samples[i] = v;
    }
    return s;
}

// A pick in baked desert earth: a dry crack and dust trickling away.
Sound DigDry() {
    Sound s = Silence(0.5f);
    Noise crack(16, 0.4f);
    Noise dust(17, 0.75f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        float v = 0.5f * std::sin(2 * kPi * (120 + 160 * std::exp(-t / 0.02f)) * t) * std::exp(-t / 0.04f);
        v += 0.8f * crack.Next() * std::exp(-t / 0.02f);
        v += 0.35f * dust.Next() * std::exp(-t / 0.18f) * (1 - std::exp(-t / 0.03f));
        s.samples[i] = v;
    }
    return s;
}

// Two hammer knocks on wood: a few damped partials over a click.
Sound Build() {
    Sound s = Silence(0.7f);
    Noise click(21, 0.2f);
    for (float start : {0.0f, 0.28f}) {
        const size_t first = static_cast<size_t>(start * kRate);
        for (size_t i = first; i < s.Frames(); ++i) {
            const float t = Time(i - first);
            float v = 0.45f * std::sin(2 * kPi * 210 * t) * std::exp(-t / 0.09f) +
                      0.3f * std::sin(2 * kPi * 540 * t) * std::exp(-t / 0.05f) +
                      0.15f * std::sin(2 * kPi * 1230 * t) * std::exp(-t / 0.02f) +
                      0.4f * click.Next() * std::exp(-t / 0.004f);
            s.samples[i] += v;
        }
    }
    return s;
}

// Two alternating tones, bright and urgent, with soft edges.
Sound Alarm() {
    Sound s = Silence(1.6f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const int note = static_cast<int>(t / 0.2f);
        const float local = t - note * 0.2f;
        const float frequency = note % 2 ? 660.0f : 880.0f;
        float v = 0;
        for (int h = 1; h <= 7; h += 2) v += std::sin(2 * kPi * frequency * h * t) / h;
        const float edge = std::min({local / 0.01f, (0.2f - local) / 0.01f, 1.0f});
        const float fade = std::min(1.0f, (1.6f - t) / 0.2f);
        s.samples[i] = 0.35f * v * edge * fade;
    }
    return s;
}

// ---- Music ---------------------------------------------------------------------

// Four chords, one a bar: their roots in Hz and whether each is minor.
struct Progression {
    float roots[4];
    bool minor[4];
};

// The voices a section plays, as bits.
enum Layer : unsigned {
    kPad = 1,       // the chord held, an octave above the root
    kBass = 2,      // the root plucked on beats one and three
    kWalk = 4,      // and the fifth on beat four, walking on to the next bar
    kMelody = 8,    // plucked eighth notes from the chord tones
    kArpeggio = 16, // the chord broken into soft eighth notes in the pad's range
    kBells = 32,    // a high counter-line of soft bells on beats one and three
};

// A run of bars with one chord progression, one melody phrase (its seed: a
// phrase that comes back sounds the same) and one set of voices. A sparse
// melody rests more often; a closing one ends on three held notes.
struct Section {
    int bars;
    int progression;  // index into ThemeStyle::progressions
    uint32_t phrase;
    unsigned layers;
    bool sparse;
    bool closing;
};

// The tempo, the progressions, the sections in order, and the seed of the
// plucked strings' noise.
struct ThemeStyle {
    float bpm;
    Progression progressions[2];
    std::vector<Section> sections;
    uint32_t pluckSeed;
};

// A soft bell in stereo: a sine with a faint inharmonic partial, cut off once
// it has died away.
void SoftBell(Sound& s, float start, float frequency, float gain, float pan, float decay) {
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t length = static_cast<size_t>(6 * decay * kRate);
    for (size_t i = 0; i < length && first + i < s.Frames(); ++i) {
        const float t = Time(i);
        const float v = gain * std::min(1.0f, t / 0.004f) * std::exp(-t / decay) *
                        (std::sin(2 * kPi * frequency * t) +
                         0.15f * std::sin(2 * kPi * frequency * 3.01f * t) * std::exp(-t / (decay * 0.3f)));
        s.samples[(first + i) * 2] += v * (1 - pan);
        s.samples[(first + i) * 2 + 1] += v * pan;
    }
}

// A calm loop of sections, one bar a chord: a pad on the chords, a plucked
// bass and melody, and per section a broken chord or bells over it. Sounds
// ringing past the end are folded back onto the start, so the loop joins
// without a click.
Sound Theme(const ThemeStyle& style) {
    const float kBeat = 60.0f / style.bpm;
    int totalBars = 0;
    for (const Section& section : style.sections) totalBars += section.bars;
    const float length = totalBars * 4 * kBeat;
    const size_t loopFrames = static_cast<size_t>(length * kRate);
    Sound s = Silence(length + 3.0f, 2);

    // The chord tones above the roots, in semitones.
    const int minor[] = {0, 3, 7}, major[] = {0, 4, 7};
    auto semitone = [](float f, int n) { return f * std::pow(2.0f, n / 12.0f); };

    int bar = 0;
    for (const Section& section : style.sections) {
        const Progression& progression = style.progressions[section.progression];
        Sequence melody(section.phrase);
        Sequence bells(section.phrase + 7777);
        for (int local = 0; local < section.bars; ++local, ++bar) {
            const float root = progression.roots[bar % 4];
            const int* chord = progression.minor[bar % 4] ? minor : major;
            const float start = bar * 4 * kBeat;
            // Pad: the three chord tones, an octave up, with slow attack and release.
            if (section.layers & kPad) {
                const size_t first = static_cast<size_t>(start * kRate);
                const size_t span = static_cast<size_t>((4 * kBeat + 0.6f) * kRate);
                for (int k = 0; k < 3; ++k) {
                    const float f = semitone(root * 2, chord[k]);
                    for (size_t i = 0; i < span && first + i < s.Frames(); ++i) {
                        const float t = Time(i);
                        const float envelope = std::min(t / 0.5f, 1.0f) *
                                               std::min(1.0f, std::max(0.0f, (4 * kBeat + 0.6f - t) / 0.6f));
                        const float v = 0.05f * envelope *
                                        (std::sin(2 * kPi * f * t) + 0.3f * std::sin(2 * kPi * 2 * f * t));
                        s.samples[(first + i) * 2] += v * (k == 0 ? 0.7f : 0.5f);
                        s.samples[(first + i) * 2 + 1] += v * (k == 2 ? 0.7f : 0.5f);
                    }
                }
            }
            if (section.layers & kBass) {
                Pluck(s, start, root / 2, 0.45f, 0.5f, style.pluckSeed + 100 + bar, 0.995f);
                Pluck(s, start + 2 * kBeat, root / 2, 0.35f, 0.5f, style.pluckSeed + 200 + bar, 0.995f);
            }
            if (section.layers & kWalk)
                Pluck(s, start + 3 * kBeat, semitone(root / 2, 7), 0.25f, 0.5f, style.pluckSeed + 900 + bar, 0.995f);
            // Melody: eighth notes from the chord tones, some left out; the
            // last bar of a closing phrase holds its notes on the beats.
            if (section.layers & kMelody) {
                const bool last = section.closing && local == section.bars - 1;
                for (int step = 0; step < 8; ++step) {
                    if (melody.Below(section.sparse ? 2 : 3) == 0) continue;
                    const int tone = chord[melody.Below(3)] + 12 * melody.Below(2);
                    const float pan = 0.3f + 0.4f * melody.Uniform(0, 1);
                    if (last && (step % 2 == 1 || step > 4)) continue;
                    Pluck(s, start + step * kBeat / 2, semitone(root * 4, tone), 0.22f, pan,
                          style.pluckSeed + 300 + bar * 8 + step);
                }
            }
            // A broken chord: root, third, fifth, octave and back, panned
            // from side to side.
            if (section.layers & kArpeggio) {
                static const int kOrder[8] = {0, 1, 2, 3, 2, 1, 0, 1};
                for (int step = 0; step < 8; ++step) {
                    const int index = kOrder[step];
                    const int tone = index == 3 ? 12 : chord[index];
                    Pluck(s, start + step * kBeat / 2, semitone(root * 2, tone), 0.1f, step % 2 ? 0.65f : 0.35f,
                          style.pluckSeed + 600 + bar * 8 + step, 0.993f);
                }
            }
            // Bells two octaves above the melody's root, on the chord tones.
            if (section.layers & kBells)
                for (int beat = 0; beat < 4; beat += 2)
                    SoftBell(s, start + beat * kBeat, semitone(root * 8, chord[bells.Below(3)]), 0.05f,
                             0.25f + 0.5f * bells.Uniform(0, 1), 0.6f);
        }
    }
    for (size_t i = loopFrames * 2; i < s.samples.size(); ++i) s.samples[i - loopFrames * 2] += s.samples[i];
    s.samples.resize(loopFrames * 2);
    return s;
}

// ---- Game event sounds ---------------------------------------------------------

// A decaying sine with two inharmonic partials, as a small bell or chime.
void Bell(Sound& s, float start, float frequency, float gain, float decay) {
    const size_t first = static_cast<size_t>(start * kRate);
    for (size_t i = first; i < s.Frames(); ++i) {
        const float t = Time(i - first);
        const float attack = std::min(1.0f, t / 0.003f);
        const float v = std::sin(2 * kPi * frequency * t) +
                        0.4f * std::sin(2 * kPi * frequency * 2.76f * t) * std::exp(-t / (decay * 0.4f)) +
                        0.2f * std::sin(2 * kPi * frequency * 5.4f * t) * std::exp(-t / (decay * 0.2f));
        s.samples[i] += gain * attack * v * std::exp(-t / decay);
    }
}

// Notes as (start, frequency) pairs on a bell.
Sound Chime(std::initializer_list<std::pair<float, float>> notes, float length, float decay) {
    Sound s = Silence(length);
    for (const auto& note : notes) Bell(s, note.first, note.second, 0.5f, decay);
    return s;
}

Sound Bonus() { return Chime({{0.0f, 784.0f}, {0.09f, 1175.0f}}, 0.8f, 0.18f); }
Sound Ready() { return Chime({{0.0f, 523.3f}, {0.12f, 659.3f}, {0.24f, 784.0f}}, 1.0f, 0.22f); }
Sound Event() { return Chime({{0.0f, 988.0f}, {0.0f, 1480.0f}}, 1.2f, 0.35f); }
Sound Quest() { return Chime({{0.0f, 587.3f}, {0.18f, 880.0f}}, 1.1f, 0.3f); }
Sound QuestDone() { return Chime({{0.0f, 523.3f}, {0.1f, 659.3f}, {0.2f, 784.0f}, {0.3f, 1046.5f}}, 1.6f, 0.4f); }

// A rising fanfare of fifths that lands on a held octave.
Sound LevelUp() {
    return Chime({{0.0f, 392.0f}, {0.08f, 587.3f}, {0.16f, 784.0f}, {0.26f, 1174.7f}, {0.26f, 1568.0f}}, 1.8f, 0.55f);
}

// Rising glassy partials over a breath of air.
Sound Magic() {
    Sound s = Silence(0.9f);
    for (int i = 0; i < 12; ++i) Bell(s, i * 0.05f, 900.0f * std::pow(2.0f, i / 8.0f), 0.18f, 0.12f);
    Noise air(42, 0.6f);
    for (size_t i = 0; i < s.Frames(); ++i) s.samples[i] += 0.08f * air.Next() * std::sin(kPi * Time(i) / 0.9f);
    return s;
}

// Metal pings at random times, as coins landing.
Sound Coins() {
    Sound s = Silence(0.7f);
    Sequence drops(51);
    for (int i = 0; i < 6; ++i) {
        const float start = drops.Uniform(0.0f, 0.35f);
        Bell(s, start, drops.Uniform(2600.0f, 4200.0f), 0.25f, 0.06f);
    }
    return s;
}

// The shop refusing a buy: two low, falling buzzes.
Sound MoneyFail() {
    Sound s = Silence(0.45f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        for (int k = 0; k < 2; ++k) {
            const float at = t - 0.2f * static_cast<float>(k);
            if (at < 0.0f || at > 0.18f) continue;
            const float f = (220.0f - 40.0f * static_cast<float>(k)) * (1.0f - 0.3f * at);
            const float edge = std::min(1.0f, at / 0.005f) * std::min(1.0f, (0.18f - at) / 0.02f);
            const float tone = std::sin(2 * kPi * f * at) + 0.4f * std::sin(6 * kPi * f * at);
            s.samples[i] += 0.35f * edge * tone;
        }
    }
    return s;
}

// Coins poured onto the counter: a quick run of pings falling in pitch.
Sound DropMoneyShop() {
    Sound s = Silence(0.8f);
    Sequence drops(67);
    for (int i = 0; i < 9; ++i) {
        const float start = 0.04f * static_cast<float>(i) + drops.Uniform(0.0f, 0.02f);
        Bell(s, start, drops.Uniform(3000.0f, 4400.0f) - 120.0f * static_cast<float>(i), 0.2f, 0.05f);
    }
    return s;
}

// A thing dropping into water: a bubble's falling tone over a short splash.
Sound Plop() {
    Sound s = Silence(0.4f);
    Noise splash(81, 0.5f);
    float phase = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float frequency = 900.0f * std::exp(-t / 0.05f) + 260.0f;
        phase += 2 * kPi * frequency / kRate;
        const float bubble = std::sin(phase) * std::exp(-t / 0.07f) * std::min(1.0f, t / 0.004f);
        s.samples[i] = 0.7f * bubble + 0.35f * splash.Next() * std::exp(-t / 0.04f);
    }
    return s;
}

// A pick tapped on rock to mark a dig: a dry knock and a short ring.
Sound SelectDig() {
    Sound s = Silence(0.35f);
    Noise knock(211, 0.3f);
    for (size_t i = 0; i < s.Frames(); ++i) s.samples[i] = 0.6f * knock.Next() * std::exp(-Time(i) / 0.012f);
    Bell(s, 0.004f, 1850.0f, 0.3f, 0.05f);
    return s;
}

// A pick in water: two bubbles' falling tones through a wet slap.
Sound WaterDig() {
    Sound s = Silence(0.6f);
    Noise slap(223, 0.6f);
    float phase = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float second = t > 0.16f ? t - 0.16f : 0.0f;
        const float frequency = t > 0.16f ? 700.0f * std::exp(-second / 0.06f) + 300.0f
                                          : 1100.0f * std::exp(-t / 0.04f) + 240.0f;
        phase += 2 * kPi * frequency / kRate;
        const float envelope = t > 0.16f ? 0.6f * std::exp(-second / 0.08f) : std::exp(-t / 0.06f);
        s.samples[i] = 0.6f * std::sin(phase) * envelope * std::min(1.0f, t / 0.003f) +
                       0.4f * slap.Next() * std::exp(-t / 0.05f);
    }
    return s;
}

// A soul rising: soft bells climbing a fifth at a time over a fading hum.
Sound GnomeSoul() {
    Sound s = Silence(1.6f);
    for (int i = 0; i < 6; ++i) Bell(s, i * 0.16f, 440.0f * std::pow(1.5f, i * 0.5f), 0.22f, 0.3f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        s.samples[i] += 0.12f * std::sin(2 * kPi * 220.0f * t) * std::sin(kPi * t / 1.6f);
    }
    return s;
}

// A heal settles on a dwarf: three soft rising bells over a warm hum.
Sound DwarfHeal() {
    Sound s = Silence(1.2f);
    for (int i = 0; i < 3; ++i) Bell(s, i * 0.12f, 523.0f * std::pow(1.25f, static_cast<float>(i)), 0.2f, 0.35f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        s.samples[i] += 0.08f * std::sin(2 * kPi * 262.0f * t) * std::sin(kPi * t / 1.2f);
    }
    return s;
}

// Breathing held under water: a dark swell of air in, a pause, air out.
Sound GnomeBreath() {
    Sound s = Silence(1.8f);
    Noise air(229, 0.9f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float in = t < 0.7f ? std::sin(kPi * t / 0.7f) : 0.0f;
        const float out = t > 0.9f ? 0.7f * std::sin(kPi * (t - 0.9f) / 0.9f) : 0.0f;
        s.samples[i] = 0.5f * air.Next() * (in + out);
    }
    return s;
}

// A sleeping dwarf's snore: a slow rasp drawn in, a soft whistle out.
Sound GnomeSleep() {
    Sound s = Silence(2.6f);
    Noise rasp(231, 0.7f);
    float phase = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float in = t < 1.1f ? std::sin(kPi * t / 1.1f) : 0.0f;
        const float out = t > 1.3f && t < 2.4f ? std::sin(kPi * (t - 1.3f) / 1.1f) : 0.0f;
        // The rasp flutters at the soft palate's rate.
        phase += 2 * kPi * 38.0f / kRate;
        const float flutter = 0.6f + 0.4f * std::sin(phase);
        s.samples[i] = 0.6f * rasp.Next() * in * flutter +
                       0.15f * std::sin(2 * kPi * (900 - 200 * (t - 1.3f)) * t) * out;
    }
    return s;
}

// Hammer blows on an anvil: a bright metallic ring over a hard click.
Sound RodadMetall() {
    Sound s = Silence(1.3f);
    Noise click(401, 0.1f);
    for (float start : {0.0f, 0.42f, 0.84f}) {
        const size_t first = static_cast<size_t>(start * kRate);
        for (size_t i = first; i < s.Frames(); ++i) {
            const float t = Time(i - first);
            s.samples[i] += 0.35f * std::sin(2 * kPi * 1480 * t) * std::exp(-t / 0.16f) +
                            0.25f * std::sin(2 * kPi * 2310 * t) * std::exp(-t / 0.09f) +
                            0.15f * std::sin(2 * kPi * 3970 * t) * std::exp(-t / 0.05f) +
                            0.5f * click.Next() * std::exp(-t / 0.003f);
        }
    }
    return s;
}

// Chopping on a board with a low sizzle underneath.
Sound RodadFood() {
    Sound s = Silence(1.2f);
    Noise sizzle(411, 0.05f);
    Noise chop(412, 0.6f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float beat = std::fmod(t, 0.24f);
        float v = 0.12f * sizzle.Next() * (0.7f + 0.3f * std::sin(2 * kPi * 7 * t));
        v += 0.6f * chop.Next() * std::exp(-beat / 0.015f);
        v += 0.2f * std::sin(2 * kPi * 180 * beat) * std::exp(-beat / 0.02f);
        s.samples[i] = v * std::min(1.0f, (1.2f - t) / 0.1f);
    }
    return s;
}

// A saw through a plank: strokes of rasping noise that rise and fall.
Sound RodadWood() {
    Sound s = Silence(1.2f);
    Noise rasp(421, 0.35f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float stroke = std::sin(kPi * std::fmod(t, 0.3f) / 0.3f);
        const float teeth = 0.6f + 0.4f * std::sin(2 * kPi * 95 * t);
        s.samples[i] = 0.55f * rasp.Next() * stroke * teeth;
    }
    return s;
}

// A line cast out: a thin whistle falling in pitch, then a soft plop.
Sound GnomeFishing() {
    Sound s = Silence(0.9f);
    Noise water(431, 0.4f);
    float phase = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float pitch = 1800.0f - 1200.0f * std::min(1.0f, t / 0.45f);
        phase += 2 * kPi * pitch / kRate;
        float v = 0.12f * std::sin(phase) * std::min(1.0f, t / 0.02f) * std::max(0.0f, 1.0f - t / 0.5f);
        const float drop = t - 0.55f;
        if (drop > 0.0f)
            v += (0.4f * std::sin(2 * kPi * (300.0f + 500.0f * drop) * drop) + 0.2f * water.Next()) *
                 std::exp(-drop / 0.06f);
        s.samples[i] = v;
    }
    return s;
}

// A fish pulled from the water: a splash, then the reel's quick clicks.
Sound GnomeCatchFish() {
    Sound s = Silence(1.0f);
    Noise splash(441, 0.7f);
    Noise click(442, 0.5f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        float v = 0.5f * splash.Next() * std::min(1.0f, t / 0.01f) * std::exp(-t / 0.12f);
        const float tick = std::fmod(t, 0.07f);
        if (t > 0.25f) v += 0.3f * click.Next() * std::exp(-tick / 0.004f) * std::max(0.0f, 1.0f - t);
        s.samples[i] = v;
    }
    return s;
}

// Shears at work: pairs of crisp snips over a woolly hush.
Sound Haircut() {
    Sound s = Silence(1.4f);
    Noise hush(451, 0.15f);
    Noise snip(452, 0.6f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float cut = std::fmod(t, 0.35f);
        const float second = cut - 0.09f;
        float v = 0.08f * hush.Next();
        v += 0.5f * snip.Next() * std::exp(-cut / 0.008f);
        if (second > 0.0f) v += 0.4f * snip.Next() * std::exp(-second / 0.008f);
        v += 0.15f * std::sin(2 * kPi * 3200 * cut) * std::exp(-cut / 0.01f);
        s.samples[i] = v * std::min(1.0f, (1.4f - t) / 0.1f);
    }
    return s;
}

// Three quick crunchy bites, each a short burst of dark noise.
Sound GnomeEat() {
    Sound s = Silence(0.9f);
    Noise crunch(331, 0.6f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float bite = std::fmod(t, 0.3f);
        const float envelope = std::min(1.0f, bite / 0.004f) * std::exp(-bite / 0.05f);
        s.samples[i] = 0.6f * crunch.Next() * envelope;
    }
    return s;
}

// Goods put down: a soft thud of a sack and two wooden knocks after it.
Sound GnomeCollect() {
    Sound s = Silence(0.5f);
    Noise sack(419, 0.85f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float thud = std::min(1.0f, t / 0.006f) * std::exp(-t / 0.06f);
        s.samples[i] = 0.6f * sack.Next() * thud;
        for (int k = 0; k < 2; ++k) {
            const float at = t - 0.14f - 0.11f * static_cast<float>(k);
            if (at < 0.0f) continue;
            s.samples[i] +=
                0.3f * std::sin(2 * kPi * (520.0f + 90.0f * static_cast<float>(k)) * at) * std::exp(-at / 0.03f);
        }
    }
    return s;
}

// A footstep: a filtered thump of the given darkness (noise smoothing)
// with a knock ringing at a pitch; the ground decides both.
Sound Footstep(uint32_t seed, float smoothing, float decay, float knock, float knockGain) {
    Sound s = Silence(0.22f);
    Noise ground(seed, smoothing);
    float phase = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        phase += 2 * kPi * knock / kRate;
        const float attack = std::min(1.0f, t / 0.003f);
        s.samples[i] = attack * (0.7f * ground.Next() * std::exp(-t / decay) +
                                 knockGain * std::sin(phase) * std::exp(-t / 0.02f));
    }
    return s;
}

// Soft earth: dark and short, hardly any knock.
Sound StepDirt() { return Footstep(301, 0.92f, 0.035f, 140.0f, 0.15f); }
// Rock: a bright click with a hard knock.
Sound StepStone() { return Footstep(307, 0.35f, 0.018f, 620.0f, 0.35f); }
// Snow: a long crunch of fine grains.
Sound StepSnow() {
    Sound s = Footstep(311, 0.15f, 0.06f, 0.0f, 0.0f);
    Noise grains(313, 0.05f);
    for (size_t i = 0; i < s.Frames(); ++i) s.samples[i] *= 0.6f + 0.4f * std::fabs(grains.Next());
    return s;
}
// Planks: a hollow knock that rings a little.
Sound StepWood() { return Footstep(317, 0.8f, 0.03f, 240.0f, 0.5f); }

// A stroke through water: a swell of wet noise with a bubble at its end.
Sound Swim() {
    Sound s = Silence(0.5f);
    Noise water(331, 0.85f);
    float phase = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float swell = std::sin(kPi * std::min(1.0f, t / 0.4f));
        const float late = t > 0.3f ? t - 0.3f : 0.0f;
        phase += 2 * kPi * (500.0f * std::exp(-late / 0.05f) + 300.0f) / kRate;
        const float bubble = t > 0.3f ? 0.3f * std::sin(phase) * std::exp(-late / 0.06f) : 0.0f;
        s.samples[i] = 0.6f * water.Next() * swell + bubble;
    }
    return s;
}

// The colony grows: three soft bells rising through a major chord.
Sound PopulationUp() {
    Sound s = Silence(1.2f);
    const float notes[3] = {523.25f, 659.25f, 783.99f};
    for (int i = 0; i < 3; ++i) Bell(s, i * 0.12f, notes[i], 0.3f, 0.35f);
    return s;
}

// A quick slot taking an item: a soft wooden knock and a short high tick.
Sound ItemMove() {
    Sound s = Silence(0.25f);
    Noise knock(167, 0.6f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        s.samples[i] = 0.6f * std::sin(2 * kPi * 320 * t) * std::exp(-t / 0.03f) +
                       0.3f * knock.Next() * std::exp(-t / 0.01f);
    }
    Bell(s, 0.03f, 1318.5f, 0.08f, 0.12f);
    return s;
}

// A dwarf let go from direct control: two falling notes.
Sound Release() {
    Sound s = Silence(0.6f);
    Bell(s, 0.0f, 783.99f, 0.22f, 0.3f);
    Bell(s, 0.1f, 523.25f, 0.3f, 0.3f);
    return s;
}

// Direct control taken: a rising sweep ending on a firm chord.
Sound TakeControl() {
    Sound s = Silence(0.7f);
    float phase = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float pitch = 220.0f + 440.0f * std::min(1.0f, t / 0.18f);
        phase += 2 * kPi * pitch / kRate;
        s.samples[i] = 0.35f * std::sin(phase) * std::exp(-t / 0.12f);
    }
    Bell(s, 0.16f, 659.25f, 0.3f, 0.3f);
    Bell(s, 0.16f, 880.0f, 0.3f, 0.2f);
    return s;
}

// Running water: a bright hiss over a darker rush, with a slow wobble and
// a few drips on top.
Sound WaterFall() {
    Sound s = Silence(3.0f);
    Noise hiss(131, 0.35f);
    Noise rush(137, 0.93f);
    Sequence drips(139);
    float phase = 0;
    float drip = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float wobble = 0.8f + 0.2f * std::sin(2 * kPi * 0.7f * t) * std::sin(2 * kPi * 1.3f * t + 0.5f);
        if (drips.Uniform(0, 1) < 6.0f / kRate) drip = 1.0f;
        drip *= 0.9994f;
        phase += 2 * kPi * (700.0f + 500.0f * drip) / kRate;
        const float fade = std::min(1.0f, t / 0.15f) * std::min(1.0f, (3.0f - t) / 0.6f);
        s.samples[i] = fade * (wobble * (0.35f * hiss.Next() + 1.2f * rush.Next()) + 0.12f * drip * std::sin(phase));
    }
    return s;
}

// A window opening: a soft swell of air under two quiet rising bell notes.
Sound WindowAppear() {
    Sound s = Silence(0.45f);
    Noise air(73, 0.92f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        s.samples[i] = 0.5f * air.Next() * std::sin(kPi * std::min(1.0f, t / 0.3f)) * std::exp(-t / 0.25f);
    }
    Bell(s, 0.02f, 659.3f, 0.18f, 0.12f);
    Bell(s, 0.09f, 987.8f, 0.14f, 0.14f);
    return s;
}

// Noise whose colour sweeps from dark to bright and back.
Sound Whoosh() {
    Sound s = Silence(0.5f);
    Sequence random(61);
    float last = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i) / 0.5f;
        const float smooth = 0.97f - 0.6f * std::sin(kPi * t);
        last = last * smooth + random.Uniform(-1, 1) * (1 - smooth);
        s.samples[i] = last * std::sin(kPi * t);
    }
    return s;
}

// An electric discharge: a harsh buzz at mains pitch torn by bursts of
// crackle, loud at the stroke and dying away.
Sound Tesla() {
    Sound s = Silence(0.5f);
    Noise crackle(91, 0.05f);
    Sequence bursts(92);
    float phase = 0;
    float burst = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        if (bursts.Uniform(0, 1) < 40.0f / kRate) burst = 1.0f;
        burst *= 0.9985f;
        phase += (118.0f + 9.0f * std::sin(2 * kPi * 13 * t)) / kRate;
        const float saw = 2.0f * (phase - std::floor(phase)) - 1.0f;
        const float envelope = std::min(1.0f, t / 0.01f) * std::exp(-t / 0.18f);
        s.samples[i] = envelope * (0.45f * saw + crackle.Next() * (0.4f + 0.8f * burst));
    }
    return s;
}

// Short bursts of light noise, as paper unrolled.
Sound Rustle() {
    Sound s = Silence(0.45f);
    Noise paper(71, 0.2f);
    Sequence bursts(72);
    std::vector<float> starts;
    for (int i = 0; i < 7; ++i) starts.push_back(bursts.Uniform(0.0f, 0.35f));
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        float envelope = 0;
        for (float b : starts)
            if (t >= b) envelope += std::exp(-(t - b) / 0.02f);
        s.samples[i] = paper.Next() * std::min(envelope, 1.5f);
    }
    return s;
}

// A page of the diary turned over: a dry paper sweep that rises and ends
// in a soft flap.
Sound PageTurn() {
    Sound s = Silence(0.4f);
    Noise paper(173, 0.35f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float sweep = std::sin(kPi * std::min(1.0f, t / 0.28f)) * (0.4f + 0.6f * t / 0.28f);
        const float flap = t >= 0.27f ? 1.2f * std::exp(-(t - 0.27f) / 0.03f) : 0.0f;
        s.samples[i] = paper.Next() * (t < 0.28f ? sweep : 0.0f) + paper.Next() * flap;
    }
    return s;
}

// A low, rough sawtooth with a wobble: something hostile close by.
Sound Growl() {
    Sound s = Silence(0.8f);
    Noise rasp(81, 0.7f);
    float phase = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        phase += (85.0f + 12.0f * std::sin(2 * kPi * 7 * t)) / kRate;
        const float saw = 2 * (phase - std::floor(phase)) - 1;
        const float envelope = std::min(1.0f, t / 0.05f) * std::min(1.0f, (0.8f - t) / 0.3f);
        s.samples[i] = envelope * (0.6f * saw + 0.5f * rasp.Next());
    }
    return s;
}

// Goblin chatter: four quick nasal syllables, each a buzzy tone gliding in
// pitch through a bright formant, with a breath of noise on its onset.
Sound GoblinSpeak() {
    Sound s = Silence(0.85f);
    Noise breath(91, 0.5f);
    const float starts[] = {0.0f, 0.17f, 0.36f, 0.58f};
    const float pitches[] = {310.0f, 390.0f, 280.0f, 350.0f};
    const float glides[] = {120.0f, -90.0f, 60.0f, -140.0f};
    float phase = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        float sample = 0;
        for (int k = 0; k < 4; ++k) {
            const float u = t - starts[k];
            const float length = k == 3 ? 0.22f : 0.13f;
            if (u < 0.0f || u > length) continue;
            phase += (pitches[k] + glides[k] * u / length) / kRate;
            const float buzz = 2.0f * (phase - std::floor(phase)) - 1.0f;
            const float formant = std::sin(2 * kPi * 1250.0f * u) * 0.5f + 0.5f;
            const float envelope = std::min(1.0f, u / 0.01f) * std::sin(kPi * u / length);
            sample += envelope * (0.5f * buzz * (0.4f + 0.6f * formant) + 0.25f * breath.Next() * std::exp(-u / 0.015f));
        }
        s.samples[i] = sample;
    }
    return s;
}

// A creaking hinge, then the thump of the leaf.
Sound Door() {
    Sound s = Silence(0.8f);
    float phase = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        if (t < 0.5f) {
            phase += (380.0f + 160.0f * t + 30.0f * std::sin(2 * kPi * 23 * t)) / kRate;
            const float pulse = std::pow(std::fabs(std::sin(kPi * phase)), 12.0f);
            s.samples[i] = 0.35f * pulse * std::sin(kPi * t / 0.5f);
        } else {
            const float u = t - 0.5f;
            s.samples[i] = 0.9f * std::sin(2 * kPi * 62 * u) * std::exp(-u / 0.06f);
        }
    }
    return s;
}

// Falling rock: a heavy thud under many grains; the variants differ by seed.
Sound Crash(uint32_t seed) {
    Sound s = Silence(1.0f);
    Noise body(seed, 0.9f);
    Noise grit(seed + 1, 0.4f);
    Sequence grains(seed + 2);
    std::vector<float> times;
    for (int i = 0; i < 30; ++i) times.push_back(grains.Uniform(0.0f, 0.7f));
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float thud =
            1.2f * body.Next() * std::exp(-t / 0.15f) + 0.6f * std::sin(2 * kPi * 48 * t) * std::exp(-t / 0.1f);
        float grain = 0;
        for (float g : times)
            if (t >= g && t < g + 0.02f) grain += std::exp(-(t - g) / 0.005f);
        s.samples[i] = thud + 0.3f * grit.Next() * grain;
    }
    return s;
}

// The ground shaking: a slow, swelling rumble under a few deep cracks.
Sound Earthquake() {
    Sound s = Silence(1.8f);
    Sequence random(131);
    Noise grit(137, 0.6f);
    std::vector<float> cracks;
    for (int i = 0; i < 5; ++i) cracks.push_back(random.Uniform(0.05f, 1.2f));
    float low = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        low = low * 0.995f + random.Uniform(-1, 1) * 0.005f;
        const float swell = std::sin(kPi * std::min(1.0f, t / 1.8f));
        float crack = 0;
        for (float c : cracks)
            if (t >= c && t < c + 0.12f) crack += std::exp(-(t - c) / 0.03f);
        s.samples[i] = 9.0f * low * swell + 0.4f * std::sin(2 * kPi * 38 * t) * swell + 0.35f * grit.Next() * crack;
    }
    return s;
}

// Dry bones knocking together: a few hollow clicks at random times.
Sound Rattle() {
    Sound s = Silence(0.5f);
    Sequence knocks(101);
    std::vector<std::pair<float, float>> clicks;
    for (int i = 0; i < 9; ++i) clicks.push_back({knocks.Uniform(0.0f, 0.4f), knocks.Uniform(700.0f, 1400.0f)});
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        float sum = 0;
        for (const auto& click : clicks)
            if (t >= click.first) sum += std::sin(2 * kPi * click.second * (t - click.first)) * std::exp(-(t - click.first) / 0.012f);
        s.samples[i] = 0.7f * sum;
    }
    return s;
}

// A monster stepping out of a wave portal: a falling, wavering hum under a
// puff of breathy noise.
Sound MonsterTeleport() {
    Sound s = Silence(0.7f);
    Sequence random(211);
    float phase = 0;
    float breath = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float frequency = 420.0f * std::exp(-t * 2.2f) + 90.0f + 12.0f * std::sin(2 * kPi * 9.0f * t);
        phase += 2 * kPi * frequency / kRate;
        breath = breath * 0.92f + random.Uniform(-1, 1) * 0.08f;
        const float envelope = std::min(1.0f, t / 0.03f) * std::exp(-t / 0.25f);
        s.samples[i] = envelope * (0.6f * std::sin(phase) + 0.25f * std::sin(2.01f * phase) + 1.6f * breath);
    }
    return s;
}

// A wave portal tearing open: a deep rumble that swells and fades, with a
// low drone beating against itself.
Sound MonsterPortal() {
    Sound s = Silence(2.0f);
    Sequence random(223);
    float rumble = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        rumble = rumble * 0.995f + random.Uniform(-1, 1) * 0.005f;
        const float drone = std::sin(2 * kPi * 55.0f * t) + 0.7f * std::sin(2 * kPi * 58.0f * t) +
                            0.3f * std::sin(2 * kPi * 110.0f * t);
        const float envelope = std::min(1.0f, t / 0.4f) * std::exp(-std::max(0.0f, t - 0.6f) / 0.5f);
        s.samples[i] = envelope * (0.45f * drone + 9.0f * rumble);
    }
    return s;
}

// An arrow into wood or flesh: a sharp tick and a short low thud.
Sound ArrowHit() {
    Sound s = Silence(0.35f);
    Noise tick(111, 0.1f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        s.samples[i] = 0.5f * tick.Next() * std::exp(-t / 0.006f) + 0.9f * std::sin(2 * kPi * 95 * t) * std::exp(-t / 0.05f);
    }
    return s;
}

// ---- Blows and shots --------------------------------------------------------------

// A blow landing on a body: a dull low knock with a soft slap.
Sound HitBodyBody() {
    Sound s = Silence(0.3f);
    Noise slap(131, 0.7f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        s.samples[i] = 0.8f * std::sin(2 * kPi * (80.0f - 60.0f * t) * t) * std::exp(-t / 0.06f) +
                       0.4f * slap.Next() * std::exp(-t / 0.02f);
    }
    return s;
}

// A blade cutting in: a short hiss before the knock.
Sound HitMetalBody() {
    Sound s = Silence(0.35f);
    Noise hiss(137, 0.05f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float swish = t < 0.08f ? std::sin(kPi * t / 0.08f) : 0.0f;
        const float u = std::max(0.0f, t - 0.06f);
        s.samples[i] = 0.35f * hiss.Next() * swish +
                       (t >= 0.06f ? 0.7f * std::sin(2 * kPi * 110 * u) * std::exp(-u / 0.05f) : 0.0f);
    }
    return s;
}

// Iron on bone or stone: bright partials that ring out.
Sound HitMetallMetall() {
    Sound s = Silence(0.9f);
    Noise strike(139, 0.1f);
    const float partials[] = {820.0f, 1390.0f, 2210.0f, 3170.0f};
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        float v = 0.3f * strike.Next() * std::exp(-t / 0.004f);
        for (size_t k = 0; k < std::size(partials); ++k)
            v += 0.25f * std::sin(2 * kPi * partials[k] * t) * std::exp(-t / (0.25f / (1.0f + k)));
        s.samples[i] = v;
    }
    return s;
}

// A bow string let go: a falling twang.
Sound BowTwang() {
    Sound s = Silence(0.4f);
    float phase = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        phase += (220.0f + 180.0f * std::exp(-t / 0.03f)) / kRate;
        s.samples[i] = 0.8f * (std::sin(2 * kPi * phase) + 0.3f * std::sin(6 * kPi * phase)) * std::exp(-t / 0.09f);
    }
    return s;
}

// A gun's crack: a sharp burst of noise over a low boom; heavier guns boom
// longer and lower.
Sound Shot(uint32_t seed, float boom, float length, float crack) {
    Sound s = Silence(length);
    Noise burst(seed, 0.2f);
    Noise tail(seed + 1, 0.85f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        s.samples[i] = 0.9f * burst.Next() * std::exp(-t / crack) +
                       0.7f * std::sin(2 * kPi * boom * t) * std::exp(-t / (length * 0.2f)) +
                       0.4f * tail.Next() * std::exp(-t / (length * 0.35f));
    }
    return s;
}
Sound PistolShot() { return Shot(151, 120.0f, 0.5f, 0.012f); }
Sound RifleShot() { return Shot(157, 85.0f, 0.8f, 0.018f); }
Sound HeavyRifleShot() { return Shot(163, 60.0f, 1.2f, 0.03f); }

// Two clicks of a breech and a slide between them.
Sound RifleReload() {
    Sound s = Silence(0.7f);
    Noise slide(167, 0.3f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        float v = 0.0f;
        for (float at : {0.05f, 0.5f}) {
            const float u = t - at;
            if (u >= 0.0f) v += 0.7f * std::sin(2 * kPi * 1800 * u) * std::exp(-u / 0.008f);
        }
        if (t > 0.15f && t < 0.4f) v += 0.25f * slide.Next() * std::sin(kPi * (t - 0.15f) / 0.25f);
        s.samples[i] = v;
    }
    return s;
}

// A hollow, wavering low voice.
Sound Moan() {
    Sound s = Silence(1.6f);
    Noise breath(121, 0.95f);
    float phase = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        phase += (140.0f - 25.0f * t + 6.0f * std::sin(2 * kPi * 5 * t)) / kRate;
        const float envelope = std::sin(kPi * t / 1.6f);
        s.samples[i] = envelope * (0.5f * std::sin(2 * kPi * phase) + 0.2f * std::sin(4 * kPi * phase) + 0.3f * breath.Next());
    }
    return s;
}

// ---- Menu sounds -----------------------------------------------------------------

// A big cog turning: ratchet clicks slowing down over a low rumble.
Sound MenuGear() {
    Sound s = Silence(0.9f);
    Noise rumble(151, 0.96f);
    Noise tick(153, 0.2f);
    std::vector<float> clicks;
    for (float t = 0.0f, gap = 0.045f; t < 0.75f; t += gap, gap *= 1.12f) clicks.push_back(t);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        float click = 0;
        for (float c : clicks)
            if (t >= c) click += std::sin(2 * kPi * 1300 * (t - c)) * std::exp(-(t - c) / 0.004f);
        const float body = std::min(1.0f, t / 0.05f) * std::exp(-t / 0.4f);
        s.samples[i] = 0.5f * click + 0.3f * tick.Next() * click * click + 0.9f * rumble.Next() * body;
    }
    return s;
}

// A wooden plate pressed in: a dull knock with a short ring of its frame.
Sound MenuButton() {
    Sound s = Silence(0.3f);
    Noise knock(161, 0.5f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        s.samples[i] = 0.8f * std::sin(2 * kPi * 180 * t) * std::exp(-t / 0.05f) +
                       0.25f * std::sin(2 * kPi * 740 * t) * std::exp(-t / 0.03f) +
                       0.4f * knock.Next() * std::exp(-t / 0.008f);
    }
    return s;
}

// The cave god waking: a deep rising drone of stone with a low rumble under it.
Sound GodWakeup() {
    Sound s = Silence(2.0f);
    Noise rumble(131, 0.9f);
    float phase = 0;
    float low = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        phase += (45.0f + 30.0f * t) / kRate;
        const float drone = std::sin(2 * kPi * phase) + 0.4f * std::sin(4 * kPi * phase);
        low += 0.02f * (rumble.Next() - low);
        const float envelope = std::min(1.0f, t / 0.6f) * std::min(1.0f, (2.0f - t) / 0.5f);
        s.samples[i] = envelope * (0.6f * drone + 2.5f * low);
    }
    return s;
}

// The god's fist on the ground: a heavy low thud with stones rolling after.
Sound HitGod() {
    Sound s = Crash(137);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        s.samples[i] += 1.4f * std::sin(2 * kPi * 32 * t) * std::exp(-t / 0.25f);
    }
    return s;
}

Sound Crash() { return Crash(91); }
Sound Crash0() { return Crash(94); }
Sound Crash1() { return Crash(97); }

// A loop made a second longer than its length, its last second folded onto
// its start so that the ends meet.
Sound FoldLoop(Sound s, float length) {
    const size_t loopFrames = static_cast<size_t>(length * kRate);
    const size_t fold = s.Frames() - loopFrames;
    for (size_t i = 0; i < fold; ++i) {
        const float w = static_cast<float>(i) / fold;
        s.samples[i] = s.samples[i] * w + s.samples[loopFrames + i] * (1 - w);
    }
    s.samples.resize(loopFrames);
    return s;
}

// Wind in a cave: slowly breathing dark noise, its end folded onto its
// start so that it loops.
Sound Wind() {
    constexpr float kLength = 6.0f;
    Sound s = Silence(kLength + 1.0f);
    Sequence random(101);
    float last = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float smooth = 0.985f + 0.01f * std::sin(2 * kPi * t / 3.0f);
        last = last * smooth + random.Uniform(-1, 1) * (1 - smooth);
        s.samples[i] = last * (0.6f + 0.4f * std::sin(2 * kPi * t / 2.0f + 1.0f));
    }
    return FoldLoop(std::move(s), kLength);
}

// A tornado's roar, looping: a low rumble under howling wind whose pitch
// wanders, with grit rattling through it.
Sound TornadoRoar() {
    constexpr float kLength = 4.0f;
    Sound s = Silence(kLength + 1.0f);
    Noise rumble(211, 0.995f);
    Sequence random(223);
    Sequence grit(227);
    float howl = 0;
    float rattle = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float smooth = 0.93f + 0.04f * std::sin(2 * kPi * t / 1.6f) + 0.02f * std::sin(2 * kPi * t / 0.7f);
        howl = howl * smooth + random.Uniform(-1, 1) * (1 - smooth);
        if (grit.Uniform(0, 1) < 40.0f / kRate) rattle = grit.Uniform(0.3f, 1.0f);
        rattle *= 0.995f;
        s.samples[i] = 3.0f * rumble.Next() + 1.4f * howl * (0.7f + 0.3f * std::sin(2 * kPi * t / 2.0f)) +
                       0.15f * rattle * grit.Uniform(-1, 1);
    }
    return FoldLoop(std::move(s), kLength);
}

// A lift's winch while the platform moves, looping: a steady motor hum with
// its overtone, a slow chain rattle and a soft creak of the cable.
Sound LiftWinch() {
    constexpr float kLength = 2.0f;
    Sound s = Silence(kLength + 1.0f);
    Noise hiss(431, 0.6f);
    Sequence links(433);
    float clank = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        // Ten links a second pass the gear.
        if (links.Uniform(0, 1) < 10.0f / kRate) clank = links.Uniform(0.5f, 1.0f);
        clank *= 0.9985f;
        const float hum = std::sin(2 * kPi * 92.0f * t) + 0.45f * std::sin(2 * kPi * 184.0f * t) +
                          0.2f * std::sin(2 * kPi * 276.0f * t + 0.3f);
        const float creak = 0.12f * std::sin(2 * kPi * (410.0f + 30.0f * std::sin(2 * kPi * t / 0.9f)) * t);
        s.samples[i] = 0.5f * hum * (0.85f + 0.15f * std::sin(2 * kPi * t / 0.5f)) + 0.25f * clank * hiss.Next() +
                       creak;
    }
    return FoldLoop(std::move(s), kLength);
}

// A trolley rolling on its rails, looping: a low rumble of iron wheels with
// a double clack at every rail joint and a thin squeal riding on top.
Sound TrolleyRoll() {
    constexpr float kLength = 2.0f;
    Sound s = Silence(kLength + 1.0f);
    Noise grit(457, 0.5f);
    float clack = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        // A joint every half second: front wheels, then back wheels.
        const float phase = std::fmod(t, 0.5f);
        if (std::fabs(phase) < 1.0f / kRate || std::fabs(phase - 0.12f) < 0.5f / kRate) clack = 1.0f;
        clack *= 0.997f;
        const float rumble = std::sin(2 * kPi * 55.0f * t) + 0.5f * std::sin(2 * kPi * 83.0f * t + 0.7f);
        const float squeal = 0.06f * std::sin(2 * kPi * (1250.0f + 40.0f * std::sin(2 * kPi * t / 0.7f)) * t);
        s.samples[i] = 0.35f * rumble * (0.8f + 0.2f * grit.Next()) + 0.5f * clack * grit.Next() + squeal;
    }
    return FoldLoop(std::move(s), kLength);
}

// ---- Weather and ambience ---------------------------------------------------------
// Loops: each is made a second longer than its length and its last second
// folded onto its start (FoldLoop), so that the ends meet.

// Rain on the ground: a steady hiss with single drops ticking through it;
// heavier rain is denser, darker and louder underneath.
Sound RainLoop(float dropsPerSecond, float body, uint32_t seed) {
    constexpr float kLength = 4.0f;
    Sound s = Silence(kLength + 1.0f);
    Noise hiss(seed, 0.35f);
    Noise rush(seed + 1, 0.93f);
    Sequence drops(seed + 2);
    std::vector<std::pair<float, float>> ticks;
    for (int i = 0; i < static_cast<int>(dropsPerSecond * (kLength + 1.0f)); ++i)
        ticks.push_back({drops.Uniform(0.0f, kLength + 1.0f), drops.Uniform(1800.0f, 4200.0f)});
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        float tick = 0;
        for (const auto& d : ticks)
            if (t >= d.first && t < d.first + 0.03f)
                tick += std::sin(2 * kPi * d.second * (t - d.first)) * std::exp(-(t - d.first) / 0.004f);
        s.samples[i] = 0.3f * hiss.Next() + body * rush.Next() + 0.25f * tick;
    }
    return FoldLoop(std::move(s), kLength);
}

Sound LightRain() { return RainLoop(18.0f, 0.4f, 201); }
Sound MediumRain() { return RainLoop(40.0f, 0.9f, 211); }
Sound StrongRain() { return RainLoop(90.0f, 1.6f, 221); }

// A fire burning, looping: a low breathing roar of flame with sharp pops
// and small crackles of burning wood through it.
Sound FireLoop() {
    constexpr float kLength = 4.0f;
    Sound s = Silence(kLength + 1.0f);
    Noise roar(241, 0.97f);
    Noise hiss(243, 0.3f);
    Sequence pops(247);
    std::vector<std::pair<float, float>> events;
    for (int i = 0; i < static_cast<int>(14 * (kLength + 1.0f)); ++i)
        events.push_back({pops.Uniform(0.0f, kLength + 1.0f), pops.Uniform(0.2f, 1.0f)});
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float breath = 0.7f + 0.3f * std::sin(2 * kPi * t / 1.3f) * std::sin(2 * kPi * t / 0.55f);
        float crackle = 0;
        for (const auto& e : events)
            if (t >= e.first && t < e.first + 0.025f) crackle += e.second * std::exp(-(t - e.first) / 0.004f);
        s.samples[i] = 2.2f * roar.Next() * breath + 0.12f * hiss.Next() * breath + 0.6f * crackle * hiss.Next();
    }
    return FoldLoop(std::move(s), kLength);
}

// Water dripping in a cave: sparse drops that ring and echo.
Sound CaveWater() {
    constexpr float kLength = 5.0f;
    Sound s = Silence(kLength + 1.0f);
    Sequence drops(231);
    Noise air(232, 0.98f);
    std::vector<std::pair<float, float>> plinks;
    for (int i = 0; i < 9; ++i) plinks.push_back({drops.Uniform(0.0f, kLength), drops.Uniform(900.0f, 1700.0f)});
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        float ring = 0;
        for (const auto& p : plinks)
            for (int echo = 0; echo < 3; ++echo) {
                const float start = p.first + echo * 0.11f;
                if (t < start) continue;
                const float u = t - start;
                // The pitch rises as the drop's bubble closes.
                ring += std::pow(0.45f, static_cast<float>(echo)) * std::sin(2 * kPi * p.second * (1 + 0.6f * u) * u) *
                        std::exp(-u / 0.05f);
            }
        s.samples[i] = 0.8f * ring + 0.15f * air.Next();
    }
    return FoldLoop(std::move(s), kLength);
}

// The rain spell's thunder: a bright crack, then a long rolling rumble.
Sound Thunder() {
    Sound s = Silence(3.0f);
    Noise crack(241, 0.05f);
    Noise rumble(242, 0.985f);
    Sequence rolls(243);
    std::vector<float> starts;
    for (int i = 0; i < 5; ++i) starts.push_back(rolls.Uniform(0.1f, 1.6f));
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        float roll = std::exp(-t / 0.9f);
        for (float r : starts)
            if (t >= r) roll += 0.5f * std::exp(-(t - r) / 0.35f);
        s.samples[i] = crack.Next() * std::exp(-t / 0.04f) + 3.0f * rumble.Next() * roll * std::min(1.0f, t / 0.05f);
    }
    return s;
}

// A closed room of rock: a deep breathing hum.
Sound AmbientCave() {
    constexpr float kLength = 6.0f;
    Sound s = Silence(kLength + 1.0f);
    Noise deep(251, 0.995f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        s.samples[i] = 2.0f * deep.Next() * (0.7f + 0.3f * std::sin(2 * kPi * t / 3.0f)) +
                       0.08f * std::sin(2 * kPi * 55.0f * t);
    }
    return FoldLoop(std::move(s), kLength);
}

// Meadow by day: a light breeze with birds calling now and then.
Sound AmbientNature() {
    constexpr float kLength = 8.0f;
    Sound s = Silence(kLength + 1.0f);
    Noise breeze(261, 0.97f);
    Sequence calls(262);
    struct Call {
        float start, pitch, length;
    };
    std::vector<Call> birds;
    for (int i = 0; i < 7; ++i)
        birds.push_back({calls.Uniform(0.0f, kLength), calls.Uniform(2200.0f, 3600.0f), calls.Uniform(0.08f, 0.2f)});
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        float song = 0;
        for (const Call& b : birds)
            for (int n = 0; n < 3; ++n) {
                const float start = b.start + n * (b.length + 0.05f);
                const float u = t - start;
                if (u < 0 || u > b.length) continue;
                // Each chirp sweeps down.
                song += std::sin(2 * kPi * b.pitch * (1 - 0.3f * u / b.length) * u) * std::sin(kPi * u / b.length);
            }
        s.samples[i] = 0.5f * breeze.Next() * (0.6f + 0.4f * std::sin(2 * kPi * t / 4.0f)) + 0.3f * song;
    }
    return FoldLoop(std::move(s), kLength);
}

// Night: crickets trilling in short bursts.
Sound AmbientNight() {
    constexpr float kLength = 6.0f;
    Sound s = Silence(kLength + 1.0f);
    Noise air(271, 0.99f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float chirp = std::fmod(t, 0.9f) < 0.35f ? 1.0f : 0.0f;
        const float pulse = std::max(0.0f, std::sin(2 * kPi * 32.0f * t));
        const float second = std::fmod(t + 0.4f, 1.3f) < 0.3f ? 0.6f : 0.0f;
        s.samples[i] = (chirp * pulse) * std::sin(2 * kPi * 4400.0f * t) +
                       second * std::max(0.0f, std::sin(2 * kPi * 27.0f * t)) * std::sin(2 * kPi * 3900.0f * t) +
                       0.6f * air.Next();
    }
    return FoldLoop(std::move(s), kLength);
}

// Wind over open ground; whistle sets how much it sings.
Sound WindLoop(float smoothBase, float whistle, float whistlePitch, uint32_t seed) {
    constexpr float kLength = 6.0f;
    Sound s = Silence(kLength + 1.0f);
    Sequence random(seed);
    float last = 0;
    float phase = 0;
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        const float gust = 0.5f + 0.5f * std::sin(2 * kPi * t / 3.0f + 0.7f);
        const float smooth = smoothBase + (0.995f - smoothBase) * (1 - gust);
        last = last * smooth + random.Uniform(-1, 1) * (1 - smooth);
        phase += 2 * kPi * whistlePitch * (1 + 0.15f * std::sin(2 * kPi * t / 2.0f)) / kRate;
        s.samples[i] = last * (0.5f + 0.5f * gust) + whistle * gust * std::sin(phase) * 0.02f;
    }
    return FoldLoop(std::move(s), kLength);
}

Sound AmbientDesert() { return WindLoop(0.9f, 0.3f, 620.0f, 281); }
Sound AmbientWinter() { return WindLoop(0.97f, 1.0f, 420.0f, 291); }

// Old halls underground: a low detuned drone.
Sound AmbientDungeons() {
    constexpr float kLength = 6.0f;
    Sound s = Silence(kLength + 1.0f);
    Noise air(301, 0.992f);
    for (size_t i = 0; i < s.Frames(); ++i) {
        const float t = Time(i);
        s.samples[i] = 0.35f * std::sin(2 * kPi * 65.0f * t) + 0.3f * std::sin(2 * kPi * 65.8f * t) +
                       0.12f * std::sin(2 * kPi * 97.5f * t) + 1.2f * air.Next();
    }
    return FoldLoop(std::move(s), kLength);
}

// ---- Writing -------------------------------------------------------------------

// Scales the peak to the given level, so no file clips and the effects sit
// at their intended loudness.
void Normalise(Sound& s, float peak) {
    float high = 0;
    for (float v : s.samples) high = std::max(high, std::fabs(v));
    if (high > 0)
        for (float& v : s.samples) v *= peak / high;
}

// A millisecond ramp at each end: a sample that starts or stops away from
// zero clicks when played.
void SoftenEdges(Sound& s) {
    const size_t ramp = std::min<size_t>(kRate / 1000, s.Frames() / 2);
    for (size_t i = 0; i < ramp; ++i) {
        const float gain = static_cast<float>(i) / ramp;
        for (int c = 0; c < s.channels; ++c) {
            s.samples[i * s.channels + c] *= gain;
            s.samples[(s.Frames() - 1 - i) * s.channels + c] *= gain;
        }
    }
}

enum class Format { Wav, Ogg };

bool Write(const fs::path& root, const std::string& name, Sound sound, Format format, float peak) {
    const bool ogg = format == Format::Ogg;
    const fs::path path = root / name;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    Normalise(sound, peak);
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = sound.channels;
    info.format = ogg ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "make_sounds: cannot create '%s': %s\n", path.c_str(),
                     sf_strerror(nullptr));
        return false;
    }
    if (ogg) {
        double quality = 0.4;
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    }
    // In pieces: the Vorbis encoder copies the first piece it is given onto
    // the stack, and a minute of music at once overflows it.
    constexpr size_t kPiece = size_t{1} << 20;
    bool written = true;
    for (size_t first = 0; written && first < sound.Frames(); first += kPiece) {
        const sf_count_t frames = static_cast<sf_count_t>(std::min(kPiece, sound.Frames() - first));
        written = sf_writef_float(file, sound.samples.data() + first * sound.channels, frames) == frames;
    }
    if (sf_close(file) != 0 || !written) {
        std::fprintf(stderr, "make_sounds: cannot write '%s'\n", path.c_str());
        return false;
    }
    return !ogg || assets::SetOggSerialOfFile(path.string(), kOggSerial);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds <output folder>\n");
        return 2;
    }
    const fs::path root = argv[1];
    if (!assets::MakeEmptyFolder(root)) return 1;
    struct Effect {
        const char* name;
        Sound (*make)();
        Format format;
        float peak;
    };
    const Effect effects[] = {
        {"sounds/click.wav", Click, Format::Wav, 0.6f},
        {"sounds/dig.ogg", Dig, Format::Ogg, 0.8f},
        {"sounds/build.ogg", Build, Format::Ogg, 0.8f},
        // Steady tones sound louder than bursts of the same peak.
        {"sounds/alarm.ogg", Alarm, Format::Ogg, 0.45f},
        {"sounds/bonus.ogg", Bonus, Format::Ogg, 0.5f},
        {"sounds/ready.ogg", Ready, Format::Ogg, 0.5f},
        {"sounds/event.ogg", Event, Format::Ogg, 0.5f},
        {"sounds/quest.ogg", Quest, Format::Ogg, 0.5f},
        {"sounds/quest_done.ogg", QuestDone, Format::Ogg, 0.5f},
        {"sounds/magic.ogg", Magic, Format::Ogg, 0.5f},
        {"sounds/coins.ogg", Coins, Format::Ogg, 0.6f},
        {"sounds/fly.ogg", Whoosh, Format::Ogg, 0.5f},
        {"sounds/paper.ogg", Rustle, Format::Ogg, 0.5f},
        {"sounds/growl.ogg", Growl, Format::Ogg, 0.7f},
        {"sounds/goblin_speak.ogg", GoblinSpeak, Format::Ogg, 0.6f},
        {"sounds/door.ogg", Door, Format::Ogg, 0.7f},
        {"sounds/plop.ogg", Plop, Format::Ogg, 0.6f},
        {"sounds/water_fall.ogg", WaterFall, Format::Ogg, 0.5f},
        // "crash" and its numbered variants.
        {"sounds/crash.ogg", Crash, Format::Ogg, 0.8f},
        {"sounds/crash0.ogg", Crash0, Format::Ogg, 0.8f},
        {"sounds/crash1.ogg", Crash1, Format::Ogg, 0.8f},
        {"sounds/rattle.ogg", Rattle, Format::Ogg, 0.6f},
        {"sounds/arrow_hit.ogg", ArrowHit, Format::Ogg, 0.7f},
        {"sounds/moan.ogg", Moan, Format::Ogg, 0.5f},
        {"sounds/thunder.ogg", Thunder, Format::Ogg, 0.9f},
        {"sounds/tesla.ogg", Tesla, Format::Ogg, 0.7f},
        {"sounds/menu_gear.ogg", MenuGear, Format::Ogg, 0.6f},
        {"sounds/menu_button.ogg", MenuButton, Format::Ogg, 0.6f},
        {"sounds/window_appear.ogg", WindowAppear, Format::Ogg, 0.4f},
        {"sounds/select_dig.ogg", SelectDig, Format::Ogg, 0.6f},
        {"sounds/water_dig.ogg", WaterDig, Format::Ogg, 0.6f},
        {"sounds/gnome_soul.ogg", GnomeSoul, Format::Ogg, 0.5f},
        {"sounds/dwarf_heal.ogg", DwarfHeal, Format::Ogg, 0.5f},
        {"sounds/gnome_breath.ogg", GnomeBreath, Format::Ogg, 0.4f},
        {"sounds/gnome_sleep.ogg", GnomeSleep, Format::Ogg, 0.35f},
        {"sounds/dig_frozen.ogg", DigFrozen, Format::Ogg, 0.75f},
        {"sounds/dig_dry.ogg", DigDry, Format::Ogg, 0.75f},
        {"sounds/gnome_eat.ogg", GnomeEat, Format::Ogg, 0.5f},
        {"sounds/gnome_collect.ogg", GnomeCollect, Format::Ogg, 0.5f},
        {"sounds/rodad_metall.ogg", RodadMetall, Format::Ogg, 0.5f},
        {"sounds/rodad_food.ogg", RodadFood, Format::Ogg, 0.5f},
        {"sounds/rodad_wood.ogg", RodadWood, Format::Ogg, 0.5f},
        {"sounds/gnome_fishing.ogg", GnomeFishing, Format::Ogg, 0.5f},
        {"sounds/gnome_catch_fish.ogg", GnomeCatchFish, Format::Ogg, 0.55f},
        {"sounds/haircut.ogg", Haircut, Format::Ogg, 0.5f},
        {"sounds/gnome_step_dirt.ogg", StepDirt, Format::Ogg, 0.4f},
        {"sounds/gnome_step_stone.ogg", StepStone, Format::Ogg, 0.4f},
        {"sounds/gnome_step_snow.ogg", StepSnow, Format::Ogg, 0.4f},
        {"sounds/gnome_step_wood.ogg", StepWood, Format::Ogg, 0.4f},
        {"sounds/gnome_swim.ogg", Swim, Format::Ogg, 0.4f},
        {"sounds/population_up.ogg", PopulationUp, Format::Ogg, 0.5f},
        {"sounds/item_move.ogg", ItemMove, Format::Ogg, 0.5f},
        {"sounds/release.ogg", Release, Format::Ogg, 0.5f},
        {"sounds/take_control.ogg", TakeControl, Format::Ogg, 0.55f},
        {"sounds/hit_body_body.ogg", HitBodyBody, Format::Ogg, 0.7f},
        {"sounds/hit_metal_body.ogg", HitMetalBody, Format::Ogg, 0.7f},
        {"sounds/hit_metall_metall.ogg", HitMetallMetall, Format::Ogg, 0.6f},
        {"sounds/bow.ogg", BowTwang, Format::Ogg, 0.6f},
        {"sounds/elevator.ogg", LiftWinch, Format::Ogg, 0.45f},
        {"sounds/trolley.ogg", TrolleyRoll, Format::Ogg, 0.45f},
        {"sounds/pistol_shot.ogg", PistolShot, Format::Ogg, 0.8f},
        {"sounds/rifle_shot.ogg", RifleShot, Format::Ogg, 0.85f},
        {"sounds/heavy_rifle_shot.ogg", HeavyRifleShot, Format::Ogg, 0.9f},
        {"sounds/rifle_reload.ogg", RifleReload, Format::Ogg, 0.5f},
        {"sounds/earthquake.ogg", Earthquake, Format::Ogg, 0.9f},
        {"sounds/god_wakeup.ogg", GodWakeup, Format::Ogg, 0.8f},
        {"sounds/hit_god.ogg", HitGod, Format::Ogg, 0.9f},
        {"sounds/monster_teleport.ogg", MonsterTeleport, Format::Ogg, 0.6f},
        {"sounds/monster_portal.ogg", MonsterPortal, Format::Ogg, 0.8f},
        {"sounds/level_up.ogg", LevelUp, Format::Ogg, 0.5f},
        {"sounds/money_fail.ogg", MoneyFail, Format::Ogg, 0.6f},
        {"sounds/drop_money_shop.ogg", DropMoneyShop, Format::Ogg, 0.6f},
        {"sounds/page_turn.ogg", PageTurn, Format::Ogg, 0.5f},
    };
    bool ok = true;
    for (const Effect& effect : effects) {
        Sound sound = effect.make();
        SoftenEdges(sound);
        ok = ok && Write(root, effect.name, std::move(sound), effect.format, effect.peak);
    }
    // The loop's ends meet each other, so they are left as they are.
    // The day: Am F C G, and F G Am E in between; a theme, its answer, the
    // middle part with bells and a quiet turn without melody, the theme
    // again in full, a sparse interlude, and the answer leading back to the
    // start. 28 bars at 96 beats a minute: 70 s.
    const ThemeStyle day{96.0f,
                         {{{110.0f, 87.31f, 130.81f, 98.0f}, {true, false, false, false}},
                          {{87.31f, 98.0f, 110.0f, 82.41f}, {false, false, true, false}}},
                         {{4, 0, 31, kPad | kBass | kMelody, false, false},
                          {4, 0, 32, kPad | kBass | kMelody | kArpeggio, false, true},
                          {4, 1, 33, kPad | kBass | kWalk | kMelody | kBells, false, false},
                          {4, 1, 34, kPad | kArpeggio | kBells, false, false},
                          {4, 0, 31, kPad | kBass | kWalk | kMelody | kArpeggio, false, false},
                          {4, 0, 35, kPad | kMelody | kArpeggio, true, false},
                          {4, 0, 32, kPad | kBass | kMelody, false, true}},
                         0};
    // The night: Gm Em A Dm, and Bb F Gm A in between, slower and with more
    // rests. 20 bars at 72 beats a minute: 66.7 s.
    const ThemeStyle night{72.0f,
                           {{{98.0f, 82.41f, 110.0f, 73.42f}, {true, true, false, true}},
                            {{116.54f, 87.31f, 98.0f, 110.0f}, {false, false, true, false}}},
                           {{4, 0, 37, kPad | kBass | kMelody, true, false},
                            {4, 0, 38, kPad | kBass | kMelody | kBells, true, true},
                            {4, 1, 39, kPad | kBass | kMelody | kArpeggio, true, false},
                            {4, 1, 40, kPad | kArpeggio | kBells, false, false},
                            {4, 0, 37, kPad | kBass | kMelody, true, true}},
                           1000};
    const ThemeStyle menu{84.0f,
                          {{{130.81f, 98.0f, 110.0f, 87.31f}, {false, false, true, false}}, {}},
                          {{8, 0, 43, kPad | kBass | kMelody, false, false}},
                          2000};
    ok = ok && Write(root, "music/theme.ogg", Theme(day), Format::Ogg, 0.8f);
    ok = ok && Write(root, "music/night.ogg", Theme(night), Format::Ogg, 0.8f);
    ok = ok && Write(root, "music/menu.ogg", Theme(menu), Format::Ogg, 0.8f);
    ok = ok && Write(root, "sounds/wind.ogg", Wind(), Format::Ogg, 0.5f);
    ok = ok && Write(root, "sounds/rain_light.ogg", LightRain(), Format::Ogg, 0.35f);
    ok = ok && Write(root, "sounds/rain_medium.ogg", MediumRain(), Format::Ogg, 0.45f);
    ok = ok && Write(root, "sounds/rain_strong.ogg", StrongRain(), Format::Ogg, 0.55f);
    ok = ok && Write(root, "sounds/cave_water.ogg", CaveWater(), Format::Ogg, 0.5f);
    ok = ok && Write(root, "sounds/amb_cave.ogg", AmbientCave(), Format::Ogg, 0.4f);
    ok = ok && Write(root, "sounds/amb_nature.ogg", AmbientNature(), Format::Ogg, 0.4f);
    ok = ok && Write(root, "sounds/amb_night.ogg", AmbientNight(), Format::Ogg, 0.3f);
    ok = ok && Write(root, "sounds/amb_desert.ogg", AmbientDesert(), Format::Ogg, 0.4f);
    ok = ok && Write(root, "sounds/amb_winter.ogg", AmbientWinter(), Format::Ogg, 0.45f);
    ok = ok && Write(root, "sounds/amb_dungeons.ogg", AmbientDungeons(), Format::Ogg, 0.35f);
    ok = ok && Write(root, "sounds/tornado.ogg", TornadoRoar(), Format::Ogg, 0.6f);
    ok = ok && Write(root, "sounds/fire.ogg", FireLoop(), Format::Ogg, 0.5f);
    return ok ? 0 : 1;
}
