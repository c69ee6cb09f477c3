// The process entry: JUCE's application main for OrvoStandaloneApp, and the processor factory
// its standalone holder calls.
#include "app/OrvoStandaloneApp.h"

#include "control/OscCommands.h"
#include "editor/OrvoSamplerAudioProcessorEditor.h"
#include "processor/OrvoSamplerAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new OrvoSamplerAudioProcessor (false);
    OscCommands::attach (*processor);
    OrvoSamplerAudioProcessorEditor::installAsEditorOf (*processor);
    return processor;
}

JUCE_CREATE_APPLICATION_DEFINE (OrvoStandaloneApp)
JUCE_MAIN_FUNCTION_DEFINITION
