// Reading the selected MIDI part's file again when the page's import options change.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

namespace
{
/** How long a change of the MIDI import options waits before the file is read again, so that the
    box or switch has settled visibly before the part's notes change. */
constexpr int midiReimportDelayMs = 400;
} // namespace

void OrvoSamplerAudioProcessorEditor::reimportSelectedMidiFile()
{
    // Loading another part's values into the parameters moves these controls too, but the part's
    // notes were read with those very options: reading them again would only interrupt the part
    // (and supersede an import still under way).
    if (audioProcessor.parameterMirror.isLoadingPartParameters())
        return;

    // A quick run of changes ends with the file read once, with the final options, a moment after
    // the last change. The timer is the editor's, so a closed editor leaves nothing pending.
    midiReimportTimer.startTimer (midiReimportDelayMs);
}

void OrvoSamplerAudioProcessorEditor::reimportSelectedMidiFileNow()
{
    const int index = selectedPartIndex();
    if (index < 0)
        return;

    const auto& part = partList().parts[(size_t) index];
    if (part.kind != GenerativePart::MidiImport || ! part.importedMidi.existsAsFile())
        return;

    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    audioProcessor.liveTemplate.loadImportedMidiAsync (part.importedMidi,
                                                       [safeThis] (bool, const juce::String&, const juce::String&, int, bool)
    {
        if (safeThis != nullptr)
        {
            safeThis->updateGenerativePartLabel();
            safeThis->updateInstrumentLabel();
        }
    });
}
