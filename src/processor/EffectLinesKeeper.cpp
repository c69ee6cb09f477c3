/*
 * Hands delay and reverb memory to the channel chains and the master chain, from two sides.
 * allocateFor works ahead from a template's settings, while serveRequests polls the chains for
 * requests, whether called by the timer, the audio block or allocateFor itself.
 */
#include "processor/EffectLinesKeeper.h"

EffectLinesKeeper::EffectLinesKeeper (SamplerEngine& engine, EffectsChain& master)
    : sampler (engine), masterChain (master)
{
}

EffectLinesKeeper::~EffectLinesKeeper()
{
    stopTimer();
}

void EffectLinesKeeper::startServing()
{
    startTimer (50);
}

void EffectLinesKeeper::allocateFor (const GenerativeTemplate& templ, int selectedPart)
{
    const auto& parts = templ.parts;

    for (size_t i = 0; i < parts.size(); ++i)
    {
        const auto& effects = parts[i].effects;

        if (SamplerEngine::isValidChannel (parts[i].midiChannel))
            sampler.getChannelEffects (parts[i].midiChannel).allocateLinesFor (effects);

        // A selectedPart outside the list, such as -1, matches no part and adds nothing to the
        // preview channel.
        if ((int) i == selectedPart)
            sampler.getChannelEffects (SamplerEngine::numChannels).allocateLinesFor (effects);
    }

    masterChain.allocateLinesFor (templ.masterEffectSettings);
    serveRequests();
}

void EffectLinesKeeper::serveRequests()
{
    // Channels count from 1, and chains that are not waiting are left alone.
    for (int channel = 1; channel <= SamplerEngine::numChannels; ++channel)
        if (auto& chain = sampler.getChannelEffects (channel); chain.isWaitingForLines())
            chain.allocateLines (false, false);

    if (masterChain.isWaitingForLines())
        masterChain.allocateLines (false, false);
}
