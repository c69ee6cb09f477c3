/*
 * Runs two flows, each a chain of callbacks. Adding goes from chooseImportedMidiFile to
 * newMidiPartFileChosen, which creates the part and starts the load, and ends in
 * newMidiPartImported. Replacing goes from replaceSelectedPartMidiFile to
 * replacementMidiFileChosen and ends in midiFileReplaced. Both ends compare the file's key with
 * the template's and may ask whether to change it, but only the adding flow can set the key
 * unasked or snap the part to the scale. The selection and the part list can change between the
 * steps, so an index from an earlier step is tested again before it is used.
 */
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "model/ModelNames.h"
#include "processor/ParamIDs.h"
#include "ui/PopupClick.h"

// Bringing Standard MIDI Files into parts: a new MIDI part from a chosen file, and another file for
// the selected MIDI part. Reading the file is the processor's work; the editor chooses the file,
// sets the import options before the import and answers the result: the key question, the notes
// about the file and the failure alerts. Every completion holds a safe pointer to the editor and
// the indices it acts on, and checks both again when it runs.

namespace
{
juce::String keyNameOf (int root, bool minor)
{
    // The clamp keeps the lookup inside the twelve pitch classes: a root of 14 is read as 11.
    return juce::String (pitchClassNames[juce::jlimit (0, 11, root)]) + (minor ? " Minor" : " Major");
}

const juce::String midiFilePatterns { "*.mid;*.midi" };
} // namespace

//==============================================================================
// A new MIDI part.

void OrvoSamplerAudioProcessorEditor::chooseImportedMidiFile (bool melodyOnly)
{
    // The request below only borrows a raw pointer to this component. The editor owns it in a
    // member, so it lives on after this method returns and can still be read when the file has
    // been chosen.
    midiImportOptions = std::make_unique<MidiImportOptionsComponent>();

    FileRequest request;
    request.kind = FileRequest::Kind::midiFile;
    request.title = "Select a MIDI file to import";
    request.patterns = midiFilePatterns;
    request.options = midiImportOptions.get();

    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    prompts.chooseFile (request, [safeThis, melodyOnly] (const juce::File& chosen)
    {
        if (safeThis == nullptr)
            return;

        // The grid is read only now, because the user may change it for as long as the chooser is
        // open. Without the options component it falls back to 0.
        const int grid = safeThis->midiImportOptions != nullptr ? safeThis->midiImportOptions->getGrid() : 0;
        safeThis->newMidiPartFileChosen (chosen, grid, melodyOnly);
    });
}

void OrvoSamplerAudioProcessorEditor::newMidiPartFileChosen (const juce::File& file, int grid, bool melodyOnly)
{
    // An empty choice or a path that is not an existing file ends the flow here, before a part has
    // been added.
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    // The part is a MIDI part of the file from now on; its notes come with the import.
    if (! audioProcessor.partListEdits.addMidiPart (file))
    {
        openPartDialog (PartDialog::alert ("Couldn't add a MIDI part", "Already at the 15-part limit.", juce::MessageBoxIconType::WarningIcon), nullptr);
        return;
    }

    // The new part is selected: the options set here are its own, and the import reads them.
    auto& mirror = audioProcessor.parameterMirror;
    mirror.writeParameter (ParamIDs::generativeMidiNoteLengthQuantize, (float) grid);
    mirror.writeParameter (ParamIDs::generativeMidiMelodyOnly, melodyOnly ? 1.0f : 0.0f);

    // Both values are taken after the part was added, so they describe the list that contains it.
    // The answer to the key question may come much later and is checked against them.
    const int partIndex = selectedPartIndex();
    const auto generation = audioProcessor.partListEdits.getPartListGeneration();
    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    audioProcessor.liveTemplate.loadImportedMidiAsync (file, [safeThis, partIndex, generation] (bool ok, const juce::String& error,
                                                                                                const juce::String& notes, int key, bool minor)
    {
        if (safeThis != nullptr)
            safeThis->newMidiPartImported (partIndex, generation, ok, error, notes, key, minor);
    });

    // The window turns to the MIDI page as soon as the load has been started; what depends on its
    // result is left to newMidiPartImported.
    pages.choosePage (TopLevelTab::MIDI);
    updateInstrumentLabel();
    updateGenerativeTemplateLabel();
    pages.updateTopLevelTab();
}

