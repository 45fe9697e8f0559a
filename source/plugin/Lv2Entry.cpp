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
//
// The host's controls. JUCE's client knows nothing of patch:Get, and nothing of the processor's
// bypass beyond its own `enabled` port. Each instance hands its processor (Lv2HostSync) what the
// port says in every block, and a patch:Get from the host, so that the parameter and the host's
// controls follow; both are an atomic store, and run() takes no lock of ours.
//
// The factory presets. When the module is built, JUCE's juce_lv2_helper asks it for JUCE's
// Turtle writer; it gets that writer followed by the presets' (Lv2Presets.cpp).

#include "Lv2HostSync.h"
#include "Lv2Presets.h"
#include "Lv2StateFilter.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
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
// notifications out 5, latency 6, free-wheeling 7 and the host's bypass, `enabled`, 8 (the
// Turtle says so, and the tests read it there).
constexpr uint32_t controlPort = 4;
constexpr uint32_t notificationPort = 5;
constexpr uint32_t enabledPort = 8;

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

/** One plug-in instance: JUCE's, the keys its state is restored with, the notification buffer
    used while the host connects none, and what the processor's host side (hostSync) is told of
    the host's ports in each block. */
struct Instance
{
    LV2_Handle juce = nullptr;
    Lv2StateFilter::Keys stateKeys;
    std::vector<uint64_t> spareNotifications = std::vector<uint64_t> (notificationBytes / sizeof (uint64_t));
    bool notificationsUnconnected = true;

    Lv2HostSync* hostSync = nullptr;
    const LV2_Atom_Sequence* control = nullptr;
    const float* enabled = nullptr;
    LV2_URID atomSequence = 0, atomObject = 0, atomBlank = 0, patchGet = 0;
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

    // The host's controls start at the Turtle's defaults; the instance starts on its first
    // factory preset. Its first block tells the host.
    instance->hostSync = Lv2HostSync::takeCreatedOnThisThread();

    if (instance->hostSync != nullptr)
        instance->hostSync->reportAllParameters();

    instance->atomSequence = map->map (map->handle, LV2_ATOM__Sequence);
    instance->atomObject = map->map (map->handle, LV2_ATOM__Object);
    instance->atomBlank = map->map (map->handle, LV2_ATOM__Blank);
    instance->patchGet = map->map (map->handle, LV2_PATCH__Get);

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
    else if (port == controlPort)
    {
        instance.control = static_cast<const LV2_Atom_Sequence*> (data);
    }
    else if (port == enabledPort)
    {
        instance.enabled = static_cast<const float*> (data);
    }

    descriptors().juce->connect_port (instance.juce, port, data);
}

/** What the processor's host side hears of the host's ports before JUCE's run: the `enabled`
    port as JUCE reads it (unconnected means enabled), and whether the host sent a patch:Get. */
void tellHostSync (const Instance& instance)
{
    auto* sync = instance.hostSync;

    if (sync == nullptr)
        return;

    sync->setHostEnabled (instance.enabled == nullptr || *instance.enabled > 0.5f);

    const auto* sequence = instance.control;

    if (sequence == nullptr || sequence->atom.type != instance.atomSequence || sequence->atom.size < sizeof (LV2_Atom_Sequence_Body))
        return;

    // The events, each padded to 8 bytes, as LV2_ATOM_SEQUENCE_FOREACH walks them.
    const auto* position = reinterpret_cast<const uint8_t*> (&sequence->body + 1);
    const auto* end = reinterpret_cast<const uint8_t*> (&sequence->body) + sequence->atom.size;

    while (position + sizeof (LV2_Atom_Event) <= end)
    {
        const auto& body = reinterpret_cast<const LV2_Atom_Event*> (position)->body;

        if ((body.type == instance.atomObject || body.type == instance.atomBlank) && body.size >= sizeof (LV2_Atom_Object_Body)
            && reinterpret_cast<const LV2_Atom_Object*> (&body)->body.otype == instance.patchGet)
            sync->requestReport();

        position += sizeof (LV2_Atom_Event) + ((body.size + 7u) & ~7u);
    }
}

void run (LV2_Handle handle, uint32_t frames)
{
    auto& instance = instanceOf (handle);

    // As a host prepares an output sequence: all of the buffer is free to write into.
    if (instance.notificationsUnconnected)
        *reinterpret_cast<LV2_Atom*> (instance.spareNotifications.data()) = { (uint32_t) (notificationBytes - sizeof (LV2_Atom)), 0 };

    tellHostSync (instance);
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

// JUCE's Turtle writer, as its helper program finds it: a struct of one function pointer, which
// writes the bundle's Turtle files beside the module at the path given, and returns 0.
constexpr const char* turtleRecallUri = "https://lv2-extensions.juce.com/turtle_recall";

struct TurtleRecall
{
    int (*write) (const char* libraryPath);
};

/** JUCE's Turtle files, then the factory presets beside them. */
int writeTurtle (const char* libraryPath)
{
    const auto* juce = static_cast<const TurtleRecall*> (descriptors().juce->extension_data (turtleRecallUri));

    if (juce == nullptr || juce->write == nullptr)
        return 1;

    if (const auto result = juce->write (libraryPath); result != 0)
        return result;

    const auto library = juce::File::isAbsolutePath (libraryPath) ? juce::File (libraryPath)
                                                                  : juce::File::getCurrentWorkingDirectory().getChildFile (libraryPath);
    return Lv2Presets::write (library.getParentDirectory()) ? 0 : 1;
}

const void* extensionData (const char* uri)
{
    const auto& d = descriptors();

    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &d.state;

    if (std::strcmp (uri, turtleRecallUri) == 0)
    {
        static const TurtleRecall recall{ writeTurtle };
        return &recall;
    }

    // What is left needs no instance.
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
