#include "sampler/SamplerEngine.h"

#include "base/FileModificationTime.h"

#include "sampler/InstrumentContainer.h"
#include "sampler/InstrumentLoader.h"
#include "sampler/SamplerVoice.h"
#include "sampler/SfzLoader.h"
#include "sampler/UndecodableSamples.h"

#include <cmath>

namespace
{
constexpr double declickSeconds = 0.005;

/** The declick's fade in samples at the voice's rate. */
int declickLengthOf (const SamplerVoice& voice) noexcept
{
    return juce::jmax (1, (int) (voice.getSampleRate() * declickSeconds));
}

/** Calls visit with every voice sounding a note on the channel. */
template <typename Visit>
void forEachVoiceOn (const PolySynth& synth, int channel, Visit&& visit)
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        // The voices never change after the engine is built, so they are read without the
        // synthesiser's lock. Each publishes the channel of its sounding note and the fade itself
        // is two atomics that it reads at its next block, so the audio thread never waits for
        // this nor has its note state read here.
        auto* voice = synth.getSamplerVoice (i);

        if (voice != nullptr && voice->getSoundingChannel() == channel)
            visit (*voice);
    }
}

/** True when some sample of the region is infinite or not a number. */
bool containsNonFinite (const float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (! std::isfinite (samples[i]))
            return true;

    return false;
}

/** Adds the region of a channel buffer into a target region: target channel m takes buffer
    channel min(m, last), so a mono target gets the left side and a stereo target fed by a mono
    buffer gets it on both sides. */
void addChannelInto (juce::AudioBuffer<float>& target, int targetStart,
                     const juce::AudioBuffer<float>& source, int sourceStart, int numSamples) noexcept
{
    const int lastSource = source.getNumChannels() - 1;

    if (lastSource < 0)
        return;

    for (int m = 0; m < target.getNumChannels(); ++m)
        target.addFrom (m, targetStart, source, juce::jmin (m, lastSource), sourceStart, numSamples);
}

bool meets (const Zone& zone, SamplerEngine::KeyRange range) noexcept
{
    return zone.hiNote >= range.low && zone.loNote <= range.high;
}

/** The sound as it must sit on a channel. A set of sounds may be shared with a preloaded template
    (and so with other loads of it), so a sound made for another channel is never relabelled: a
    new sound on the wanted channel shares its decoded audio instead. */
juce::SynthesiserSound::Ptr soundOnChannel (const juce::SynthesiserSound::Ptr& sound, int channel,
                                            juce::AudioFormatManager& formats)
{
    auto* from = dynamic_cast<SamplerSound*> (sound.get());

    if (from == nullptr || from->midiChannel == channel)
        return sound;

    // A zone without a source decodes nothing, so this costs no file access.
    auto* moved = new SamplerSound (Zone(), formats, channel);
    moved->zone = from->zone;
    moved->audio = from->audio;
    moved->is24Bit = from->is24Bit;
    moved->numFrames = from->numFrames;
    moved->numChannels = from->numChannels;
    moved->sourceSampleRate = from->sourceSampleRate;
    moved->loadProblem = from->loadProblem;
    return moved;
}
} // namespace

//==============================================================================
void SamplerEngine::Channel::swapWith (Channel& other) noexcept
{
    effects.swapWith (other.effects);
    std::swap (instrumentNames, other.instrumentNames);
    std::swap (instrumentAbouts, other.instrumentAbouts);
    std::swap (instrumentRangeLow, other.instrumentRangeLow);
    std::swap (instrumentRangeHigh, other.instrumentRangeHigh);
    std::swap (instrumentLoaded, other.instrumentLoaded);
    std::swap (loadKeyRange, other.loadKeyRange);
    std::swap (loadedKeyRange, other.loadedKeyRange);
    std::swap (sources, other.sources);
}

//==============================================================================
SamplerEngine::SamplerEngine()
{
    formatManager.registerBasicFormats();

    synth.addSamplerVoices (PolySynth::numVoices);
}

SamplerEngine::~SamplerEngine()
{
    // The pool is declared first and would otherwise be destroyed last, while a running job may
    // still be decoding through formatManager or building sounds for a channel. Waiting here,
    // before any member goes, lets every running job finish against a whole engine; jobs that
    // never started are dropped.
    pool.removeAllJobs (true, -1);
}

