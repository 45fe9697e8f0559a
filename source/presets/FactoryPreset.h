// One row of the factory table (PresetManager::factory, FactoryPresets.cpp).
#pragma once

/** One factory preset: a name and the three sound parameters. Bypass is never part of it. */
struct FactoryPreset
{
    const char* name;
    float inputDb;
    float drive;
    float outputDb;
};
