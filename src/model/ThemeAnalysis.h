#pragma once

/** The musical frame of a MIDI file: key, tempo and meter. A template that names a theme MIDI
    file takes these from it; the engine's MidiThemeAnalyzer finds them. */
struct ThemeAnalysis
{
    int keyRoot = 0;            // pitch class 0..11, 0 = C
    bool isMinor = false;
    double tempoBpm = 120.0;    // quarter notes per minute
    int meterNumerator = 4;
    int meterDenominator = 4;
};
