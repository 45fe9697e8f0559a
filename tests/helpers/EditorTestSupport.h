// What the editor tests share: a processor with its editor open as a host opens it, the texts
// the knobs show, host-style parameter changes, the panel the editor paints, and a repaint
// counter for a component.
#pragma once

#include "BinaryData.h"
#include "EditorParts.h"
#include "editor/EditorImages.h"
#include "editor/EditorLayout.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace EditorTest
{
/** A processor and the editor it creates, opened through createEditorIfNeeded and closed as
    the plug-in client does; the editor goes first. */
struct OpenEditor
{
    OpenEditor()
        : editor (dynamic_cast<BrisvaneEditor*> (processor.createEditorIfNeeded()))
    {
    }

    ~OpenEditor()
    {
        close();
    }

    /** Closes the editor as the plug-in client does: it tells the processor first. */
    void close()
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());

        editor.reset();
    }
    void reopen()
    {
        // One editor at a time: createEditorIfNeeded hands back the one that is still open.
        close();
        editor.reset (dynamic_cast<BrisvaneEditor*> (processor.createEditorIfNeeded()));
    }

    BrisvaneProcessor processor;
    std::unique_ptr<BrisvaneEditor> editor;
};

/** Sets a parameter by its plain value, as host automation does (on the message thread, so
    the attachments follow at once). */
inline void setFromHost (BrisvaneProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** Deletes an editor the way the plug-in client does. */
inline void closeEditor (juce::AudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    if (editor != nullptr)
        processor.editorBeingDeleted (editor.get());

    editor.reset();
}

inline float parameterValue (const BrisvaneProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

/** The plate and the wordmark, decoded from the embedded images as the editor decodes them, once
    for the program. */
inline const juce::Image& stockPlate()
{
    static const auto image = loadEmbeddedImage (BinaryData::panel_metal_png, BinaryData::panel_metal_pngSize);
    return image;
}

inline const juce::Image& stockWordmark()
{
    static const auto image = loadEmbeddedImage (BinaryData::logo_tovarin_png, BinaryData::logo_tovarin_pngSize);
    return image;
}

/** The panel an editor of these bounds paints behind its controls: the stock images, and the
    bands where the editor's layout puts them. */
inline EditorPanel stockPanel (juce::Rectangle<int> bounds)
{
    const auto layout = EditorLayout::of (bounds, {});
    EditorPanel panel;
    panel.plate = stockPlate();
    panel.wordmark = stockWordmark();
    panel.header = layout.header;
    panel.knobs = layout.knobs;
    panel.footer = layout.footer;
    return panel;
}

/** The slider's text box, the label under the knob. */
inline juce::Label* textBoxOf (juce::Slider& knob)
{
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

/** What the knob's text box shows. */
inline juce::String shownText (juce::Slider& knob)
{
    auto* box = textBoxOf (knob);
    return box != nullptr ? box->getText() : juce::String ("<no text box>");
}

/** Counts every repaint request a component makes (repaint() on a visible component always
    invalidates its cached image, peer or no peer), and paints it unchanged. Installed for the
    lifetime of this object. */
class RepaintCounter
{
public:
    explicit RepaintCounter (juce::Component& c)
        : component (c)
    {
        component.setCachedComponentImage (new Counting (*this, component));
        count = 0; // installing it repaints once
    }

    ~RepaintCounter()
    {
        component.setCachedComponentImage (nullptr);
    }

    int get() const noexcept { return count; }
    void reset() noexcept { count = 0; }

private:
    struct Counting final : public juce::CachedComponentImage
    {
        Counting (RepaintCounter& o, juce::Component& c)
            : owner (o)
            , target (c)
        {
        }

        void paint (juce::Graphics& g) override { target.paintEntireComponent (g, false); }

        bool invalidateAll() override
        {
            ++owner.count;
            return true;
        }

        bool invalidate (const juce::Rectangle<int>&) override
        {
            ++owner.count;
            return true;
        }

        void releaseResources() override {}

        RepaintCounter& owner;
        juce::Component& target;
    };

    juce::Component& component;
    int count = 0;

    JUCE_DECLARE_NON_COPYABLE (RepaintCounter)
};
/** Records the rectangles a component asks to repaint (in its own coordinates), and paints it
    unchanged. Install it with setCachedComponentImage, which takes ownership. */
class RepaintRecorder final : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (juce::Component& c)
        : target (c)
    {
    }

    void paint (juce::Graphics& g) override { target.paintEntireComponent (g, false); }

    bool invalidateAll() override
    {
        areas.push_back (target.getLocalBounds());
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }

    void releaseResources() override {}

    juce::Component& target;
    std::vector<juce::Rectangle<int>> areas;
};
} // namespace EditorTest
