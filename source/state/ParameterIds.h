// The IDs of the four parameters, in the order hosts list them. Hosts, saved states, preset
// files and the LV2 bundle's Turtle all know the parameters by these strings, so they never
// change; everything in the plug-in that reaches a parameter names it through these constants.
#pragma once

namespace ParameterIds
{
inline constexpr const char* bypass = "bypass"; // a switch: 0 off, 1 bypassed
inline constexpr const char* input = "input";   // input gain, 0 to 24 dB
inline constexpr const char* drive = "drive";   // 0 to 1
inline constexpr const char* output = "output"; // output gain, -20 to 12 dB

/** All four, in host order. */
inline constexpr const char* all[] = { bypass, input, drive, output };
} // namespace ParameterIds
