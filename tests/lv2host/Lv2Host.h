// A small LV2 host on lilv, the library Linux hosts use: it loads one plug-in from a bundle folder,
// runs it over stereo audio, sets its parameters with patch:Set messages on its control port, and
// saves and restores its state through the LV2 state interface. Plain C++: the header names
// nothing of lilv, so programs built against JUCE's bundled LV2 headers can use it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lv2Host
{
class Plugin
{
public:
    /** Loads the bundle (the folder holding manifest.ttl) alone and instantiates the plug-in
        with this URI, offering what JUCE's LV2 client requires: urid:map, options with
        maxBlockLength, and bufsz:boundedBlockLength. Check isLoaded() and error(). */
    Plugin (const std::string& bundleFolder, const std::string& uri, double sampleRate, uint32_t maxBlockLength);
    ~Plugin();

    bool isLoaded() const noexcept;
    const std::string& error() const noexcept;

    /** The plug-in's doap:name and the name of its author, as lilv reads them. */
    std::string name() const;
    std::string authorName() const;

    /** The parameters it lists as patch:writable (their IRIs), in the order lilv gives them. */
    std::vector<std::string> writableParameters() const;

    /** A literal or IRI the bundle gives for one of the plug-in's parameters, such as rdfs:label,
        lv2:default or units:unit; empty when there is none. */
    std::string parameterProperty (const std::string& parameterIri, const std::string& propertyUri) const;

    /** Queues a patch:Set of the parameter to the value, sent at frame 0 of the next block. */
    void setParameter (const std::string& parameterIri, float value);

    /** Queues a patch:Get without a property (every parameter), as hosts send one. */
    void requestParameters();

    /** Sets a control port (such as "enabled", the host's bypass) for the blocks that follow. */
    void setControl (const std::string& symbol, float value);

    /** One message the plug-in wrote into its notification port: its type (the object's, for an
        object) and, for a patch:Set of a float, the property and value. */
    struct Notification
    {
        std::string type, property;
        float value = 0.0f;
    };

    /** Everything the plug-in has written into its notification port since the last call. */
    std::vector<Notification> takeNotifications();

    /** The presets lilv finds for the plug-in (their IRIs and rdfs:label), and loading one as a
        host's preset menu does (lilv_state_new_from_world, then lilv_state_restore). */
    std::vector<std::pair<std::string, std::string>> presets() const;
    bool loadPreset (const std::string& presetIri);

    /** Runs the plug-in over the two channels in place, in blocks of at most blockSize. */
    void process (std::vector<float>& left, std::vector<float>& right, uint32_t blockSize);

    /** Called on the processing thread just before and just after each call of the plug-in's
        run(), and nothing else of the host's in between (the real-time checks arm there). */
    void observeRun (std::function<void()> before, std::function<void()> after);

    /** The state as a host saves it with its session (lilv's Turtle), and restoring such a text.
        restoreState is false when lilv cannot read the text. */
    std::string saveState();
    bool restoreState (const std::string& turtle);

    /** What the plug-in stores through the state interface: key IRI to value bytes. */
    std::map<std::string, std::string> storedValues();

    /** Calls the state interface's restore with one value under one key, as a host does with a
        saved or hand-edited session; returns the LV2_State_Status the plug-in gives. */
    int restoreValue (const std::string& keyUri, const std::string& bytes, const std::string& typeUri);

private:
    friend class Editor;
    struct Impl;
    std::unique_ptr<Impl> impl;
};

/** The plug-in's X11 UI, opened as a host opens it: from the binary its Turtle names, embedded in
    the host's window, with instance access to the plug-in, urid:map, ui:resize and the idle
    interface the host calls to run the UI. Closed when it goes. */
class Editor
{
public:
    Editor (Plugin&, unsigned long parentWindow);
    ~Editor();

    bool isOpen() const noexcept;
    const std::string& error() const noexcept;

    /** The size the UI last asked its host for through ui:resize; 0 before it asks. */
    int requestedWidth() const noexcept;
    int requestedHeight() const noexcept;

    /** One call of the UI's idle interface, as hosts make it some 30 times a second; its result
        (0 while the UI stays open). */
    int idle();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

/** Reads a Turtle file with serd, strictly: the first syntax error, or empty when it parses.
    statements gets the number of triples read. */
std::string turtleErrors (const std::string& path, int& statements);
} // namespace Lv2Host
