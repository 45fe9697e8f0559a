/*
 * Finds one plug-in in a bundle through lilv, wires its ports to memory held by Plugin::Impl, and
 * opens its X11 UI from a shared library. process() is the centre: per block it copies audio in,
 * turns queued parameter changes into an atom sequence, runs the instance and decodes what came
 * back. Control values, notifications and URIDs live in that one Impl, so state saving, presets
 * and the editor act on the same instance. Check isLoaded() before using the rest, and keep the
 * Plugin alive longer than an Editor made from it. turtleErrors() stands apart and uses serd
 * alone.
 */
#include "Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <serd/serd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unordered_map>
#include <utility>

namespace Lv2Host
{
namespace
{
    /** URIs to URIDs and back, as a host keeps them for the process's lifetime. */
    struct UridTable
    {
        // The URID n belongs to uris[n - 1]. Numbering starts at 1 because LV2 reserves 0 for "no
        // URID".
        std::unordered_map<std::string, LV2_URID> ids;
        std::vector<std::string> uris;

        LV2_URID map (const char* uri)
        {
            // The new id counts only if the URI is new: the first URI gets 1, the second 2, and
            // mapping the first again finds its entry and returns 1 without growing uris.
            const auto [it, added] = ids.emplace (uri, (LV2_URID) uris.size() + 1);

            if (added)
                uris.emplace_back (uri);

            return it->second;
        }

        // Gives null for 0 and for ids that were not handed out.
        const char* unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }
    };

    /** An atom sequence buffer, aligned for atoms. */
    struct SequenceBuffer
    {
        // Rounds up to whole 8-byte words and adds one spare: 65536 bytes become 8192 + 1 words,
        // so capacity() is 65544. The uint64_t elements give the 8-byte alignment that atoms need.
        explicit SequenceBuffer (size_t bytes)
            : words ((bytes + 7) / 8 + 1)
        {
        }

        LV2_Atom_Sequence* get() { return reinterpret_cast<LV2_Atom_Sequence*> (words.data()); }
        uint32_t capacity() const { return (uint32_t) (words.size() * 8); }

        std::vector<uint64_t> words;
    };

    // The plug-in is connected to the address of value, so writing value is all it takes to change
    // the port for the next run.
    struct ControlPort
    {
        std::string symbol;
        float value;
    };

    /** Frees a lilv node when it goes. */
    struct Node
    {
        // Takes ownership of the node, which may be null: lilv_node_free accepts that, and callers
        // test node before reading it. Copying is off so that a node is freed once.
        explicit Node (LilvNode* n)
            : node (n)
        {
        }
        ~Node() { lilv_node_free (node); }
        Node (const Node&) = delete;
        Node& operator= (const Node&) = delete;

        LilvNode* node;
    };
} // namespace

struct Plugin::Impl
{
    // The map, unmap and feature members below hold pointers to this object and to each other, so
    // an Impl must stay at one address; Plugin keeps it on the heap for its whole life.
    UridTable urids;
    LV2_URID_Map map{ this, [] (LV2_URID_Map_Handle h, const char* uri)
                      { return static_cast<Impl*> (h)->urids.map (uri); } };
    LV2_URID_Unmap unmap{ this, [] (LV2_URID_Unmap_Handle h, LV2_URID id)
                          { return static_cast<Impl*> (h)->urids.unmap (id); } };
    // Must be set before load(): the maxBlockLength option points at it and the audio buffers take
    // their size from it.
    int32_t maxBlock = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature{ LV2_URID__map, &map };
    LV2_Feature unmapFeature{ LV2_URID__unmap, &unmap };
    LV2_Feature optionsFeature{ LV2_OPTIONS__options, nullptr };
    LV2_Feature boundedFeature{ LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // The list ends with a null pointer, as LV2 requires. The data of optionsFeature is filled in
    // by load() before the list is first passed on.
    const LV2_Feature* features[5]{ &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::string error;

    std::vector<uint32_t> audioInputs, audioOutputs;
    // Has an entry for every port so that the port index works directly; ports that are not
    // control ports keep an empty symbol.
    std::vector<ControlPort> controls; // indexed by port
    std::vector<std::vector<float>> audioBuffers;
    SequenceBuffer control{ 64 * 1024 }, notifications{ 64 * 1024 };
    std::vector<std::pair<std::string, float>> pendingSets;
    bool pendingGet = false;
    std::function<void()> beforeRun, afterRun;
    std::vector<Plugin::Notification> received;

    // The instance goes before the world that describes its plug-in. The buffers connected to its
    // ports are members, so they are destroyed only after this body has run.
    ~Impl()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }

        lilv_world_free (world);
    }

