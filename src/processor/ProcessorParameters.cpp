/*
 * Gives the part selection and parameter methods bodies without effect: the selected part index is
 * 0 throughout, and the updateEngineParameters call in each audio block changes nothing.
 */
#include "processor/OrvoSamplerAudioProcessor.h"

int OrvoSamplerAudioProcessor::getSelectedPartIndex() const { return 0; }
void OrvoSamplerAudioProcessor::selectGenerativePartAndLoad (int) {}
void OrvoSamplerAudioProcessor::loadSelectedPartIntoParameters() {}
void OrvoSamplerAudioProcessor::loadTemplateWideParameters() {}
void OrvoSamplerAudioProcessor::updateEngineParameters() noexcept {}
void OrvoSamplerAudioProcessor::writeSelectedPartBack() noexcept {}
void OrvoSamplerAudioProcessor::pushPartSoundSettings (int) noexcept {}
void OrvoSamplerAudioProcessor::pushMasterEffects() noexcept {}