void OrvoSamplerAudioProcessorEditor::newMidiPartImported (int partIndex, uint64_t generation, bool ok, const juce::String& error,
                                                           const juce::String& notes, int fileKey, bool fileMinor)
{
    // A failed import returns before midiFileImported is set, so the next successful one can still
    // give the template its key without asking. The part that was added is not removed here.
    if (! ok)
    {
        openPartDialog (PartDialog::alert ("Couldn't import MIDI file", error, juce::MessageBoxIconType::WarningIcon), nullptr);
        updateGenerativePartLabel();
        updateInstrumentLabel();
        return;
    }

    // Parameter values are cast to whole numbers for the comparison, and only mode 1 counts as
    // minor. A file with root 9 in minor against a template with root 0 and mode 0 differs in both
    // and raises the question; a file with root 0 in major matches and raises none.
    const int templateKey = (int) audioProcessor.parameterMirror.parameterValue (ParamIDs::generativeKeyRoot);
    const int templateMode = (int) audioProcessor.parameterMirror.parameterValue (ParamIDs::generativeKeyMode);

    if (! midiFileImported)
    {
        // The template's first MIDI part gives it its key without asking.
        setKeyFromMidiFile (fileKey, fileMinor);
        midiFileImported = true;
    }
    else if (fileKey != templateKey || fileMinor != (templateMode == 1))
    {
        // The answer may come after the selection or the parts moved on: it acts on the part the
        // import made, while that part is still where it was.
        juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
        openPartDialog (PartDialog::question ("Different key",
                                              "This file is in " + keyNameOf (fileKey, fileMinor) + ", but the template is currently in "
                                                  + keyNameOf (templateKey, templateMode == 1) + ". Change the template's key to match this file?",
                                              "Change Key", "Keep Current Key"),
                        [safeThis, partIndex, generation, fileKey, fileMinor] (int result, const juce::String&)
        {
            if (safeThis == nullptr)
                return;
            // Any result other than 1 counts as keeping the template's key, and the imported part
            // is then snapped to the template's scale instead.
            if (result == 1)
                safeThis->setKeyFromMidiFile (fileKey, fileMinor);
            else
                safeThis->snapImportedPartToScale (partIndex, generation);
        });
    }

    showMidiFileNotes (notes);
    updateGenerativePartLabel();
    updateInstrumentLabel();
}

void OrvoSamplerAudioProcessorEditor::snapImportedPartToScale (int partIndex, uint64_t generation)
{
    const auto& parts = partList().parts;
    // A changed generation means that the index may name another part by now, so the snap is
    // dropped. The range is tested before the kind, because reading the kind needs a valid index.
    if (audioProcessor.partListEdits.getPartListGeneration() != generation || partIndex < 0 || partIndex >= (int) parts.size()
        || parts[(size_t) partIndex].kind != GenerativePart::MidiImport)
        return;

    // The selected part's settings live in the parameters; any other part's in the template.
    if (partIndex == selectedPartIndex())
    {
        audioProcessor.parameterMirror.writeParameter (ParamIDs::generativeMidiSnapToScale, 1.0f);
        return;
    }

    audioProcessor.liveTemplate.editLiveTemplate ([partIndex] (GenerativeTemplate& t)
    {
        // The edit works on the template it is handed, so the upper bound is tested again against
        // that one. A negative index was already ruled out above.
        if (partIndex < (int) t.parts.size())
            t.parts[(size_t) partIndex].midiSnapToScale = true;
    });
}

void OrvoSamplerAudioProcessorEditor::setKeyFromMidiFile (int fileKey, bool fileMinor)
{
    // Mode 1 is minor and 0 is major, the same coding that the key comparisons in this file use.
    // Root and mode go in with one call, so the new root is not set separately from its mode.
    audioProcessor.liveTemplate.setKeyAndScaleTogether (juce::jlimit (0, 11, fileKey), fileMinor ? 1 : 0);
}