    LV2_URID id (const char* uri) { return urids.map (uri); }

    const LV2_State_Interface* stateInterface() const
    {
        return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    void load (const std::string& folder, const std::string& uri, double sampleRate)
    {
        // A bundle URI has to end in a slash for lilv to treat it as a folder: "/tmp/a.lv2"
        // becomes "/tmp/a.lv2/".
        const auto bundlePath = folder.back() == '/' ? folder : folder + "/";
        Node bundle{ lilv_new_file_uri (world, nullptr, bundlePath.c_str()) };
        lilv_world_load_bundle (world, bundle.node);

        Node pluginUri{ lilv_new_uri (world, uri.c_str()) };
        // Only the bundle loaded above is in this world, so a copy of the plug-in installed on the
        // system is not found in its place.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri.node);

        if (plugin == nullptr)
        {
            error = "no plug-in " + uri + " in " + bundlePath;
            return;
        }

        // The entry with key 0 ends the array. The array is a member and its value points at
        // maxBlock, so both stay valid while the instance exists.
        options = { { LV2_OPTIONS_INSTANCE, 0, id (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), id (LV2_ATOM__Int), &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        optionsFeature.data = options.data();

        instance = lilv_plugin_instantiate (plugin, sampleRate, features);

        if (instance == nullptr)
        {
            error = "lilv could not instantiate " + uri;
            return;
        }

        // Ports get their memory before activation, so nothing runs with an unconnected audio,
        // control or atom port. A failed load returns earlier and leaves instance null, which is
        // what isLoaded() tests.
        connectPorts();
        lilv_instance_activate (instance);
    }

    void connectPorts()
    {
        Node audioClass{ lilv_new_uri (world, LV2_CORE__AudioPort) };
        Node controlClass{ lilv_new_uri (world, LV2_CORE__ControlPort) };
        Node atomClass{ lilv_new_uri (world, LV2_ATOM__AtomPort) };
        Node inputClass{ lilv_new_uri (world, LV2_CORE__InputPort) };

        const auto count = lilv_plugin_get_num_ports (plugin);
        std::vector<float> defaults (count);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        // Both vectors get their final size before the loop hands out addresses into them.
        // Resizing either one later would leave the plug-in with dangling port pointers.
        controls.resize (count);
        audioBuffers.assign (count, std::vector<float> ((size_t) maxBlock));

        for (uint32_t i = 0; i < count; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool input = lilv_port_is_a (plugin, port, inputClass.node);

            if (lilv_port_is_a (plugin, port, audioClass.node))
            {
                (input ? audioInputs : audioOutputs).push_back (i);
                lilv_instance_connect_port (instance, i, audioBuffers[i].data());
            }
            else if (lilv_port_is_a (plugin, port, controlClass.node))
            {
                // lilv reports NaN for a port without a default. NaN is not equal to itself, so
                // the comparison fails and the port starts at 0.
                controls[i] = { lilv_node_as_string (lilv_port_get_symbol (plugin, port)),
                                defaults[i] == defaults[i] ? defaults[i] : 0.0f };
                lilv_instance_connect_port (instance, i, &controls[i].value);
            }
            else if (lilv_port_is_a (plugin, port, atomClass.node))
            {
                // Atom inputs share the control buffer and atom outputs share the notification
                // buffer.
                lilv_instance_connect_port (instance, i, input ? control.get() : notifications.get());
            }
        }
    }

    /** The control sequence for the next block: the queued patch:Set messages at frame 0. */
    void writeControlSequence()
    {
        // Rebuilds the sequence from the start of the buffer. With nothing queued the result is
        // still a valid sequence without events, which the plug-in can read as usual.
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &map);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (control.get()), control.capacity());

        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);

        for (const auto& [parameter, value] : pendingSets)
        {
            // The forge keeps a pointer to this frame until it is popped, and the pop closes the
            // object. It must therefore happen before the frame leaves scope and before the next
            // event starts.
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, id (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, id (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, id (parameter.c_str()));
            lv2_atom_forge_key (&forge, id (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }

        // Comes after the sets in the same sequence, so a plug-in that handles events in order has
        // taken the new values before it answers the request.
        if (pendingGet)
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, id (LV2_PATCH__Get));
            lv2_atom_forge_pop (&forge, &object);
        }

        lv2_atom_forge_pop (&forge, &sequence);
        // Each queued message goes out once. When process() splits its audio into several blocks,
        // the first block carries everything queued and the later ones carry an empty sequence.
        pendingSets.clear();
        pendingGet = false;

        // The plug-in writes its notifications into the whole buffer.
        notifications.get()->atom = { notifications.capacity() - (uint32_t) sizeof (LV2_Atom), id (LV2_ATOM__Chunk) };
    }

    /** What the plug-in wrote into the notification sequence during the last run. */
    void readNotifications()
    {
        const auto* sequence = notifications.get();

        // The type is still Chunk when the plug-in has written no sequence in this block, and then
        // there is nothing to read.
        if (sequence->atom.type != id (LV2_ATOM__Sequence))
            return;

        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            Plugin::Notification n;
            n.type = urids.unmap (event->body.type);

            if (event->body.type == id (LV2_ATOM__Object))
            {
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
                // For an object the useful type is its class, such as patch:Set, in place of the
                // general atom:Object stored above.
                n.type = urids.unmap (object->body.otype);
                // These stay null when the object lacks the key. A missing property, or a value
                // that is not a float, leaves the notification's default of an empty string or 0.
                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                lv2_atom_object_get (object, id (LV2_PATCH__property), &property, id (LV2_PATCH__value), &value, 0);

                if (property != nullptr && property->type == id (LV2_ATOM__URID))
                    n.property = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);

                if (value != nullptr && value->type == id (LV2_ATOM__Float))
                    n.value = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
            }

            // Appends, so messages from several blocks and several process() calls collect until
            // takeNotifications() empties the list.
            received.push_back (n);
        }
    }

    // The pointer goes into controls and stays good because that vector is not resized after
    // connectPorts(). Null means that no port has this symbol.
    ControlPort* findControl (const char* symbol)
    {
        const auto it = std::find_if (controls.begin(), controls.end(), [&] (const ControlPort& c)
                                      { return c.symbol == symbol; });
        return it != controls.end() ? &*it : nullptr;
    }

    std::string parameterProperty (const std::string& parameter, const std::string& property) const
    {
        Node subject{ lilv_new_uri (world, parameter.c_str()) };
        Node predicate{ lilv_new_uri (world, property.c_str()) };
        Node value{ lilv_world_get (world, subject.node, predicate.node, nullptr) };
        return value.node != nullptr ? lilv_node_as_string (value.node) : "";
    }
};

