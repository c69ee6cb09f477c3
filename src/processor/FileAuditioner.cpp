#include "processor/FileAuditioner.h"

juce::String FileAuditioner::playOrStop (const juce::File&) { return {}; }
void FileAuditioner::stop() {}
void FileAuditioner::render (juce::AudioBuffer<float>&) noexcept {}
