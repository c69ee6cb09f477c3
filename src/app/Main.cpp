// The process entry: JUCE's application main for OrvoStandaloneApp, and the processor factory
// its standalone holder calls.
#include "app/OrvoStandaloneApp.h"

#include "processor/OrvoSamplerAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvoSamplerAudioProcessor (false);
}

JUCE_CREATE_APPLICATION_DEFINE (OrvoStandaloneApp)
JUCE_MAIN_FUNCTION_DEFINITION