Plugin::Plugin (const std::string& bundleFolder, const std::string& uri, double sampleRate, uint32_t maxBlockLength)
    : impl (std::make_unique<Impl>())
{
    impl->maxBlock = (int32_t) maxBlockLength;
    impl->load (bundleFolder, uri, sampleRate);
}

Plugin::~Plugin() = default;

bool Plugin::isLoaded() const noexcept { return impl->instance != nullptr; }
const std::string& Plugin::error() const noexcept { return impl->error; }

std::string Plugin::name() const
{
    Node name{ lilv_plugin_get_name (impl->plugin) };
    return name.node != nullptr ? lilv_node_as_string (name.node) : "";
}

std::string Plugin::authorName() const
{
    Node name{ lilv_plugin_get_author_name (impl->plugin) };
    return name.node != nullptr ? lilv_node_as_string (name.node) : "";
}

std::vector<std::string> Plugin::writableParameters() const
{
    Node writable{ lilv_new_uri (impl->world, LV2_PATCH__writable) };
    std::vector<std::string> result;
    // The null object is a wildcard: this finds every object of the triples "plug-in
    // patch:writable ?".
    auto* nodes = lilv_world_find_nodes (impl->world, lilv_plugin_get_uri (impl->plugin), writable.node, nullptr);

    // LILV_FOREACH expands to a for loop, so the single statement after it is its body.
    LILV_FOREACH (nodes, i, nodes)
    result.emplace_back (lilv_node_as_uri (lilv_nodes_get (nodes, i)));

    lilv_nodes_free (nodes);
    return result;
}

