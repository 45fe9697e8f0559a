#include "DemoSignal.h"

#include <cmath>

namespace BrisvaneHost
{
namespace
{
    constexpr double twoPi = 6.283185307179586476925;
    constexpr double beatSeconds = 0.5;             // 120 BPM
    constexpr double noteSeconds = 2 * beatSeconds; // one bass note and chord per two beats
    constexpr double hatSeconds = beatSeconds / 2;  // eighth notes

    // A minor, F, C, G: the bass root and the three chord notes (MIDI numbers).
    constexpr int progression[4][4] = { { 33, 57, 60, 64 }, { 29, 53, 57, 60 }, { 36, 60, 64, 67 }, { 31, 55, 59, 62 } };

    double midiToHz (int note) noexcept
    {
        return 440.0 * std::pow (2.0, (note - 69) / 12.0);
    }

    /** White noise in -1..1 from the frame index alone (a 32-bit integer hash), so that any
        block split gives the same samples. */
    double noiseAt (juce::int64 index) noexcept
    {
        auto x = (juce::uint32) ((juce::uint64) index * 2654435761ull) ^ 0x9e3779b9u;
        x ^= x >> 16;
        x *= 0x7feb352du;
        x ^= x >> 15;
        x *= 0x846ca68bu;
        x ^= x >> 16;
        return (double) x / 2147483647.5 - 1.0;
    }
} // namespace

void DemoSignal::frame (juce::int64 index, float& left, float& right) const noexcept
{
    const double t = (double) index / rate;

    // Bass: a root note with two harmonics and an exponential decay, restruck every note.
    const auto noteIndex = (juce::int64) std::floor (t / noteSeconds);
    const auto& chord = progression[noteIndex % 4];
    const double tn = t - (double) noteIndex * noteSeconds;
    const double bassHz = midiToHz (chord[0]);
    const double bassPhase = twoPi * bassHz * tn;
    const double bass = std::exp (-tn / 0.35) * (std::sin (bassPhase) + 0.3 * std::sin (2.0 * bassPhase) + 0.12 * std::sin (3.0 * bassPhase));

    // Chord: three soft voices with a 20 ms attack and a slow decay, spread across the field.
    const double chordEnvelope = std::min (1.0, tn / 0.02) * std::exp (-tn / 0.9);
    double chordLeft = 0.0, chordRight = 0.0;

    for (int v = 1; v < 4; ++v)
    {
        const double phase = twoPi * midiToHz (chord[v]) * tn;
        const double voice = std::sin (phase) + 0.2 * std::sin (2.0 * phase);
        const double pan = 0.25 * (v - 2); // -0.25, 0, +0.25
        chordLeft += chordEnvelope * voice * (0.5 - pan);
        chordRight += chordEnvelope * voice * (0.5 + pan);
    }

    // Hi-hat: a short burst of first-differenced (bright) noise on every eighth note, the
    // off-beats louder, a little to the right.
    const auto hatIndex = (juce::int64) std::floor (t / hatSeconds);
    const double th = t - (double) hatIndex * hatSeconds;
    const double hatLevel = (hatIndex % 2 == 1) ? 0.22 : 0.12;
    const double hat = hatLevel * std::exp (-th / 0.018) * 0.5 * (noiseAt (index) - noiseAt (index - 1));

    const double l = 0.42 * bass + 0.16 * chordLeft + 0.8 * hat;
    const double r = 0.42 * bass + 0.16 * chordRight + 1.0 * hat;

    left = (float) l;
    right = (float) r;
}

void DemoSignal::render (juce::AudioBuffer<float>& buffer, int numFrames, juce::int64 startFrame) const noexcept
{
    const int channels = buffer.getNumChannels();

    if (channels <= 0)
        return;

    auto* out0 = buffer.getWritePointer (0);
    auto* out1 = channels > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < numFrames; ++i)
    {
        float l = 0.0f, r = 0.0f;
        frame (startFrame + i, l, r);

        if (out1 != nullptr)
        {
            out0[i] = l;
            out1[i] = r;
        }
        else
        {
            out0[i] = 0.5f * (l + r);
        }
    }

    for (int c = 2; c < channels; ++c)
        buffer.clear (c, 0, numFrames);
}
} // namespace BrisvaneHost
