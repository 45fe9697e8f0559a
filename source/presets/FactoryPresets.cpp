// The factory table: 47 rows, grouped by name (Init, Console, drums, bass, lead and synth, pad,
// vocal, master, FX).
#include "PresetManager.h"

// Each row gives a name, then input in dB, drive and output in dB as plain values, which
// PresetManager converts to 0..1 when it applies them. applyFactoryPreset counts from 0, so index
// 2 is "Console Clean": input 2, drive 0.1, output -1. Bypass has no column, so even "Init
// (Bypass)" leaves that parameter alone. Names also act as keys: makeUserPresetName compares typed
// text with them, so "FX Grit" is saved as "FX Grit (User)", and getActivePresetName falls back to
// the literal "Init (Unity)", which a renamed row would no longer match.
const std::vector<FactoryPreset>& PresetManager::factory()
{
    // Row order matters: row 1 is every new instance's setting, and the browser numbers its
    // items by row.
    static const std::vector<FactoryPreset> presets{
        { "Init (Bypass)", 0.0f, 0.0f, 0.0f },
        { "Init (Unity)", 0.0f, 0.15f, 0.0f },
        { "Console Clean", 2.0f, 0.1f, -1.0f },
        { "Console Warm", 4.0f, 0.25f, -3.0f },
        { "Console Body", 6.0f, 0.35f, -5.0f },
        { "Console Big", 8.0f, 0.45f, -6.0f },
        { "Console Silk", 3.0f, 0.2f, -2.0f },
        { "Console Bite", 9.0f, 0.5f, -6.0f },
        { "Console Drive", 10.0f, 0.55f, -7.0f },
        { "Console Glue", 3.0f, 0.15f, -2.0f },
        { "Kick Weight", 3.0f, 0.2f, -3.0f },
        { "Kick Punch", 7.0f, 0.4f, -5.0f },
        { "Snare Body", 5.0f, 0.3f, -4.0f },
        { "Snare Crack", 9.0f, 0.55f, -6.0f },
        { "Clap Presence", 8.0f, 0.45f, -5.0f },
        { "Hi-Hat Smooth", 3.0f, 0.2f, -2.0f },
        { "Drum Bus Glue", 4.0f, 0.25f, -3.0f },
        { "Perc Drive", 10.0f, 0.6f, -7.0f },
        { "Bass Warmth", 4.0f, 0.25f, -3.0f },
        { "Bass Weight", 6.0f, 0.35f, -5.0f },
        { "Bass Drive", 10.0f, 0.55f, -7.0f },
        { "Bass Grit", 13.0f, 0.7f, -9.0f },
        { "Sub Warmth", 5.0f, 0.2f, -4.0f },
        { "Bass Bus Glue", 3.0f, 0.15f, -2.0f },
        { "Lead Smooth", 3.0f, 0.2f, -2.0f },
        { "Lead Warm", 5.0f, 0.3f, -4.0f },
        { "Lead Presence", 7.0f, 0.4f, -5.0f },
        { "Lead Bite", 11.0f, 0.6f, -8.0f },
        { "Lead Aggressive", 14.0f, 0.75f, -10.0f },
        { "Pluck Snap", 8.0f, 0.45f, -5.0f },
        { "Synth Air", 3.0f, 0.2f, -2.0f },
        { "Pad Warmth", 3.0f, 0.15f, -2.0f },
        { "Pad Air", 2.0f, 0.1f, -1.0f },
        { "Pad Glue", 4.0f, 0.25f, -3.0f },
        { "Pad Dark", 5.0f, 0.35f, -4.0f },
        { "Vocal Body", 4.0f, 0.25f, -3.0f },
        { "Vocal Air", 3.0f, 0.15f, -2.0f },
        { "Vocal Presence", 6.0f, 0.35f, -4.0f },
        { "Vocal Drive", 8.0f, 0.45f, -6.0f },
        { "Master Glue (Light)", 2.0f, 0.1f, -1.0f },
        { "Master Glue (Deep)", 3.0f, 0.2f, -2.0f },
        { "Master Warm", 4.0f, 0.25f, -3.0f },
        { "Master Wide", 2.0f, 0.15f, -1.0f },
        { "FX Riser Glue", 8.0f, 0.45f, -6.0f },
        { "FX Grit", 15.0f, 0.75f, -10.0f },
        { "FX Screamer", 18.0f, 0.85f, -12.0f },
        { "FX Destroy", 22.0f, 1.0f, -14.0f },
    };

    // A reference to the function's static table, so callers can keep it or a row without copying.
    // Its size is the bound applyFactoryPreset checks: with 47 rows, index 46 is the last one
    // applied and 47 changes nothing.
    return presets;
}
