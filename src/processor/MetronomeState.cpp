#include "processor/MetronomeState.h"

void MetronomeState::render (juce::AudioBuffer<float>&, int, bool, float, double, int, int) noexcept {}
