// What the chain keeps from one block to the next, and how it is prepared and retargeted. Both
// forms of the chain (Chain.h, one sample at a time, and ChunkedChain.h) run on this one state,
// so they start from it and leave it alike.
#pragma once

#include "LinearSmoother.h"
#include "ToneFilters.h"

/** The three sound parameters as the host's parameters hold them, read once per block. */
struct ChainParameters
{
    float inputDb = 0.0f;  // input gain, 0 to 24 dB
    float drive = 0.0f;    // 0 to 1
    float outputDb = 0.0f; // output gain, -20 to 12 dB
};

/** A block's largest absolute samples over both channels: at the input, after the input gain,
    and at the output, after the soft clipper. */
struct BlockPeaks
{
    float input = 0.0f;
    float output = 0.0f;
};

/** Both channels' filters, the three parameter ramps (one value per sample frame, shared by
    both channels), the DC blocker's pole and the sample rate. Constructed, it is the state of a
    processor that has not been prepared: identity filters, a pole of 0.999, ramps of length 0
    (new targets are taken at once) and 44.1 kHz. */
struct ChainState
{
    static constexpr double rampSeconds = 0.03;
    static constexpr double defaultSampleRate = 44100.0;

    ToneChannel tone[2];               // channel 0, channel 1
    LinearSmoother inputSmoother;      // input gain, dB
    LinearSmoother driveSmoother;      // drive, 0..1
    LinearSmoother outputGainSmoother; // output gain, linear
    double currentSampleRate = defaultSampleRate;
    double dcCoefficient = 0.999;

    /** The rate to design for: the host's, or 44.1 kHz where the host passes 0, a negative
        rate, NaN or infinity (hosts have been seen to pass 0 before they know their rate). */
    static double usableSampleRate (double sampleRate) noexcept;

    /** Everything prepareToPlay does to the signal path, in this order: stores the usable rate,
        computes the DC pole, clears every filter memory, designs the filters (configureFilters),
        then gives the ramps their length for the rate and snaps them to the parameters. */
    void prepare (double sampleRate, const ChainParameters& parameters) noexcept;

    /** Designs all ten biquads for currentSampleRate; writes coefficients only. */
    void configureFilters() noexcept;

    /** The start of every processed block: the parameters become the ramps' targets (the output
        in dB as a linear gain). A target approximately equal to the present one changes nothing. */
    void retarget (const ChainParameters& parameters) noexcept;
};