//==============================================================================
void SamplerEngine::renderNextBlock (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi,
                                     int startSample, int numSamples, juce::AudioBuffer<float>* dryOut,
                                     float trimGain) noexcept
{
    numSamples = juce::jmax (0, numSamples);
    startSample = juce::jmax (0, startSample);
    const int endSample = startSample + numSamples;

    // Entry 0 holds the notes on no channel (their part has gone): rendered, checked and mixed
    // like a channel's, but past every effects chain.
    for (int channel = 0; channel <= numChannels; ++channel)
    {
        auto& buffer = synth.channels[(size_t) channel].channelBuffers;

        // A buffer the processor's preparation never sized would leave the voices nowhere to
        // write; it takes the output's layout instead.
        const int channelCount = buffer.getNumChannels() > 0 ? buffer.getNumChannels() : output.getNumChannels();

        if (buffer.getNumSamples() < endSample || buffer.getNumChannels() != channelCount)
            buffer.setSize (channelCount, juce::jmax (endSample, buffer.getNumSamples()), true, true, true);

        if (! buffer.hasBeenCleared())
            buffer.clear (startSample, numSamples);
    }

    synth.renderNextBlock (output, midi, startSample, numSamples);

    // A voice fed a broken setting (a NaN pan, a runaway filter) fills its channel with values
    // that would stick in that channel's delay and reverb and, once in the mix, in every later
    // stage of the output. Such a channel is silenced for the block; the first one is reported.
    for (int channel = 0; channel <= numChannels; ++channel)
    {
        auto& buffer = synth.channels[(size_t) channel].channelBuffers;

        if (buffer.hasBeenCleared())
            continue;

        const int side = firstNonFiniteSide (buffer, startSample, numSamples);

        if (side < 0)
            continue;

        if (! nonFiniteSeen.load (std::memory_order_relaxed))
        {
            nonFiniteSide.store (side, std::memory_order_relaxed);
            nonFiniteSeen.store (true, std::memory_order_release);
        }

        buffer.clear (startSample, numSamples);
    }

    if (dryOut != nullptr)
    {
        if (dryOut->getNumSamples() != numSamples)
            dryOut->setSize (dryOut->getNumChannels(), numSamples, false, false, true);

        dryOut->clear();

        for (int channel = 0; channel <= numChannels; ++channel)
        {
            const auto& buffer = synth.channels[(size_t) channel].channelBuffers;

            if (! buffer.hasBeenCleared())
                addChannelInto (*dryOut, 0, buffer, startSample, numSamples);
        }
    }

    if (const auto& onNoChannel = synth.channels[0].channelBuffers; ! onNoChannel.hasBeenCleared())
        addChannelInto (output, startSample, onNoChannel, startSample, numSamples);

    for (int channel = 1; channel <= numChannels; ++channel)
        mixChannel (channel, output, startSample, numSamples);

    const float gain = masterGainLinear.load (std::memory_order_relaxed) * trimGain;

    if (gain == 0.0f)
        output.clear (startSample, numSamples);
    else if (std::abs (gain - 1.0f) > std::numeric_limits<float>::epsilon())
        output.applyGain (startSample, numSamples, gain);
}

bool SamplerEngine::mixChannel (int channel, juce::AudioBuffer<float>& output, int startSample, int numSamples) noexcept
{
    auto& buffer = synth.channels[(size_t) channel].channelBuffers;

    if (buffer.getNumChannels() == 0 || numSamples == 0)
        return false;

    // The effects may ring on after the voices stop, so every channel runs its chain each block
    // and its buffer counts as holding sound from here on.
    buffer.setNotClear();

    // A view of the block's region; it refers to the buffer's memory and allocates nothing.
    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), startSample, numSamples);
    channels[(size_t) channel].effects.process (block);

    // The chain records where a non-finite value first came from; keeping such a block out of the
    // mix protects the other channels and the output stages after the engine.
    if (firstNonFiniteSide (block, 0, numSamples) >= 0)
    {
        buffer.clear (startSample, numSamples);
        return false;
    }

    addChannelInto (output, startSample, block, 0, numSamples);
    return true;
}

void SamplerEngine::resetEffectsChainsState (const juce::dsp::ProcessSpec& spec)
{
    for (int channel = 1; channel <= numChannels; ++channel)
        channels[(size_t) channel].effects.prepare (spec);
}