void OrvoSamplerAudioProcessorEditor::showMidiFileNotes (const juce::String& notes)
{
    if (notes.isNotEmpty())
        openPartDialog (PartDialog::alert ("About this MIDI file", notes, juce::MessageBoxIconType::InfoIcon), nullptr);
}

//==============================================================================
// Another file for the selected MIDI part.

void OrvoSamplerAudioProcessorEditor::replaceSelectedPartMidiFile()
{
    const int selected = selectedPartIndex();
    // The test for no selection has to come first, since a negative index cast to size_t would
    // reach far outside the list.
    if (selected < 0 || partList().parts[(size_t) selected].kind != GenerativePart::MidiImport)
        return;

    // The chooser starts at the file last picked as a replacement if it still exists, otherwise at
    // the file the part holds now.
    const auto start = lastMidiReplacementFile.existsAsFile() ? lastMidiReplacementFile : partList().parts[(size_t) selected].importedMidi;
    FileRequest request;
    request.kind = FileRequest::Kind::midiFile;
    request.title = "Replace this part's MIDI file";
    request.startFolder = start;
    request.patterns = midiFilePatterns;

    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    prompts.chooseFile (request, [safeThis, selected] (const juce::File& chosen)
    {
        if (safeThis != nullptr)
            safeThis->replacementMidiFileChosen (chosen, selected);
    });
}

void OrvoSamplerAudioProcessorEditor::replacementMidiFileChosen (const juce::File& file, int selectedAtOpen)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    const int selected = selectedPartIndex();
    // The load below takes no index and acts on whichever part is selected. If the selection moved
    // while the chooser was open, the file would land in a part the user did not mean, so the
    // choice is dropped.
    if (selected != selectedAtOpen || selected < 0 || partList().parts[(size_t) selected].kind != GenerativePart::MidiImport)
        return;

    // Remembered before the load has reported back, so the next chooser starts here even if this
    // file turns out to be unreadable.
    lastMidiReplacementFile = file;
    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    audioProcessor.liveTemplate.replaceSelectedPartMidiAsync (file, [safeThis] (bool ok, const juce::String& error, const juce::String& notes,
                                                                                int key, bool minor)
    {
        if (safeThis != nullptr)
            safeThis->midiFileReplaced (ok, error, notes, key, minor);
    });
}

void OrvoSamplerAudioProcessorEditor::midiFileReplaced (bool ok, const juce::String& error, const juce::String& notes, int fileKey,
                                                        bool fileMinor)
{
    // On failure only the readouts are refreshed; the key comparison is skipped, since there is no
    // new file to compare.
    if (! ok)
    {
        openPartDialog (PartDialog::alert ("Couldn't replace the MIDI file", error + "\n\nThe part keeps its old file.", juce::MessageBoxIconType::WarningIcon),
                        nullptr);
        updateGenerativePartLabel();
        return;
    }

    const int templateKey = (int) audioProcessor.parameterMirror.parameterValue (ParamIDs::generativeKeyRoot);
    const int templateMode = (int) audioProcessor.parameterMirror.parameterValue (ParamIDs::generativeKeyMode);

    // A difference in mode alone is enough to ask: root 7 in major against a template with root 7
    // and mode 1 still raises the question.
    if (fileKey != templateKey || fileMinor != (templateMode == 1))
    {
        juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
        openPartDialog (PartDialog::question ("Different key",
                                              "The new file is in " + keyNameOf (fileKey, fileMinor) + ", but the template is in "
                                                  + keyNameOf (templateKey, templateMode == 1)
                                                  + ". Change the template's key to match it? The part plays in the template's key either way.",
                                              "Change Key", "Keep Current Key"),
                        [safeThis, fileKey, fileMinor] (int result, const juce::String&)
        {
            // Unlike after an import, keeping the current key needs no further step here: the
            // part's snap setting is left as it was.
            if (safeThis != nullptr && result == 1)
                safeThis->setKeyFromMidiFile (fileKey, fileMinor);
        });
    }

    showMidiFileNotes (notes);
    updateGenerativePartLabel();
    updateInstrumentLabel();
}