std::string Plugin::parameterProperty (const std::string& parameterIri, const std::string& propertyUri) const
{
    return impl->parameterProperty (parameterIri, propertyUri);
}

void Plugin::setParameter (const std::string& parameterIri, float value)
{
    impl->pendingSets.emplace_back (parameterIri, value);
}

void Plugin::requestParameters() { impl->pendingGet = true; }

// Replaces both callbacks. Passing nullptr makes them empty, and process() then skips them.
void Plugin::observeRun (std::function<void()> before, std::function<void()> after)
{
    impl->beforeRun = std::move (before);
    impl->afterRun = std::move (after);
}

void Plugin::setControl (const std::string& symbol, float value)
{
    if (auto* port = impl->findControl (symbol.c_str()))
        port->value = value;
}

std::vector<Plugin::Notification> Plugin::takeNotifications() { return std::exchange (impl->received, {}); }

std::vector<std::pair<std::string, std::string>> Plugin::presets() const
{
    auto& m = *impl;
    Node presetClass{ lilv_new_uri (m.world, LV2_PRESETS__Preset) };
    Node label{ lilv_new_uri (m.world, LILV_NS_RDFS "label") };
    std::vector<std::pair<std::string, std::string>> result;
    auto* related = lilv_plugin_get_related (m.plugin, presetClass.node);

    LILV_FOREACH (nodes, i, related)
    {
        const auto* preset = lilv_nodes_get (related, i);
        // The bundle's manifest usually only points to a preset's own file. Loading the resource
        // brings that file into the world, without which the label may not be found.
        lilv_world_load_resource (m.world, preset);
        Node name{ lilv_world_get (m.world, preset, label.node, nullptr) };
        result.emplace_back (lilv_node_as_uri (preset), name.node != nullptr ? lilv_node_as_string (name.node) : "");
    }

    lilv_nodes_free (related);
    return result;
}

bool Plugin::loadPreset (const std::string& presetIri)
{
    auto& m = *impl;
    Node preset{ lilv_new_uri (m.world, presetIri.c_str()) };
    // Reads only what the world already holds. A preset described in its own file gets there
    // through presets(), so call that first.
    auto* state = lilv_state_new_from_world (m.world, &m.map, preset.node);

    if (state == nullptr)
        return false;

    // With no setter for port values, only the properties go to the plug-in through its state
    // interface; control port values in the preset are not applied. restoreState() passes a setter
    // and does apply them.
    lilv_state_restore (state, m.instance, nullptr, nullptr, 0, m.features);
    lilv_state_free (state);
    return true;
}