//==============================================================================
bool SamplerEngine::loadInstrumentForChannel (int channel, const juce::File& file, juce::String& errorText,
                                              juce::StringArray& leftOut)
{
    if (! isValidChannel (channel))
        return false;

    const auto source = sourceRecordFor (file);
    auto instrument = readInstrumentFile (file, errorText);

    if (instrument == nullptr || ! applyInstrumentForChannel (channel, std::move (instrument), errorText, leftOut))
        return false;

    channels[(size_t) channel].sources = source;
    return true;
}

bool SamplerEngine::loadInstrumentForChannel (int channel, const juce::File& file, juce::String& errorText)
{
    juce::StringArray leftOut;
    return loadInstrumentForChannel (channel, file, errorText, leftOut);
}

bool SamplerEngine::applyInstrumentForChannel (int channel, std::unique_ptr<Instrument> instrument,
                                               juce::String& errorText, juce::StringArray& leftOut)
{
    if (! isValidChannel (channel) || instrument == nullptr)
        return false;

    const auto wanted = channels[(size_t) channel].loadKeyRange;

    // The files that failed are those of the pass whose sounds are kept: a zone out of the
    // part's range was never tried when the range had sounds.
    UndecodableSamples undecodable;

    auto buildSounds = [&] (KeyRange range)
    {
        std::vector<std::unique_ptr<SamplerSound>> sounds;
        undecodable = {};

        for (const auto& zone : instrument->zones)
        {
            if (! meets (zone, range))
                continue;

            auto sound = std::make_unique<SamplerSound> (zone, formatManager, channel);
            undecodable.noteIfSilent (*sound);

            if (sound->numFrames > 0)
                sounds.push_back (std::move (sound));
        }

        return sounds;
    };

    const bool wholeKeyboard = wanted.low == 0 && wanted.high == 127;
    auto sounds = buildSounds (wanted);
    KeyRange applied = wanted;

    if (wholeKeyboard)
    {
        applied = { 0, 127 };
    }
    else if (sounds.empty())
    {
        // A part whose range holds no zone still gets the instrument rather than silence.
        sounds = buildSounds ({ 0, 127 });
        applied = { 0, 127 };
    }

    // An instrument whose every sample failed would install as a silent success; the part keeps
    // what it played instead, as for an instrument file that cannot be read.
    if (sounds.empty() && ! undecodable.isEmpty())
    {
        errorText = undecodable.failureText();
        return false;
    }

    leftOut.addArray (undecodable.entries());
    applySoundsForChannel (channel, instrument->name, instrument->about,
                           instrument->rangeLow, instrument->rangeHigh, std::move (sounds));
    channels[(size_t) channel].loadedKeyRange = applied;
    return true;
}

void SamplerEngine::applySoundsForChannel (int channel, const juce::String& name, const juce::String& about,
                                           int rangeLow, int rangeHigh, std::vector<std::unique_ptr<SamplerSound>> sounds)
{
    std::vector<juce::SynthesiserSound::Ptr> shared;
    shared.reserve (sounds.size());

    for (auto& sound : sounds)
        if (sound != nullptr)
            shared.emplace_back (sound.release());

    applySoundsForChannel (channel, name, about, rangeLow, rangeHigh, shared);
}

void SamplerEngine::applySoundsForChannel (int channel, const juce::String& name, const juce::String& about,
                                           int rangeLow, int rangeHigh, const std::vector<juce::SynthesiserSound::Ptr>& sounds)
{
    if (! isValidChannel (channel))
        return;

    if (channel == lastAutoMappedChannel)
        lastAutoMapResults.clear();

    channels[(size_t) channel].loadedKeyRange = { 0, 127 };
    removeSoundsOfChannel (channel);

    for (const auto& sound : sounds)
        if (sound != nullptr)
            synth.addSound (soundOnChannel (sound, channel, formatManager));

    auto& record = channels[(size_t) channel];
    record.instrumentNames = name;
    record.instrumentAbouts = about;
    record.instrumentRangeLow = rangeLow;
    record.instrumentRangeHigh = rangeHigh;
    record.instrumentLoaded = true;
    record.sources = {};
}

