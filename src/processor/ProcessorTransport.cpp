#include "processor/ProcessorTransport.h"
#include "engine/GenerativeEngine.h"
#include "processor/OutputStages.h"
#include "processor/ParameterValueTable.h"
#include "sampler/SamplerEngine.h"

#include "engine/ArrangementWindow.h"
#include "model/ModelNames.h"
#include "processor/ParamIDs.h"

#include <algorithm>
#include <cmath>

namespace
{
// Notes released by a stop ring out this long before channels 1..15 are cut; channel 16 (the
// preview channel) is never cut.
constexpr double stopTailSeconds = 3.0;
constexpr double lowestTempo = 20.0;
constexpr double highestTempo = 300.0;

/** What the host's play head reported for this block. The defaults stand for a host that reports
    nothing: 120 BPM, 4/4, no position. */
struct HostReading
{
    double tempo = 120.0;
    int numerator = 4;
    int denominator = 4;
    bool tempoValid = false;
    bool meterValid = false;
    bool positionValid = false;
    bool hostPlaying = false;
    double position = 0.0;
    bool hasBarStart = false;
    double barStart = 0.0;
};

HostReading readHost (juce::AudioPlayHead* playHead) noexcept
{
    HostReading reading;

    if (playHead == nullptr)
        return reading;

    const auto info = playHead->getPosition();

    if (! info.hasValue())
        return reading;

    if (const auto bpm = info->getBpm(); bpm.hasValue() && *bpm > 0.0)
    {
        reading.tempoValid = true;
        reading.tempo = *bpm < lowestTempo ? lowestTempo : std::min (highestTempo, *bpm);
    }

    if (const auto signature = info->getTimeSignature(); signature.hasValue() && signature->numerator > 0 && signature->denominator > 0)
    {
        reading.meterValid = true;
        reading.numerator = signature->numerator;
        reading.denominator = signature->denominator;
    }

    // A position that is not a number could never meet a bar line; treat it as no position.
    if (const auto ppq = info->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
    {
        reading.positionValid = true;
        reading.position = *ppq;
        reading.hostPlaying = info->getIsPlaying();

        if (const auto bar = info->getPpqPositionOfLastBarStart(); bar.hasValue() && std::isfinite (*bar))
        {
            reading.hasBarStart = true;
            reading.barStart = *bar;
        }
    }

    return reading;
}

/** True when a bar line of the host lies at the start of the block or inside it. The engine then
    starts with this block rather than at the bar line's own sample, which keeps it on the host's
    block grid. */
bool barLineInBlock (const HostReading& host, int numSamples, double rate) noexcept
{
    const double barQuarters = 4.0 * host.numerator / host.denominator;
    const double blockQuarters = numSamples / std::max (rate, 1.0) * host.tempo / 60.0;

    double p = host.hasBarStart ? host.position - host.barStart : std::fmod (host.position, barQuarters);

    if (p < 0.0)
        p += barQuarters;

    return p < 0.0001 || p + blockQuarters >= barQuarters - 0.000000001;
}

/** Start of the part's arrangement window that holds the sample's measure or, when it rests there,
    of the last window before it; 0 when the part always plays or no window has opened yet. */
int64_t windowStartAtOrBefore (const GenerativePart& part, int64_t sample, int64_t measureLength) noexcept
{
    if (ArrangementWindow::alwaysPlays (part))
        return 0;

    const int64_t enter = part.arrangeEnterMeasure;
    const int64_t length = part.arrangeLengthMeasures;
    const int64_t rest = part.arrangeRestMeasures;
    const auto measure = ArrangementWindow::measureOf (sample, measureLength);

    if (length < 0 || measure < enter)
        return 0;

    auto first = enter;

    // Windows of `length` measures repeat every length + rest measures from the entry; the one
    // that holds the measure, or the last one before its rest, starts at the cycle's first measure.
    if (length > 0 && rest > 0)
        first = std::max ((int64_t) 1, enter + ((measure - enter) / (length + rest)) * (length + rest));

    return (first - 1) * measureLength;
}

/** Places an imported theme at a position: on the pass that holds it, counted in whole loops from
    the start of the part's window, at the first note still to come, or at a window that opens
    before that note. */
void seekMidiImport (GenerativeEngine& engine, size_t partIndex, int64_t position) noexcept
{
    const auto& part = engine.getLiveTemplate().parts[partIndex];
    const auto& theme = engine.getMidiImports()[partIndex];
    auto& state = engine.getPartState ((int) partIndex);

    const auto quarter = engine.integerBeatLength();
    const auto loopSamples = (int64_t) std::max (0.0, engine.partBeatsToSamples (part, theme.lengthBeats));
    const auto loopLength = (int64_t) std::llround ((double) loopSamples / (double) quarter) * quarter;

    if (loopLength <= 0)
        return;

    const auto windowStart = windowStartAtOrBefore (part, position, engine.windowMeasureLength());
    const auto cycleStart = position - (position - windowStart) % loopLength;

    state.midiWindowAnchor = windowStart;
    state.midiPassStart = cycleStart;
    state.midiPassPlays = true;
    state.midiNoteIndex = 0;
    state.nextDecisionSample = cycleStart + loopLength;

    for (size_t n = 0; n < theme.notes.size(); ++n)
    {
        const auto at = cycleStart + (int64_t) std::max (0.0, engine.partBeatsToSamples (part, theme.notes[n].startBeats));

        if (at >= position)
        {
            state.midiNoteIndex = (int64_t) n;
            state.nextDecisionSample = at;
            break;
        }
    }

    const auto opening = engine.nextWindowOpenSample ((int) partIndex, position - 1);

    if (opening >= position && opening <= state.nextDecisionSample)
    {
        state.midiNoteIndex = 0;
        state.midiPassStart = opening;
        state.midiWindowAnchor = opening;
        state.nextDecisionSample = opening;
    }
}
} // namespace

//==============================================================================
// Start and Stop reach the stop countdown only through transportCommand: the audio thread alone
// owns the countdown, so a Start that follows a Stop before the next block always wins and the
// new playback is never cut three seconds later.

void ProcessorTransport::requestStart()
{
    // A release asked for by a Stop just before stays pending: the restart drops the engine's
    // queued note-offs, so notes of the old playback would otherwise hang.
    restartRequested.exchange (true);
    transportCommand.store (startCommand);
    playing.store (true);
}

void ProcessorTransport::requestStop()
{
    allNotesOffRequested.store (true);
    transportCommand.store (stopCommand);
    playing.store (false);
}

void ProcessorTransport::playFromMeasure (int measure)
{
    restartMeasure.store (std::max (1, measure));

    if (playing.load())
    {
        allNotesOffRequested.store (true);
        restartRequested.store (true);
    }
    else
    {
        requestStart();
    }
}

void ProcessorTransport::restartWhilePlaying (int measure)
{
    if (! playing.load())
        return;

    restartMeasure.store (std::max (1, measure));
    allNotesOffRequested.store (true);
    restartRequested.store (true);
}

void ProcessorTransport::chooseTemplateTempo (bool useTemplate)
{
    // The tempo first: the audio block drops the choice as soon as the host's tempo is half a BPM
    // from the stored one, so the flag must never be seen beside an old tempo.
    tempoAtChoice.store (hostTempo);
    useTemplateTempo.store (useTemplate);
}

void ProcessorTransport::stopForNewTemplate()
{
    // Processing is suspended, so no audio block runs or starts while the transport's own state is
    // set back here; a pending Start or Stop must not revive playback or its countdown afterwards.
    playing.store (false);
    restartRequested.store (false);
    allNotesOffRequested.store (false);
    transportCommand.store (noCommand);
    stopCountdownSeconds.store (-1.0);
}

void ProcessorTransport::setHostReadings (bool followTempo, double tempo, bool meterValid, int numerator, int denominator) noexcept
{
    followHostTempo.store (followTempo);
    hostTempo.store (tempo);
    hostMeterValid.store (meterValid);
    hostNumerator.store (numerator);
    hostDenominator.store (denominator);
}

void ProcessorTransport::restoreTempoChoice (bool useTemplate, double hostTempoAtChoice) noexcept
{
    useTemplateTempo.store (useTemplate);
    tempoAtChoice.store (hostTempoAtChoice);
}

//==============================================================================
bool ProcessorTransport::runTransport (juce::MidiBuffer& midi, int numSamples) noexcept
{
    auto& synth = samplerEngine.synth;

    switch (transportCommand.exchange (noCommand))
    {
        case startCommand: stopCountdownSeconds.store (-1.0); break;
        case stopCommand:  stopCountdownSeconds.store (stopTailSeconds); break;
        default:           break;
    }

    if (allNotesOffRequested.exchange (false))
        synth.allNotesOff (0, true);

    if (const double countdown = stopCountdownSeconds.load(); countdown > 0.0)
    {
        const double left = countdown - numSamples / std::max (audioProcessor.getSampleRate(), 1.0);
        stopCountdownSeconds.store (left > 0.0 ? left : -1.0);

        if (left <= 0.0)
            for (int channel = 1; channel < SamplerEngine::numChannels; ++channel)
                synth.allNotesOff (channel, false);
    }

    bool render = false;
    readPlayHead (numSamples, render);

    if (! render)
        return false;

    generativeEngine.renderNextBlock (midi, numSamples);

    // A key/scale plan that ends the song stops the transport like the Stop button.
    if (generativeEngine.hasKeyScalePlanEnded() && playing.exchange (false))
    {
        allNotesOffRequested.store (true);
        stopCountdownSeconds.store (stopTailSeconds);
    }

    return true;
}

void ProcessorTransport::readPlayHead (int numSamples, bool& render) noexcept
{
    render = false;
    const auto host = readHost (audioProcessor.getPlayHead());

    // Moving the host's tempo away from the one the user overruled hands control back to the host.
    if (host.tempoValid && useTemplateTempo.load() && std::abs (host.tempo - tempoAtChoice.load()) >= 0.5)
        useTemplateTempo.store (false);

    hostTempoValid = host.tempoValid;
    hostMeterValid = host.meterValid;
    hostPositionValid = host.positionValid;
    followHostTempo = host.tempoValid && ! useTemplateTempo.load();

    auto& live = generativeEngine.getLiveTemplate();

    if (host.tempoValid)
        hostTempo = host.tempo;

    if (followHostTempo)
        live.tempoBpm = juce::jlimit (lowestTempo, highestTempo, host.tempo);

    if (host.meterValid)
    {
        hostNumerator = host.numerator;
        hostDenominator = host.denominator;
        live.meterNumerator = host.numerator;
        live.meterDenominator = host.denominator;
    }

    if (host.positionValid && parameterValues.syncToHostTransport.get() >= 0.5f)
    {
        const bool running = host.hostPlaying && playing.load();

        if (hostSyncActive && lastHostPpq >= 0.0 && host.position < lastHostPpq - 0.000001)
            hostSyncActive = false; // the host jumped back (a loop): wait for its next bar line

        lastHostPpq = host.hostPlaying ? host.position : -1.0;

        if (hostSyncActive)
        {
            if (running)
            {
                render = true;
                return;
            }

            // The host stopped: release now, cut later, and wait for the host to start again.
            hostSyncActive = false;

            if (playing.load())
            {
                samplerEngine.synth.allNotesOff (0, true);
                stopCountdownSeconds.store (stopTailSeconds);
            }

            return;
        }

        if (! running || ! barLineInBlock (host, numSamples, audioProcessor.getSampleRate()))
            return;

        generativeEngine.reset();
        output.moveMetronomeTo (generativeEngine.getRenderPosition());
        restartRequested.store (false);
        restartMeasure.store (1);
        hostSyncActive = true;

        // A host that stopped and starts again within the stop's tail must not have its new
        // playback cut when that old countdown runs out.
        stopCountdownSeconds.store (-1.0);
        render = true;
        return;
    }

    hostSyncActive = false;
    lastHostPpq = -1.0;

    if (! playing.load())
        return;

    if (restartRequested.exchange (false))
    {
        const int measure = restartMeasure.exchange (1);

        if (measure > 1)
            seekEngineToMeasure (measure);
        else
            generativeEngine.reset();

        output.moveMetronomeTo (generativeEngine.getRenderPosition());
    }

    render = true;
}

void ProcessorTransport::seekEngineToMeasure (int measure) noexcept
{
    auto& engine = generativeEngine;
    engine.reset();

    // The truncated measure is the grid of the arrangement windows, so a seek lands on a window's
    // first sample exactly.
    const auto position = (int64_t) std::max (measure - 1, 0) * engine.windowMeasureLength();
    engine.setRenderPosition (position);

    const auto count = std::min ((size_t) engine.getNumPartStates(), engine.getLiveTemplate().parts.size());

    for (size_t i = 0; i < count; ++i)
    {
        const auto& part = engine.getLiveTemplate().parts[i];
        auto& state = engine.getPartState ((int) i);
        state.nextDecisionSample = position;

        if (part.kind == GenerativePart::Drum)
        {
            // The step counter picks the pattern step, so it must count the steps before the position.
            const auto resolution = juce::jlimit (0, numDrumResolutions - 1, part.drumResolution);
            const auto stepSamples = std::max (1.0, engine.partBeatsToSamples (part, drumResolutionBeats[resolution]));
            state.drumStep = (int64_t) std::llround ((double) position / stepSamples);
        }
        else if (part.kind == GenerativePart::MidiImport && i < engine.getMidiImports().size() && ! engine.getMidiImports()[i].notes.empty())
        {
            seekMidiImport (engine, i, position);
        }
    }
}

void ProcessorTransport::changeEngineSampleRate (double newRate) noexcept
{
    auto& engine = generativeEngine;

    if (! playing.load())
    {
        engine.setSampleRate (newRate);
        engine.reset();
        output.changeMetronomeSampleRate (newRate, 0);
        return;
    }

    // While playing, the performance stays at the same musical place at the new rate.
    if (newRate <= 0.0 || engine.getSampleRate() <= 0.0)
    {
        engine.setSampleRate (newRate);
        engine.reset();
    }
    else if (newRate != engine.getSampleRate())
    {
        engine.rescaleSampleRate (newRate);
    }

    output.changeMetronomeSampleRate (newRate, engine.getRenderPosition());
}
