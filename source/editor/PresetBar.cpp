// The preset bar: the preset box with its "<" and ">" steps, SAVE with the name editor over the
// box, and DELETE with its confirming second click. Every operation runs on the message thread
// and reaches the presets through the processor's preset manager.
#include "PluginEditor.h"

#include "Look.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetManager.h"

void BrisvaneEditor::setupPresetBar()
{
    presetBox.setTextWhenNothingSelected ("Custom");
    presetBox.setTooltip ("Presets de fabrica y de usuario");
    presetBox.onChange = [this]
    { presetBoxChanged(); };

    addAndMakeVisible (presetBox);
    addAndMakeVisible (presetBackButton);
    addAndMakeVisible (presetNextButton);
    addAndMakeVisible (presetSaveButton);
    addAndMakeVisible (presetDeleteButton);
    presetBackButton.setTooltip ("Preset anterior");
    presetNextButton.setTooltip ("Preset siguiente");
    presetSaveButton.setTooltip ("Guardar preset de usuario");
    presetDeleteButton.setTooltip ("Borrar preset de usuario");
    presetBackButton.onClick = [this]
    { stepPreset (-1); };
    presetNextButton.onClick = [this]
    { stepPreset (+1); };
    presetSaveButton.onClick = [this]
    { onSaveClicked(); };
    presetDeleteButton.onClick = [this]
    { onDeleteClicked(); };

    presetNameEditor.setFont (TVJ::makeFont (14.0f, true, 0.0f));
    presetNameEditor.setJustification (juce::Justification::centredLeft);
    presetNameEditor.setSelectAllWhenFocused (true);
    presetNameEditor.setTextToShowWhenEmpty ("Preset name...", TVJ::Col::metalDark.withAlpha (0.6f));
    presetNameEditor.setInputRestrictions (40, {});
    presetNameEditor.onReturnKey = [this]
    { commitSave(); };
    presetNameEditor.onEscapeKey = [this]
    { hideSaveEditor(); };

    // JUCE reports a focus loss asynchronously, after the event that caused it. By then the
    // name editor may already be closed (a commit, Escape), or "OK" may be held down, its click
    // still to arrive. Closing in either case would undo that click, or overwrite "SAVED!"/"ERROR"
    // with "SAVE" before their ticks run out, so the late handler closes the editor only when it
    // is still open and the focus went somewhere else. While "OK" is held it looks again until
    // the button is let go: a press dragged off the button is no click, and the loss then stands.
    presetNameEditor.onFocusLost = [this]
    {
        if (presetNameEditor.isVisible() && presetSaveButton.isDown())
        {
            juce::Timer::callAfterDelay (50, [safe = juce::Component::SafePointer<BrisvaneEditor> (this)]
                                         {
                if (safe != nullptr && safe->presetNameEditor.onFocusLost != nullptr)
                    safe->presetNameEditor.onFocusLost(); });
            return;
        }

        if (nameEditorFocusLossShouldClose())
            hideSaveEditor();
    };
    addChildComponent (presetNameEditor);
}

//==============================================================================
// The list

void BrisvaneEditor::refreshPresetList()
{
    presetBox.clear (juce::dontSendNotification);

    presetBox.addSectionHeading ("FACTORY");
    const auto& factory = PresetManager::factory();

    for (size_t row = 0; row < factory.size(); ++row)
        presetBox.addItem (factory[row].name, (int) row + 1);

    const auto userNames = audioProcessor.presetManager.getUserPresetNames();

    if (! userNames.isEmpty())
    {
        presetBox.addSeparator();
        presetBox.addSectionHeading ("USER");

        for (int i = 0; i < userNames.size(); ++i)
            presetBox.addItem (userNames[i], 1001 + i);
    }

    selectCurrentPresetInBox();
}

void BrisvaneEditor::selectCurrentPresetInBox()
{
    const auto name = audioProcessor.presetManager.getActivePresetName();

    // Factory items come first, so a name that is both selects the factory item.
    for (int i = 0; i < presetBox.getNumItems(); ++i)
    {
        if (presetBox.getItemText (i) == name)
        {
            presetBox.setSelectedItemIndex (i, juce::dontSendNotification);
            return;
        }
    }

    presetBox.setSelectedId (0, juce::dontSendNotification);
}