void SamplerEngine::clearInstrumentForChannel (int channel)
{
    if (! isValidChannel (channel))
        return;

    removeSoundsOfChannel (channel);

    auto& record = channels[(size_t) channel];
    record.instrumentNames = {};
    record.instrumentAbouts = {};
    record.instrumentRangeLow = -1;
    record.instrumentRangeHigh = -1;
    record.instrumentLoaded = false;
    record.sources = {};

    if (channel == lastAutoMappedChannel)
        lastAutoMapResults.clear();
}

bool SamplerEngine::moveChannels (const std::array<int, 17>& newChannelOf)
{
    std::array<bool, 17> taken {};

    for (int channel = 1; channel <= numChannels; ++channel)
    {
        const int target = newChannelOf[(size_t) channel];

        if (! isValidChannel (target) || taken[(size_t) target])
            return false;

        taken[(size_t) target] = true;
    }

    releaseRetiredSounds();

    // Each removal and addition takes the synthesiser's lock on its own; the caller holds the
    // audio block off, so no block sees a channel half moved.
    {
        std::vector<int> movedIndices;
        std::vector<juce::SynthesiserSound::Ptr> replacements;

        for (int i = 0; i < synth.getNumSounds(); ++i)
        {
            auto sound = synth.getSound (i);
            auto* samplerSound = dynamic_cast<SamplerSound*> (sound.get());

            if (samplerSound == nullptr || ! isValidChannel (samplerSound->midiChannel))
                continue;

            const int target = newChannelOf[(size_t) samplerSound->midiChannel];

            if (target != samplerSound->midiChannel)
            {
                movedIndices.push_back (i);
                replacements.push_back (soundOnChannel (sound, target, formatManager));
            }
        }

        for (auto it = movedIndices.rbegin(); it != movedIndices.rend(); ++it)
        {
            retiredSounds.push_back (synth.getSound (*it));
            synth.removeSound (*it);
        }

        // Added in their old order, so every channel keeps its zones in the order it had them.
        for (const auto& sound : replacements)
            synth.addSound (sound);
    }

    // Each channel's record goes with it, and with the record its effects with their delay and
    // reverb tails (a frozen reverb included); the synthesiser's channel state follows too.
    PolySynth::exchangeChannels (newChannelOf, [this] (size_t a, size_t b) { channels[a].swapWith (channels[b]); });
    synth.moveChannels (newChannelOf);

    if (isValidChannel (lastAutoMappedChannel))
        lastAutoMappedChannel = newChannelOf[(size_t) lastAutoMappedChannel];

    return true;
}

void SamplerEngine::removeSoundsOfChannel (int channel)
{
    releaseRetiredSounds();

    // Only the message thread changes the sound list, so it can be read here without the lock;
    // each removal takes the lock on its own so that the audio thread waits at most for one.
    for (int i = synth.getNumSounds(); --i >= 0;)
    {
        auto sound = synth.getSound (i);
        auto* samplerSound = dynamic_cast<SamplerSound*> (sound.get());

        if (samplerSound == nullptr || samplerSound->midiChannel != channel)
            continue;

        synth.removeSound (i);
        retiredSounds.push_back (std::move (sound));
    }
}

void SamplerEngine::releaseRetiredSounds()
{
    // A reference count of 1 means no voice plays the sound any more and nothing else can pick it
    // up again (it left the synthesiser's list), so it can be freed here.
    retiredSounds.erase (std::remove_if (retiredSounds.begin(), retiredSounds.end(),
                                         [] (const juce::SynthesiserSound::Ptr& sound) { return sound->getReferenceCount() <= 1; }),
                         retiredSounds.end());
}