void Plugin::process (std::vector<float>& left, std::vector<float>& right, uint32_t blockSize)
{
    auto& m = *impl;
    // The shorter channel decides the length. With 1000 and 900 samples and a blockSize of 400,
    // the blocks are 400, 400 and 100, and the last 100 samples of the longer channel stay as they
    // were.
    const auto frames = std::min (left.size(), right.size());
    // The port buffers hold maxBlock samples and the plug-in was promised no more than that per
    // run.
    blockSize = std::min (blockSize, (uint32_t) m.maxBlock);
    std::vector<float>* channels[] = { &left, &right };

    for (size_t start = 0; start < frames; start += blockSize)
    {
        const auto n = (uint32_t) std::min<size_t> (blockSize, frames - start);

        // Pairs channels with audio ports in port order. A plug-in with one input gets the left
        // channel only, and ports past the second are not fed.
        for (size_t c = 0; c < m.audioInputs.size() && c < 2; ++c)
            std::copy_n (channels[c]->data() + start, n, m.audioBuffers[m.audioInputs[c]].data());

        // Done before beforeRun, and the reading after afterRun, so that the host's own
        // allocations for messages fall outside the observed span.
        m.writeControlSequence();

        if (m.beforeRun)
            m.beforeRun();

        lilv_instance_run (m.instance, n);

        if (m.afterRun)
            m.afterRun();

        m.readNotifications();

        for (size_t c = 0; c < m.audioOutputs.size() && c < 2; ++c)
            std::copy_n (m.audioBuffers[m.audioOutputs[c]].data(), n, channels[c]->data() + start);
    }
}

