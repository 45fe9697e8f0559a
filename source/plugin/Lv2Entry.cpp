// The LV2 module's entry points: JUCE's plug-in and UI descriptors, each behind a thin layer of
// ours. Compiled into the LV2 module only.
//
// The saved state. Whatever a host hands back on restore goes to JUCE's client through the
// filter in Lv2StateFilter.cpp, which lets only the state text JUCE's client writes through.
//
// Small hosts. JUCE's client refuses to start without urid:map, options with maxBlockLength and
// bufsz:boundedBlockLength, and writes its notifications into the output atom port without
// looking whether the host connected it. Hosts that give all of that get JUCE's behaviour
// unchanged. A host that gives less, such as lilv's lv2apply (audio and control ports only, no
// features), gets what is missing from here: a URID map of the module's own, a maximum block
// length of maxBlockWhenUnknown frames, and a buffer of each instance's own for the
// notifications, which the Turtle therefore marks as connection-optional.

#include "Lv2StateFilter.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// JUCE's own descriptors, renamed where its LV2 client is compiled (cmake/Plugin.cmake).
extern "C" const LV2_Descriptor* juceLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* juceLv2UiDescriptor (uint32_t index);

namespace
{
constexpr int32_t maxBlockWhenUnknown = 8192;

// JUCE's ports for a stereo effect: audio in 0 and 1, audio out 2 and 3, control in 4, its
// notifications out 5 (the Turtle says so, and the tests read it there).
constexpr uint32_t notificationPort = 5;

// Larger than the port's rsz:minimumSize in the Turtle.
constexpr size_t notificationBytes = 16 * 1024;

/** The URID map for hosts that give none: one for the module, kept while it is loaded. JUCE maps
    every URI it uses while it builds an instance, so the lock is never taken on the audio thread. */
LV2_URID_Map& moduleUridMap()
{
    struct Table
    {
        std::mutex lock;
        std::vector<std::string> uris;
    };

    static Table table;
    static LV2_URID_Map map{ &table, [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
                             {
                                 auto& t = *static_cast<Table*> (handle);
                                 const std::lock_guard<std::mutex> hold (t.lock);

                                 for (size_t i = 0; i < t.uris.size(); ++i)
                                     if (t.uris[i] == uri)
                                         return (LV2_URID) i + 1;

                                 t.uris.emplace_back (uri);
                                 return (LV2_URID) t.uris.size();
                             } };
    return map;
}

const LV2_Feature* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return *f;

    return nullptr;
}

const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    const auto* feature = findFeature (features, uri);
    return feature != nullptr ? feature->data : nullptr;
}

/** One plug-in instance: JUCE's, the keys its state is restored with, and the notification
    buffer used while the host connects none. */
struct Instance
{
    LV2_Handle juce = nullptr;
    Lv2StateFilter::Keys stateKeys;
    std::vector<uint64_t> spareNotifications = std::vector<uint64_t> (notificationBytes / sizeof (uint64_t));
    bool notificationsUnconnected = true;
};

Instance& instanceOf (LV2_Handle handle) { return *static_cast<Instance*> (handle); }

struct Descriptors
{
    const LV2_Descriptor* juce = juceLv2Descriptor (0);
    const LV2_State_Interface* juceState = juce != nullptr && juce->extension_data != nullptr
                                               ? static_cast<const LV2_State_Interface*> (juce->extension_data (LV2_STATE__interface))
                                               : nullptr;
    const LV2UI_Descriptor* juceUi = juceLv2UiDescriptor (0);

    LV2_State_Interface state{};
    LV2_Descriptor plugin{};
    LV2UI_Descriptor ui{};
};

const Descriptors& descriptors();

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* hostFeatures)
{
    // The host's features, and whatever JUCE needs that they lack.
    std::vector<const LV2_Feature*> features;

    for (auto* f = hostFeatures; f != nullptr && *f != nullptr; ++f)
        features.push_back (*f);

    auto* map = static_cast<const LV2_URID_Map*> (featureData (hostFeatures, LV2_URID__map));
    const LV2_Feature mapFeature{ LV2_URID__map, &moduleUridMap() };

    if (map == nullptr)
    {
        map = &moduleUridMap();
        features.push_back (&mapFeature);
    }

    const auto maxBlockKey = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto* hostOptions = static_cast<const LV2_Options_Option*> (featureData (hostFeatures, LV2_OPTIONS__options));
    bool hasMaxBlock = false;
    std::vector<LV2_Options_Option> options;

    for (auto* o = hostOptions; o != nullptr && o->key != 0; ++o)
    {
        hasMaxBlock = hasMaxBlock || o->key == maxBlockKey;
        options.push_back (*o);
    }

    LV2_Feature optionsFeature{ LV2_OPTIONS__options, nullptr };
    const LV2_Feature boundedFeature{ LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const auto intType = map->map (map->handle, LV2_ATOM__Int);

    if (! hasMaxBlock)
    {
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxBlockKey, sizeof (int32_t), intType, &maxBlockWhenUnknown });
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

        for (auto& f : features)
            if (std::strcmp (f->URI, LV2_OPTIONS__options) == 0)
                f = &optionsFeature;

        if (hostOptions == nullptr)
            features.push_back (&optionsFeature);

        optionsFeature.data = options.data();
    }

    if (findFeature (hostFeatures, LV2_BUF_SIZE__boundedBlockLength) == nullptr)
        features.push_back (&boundedFeature);

    features.push_back (nullptr);

    const auto& d = descriptors();
    auto instance = std::make_unique<Instance>();
    instance->stateKeys = Lv2StateFilter::mapKeys (*map, d.juce->URI);
    instance->juce = d.juce->instantiate (d.juce, sampleRate, bundlePath, features.data());

    if (instance->juce == nullptr)
        return nullptr;

    d.juce->connect_port (instance->juce, notificationPort, instance->spareNotifications.data());
    return instance.release();
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    auto& instance = instanceOf (handle);

    if (port == notificationPort)
    {
        instance.notificationsUnconnected = data == nullptr;

        if (data == nullptr)
            data = instance.spareNotifications.data();
    }

    descriptors().juce->connect_port (instance.juce, port, data);
}