//==============================================================================
SamplerEngine::InstrumentFacts SamplerEngine::getInstrumentFactsForChannel (int channel) const
{
    InstrumentFacts facts;

    if (! isValidChannel (channel))
        return facts;

    std::vector<std::pair<int, int>> layers;

    for (int i = 0; i < synth.getNumSounds(); ++i)
    {
        auto sound = synth.getSound (i);
        auto* s = dynamic_cast<const SamplerSound*> (sound.get());

        if (s == nullptr || s->midiChannel != channel)
            continue;

        const auto& zone = s->zone;

        if (facts.zoneCount == 0)
        {
            facts.lowestRoot = zone.rootNote;
            facts.highestRoot = zone.rootNote;
        }

        ++facts.zoneCount;
        facts.lowestRoot = juce::jmin (facts.lowestRoot, zone.rootNote);
        facts.highestRoot = juce::jmax (facts.highestRoot, zone.rootNote);

        const std::pair<int, int> layer { zone.loVelocity, zone.hiVelocity };

        if (std::find (layers.begin(), layers.end(), layer) == layers.end())
            layers.push_back (layer);

        facts.maxChannels = juce::jmax (facts.maxChannels, s->numChannels);
        facts.maxSampleRate = juce::jmax (facts.maxSampleRate, s->sourceSampleRate);
        facts.anyLoop = facts.anyLoop || zone.loopEnabled;
        facts.anyRoundRobin = facts.anyRoundRobin || zone.roundRobin > 0;

        if (s->sourceSampleRate > 0.0)
            facts.longestSeconds = juce::jmax (facts.longestSeconds, s->numFrames / s->sourceSampleRate);
    }

    facts.velocityLayers = (int) layers.size();
    return facts;
}

void SamplerEngine::declickStopVoicesForChannel (int channel)
{
    if (isValidChannel (channel))
        forEachVoiceOn (synth, channel, [] (SamplerVoice& voice) { voice.startForcedFadeOut (declickLengthOf (voice)); });
}

void SamplerEngine::declickStopVoicesOnEveryChannel()
{
    for (int channel = 1; channel <= numChannels; ++channel)
        declickStopVoicesForChannel (channel);
}

void SamplerEngine::vacateChannel (int channel)
{
    if (! isValidChannel (channel))
        return;

    forEachVoiceOn (synth, channel, [] (SamplerVoice& voice)
    {
        // The removal has faded every channel already; that fade keeps its course.
        voice.startForcedFadeOut (declickLengthOf (voice));

        // The chain is emptied below, and the part that takes the channel next sets it anew:
        // the note's fade goes into the mix past it rather than ringing in that part's delay or
        // reverb.
        voice.leaveChannel();
    });

    channels[(size_t) channel].effects.requestSilence();
}

SamplerEngine::InstrumentSource SamplerEngine::sourceRecordFor (const juce::File& file)
{
    InstrumentSource source;

    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
    {
        source.path = file.getFullPathName();
        source.modificationTime = fileModificationTimeMs (file);
        source.size = file.getSize();
    }

    return source;
}

std::unique_ptr<Instrument> SamplerEngine::readInstrumentFile (const juce::File& file, juce::String& errorText)
{
    if (file.hasFileExtension ("sfz"))
        return SfzLoader::loadFromSfz (file, errorText);

    if (file.hasFileExtension ("oin"))
        return InstrumentContainer::loadInstrumentContainer (file, errorText);

    return InstrumentLoader::loadFromJson (file, errorText);
}

juce::String SamplerEngine::getNonFiniteDiagnostic() const
{
    if (! nonFiniteSeen.load (std::memory_order_acquire))
        return {};

    return "NaN/Inf: Synthesis " + sideLetter (nonFiniteSide.load (std::memory_order_relaxed));
}

juce::String SamplerEngine::sideLetter (int side)
{
    return side == 0 ? "L" : side == 1 ? "R" : "?";
}

int SamplerEngine::firstNonFiniteSide (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        if (containsNonFinite (buffer.getReadPointer (c, startSample), numSamples))
            return c;

    return -1;
}

void SamplerEngine::setLoadKeyRange (int channel, KeyRange range)
{
    if (isValidChannel (channel))
        channels[(size_t) channel].loadKeyRange = range;
}

void SamplerEngine::recordInstalledSource (int channel, KeyRange decodedRange, const InstrumentSource& source)
{
    if (! isValidChannel (channel))
        return;

    channels[(size_t) channel].loadedKeyRange = decodedRange;
    channels[(size_t) channel].sources = source;
}

void SamplerEngine::rememberAutoMap (int channel, std::unique_ptr<Instrument> instrument,
                                     std::vector<AutoMapper::FileResult> results, int transpose)
{
    lastAutoMappedInstrument = std::move (instrument);
    lastAutoMappedChannel = channel;
    lastAutoMapResults = std::move (results);
    lastAutoMapTranspose = transpose;
}

void SamplerEngine::forgetLastAutoMap()
{
    lastAutoMappedInstrument.reset();
    lastAutoMapResults.clear();
    lastAutoMappedChannel = 0;
}