std::string Plugin::saveState()
{
    auto& m = *impl;
    const auto floatType = m.id (LV2_ATOM__Float);
    // lilv takes plain C function pointers, so the callback cannot capture; what it needs travels
    // through this struct as the user pointer.
    struct Context
    {
        Impl& impl;
        LV2_URID floatType;
    } context{ m, floatType };

    auto* state = lilv_state_new_from_instance (
        m.plugin,
        m.instance,
        &m.map,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        [] (const char* symbol, void* user, uint32_t* size, uint32_t* type) -> const void*
        {
            auto& c = *static_cast<Context*> (user);
            auto* port = c.impl.findControl (symbol);
            *size = port != nullptr ? (uint32_t) sizeof (float) : 0;
            *type = c.floatType;
            return port != nullptr ? &port->value : nullptr;
        },
        &context,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
        m.features);

    if (state == nullptr)
        return {};

    // The text is allocated by lilv, so it is copied and then released with lilv_free. Failure
    // gives an empty string.
    char* text = lilv_state_to_string (m.world, &m.map, &m.unmap, state, "urn:brisvane:test:session", nullptr);
    std::string result = text != nullptr ? text : "";
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

bool Plugin::restoreState (const std::string& turtle)
{
    auto& m = *impl;
    auto* state = lilv_state_new_from_string (m.world, &m.map, turtle.c_str());

    if (state == nullptr)
        return false;

    lilv_state_restore (
        state,
        m.instance,
        [] (const char* symbol, void* user, const void* value, uint32_t size, uint32_t)
        {
            // Writes straight into the connected port, so the next run sees the value. An unknown
            // symbol or a value that is not 4 bytes long is skipped.
            if (auto* port = static_cast<Impl*> (user)->findControl (symbol); port != nullptr && size == sizeof (float))
                std::memcpy (&port->value, value, sizeof (float));
        },
        &m,
        0,
        m.features);
    lilv_state_free (state);
    return true;
}

std::map<std::string, std::string> Plugin::storedValues()
{
    auto& m = *impl;
    struct Context
    {
        Impl& impl;
        std::map<std::string, std::string> values;
    } context{ m, {} };

    // Calls the plug-in's save directly, with a store callback of our own. The plug-in passes
    // &context back as the callback's handle. Without a state interface the map stays empty.
    if (const auto* state = m.stateInterface())
        state->save (
            lilv_instance_get_handle (m.instance),
            [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) -> LV2_State_Status
            {
                auto& c = *static_cast<Context*> (h);
                // Built with an explicit size because values may contain zero bytes. Storing a key
                // twice keeps the later value.
                c.values[c.impl.urids.unmap (key)] = std::string (static_cast<const char*> (value), size);
                return LV2_STATE_SUCCESS;
            },
            &context,
            LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
            m.features);

    return context.values;
}

int Plugin::restoreValue (const std::string& keyUri, const std::string& bytes, const std::string& typeUri)
{
    auto& m = *impl;
    struct Context
    {
        // Both URIs are mapped through the same table the plug-in uses, so the ids compare
        // directly. The reference to bytes is enough because restore finishes before this function
        // returns.
        LV2_URID key, type;
        const std::string& bytes;
    } context{ m.id (keyUri.c_str()), m.id (typeUri.c_str()), bytes };

    const auto* state = m.stateInterface();

    if (state == nullptr)
        return -1;

    return state->restore (
        lilv_instance_get_handle (m.instance),
        [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
        {
            const auto& c = *static_cast<const Context*> (h);

            // To the plug-in this looks like a saved state with a single entry: if it asks for two
            // keys, one gets the bytes and the other gets null, as an absent value does.
            if (key != c.key)
                return nullptr;

            *size = c.bytes.size();
            *type = c.type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return c.bytes.data();
        },
        &context,
        0,
        m.features);
}

struct Editor::Impl
{
    // Only a reference, used for the world, the URID map and the running instance, so the plug-in
    // must be loaded before the editor is made.
    Plugin::Impl& plugin;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    std::string error;
    int width = 0, height = 0;

    // A member, since the UI may ask for a new size long after open() has returned. Returning 0
    // reports success.
    LV2UI_Resize resize{ this, [] (LV2UI_Feature_Handle h, int w, int hgt)
                         {
                             static_cast<Impl*> (h)->width = w;
                             static_cast<Impl*> (h)->height = hgt;
                             return 0;
                         } };

    explicit Impl (Plugin::Impl& p)
        : plugin (p)
    {
    }

    // The UI is cleaned up before its library is closed, because both the descriptor and the
    // cleanup code live in that library.
    ~Impl()
    {
        if (ui != nullptr)
            descriptor->cleanup (ui);

        if (library != nullptr)
            dlclose (library);
    }

    void open (unsigned long parentWindow)
    {
        Node x11Class{ lilv_new_uri (plugin.world, LV2_UI__X11UI) };
        auto* uis = lilv_plugin_get_uis (plugin.plugin);
        const LilvUI* chosen = nullptr;

        // The loop does not stop at a match, so the last X11 UI in the list is chosen.
        LILV_FOREACH (uis, i, uis)
        if (lilv_ui_is_a (lilv_uis_get (uis, i), x11Class.node))
            chosen = lilv_uis_get (uis, i);

        if (chosen == nullptr)
        {
            error = "the plug-in lists no X11 UI";
            lilv_uis_free (uis);
            return;
        }

        // The chosen UI belongs to the list, so its URI and paths are copied out before the list
        // is freed.
        const std::string uri = lilv_node_as_uri (lilv_ui_get_uri (chosen));
        char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (chosen)), nullptr);
        char* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (chosen)), nullptr);
        lilv_uis_free (uis);

        // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a UI call, and
        // RTLD_LOCAL keeps the library's symbols from other libraries.
        library = dlopen (binary, RTLD_NOW | RTLD_LOCAL);
        const auto entry = library != nullptr ? reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")) : nullptr;

        // A UI library lists its descriptors by index and ends with null. If the library or its
        // entry point is missing, the loop does not run and descriptor stays null.
        for (uint32_t i = 0; entry != nullptr && descriptor == nullptr; ++i)
        {
            const auto* d = entry (i);

            if (d == nullptr)
                break;

            if (uri == d->URI)
                descriptor = d;
        }

        if (descriptor == nullptr)
        {
            error = "no UI " + uri + " in " + binary + (library == nullptr ? std::string (": ") + dlerror() : "");
        }
        else
        {
            const LV2_Feature instanceAccess{ LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (plugin.instance) };
            const LV2_Feature parent{ LV2_UI__parent, reinterpret_cast<void*> (parentWindow) };
            const LV2_Feature resizeFeature{ LV2_UI__resize, &resize };
            const LV2_Feature idleFeature{ LV2_UI__idleInterface, nullptr };
            const LV2_Feature* features[] = { &instanceAccess, &parent, &resizeFeature, &idleFeature, &plugin.mapFeature, nullptr };

            LV2UI_Widget widget = nullptr;
            // Port writes from the UI are dropped; it reaches the plug-in through instance access
            // instead.
            const auto writeNothing = [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
            ui = descriptor->instantiate (descriptor, lilv_node_as_uri (lilv_plugin_get_uri (plugin.plugin)), bundle, writeNothing, this, &widget, features);

            // If a handle came back without a widget, isOpen() is false because of the error, yet
            // the destructor still cleans the handle up.
            if (ui == nullptr || widget == nullptr)
                error = "the UI did not open";
            else if (descriptor->extension_data != nullptr)
                idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        }

        lilv_free (binary);
        lilv_free (bundle);
    }
};

