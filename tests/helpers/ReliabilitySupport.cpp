/*
 * Operates the editor's controls as a user would, checks saved data, and keeps a processor busy
 * from a second thread. findControls gathers the pointers that saveThroughEditor then clicks and
 * types into while it pumps the message loop. The two problem functions return an empty string for
 * a pass and otherwise text naming the first problem found. AudioThread works apart from these:
 * its loop runs on its own thread, takes its stop signal from an atomic flag and hands its counts
 * back through atomics.
 */
#include "ReliabilitySupport.h"

#include "TestEnvironment.h"
#include "presets/Presets.h"
#include "state/UntrustedXml.h"

#include <cmath>

namespace Reliability
{
bool EditorControls::isComplete() const noexcept
{
    return input != nullptr && drive != nullptr && output != nullptr && bypass != nullptr && presetBox != nullptr
           && back != nullptr && next != nullptr && save != nullptr && remove != nullptr && nameEditor != nullptr;
}

EditorControls findControls (juce::Component& editor)
{
    EditorControls c;

    // When two children match the same slot, the later one replaces the earlier.
    for (auto* child : editor.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
        {
            const auto top = slider->getMaximum();

            // 24, 1 and 12 are exact as doubles, so == is enough. A slider with any other maximum
            // is ignored, which can leave a slot null for isComplete() to report.
            if (top == 24.0)
                c.input = slider;
            else if (top == 1.0)
                c.drive = slider;
            else if (top == 12.0)
                c.output = slider;
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (child))
        {
            c.presetBox = box;
        }
        else if (auto* textEditor = dynamic_cast<juce::TextEditor*> (child))
        {
            c.nameEditor = textEditor;
        }
        else if (auto* textButton = dynamic_cast<juce::TextButton*> (child))
        {
            // TextButton derives from juce::Button, so this branch has to come before the general
            // one below; a TextButton never reaches the "Bypass" test.
            const auto name = textButton->getName();

            if (name == "<")
                c.back = textButton;
            else if (name == ">")
                c.next = textButton;
            else if (name == "SAVE")
                c.save = textButton;
            else if (name == "DELETE")
                c.remove = textButton;
        }
        else if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == "Bypass")
        {
            c.bypass = button;
        }
    }

    return c;
}

// The first click brings up the name field and the second commits the name. The save and
// nameEditor pointers are used unchecked, so pass only controls for which isComplete() holds.
juce::String saveThroughEditor (const EditorControls& c, const juce::String& name)
{
    // A click reaches the button as a posted message, as a real one does.
    c.save->triggerClick();
    TestEnvironment::pumpUntil ([&]
                                { return c.nameEditor->isVisible(); },
                                2000);

    // Passing false sets the text without sending a change message to listeners.
    c.nameEditor->setText (name, false);
    c.save->triggerClick();
    TestEnvironment::pumpUntil ([&]
                                { return ! c.nameEditor->isVisible(); },
                                2000);

    return c.save->getButtonText();
}

//==============================================================================
juce::String presetFileProblem (const juce::File& file)
{
    if (! file.existsAsFile())
        return "missing";

    if (file.getSize() == 0)
        return "empty";

    const auto xml = juce::parseXML (file);

    if (xml == nullptr)
        return "not XML (" + juce::String (file.getSize()) + " bytes)";

    if (! xml->hasTagName ("PARAMS"))
        return "root is " + xml->getTagName();

    juce::StringArray expected{ "bypass", "input", "drive", "output" };
    int children = 0;

    for (const auto* child : xml->getChildIterator())
    {
        ++children;

        if (! child->hasTagName ("PARAM"))
            return "child " + child->getTagName();

        const auto id = child->getStringAttribute ("id");

        if (! expected.contains (id))
            return "unexpected or repeated id '" + id + "'";

        // Striking off each id once seen makes a second "drive" fail the contains test above, so
        // duplicates cannot make up the count of four.
        expected.removeString (id);
        const auto value = UntrustedXml::readNumber (child->getStringAttribute ("value"));

        if (! value.has_value() || ! std::isfinite (*value))
            return id + " has value '" + child->getStringAttribute ("value") + "'";
    }

    // A fifth child has already failed above, because no expected id is left by then. This catches
    // too few: three good PARAMs give "3 children".
    if (children != 4)
        return juce::String (children) + " children";

    return {};
}

