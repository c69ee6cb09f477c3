#pragma once

#include "model/GenerativePart.h"
#include "model/ThemeAnalysis.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

/**
    A whole generative template: the global musical settings, the key/scale plan, the named
    states, the master effect settings and up to 15 parts, with the JSON template file (".otp")
    that holds them.

    A plain value. The generative engine keeps its own copy; the reader builds a fresh template and
    hands it over only when the whole file was read, so a failed load leaves nothing half-built.
    The nested records (KeyScaleChange, KeyScalePlan, TemplateState, StateField) are the plan's
    entries, the plan itself, the named snapshots and the table of part settings a snapshot may
    override.
*/
struct GenerativeTemplate
{
    enum Mode : int
    {
        Major = 0,
        Minor,
        Dorian,
        Phrygian,
        Lydian,
        Mixolydian,
        Locrian,
        HarmonicMinor,
        MelodicMinor,
        DorianFlat2,
        LydianDominant,
        AlteredScale,
        PhrygianDominant,
        DoubleHarmonic,
        LydianAugmented,
        MixolydianFlat6,
        HalfDiminished,
        LocrianNatural6,
        IonianAugmented,
        UkrainianDorian,
        LydianSharp2,
        UltraLocrian,
        HarmonicMajor,
        HungarianMinor,
        WholeTone,
        WholeHalfDiminished,
        HalfWholeDiminished,
        MajorPentatonic,
        MinorPentatonic,
        BluesScale,
        Hirajoshi,
        InSen
    };

    enum SongSection : int
    {
        NoSection = 0,
        Intro,
        Verse,
        Chorus,
        Bridge,
        Outro,
        Coda
    };

    /** What the key/scale plan does after its last change. */
    enum KeyScaleScheduleEnd : int
    {
        ScheduleHold = 0,
        ScheduleLoop,
        ScheduleEnd
    };

    static constexpr int maxParts = 15;
    static constexpr int maxStates = 16;

    /** The canonical moods, in their canonical order. */
    static constexpr const char* moodNames[6] { "Fantasy", "Calm", "Tense", "Action", "Horror", "Ambient" };

    /** One entry of the key/scale plan: from this position on, the key and mode change, and
        optionally a labelled song section starts. */
    struct KeyScaleChange
    {
        int measure = 1;
        double beat = 1.0;
        int root = 0;
        Mode mode = Major;
        SongSection section = NoSection;
        int sectionNumber = 0;
    };

    /** A key/scale plan: the changes, kept sorted by measure, then beat, with its on/off switch,
        its end rule and its inner loop. The template holds one and every named state its own. A
        marker measure of 0 means unset: the body end is then the last change and the first-pass
        end the body end; a repeat count of 0 repeats for ever and an outer duration of 0 lets the
        spacing before the last change decide. */
    struct KeyScalePlan
    {
        std::vector<KeyScaleChange> keyScaleChanges;
        KeyScaleScheduleEnd keyScaleScheduleEnd = ScheduleHold;
        bool keyScaleScheduleEnabled = false;
        bool keyScaleInnerLoopEnabled = false;
        int keyScaleLoopBackToMeasure = 1;
        double keyScaleLoopBackToBeat = 1.0;
        int keyScaleLoopRepeatCount = 0;
        int keyScaleLoopBodyEndMeasure = 0;
        double keyScaleLoopBodyEndBeat = 0.0;
        int keyScaleLoopFirstPassEndMeasure = 0;
        double keyScaleLoopFirstPassEndBeat = 0.0;
        double keyScaleOuterDurationMeasures = 0.0;

        /** Every field equal, numbers compared exactly. */
        bool operator== (const KeyScalePlan& other) const noexcept;
        bool operator!= (const KeyScalePlan& other) const noexcept { return ! (*this == other); }
    };

