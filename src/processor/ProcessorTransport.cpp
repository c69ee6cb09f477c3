#include "processor/OrvoSamplerAudioProcessor.h"

void OrvoSamplerAudioProcessor::requestStart() {}
void OrvoSamplerAudioProcessor::requestStop() {}
void OrvoSamplerAudioProcessor::playFromMeasure (int) {}
void OrvoSamplerAudioProcessor::restartWhilePlaying (int) {}
void OrvoSamplerAudioProcessor::chooseTemplateTempo (bool) {}
bool OrvoSamplerAudioProcessor::runTransport (juce::MidiBuffer&, int) noexcept { return false; }
void OrvoSamplerAudioProcessor::readPlayHead (int, bool&) noexcept {}
void OrvoSamplerAudioProcessor::seekEngineToMeasure (int) noexcept {}
void OrvoSamplerAudioProcessor::changeEngineSampleRate (double) noexcept {}