void run (LV2_Handle handle, uint32_t frames)
{
    auto& instance = instanceOf (handle);

    // As a host prepares an output sequence: all of the buffer is free to write into.
    if (instance.notificationsUnconnected)
        *reinterpret_cast<LV2_Atom*> (instance.spareNotifications.data()) = { (uint32_t) (notificationBytes - sizeof (LV2_Atom)), 0 };

    descriptors().juce->run (instance.juce, frames);
}

LV2_State_Status saveState (LV2_Handle handle,
                            LV2_State_Store_Function store,
                            LV2_State_Handle state,
                            uint32_t flags,
                            const LV2_Feature* const* features)
{
    return descriptors().juceState->save (instanceOf (handle).juce, store, state, flags, features);
}

LV2_State_Status restoreChecked (LV2_Handle handle,
                                 LV2_State_Retrieve_Function retrieve,
                                 LV2_State_Handle state,
                                 uint32_t flags,
                                 const LV2_Feature* const* features)
{
    const auto& instance = instanceOf (handle);
    return Lv2StateFilter::restore (*descriptors().juceState, instance.juce, instance.stateKeys, retrieve, state, flags, features);
}

const void* extensionData (const char* uri)
{
    const auto& d = descriptors();

    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &d.state;

    // What is left (JUCE's Turtle writer for its helper program) needs no instance.
    return d.juce->extension_data (uri);
}

/** JUCE's UI reaches its plug-in through instance access: it is given JUCE's instance. */
LV2UI_Handle instantiateUi (const LV2UI_Descriptor*,
                            const char* pluginUri,
                            const char* bundlePath,
                            LV2UI_Write_Function write,
                            LV2UI_Controller controller,
                            LV2UI_Widget* widget,
                            const LV2_Feature* const* hostFeatures)
{
    std::vector<LV2_Feature> copies;
    std::vector<const LV2_Feature*> features;

    for (auto* f = hostFeatures; f != nullptr && *f != nullptr; ++f)
        copies.push_back (**f);

    for (auto& f : copies)
    {
        if (std::strcmp (f.URI, LV2_INSTANCE_ACCESS_URI) == 0 && f.data != nullptr)
            f.data = instanceOf (f.data).juce;

        features.push_back (&f);
    }

    features.push_back (nullptr);

    const auto& d = descriptors();
    return d.juceUi->instantiate (d.juceUi, pluginUri, bundlePath, write, controller, widget, features.data());
}

const Descriptors& descriptors()
{
    static const Descriptors all = []
    {
        Descriptors result;

        if (result.juce != nullptr && result.juceState != nullptr)
        {
            result.state = { saveState, restoreChecked };
            result.plugin = *result.juce;
            result.plugin.instantiate = instantiate;
            result.plugin.connect_port = connectPort;
            result.plugin.activate = [] (LV2_Handle h)
            { descriptors().juce->activate (instanceOf (h).juce); };
            result.plugin.run = run;
            result.plugin.deactivate = [] (LV2_Handle h)
            { descriptors().juce->deactivate (instanceOf (h).juce); };
            result.plugin.cleanup = [] (LV2_Handle h)
            {
                auto* instance = &instanceOf (h);
                descriptors().juce->cleanup (instance->juce);
                delete instance;
            };
            result.plugin.extension_data = extensionData;
        }

        if (result.juceUi != nullptr)
        {
            result.ui = *result.juceUi;
            result.ui.instantiate = instantiateUi;
        }

        return result;
    }();

    return all;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    const auto& d = descriptors();
    return index == 0 && d.plugin.URI != nullptr ? &d.plugin : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    const auto& d = descriptors();
    return index == 0 && d.ui.URI != nullptr ? &d.ui : nullptr;
}