    /** A named snapshot the user can recall while the music plays: key, mode, tempo, a restart
        measure, a key/scale plan of its own, and per part its mute, volume and overridden
        settings (named by the rows of stateFields()). */
    struct TemplateState
    {
        struct PartSetting
        {
            bool muted = false;
            float volumeDb = 0.0f;
            std::map<juce::String, double> values;
        };

        juce::String name;
        int key = 0;
        Mode mode = Major;
        float tempoBpm = 100.0f;
        std::vector<PartSetting> parts;
        int restartAtMeasure = 0;
        KeyScalePlan keyScalePlan;
    };

    /** One part setting that a named state may override, read and written as a number. */
    struct StateField
    {
        const char* name;
        std::function<double (const GenerativePart&)> get;
        std::function<void (GenerativePart&, double)> set;
    };

    juce::String name;
    int key = 9;
    Mode mode = Major;
    double tempoBpm = 120.0;
    int meterNumerator = 4;
    int meterDenominator = 4;

    KeyScalePlan keyScalePlan;

    bool drumsInformHarmony = false;
    bool gameAudio = false;
    float loudnessTrimDb = 0.0f;
    std::vector<juce::String> moods;
    std::vector<TemplateState> states;

    // The master chain, which every part's chain feeds.
    EffectSettings masterEffectSettings;

    std::vector<GenerativePart> parts;

    /** Quarter notes in one measure of the meter, in floating point so that 6/8 gives 3. */
    double quarterNotesPerMeasure() const noexcept;

    /** Finds the key, tempo and meter of a theme MIDI file, or sets a sentence naming the file in
        the error text. The engine supplies it (MidiThemeAnalyzer::analyzeThemeFile): the model reads files
        but does not analyse music. */
    using ThemeReader = std::function<ThemeAnalysis (const juce::File& midiFile, juce::String& error)>;

    /** Reads a template file. Returns nothing and a whole sentence naming the file in the error
        text when the file is missing, damaged, not a template object, names a theme MIDI file that
        cannot be analysed (or no readTheme is given to analyse it), gives no key/tempo/meter at
        all, or holds a part that is no object. */
    static std::optional<GenerativeTemplate> loadFromJson (const juce::File& file, juce::String& error,
                                                           const ThemeReader& readTheme = {});

    /** Reads a template from its text as if it were the given file: relative paths resolve against
        the file's folder and the file names the template when the text does not. */
    static std::optional<GenerativeTemplate> loadFromJsonText (const juce::String& text, const juce::File& file,
                                                               juce::String& error, const ThemeReader& readTheme = {});

    /** The template as a JSON tree, keys in the fixed order of the file. */
    juce::var toJsonVar() const;

    /** Writes the file (CR LF, two-space indent) through a sibling temporary file that replaces
        the target only once it is completely written; false with a sentence when that fails. */
    bool writeToJsonFile (const juce::File& file, juce::String& error) const;

    /** The canonical names among the given moods (any letter case), each once, in canonical order. */
    static std::vector<juce::String> normalisedMoods (const std::vector<juce::String>& moods);

    /** The built-in scale weights of a mode, by semitone above the root; Major for unknown modes.
        Allocates nothing, so the audio thread may call it. */
    static std::array<int, 12> defaultScaleRule (Mode mode) noexcept;

    /** The 66 part settings a named state may override, in their fixed order. */
    static const std::vector<StateField>& stateFields();

    /** Stable sort of a plan by measure, then beat: changes at one position keep their order. */
    static void sortKeyScaleChanges (std::vector<KeyScaleChange>& changes);

    /** True when two JSON trees of templates are the same, numbers compared with a small
        relative tolerance; member order does not matter, member sets must be equal. */
    static bool jsonEquivalent (const juce::var& a, const juce::var& b);

    /** The lowest and highest note a Generative part may be asked to play over its own range and
        every named state, widened by the margin and kept in 0..127; (0, 127) for any other part
        or index. */
    std::pair<int, int> playableKeyReach (std::size_t partIndex, int margin) const;
};
