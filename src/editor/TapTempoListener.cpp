/*
 * Turns clicks into a tempo: accepted taps join a short history kept on the editor, and their mean
 * gap, rounded to a whole BPM, is written to the tempo parameter. The first write of a run opens a
 * change gesture, and endTapGestureWhenIdle closes it once the taps have stopped, so it has to be
 * called regularly with the same millisecond counter that mouseUp uses.
 */
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "processor/ParamIDs.h"

namespace
{
// 60 / 2.5 makes 24 BPM the slowest tempo that can be tapped.
constexpr double tapRunTimeoutSeconds = 2.5;
constexpr size_t maxStoredTaps = 7;
// A little over the longest tap gap the run accepts, so a slow tapper's run is not cut in two.
constexpr juce::uint32 tapGestureIdleMillis = 2601;
}

void OrvoSamplerAudioProcessorEditor::TapTempoListener::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown() || e.mouseWasDraggedSinceMouseDown())
        return;

    tap (juce::Time::getMillisecondCounterHiRes() / 1000.0, juce::Time::getMillisecondCounter());
}

void OrvoSamplerAudioProcessorEditor::TapTempoListener::tap (double now, juce::uint32 nowMillis)
{
    auto& processor = editor.audioProcessor;
    if (processor.transport.isFollowingHostTempo())
        return;

    auto* parameter = processor.parameters.getParameter (ParamIDs::generativeTempo);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    auto& taps = editor.tapTimes;

    if (! taps.empty() && now - taps.back() > tapRunTimeoutSeconds)
        taps.clear();

    // Faster than a beat at the top tempo is a bounce of the button, not a tap.
    const bool dropped = ! taps.empty() && now - taps.back() < 60.0 / range.end;
    double tempo = 0.0;

    if (! dropped)
    {
        taps.push_back (now);
        while (taps.size() > maxStoredTaps)
            taps.pop_front();

        if (taps.size() >= 2)
        {
            // The gaps between first and last tap add up to their difference, so this is the mean:
            // taps at 0, 0.5 and 1.02 s give 0.51 s, hence 118 BPM.
            const double interval = (taps.back() - taps.front()) / (double) (taps.size() - 1);
            if (interval > 0.0)
                tempo = juce::jlimit ((double) range.start, (double) range.end, std::round (60.0 / interval));
        }
    }

    // Dropped taps count too, so a bounce also postpones the end of the gesture.
    editor.lastTapMillis = nowMillis;

    if (tempo <= 0.0)
        return;

    if (! editor.tapGestureOpen)
    {
        parameter->beginChangeGesture();
        editor.tapGestureOpen = true;
    }
    const float v = parameter->convertTo0to1 ((float) tempo);
    parameter->setValue (v);
    parameter->sendValueChangedMessageToListeners (v);
}

void OrvoSamplerAudioProcessorEditor::endTapGestureWhenIdle (juce::uint32 nowMillis)
{
    // Unsigned subtraction keeps the elapsed time right when the counter wraps.
    if (! tapGestureOpen || nowMillis - lastTapMillis < tapGestureIdleMillis)
        return;

    if (auto* parameter = audioProcessor.parameters.getParameter (ParamIDs::generativeTempo))
        parameter->endChangeGesture();
    tapGestureOpen = false;
}
