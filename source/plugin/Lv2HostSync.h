// What an LV2 host's own controls need from the processor beyond JUCE 7's LV2 client: the host's
// bypass (its `enabled` port) taken into the "bypass" parameter once on each change, and every
// parameter's value told to the host again when it asks (patch:Get) or a state is restored.
// The processor owns one of these only when JUCE's LV2 client made it; the LV2 module's entry
// point (Lv2Entry.cpp) feeds it.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class Lv2HostSync : private juce::Timer
{
public:
    /** Starts the message-thread timer that applies what the audio thread noted. */
    Lv2HostSync (juce::AudioProcessor& processor, juce::AudioProcessorParameter& bypass);
    ~Lv2HostSync() override;

    /** The one made last on the calling thread, handed over once (then null): the LV2 entry
        point calls it right after JUCE's client has created the processor on that thread. */
    static Lv2HostSync* takeCreatedOnThisThread() noexcept;

    /** Audio thread, every block: what the host's `enabled` port says. Never blocks. */
    void setHostEnabled (bool enabled) noexcept { hostEnabled.store (enabled, std::memory_order_relaxed); }

    /** Any thread, never blocks: the host is to hear every parameter's value once more. */
    void requestReport() noexcept { reportRequested.store (true, std::memory_order_relaxed); }

    /** Tells the host every parameter's current value, once each: JUCE's client sends one
        patch:Set per parameter with its next block. Not on the audio thread. */
    void reportAllParameters();

private:
    void timerCallback() override;

    juce::AudioProcessor& processor;
    juce::AudioProcessorParameter& bypass;

    std::atomic<bool> hostEnabled{ true };
    std::atomic<bool> reportRequested{ false };

    // The port's value the parameter was last given (message thread). A host starts enabled;
    // one that starts disabled is a change like any other.
    bool enabledTaken = true;

    // How often the parameter follows the port; the output follows it at once, in the block.
    static constexpr int checksPerSecond = 25;

    JUCE_DECLARE_NON_COPYABLE (Lv2HostSync)
};