juce::String stateBlobProblem (const juce::MemoryBlock& blob)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());

    if (xml == nullptr)
        return "no XML in the blob";

    for (const auto* child : xml->getChildIterator())
    {
        if (! child->hasAttribute ("value"))
            continue;

        const auto text = child->getStringAttribute ("value");
        const auto value = UntrustedXml::readNumber (text);

        if (! value.has_value() || ! std::isfinite (*value))
            return child->getStringAttribute ("id") + " = '" + text + "'";
    }

    return {};
}

//==============================================================================
AudioThread::AudioThread (BrisvaneProcessor& p, int channels, int maxSize, unsigned seed)
    : processor (p)
    , numChannels (channels)
    , maxBlockSize (maxSize)
    , state (seed * 2654435761u + 1u)
    , storage (channels, maxSize)
{
}

AudioThread::~AudioThread()
{
    // Destroying a joinable std::thread terminates the program, and run() uses this object's
    // members, so the thread has to end first.
    stop();
}

void AudioThread::start()
{
    // Set before the thread exists, or run() could read false and leave at once. Call stop()
    // before starting again, since assigning over a joinable std::thread terminates the program.
    keepRunning = true;
    thread = std::thread ([this]
                          { run(); });
}

void AudioThread::stop()
{
    keepRunning = false;

    // Not joinable before the first start or after an earlier stop, so the destructor may follow
    // an explicit stop().
    if (thread.joinable())
        thread.join();
}

void AudioThread::run()
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block;
    double phase = 0.0;
    long long bad = 0;
    float peak = 0.0f;

    while (keepRunning.load (std::memory_order_relaxed))
    {
        // A small linear congruential generator: the same sequence of sizes every run.
        state = state * 1664525u + 1013904223u;
        // The low bits of a generator modulo 2^32 repeat quickly (bit 0 merely alternates), so
        // they are dropped before the remainders are taken.
        const unsigned pick = state >> 8;
        // Picks divisible by 8 give tiny blocks of 1 to 7 samples, the others 1 to maxBlockSize.
        // With a maximum of 512, pick 16 gives 1 + 16 % 7 = 3 and pick 17 gives 18.
        const int size = (pick % 8 == 0) ? 1 + (int) (pick % 7) : 1 + (int) (pick % (unsigned) maxBlockSize);

        for (int i = 0; i < size; ++i)
        {
            phase += 0.0271;
            state = state * 1664525u + 1013904223u;
            const float noise = (float) (state >> 9) / 8388608.0f - 1.0f;
            const float x = (float) (0.6 * std::sin (phase) + 0.3 * std::sin (phase * 7.1)) + 0.05f * noise; // below full scale

            for (int ch = 0; ch < numChannels; ++ch)
                storage.setSample (ch, i, ch == 0 ? x : -x);
        }

        // Borrows the storage's channels at this block's length and copies no samples. The
        // processor writes its output over the input, so the input is generated anew on every
        // pass.
        block.setDataToReferTo (storage.getArrayOfWritePointers(), numChannels, size);
        processor.processBlock (block, midi);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* out = block.getReadPointer (ch);

            for (int i = 0; i < size; ++i)
            {
                // Tested first so that a NaN or infinity is only counted and never reaches the
                // peak.
                if (! std::isfinite (out[i]))
                    ++bad;
                else
                    peak = std::max (peak, std::abs (out[i]));
            }
        }

        // Published once per block. With relaxed ordering a reader may see the three values from
        // different blocks while the thread runs; after stop() the join makes them final.
        nonFinite.store (bad, std::memory_order_relaxed);
        largest.store (peak, std::memory_order_relaxed);
        blocks.fetch_add (1, std::memory_order_relaxed);
    }
}
} // namespace Reliability