void BrisvaneEditor::presetBoxChanged()
{
    const int id = presetBox.getSelectedId();

    if (id <= 0)
        return;

    if (id <= 1000)
        audioProcessor.presetManager.applyFactoryPreset (id - 1);
    else
        audioProcessor.presetManager.loadUserPreset (presetBox.getText());
}

void BrisvaneEditor::stepPreset (int delta)
{
    const int count = presetBox.getNumItems();

    if (count == 0)
        return;

    const int index = presetBox.getSelectedItemIndex();
    int candidate = index < 0 ? (delta > 0 ? 0 : count - 1)
                              : (index + delta + count) % count;

    for (int tried = 1; presetBox.getItemId (candidate) <= 0 && tried < count; ++tried)
        candidate = (candidate + delta + count) % count;

    if (presetBox.getItemId (candidate) > 0)
        presetBox.setSelectedItemIndex (candidate, juce::sendNotificationSync);
}

//==============================================================================
// Saving

void BrisvaneEditor::onSaveClicked()
{
    // While the name editor is open this button is its "OK".
    if (presetNameEditor.isVisible())
    {
        commitSave();
        return;
    }

    auto& presets = audioProcessor.presetManager;
    const auto activeName = presets.getActivePresetName();

    presetNameEditor.setBounds (presetBox.getBounds());
    presetNameEditor.setText (presets.getUserPresetFile (activeName).existsAsFile() ? activeName : juce::String ("My Preamp"), false);
    presetNameEditor.setVisible (true);
    presetNameEditor.toFront (true);
    presetNameEditor.grabKeyboardFocus();
    presetNameEditor.selectAll();

    presetSaveButton.setButtonText ("OK");
}

void BrisvaneEditor::commitSave()
{
    auto& presets = audioProcessor.presetManager;
    const auto name = presets.makeUserPresetName (presetNameEditor.getText());

    presetNameEditor.setVisible (false);
    presetSaveButton.setButtonText ("SAVE");

    if (name.isEmpty())
        return;

    if (presets.saveUserPreset (name))
    {
        refreshPresetList();
        saveCaptionTicks = savedCaptionTicks;
        presetSaveButton.setButtonText ("SAVED!");
    }
    else
    {
        saveCaptionTicks = errorCaptionTicks;
        presetSaveButton.setButtonText ("ERROR");
    }

    repaint (layout.presetBar);
}

void BrisvaneEditor::hideSaveEditor()
{
    presetNameEditor.setVisible (false);
    presetSaveButton.setButtonText ("SAVE");
}

bool BrisvaneEditor::nameEditorFocusLossShouldClose() const
{
    // Already closed by a commit or Escape: the caption is theirs now.
    if (! presetNameEditor.isVisible())
        return false;

    // The focus came back, or a click on "OK" is under way: that click commits the save.
    if (presetNameEditor.hasKeyboardFocus (true) || presetSaveButton.isDown())
        return false;

    return true;
}

//==============================================================================
// Deleting

void BrisvaneEditor::onDeleteClicked()
{
    auto& presets = audioProcessor.presetManager;
    const auto name = presets.getActivePresetName();

    if (! presets.getUserPresetFile (name).existsAsFile())
    {
        presetDeleteButton.setButtonText ("USER ONLY");
        deleteArmed = false;
        deleteArmedFor.clear();
        deleteCaptionTicks = userOnlyCaptionTicks;
        return;
    }

    if (deleteArmed && name == deleteArmedFor)
    {
        presets.deleteUserPreset (name);
        deleteArmed = false;
        deleteArmedFor.clear();
        deleteCaptionTicks = 0;
        presetDeleteButton.setButtonText ("DELETE");
        refreshPresetList();
        return;
    }

    // First click, or the active preset changed since the delete was armed: ask about this one.
    deleteArmed = true;
    deleteArmedFor = name;
    deleteCaptionTicks = sureCaptionTicks;
    presetDeleteButton.setButtonText ("SURE?");
}

//==============================================================================
// The captions "SAVED!", "ERROR", "SURE?" and "USER ONLY" last a fixed number of timer ticks.

void BrisvaneEditor::runCaptionCountdowns()
{
    if (deleteCaptionTicks > 0 && --deleteCaptionTicks == 0)
    {
        deleteArmed = false;
        deleteArmedFor.clear();
        presetDeleteButton.setButtonText ("DELETE");
    }

    if (saveCaptionTicks > 0 && --saveCaptionTicks == 0)
        presetSaveButton.setButtonText ("SAVE");
}
