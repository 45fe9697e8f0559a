/*
 * Preparing for a sample rate empties the filter memories and jumps the ramps to the parameters;
 * retargeting at each block leaves the memories alone and lets the ramps glide.
 */
#include "ChainState.h"

#include "SaturationStages.h"

#include <cmath>

double ChainState::usableSampleRate (double sampleRate) noexcept
{
    return (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : defaultSampleRate;
}

void ChainState::prepare (double sampleRate, const ChainParameters& parameters) noexcept
{
    // Stored before anything else, since configureFilters takes the rate from this member, not
    // from an argument.
    currentSampleRate = usableSampleRate (sampleRate);

    // Filters: new coefficients for the rate, empty memories.
    dcCoefficient = ToneDesign::dcCoefficient (currentSampleRate);
    tone[0].clear();
    tone[1].clear();
    configureFilters();

    // Ramps: new length, snapped to the current parameter values.
    inputSmoother.reset (currentSampleRate, rampSeconds);
    inputSmoother.setCurrentAndTargetValue (parameters.inputDb);
    driveSmoother.reset (currentSampleRate, rampSeconds);
    driveSmoother.setCurrentAndTargetValue (parameters.drive);
    outputGainSmoother.reset (currentSampleRate, rampSeconds);
    outputGainSmoother.setCurrentAndTargetValue (Saturation::gainFromDb (parameters.outputDb));
}

void ChainState::configureFilters() noexcept
{
    for (auto& channel : tone)
        ToneDesign::designChannel (channel, currentSampleRate);
}

void ChainState::retarget (const ChainParameters& parameters) noexcept
{
    inputSmoother.setTargetValue (parameters.inputDb);
    driveSmoother.setTargetValue (parameters.drive);
    // Converted before ramping, so this ramp is straight in gain, not in dB: from 0 to -20 dB it
    // runs from 1 to 0.1, passing 0.55 halfway.
    outputGainSmoother.setTargetValue (Saturation::gainFromDb (parameters.outputDb));
}