Editor::Editor (Plugin& plugin, unsigned long parentWindow)
    : impl (std::make_unique<Impl> (*plugin.impl))
{
    impl->open (parentWindow);
}

Editor::~Editor() = default;

bool Editor::isOpen() const noexcept { return impl->ui != nullptr && impl->error.empty(); }
const std::string& Editor::error() const noexcept { return impl->error; }
int Editor::requestedWidth() const noexcept { return impl->width; }
int Editor::requestedHeight() const noexcept { return impl->height; }

// Returns -1 when the UI is not there or offers no idle interface.
int Editor::idle() { return impl->idleInterface != nullptr && impl->ui != nullptr ? impl->idleInterface->idle (impl->ui) : -1; }

std::string turtleErrors (const std::string& path, int& statements)
{
    struct Context
    {
        std::string error;
        int statements = 0;
    } context;

    auto* reader = serd_reader_new (
        SERD_TURTLE,
        &context,
        nullptr,
        nullptr,
        nullptr,
        [] (void* h, SerdStatementFlags, const SerdNode*, const SerdNode*, const SerdNode*, const SerdNode*, const SerdNode*, const SerdNode*)
        {
            ++static_cast<Context*> (h)->statements;
            return SERD_SUCCESS;
        },
        nullptr);

    serd_reader_set_strict (reader, true);
    serd_reader_set_error_sink (
        reader,
        [] (void* h, const SerdError* e)
        {
            auto& c = *static_cast<Context*> (h);
            char message[512];
            va_list args;
            // The argument list belongs to serd, so a copy is consumed here. Messages longer than
            // 511 characters are cut off by vsnprintf.
            va_copy (args, *e->args);
            std::vsnprintf (message, sizeof (message), e->fmt, args);
            va_end (args);

            // Keeps the first error only, since later ones are often just its consequences. The
            // form is file:line: message.
            if (c.error.empty())
                c.error = std::string (reinterpret_cast<const char*> (e->filename)) + ":" + std::to_string (e->line) + ": " + message;

            return SERD_SUCCESS;
        },
        &context);

    const auto status = serd_reader_read_file (reader, reinterpret_cast<const uint8_t*> (path.c_str()));
    serd_reader_free (reader);
    statements = context.statements;

    // Covers a failed read that reported nothing to the error sink, so that an empty result still
    // means success.
    if (status != SERD_SUCCESS && context.error.empty())
        context.error = path + ": " + reinterpret_cast<const char*> (serd_strerror (status));

    return context.error;
}
} // namespace Lv2Host
