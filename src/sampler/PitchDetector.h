#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    Finds the pitch of a sample by normalised autocorrelation over a short stretch of it.

    FolderAnalyzer asks it for the note of each file of a melodic folder, to check or replace the
    note its name gives. Only 200 ms (from 50 ms in, past the attack) are read, so the cost per
    file does not grow with the sample's length. The first lag whose correlation rises through
    0.85 marks the period; a weak peak is checked against twice its lag so that a sound with a
    strong second harmonic is not placed an octave high. In the top octave a whole lag spans more
    than a semitone, so the peak is then placed between lags, and a peak at half or a third of its
    lag that comes about as high marks the shorter period, so that a period whose whole lags miss
    its peak is not placed an octave or more low. A pitch that the lags still cannot place on one
    note gives no note, so that the file's name decides. Pitches of about 26 Hz to 4300 Hz are found.
*/
class PitchDetector
{
public:
    /** The detected MIDI note 0..127 of the audio the reader gives, or -1 when the audio is too
        short, silent, unpitched or implausible, or its pitch lies too close to the edge between
        two notes for the lags to tell which. */
    static int detectNote (juce::AudioFormatReader& reader);

    /** The detected note of a mono signal at the given sample rate, or -1. */
    static int detectNoteInSignal (const float* samples, int numSamples, double sampleRate);

    /** Files claiming more channels or a higher rate than these are not listened to: their
        header alone would make the reader allocate and correlate far beyond any real sample. */
    static constexpr unsigned int maxChannels = 64;
    static constexpr double maxSampleRate = 768000.0;
};
