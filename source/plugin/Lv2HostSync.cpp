#include "Lv2HostSync.h"

namespace
{
// Set by the constructor, taken by the LV2 entry point on the same thread.
thread_local Lv2HostSync* createdOnThisThread = nullptr;
} // namespace

Lv2HostSync::Lv2HostSync (juce::AudioProcessor& p, juce::AudioProcessorParameter& bypassParameter)
    : processor (p)
    , bypass (bypassParameter)
{
    createdOnThisThread = this;
    startTimerHz (checksPerSecond);
}

Lv2HostSync::~Lv2HostSync()
{
    stopTimer();

    if (createdOnThisThread == this)
        createdOnThisThread = nullptr;
}

Lv2HostSync* Lv2HostSync::takeCreatedOnThisThread() noexcept
{
    return std::exchange (createdOnThisThread, nullptr);
}

void Lv2HostSync::reportAllParameters()
{
    // The listeners hear each value as it stands: JUCE's client flags every parameter for the
    // host, and everything else (the tree, the editor) sees no change.
    for (auto* parameter : processor.getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void Lv2HostSync::timerCallback()
{
    const bool enabled = hostEnabled.load (std::memory_order_relaxed);

    if (enabled != enabledTaken)
    {
        enabledTaken = enabled;
        bypass.beginChangeGesture();
        bypass.setValueNotifyingHost (enabled ? 0.0f : 1.0f);
        bypass.endChangeGesture();
    }

    if (reportRequested.exchange (false, std::memory_order_relaxed))
        reportAllParameters();
}
