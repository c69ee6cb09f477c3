/*
 * Exercises whole templates: loading from a file, filling in what the JSON leaves out, reporting
 * errors, and writing back in a fixed layout. Most cases put text into a temporary folder and load
 * it from there, because the file name and folder affect the result. One large in-memory template,
 * built by richTemplate, serves both the key order check and the round trip. That round trip
 * writes, reads and rewrites it, then compares both the bytes and the fields with the original.
 */
#include "ModelTestSupport.h"

#include "model/JsonText.h"

using orvo::test::loadTemplate;
using orvo::test::loadTemplateText;
using orvo::test::roundTrip;
using orvo::test::TemporaryFolder;

namespace
{
// Loads text that has to fail and returns the error sentence. The file name matters because the
// message for a damaged file ends with it.
juce::String loadError (const juce::String& text, const juce::String& fileName = "Test.otp")
{
    TemporaryFolder folder;
    juce::String error;
    const auto templ = loadTemplateText (folder, text, error, fileName);
    EXPECT_FALSE (templ.has_value()) << text;
    return error;
}

// The surrounding object is one level itself, so nested (63) has 64 brackets open at its deepest
// point. The tempo makes the text loadable if its depth is accepted.
juce::String nested (int arrays)
{
    return "{\"tempoBpm\": 90, \"deep\": " + juce::String::repeatedString ("[", arrays)
         + juce::String::repeatedString ("]", arrays) + "}";
}

/** A format 0 MIDI file at 120 BPM in 3/4 with a B minor key signature and a B minor triad. */
std::vector<std::uint8_t> themeMidiBytes()
{
    const std::vector<std::uint8_t> track {
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
        0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08,
        0x00, 0xFF, 0x59, 0x02, 0x02, 0x01,
        0x00, 0x90, 0x47, 0x64, 0x60, 0x80, 0x47, 0x40,
        0x00, 0x90, 0x4A, 0x64, 0x60, 0x80, 0x4A, 0x40,
        0x00, 0x90, 0x4E, 0x64, 0x60, 0x80, 0x4E, 0x40,
        0x00, 0xFF, 0x2F, 0x00,
    };

    // The track length is a four-byte field whose upper three bytes are fixed at zero, so the
    // track must stay below 256 bytes. Taking the last byte from size() keeps the length right
    // when events are added or removed.
    std::vector<std::uint8_t> bytes { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0,
                                      (std::uint8_t) track.size() };
    bytes.insert (bytes.end(), track.begin(), track.end());
    return bytes;
}

juce::StringArray topLevelKeys (const GenerativeTemplate& templ)
{
    juce::StringArray keys;

    // The var must stay in a local: it owns the object whose properties the loop walks, and a
    // temporary would be destroyed before the first pass.
    const auto json = templ.toJsonVar();

    for (const auto& property : json.getDynamicObject()->getProperties())
        keys.add (property.name.toString());

    return keys;
}

// Every lane gets the same chance of 0.75, so a test that needs another value has to set it
// afterwards.
AutomationLane lane (AutomationLane::Mode mode, float length, bool snap, std::vector<AutomationPoint> points)
{
    AutomationLane result;
    result.mode = mode;
    result.length = length;
    result.chance = 0.75f;
    result.snap = snap;
    result.points = std::move (points);
    return result;
}

/** A template that uses every kind of content the file can hold. */
GenerativeTemplate richTemplate()
{
    GenerativeTemplate templ;
    // The quotes in the name have to be escaped on writing and restored on reading.
    templ.name = "Rich \"Quoted\" Template";
    templ.key = 2;
    templ.mode = GenerativeTemplate::HungarianMinor;
    templ.tempoBpm = 97.25;
    templ.meterNumerator = 7;
    templ.meterDenominator = 8;
    templ.drumsInformHarmony = true;
    templ.gameAudio = true;
    templ.loudnessTrimDb = -3.3f;
    // The reader returns moods in its own order, so these are listed in that order. Otherwise the
    // second file would differ from the first.
    templ.moods = { "Calm", "Horror" };

    // The changes are in rising time order, and the loop positions below point at them: back to
    // measure 5 beat 2.5 is the second entry, the body ends at the third (9, 1.0) and the first
    // pass at the fourth (13, 3.0).
    templ.keyScalePlan.keyScaleChanges = {
        { 1, 1.0, 2, GenerativeTemplate::HungarianMinor, GenerativeTemplate::Intro, 0 },
        { 5, 2.5, 7, GenerativeTemplate::Major, GenerativeTemplate::Verse, 1 },
        { 9, 1.0, 0, GenerativeTemplate::Dorian, GenerativeTemplate::NoSection, 0 },
        { 13, 3.0, 11, GenerativeTemplate::InSen, GenerativeTemplate::Chorus, 2 },
    };
    templ.keyScalePlan.keyScaleScheduleEnd = GenerativeTemplate::ScheduleEnd;
    templ.keyScalePlan.keyScaleOuterDurationMeasures = 4.5;
    templ.keyScalePlan.keyScaleScheduleEnabled = true;
    templ.keyScalePlan.keyScaleInnerLoopEnabled = true;
    templ.keyScalePlan.keyScaleLoopBackToMeasure = 5;
    templ.keyScalePlan.keyScaleLoopBackToBeat = 2.5;
    templ.keyScalePlan.keyScaleLoopRepeatCount = 3;
    templ.keyScalePlan.keyScaleLoopBodyEndMeasure = 9;
    templ.keyScalePlan.keyScaleLoopBodyEndBeat = 1.0;
    templ.keyScalePlan.keyScaleLoopFirstPassEndMeasure = 13;
    templ.keyScalePlan.keyScaleLoopFirstPassEndBeat = 3.0;

    templ.masterEffectSettings.reverbEnabled = true;
    templ.masterEffectSettings.reverbType = ReverbEngine::Hall;
    templ.masterEffectSettings.reverbMix = 0.42f;
    templ.masterEffectSettings.delayEnabled = true;
    templ.masterEffectSettings.delaySyncEnabled = true;
    templ.masterEffectSettings.delaySyncDivision = 3;
    templ.masterEffectSettings.chorusType = ModulationEffect::Vibrato;
    templ.masterEffectSettings.chorusRate = 0.1f;

    // Most values depend on the index, so parts that swap places or share a value by mistake show
    // up in the comparison.
    for (int i = 0; i < GenerativeTemplate::maxParts; ++i)
    {
        GenerativePart part;
        // Part 5 gets accented letters as UTF-8 bytes. They go through fromUTF8 because the plain
        // String constructor expects ASCII.
        part.name = "Part " + juce::String (i + 1) + (i == 4 ? juce::String::fromUTF8 (" \xc3\xa9t\xc3\xa9") : juce::String());
        part.midiChannel = i + 1;
        // The kinds repeat every three parts. The lane count below relies on index 2 being a drum
        // part.
        part.kind = (GenerativePart::PartKind) (i % 3);
        part.instrument = juce::File ("/library/Instruments/Inst " + juce::String (i) + ".oin");
        // The range narrows from both ends but never crosses: the last part spans 50 to 82.
        part.pitchRangeLow = 36 + i;
        part.pitchRangeHigh = 96 - i;
        part.rangeFollowsInstrument = i % 2 == 0;
        part.muted = i == 7;
        part.restProbability = 0.05 * i;
        part.runProbability = 0.01f * (float) i;
        part.runNoteLength = (GenerativePart::RunNoteLength) (i % 3);
        part.arrangeEnterMeasure = 1 + i;
        part.arrangeLengthMeasures = i % 4;
        part.arrangeRestMeasures = i % 5;
        // The rule comes from the mode numbered i, not from the template's own mode, and the
        // default flag alternates regardless of it. Both must therefore be stored, as neither can
        // be worked out from the other.
        part.scaleRule = GenerativeTemplate::defaultScaleRule ((GenerativeTemplate::Mode) i);
        part.scaleRuleIsDefault = i % 2 == 1;
        // The two rules are filled from opposite ends, i and 100 - i, so exchanging them can't go
        // unnoticed.
        part.nextNoteRule.fill (i);
        part.harmonyRule.fill (100 - i);
        part.rhythmRule = { 1, 2, 3, 4, 5, 6, 7, 8, i };
        part.articulation = 0.33f;
        part.filterCutoff = 1234.5f + (float) i;
        part.gainDb = -1.5f * (float) i;
        part.pan = -0.7f + 0.1f * (float) i;
        // Chord mode is on for multiples of 3 and arpeggiation for the even ones among them, which
        // leaves parts 0, 6 and 12. Elsewhere the arpeggio probability is 0.
        part.chordMode = i % 3 == 0;
        part.chordArpeggiate = part.chordMode && i % 2 == 0;
        part.chordArpeggiateProbability = part.chordArpeggiate ? 0.6f : 0.0f;
        // The modulo keeps the casts within the enumerations, however many parts there are.
        part.chordType = (GenerativePart::ChordType) (i % numChordTypes);
        part.voicing = (GenerativePart::Voicing) (i % numVoicings);
        part.arpStyle = (GenerativePart::ArpStyle) (i % 2);
        part.lookAheadEnabled = i == 3;
        part.lookAheadWatchPart = 1;
        part.lookAheadMode = GenerativePart::Unison;
        part.pauseTargetPart = i == 5 ? 2 : -1;
        part.effects.chorusEnabled = i == 6;
        part.effects.chorusType = ModulationEffect::Tremolo;
        // Covers each division index from 0 to 12; parts 13 and 14 start again at 0 and 1. A
        // higher index would be limited and so fail the comparison with the original.
        part.effects.delaySyncDivision = i % 13;

        if (part.kind == GenerativePart::MidiImport)
        {
            part.importedMidi = juce::File ("/library/Themes/theme " + juce::String (i) + ".mid");
            part.midiNoteLengthQuantize = GenerativePart::Quantize16th;
            part.midiArticulation = 1.75f;
            part.midiMelodyOnly = true;
            part.midiOctaveShift = -1;
        }

        if (part.kind == GenerativePart::Drum)
        {
            part.drumSteps = 12;
            part.drumResolution = GenerativePart::Drum1_8Triplet;
            part.drumSwing = 0.25f;
            part.drumSwingUnit = 2;

            // Index 2 is filled to the lane limit, the other drum parts get three lanes. With 64
            // lanes the keys run from 35 to 98, inside the 0 to 127 range the reader enforces.
            for (int l = 0; l < (i == 2 ? DrumLane::maxLanesPerPart : 3); ++l)
            {
                DrumLane drumLane;
                drumLane.key = 35 + l;
                drumLane.velocities[(size_t) (l % 32)] = 100;
                // Set after the moving accent, so in lanes 31 and 63, where both fall on the last
                // step, 64 replaces 100.
                drumLane.velocities[31] = 64;
                drumLane.probabilities[3] = 50;
                drumLane.ratchets[5] = 3;
                drumLane.euclidean = l % 2 == 1;
                drumLane.euclideanPulses = 5;
                drumLane.euclideanRotation = 2;
                drumLane.volume = 0.8f;
                drumLane.velocityLevel = 90;
                drumLane.solo = l == 1;
                part.drumLanes.push_back (drumLane);
            }
        }

        // The four lanes cover different point positions: inside the loop, exactly on its end at
        // 4.0, far beyond the length on a timeline, and in a lane that is switched off. All of the
        // points must survive.
        part.automation[AutomationCutoff] = lane (AutomationLane::Loop, 2.0f, true, { { 0.0f, 0.1f }, { 1.5f, 0.9f } });
        part.automation[AutomationResonance] = lane (AutomationLane::Loop, 4.0f, false, { { 0.0f, 0.5f }, { 4.0f, 0.25f } });
        part.automation[AutomationVolume] = lane (AutomationLane::Timeline, 1.0f, false, { { 1.0f, 0.3f }, { 8.5f, 0.6f } });
        part.automation[AutomationPan] = lane (AutomationLane::Off, 1.0f, false, { { 0.5f, 0.2f } });

        templ.parts.push_back (part);
    }

    GenerativeTemplate::TemplateState state;
    state.name = "Storm";
    state.key = 4;
    state.mode = GenerativeTemplate::Phrygian;
    state.tempoBpm = 140.0f;
    state.restartAtMeasure = 17;
    state.keyScalePlan.keyScaleChanges = { { 1, 1.0, 4, GenerativeTemplate::Phrygian, GenerativeTemplate::NoSection, 0 },
                      { 3, 1.0, 9, GenerativeTemplate::Minor, GenerativeTemplate::Bridge, 1 } };
    state.keyScalePlan.keyScaleScheduleEnabled = true;
    state.keyScalePlan.keyScaleInnerLoopEnabled = true;
    state.keyScalePlan.keyScaleLoopRepeatCount = 2;
    state.keyScalePlan.keyScaleOuterDurationMeasures = 2.0;
    // Only the first and last of the 15 entries are filled, so the empty ones between them have to
    // keep their places for the last to return at index 14.
    state.parts.resize (15);
    state.parts[0].values = { { "pitchRangeLow", 30 }, { "reverbMix", 0.5 }, { "chordType", 3 } };
    state.parts[14].muted = true;
    state.parts[14].volumeDb = -12.0f;
    templ.states.push_back (state);

    // push_back stored a copy, so the same variable can be altered for a second state. Key, mode,
    // tempo and the loop settings carry over; the second state differs by having no key changes,
    // no restart measure and only three parts.
    state.name = "Calm";
    state.keyScalePlan.keyScaleChanges.clear();
    state.keyScalePlan.keyScaleScheduleEnabled = false;
    state.restartAtMeasure = 0;
    state.parts.resize (3);
    templ.states.push_back (state);
    return templ;
}
} // namespace

TEST (GenerativeTemplate, BlankTemplateDefaults)
{
    const GenerativeTemplate templ;
    EXPECT_TRUE (templ.name.isEmpty());
    // Keys count semitones from C: other tests read "D" as 2, "F" as 5 and "B" as 11. The default
    // 9 is therefore A.
    EXPECT_EQ (templ.key, 9);
    EXPECT_EQ (templ.mode, GenerativeTemplate::Major);
    EXPECT_DOUBLE_EQ (templ.tempoBpm, 120.0);
    EXPECT_EQ (templ.meterNumerator, 4);
    EXPECT_EQ (templ.meterDenominator, 4);
    EXPECT_TRUE (templ.parts.empty());
    EXPECT_DOUBLE_EQ (templ.quarterNotesPerMeasure(), 4.0);
}

TEST (GenerativeTemplate, TempoAloneMakesATemplateWithItsBasePart)
{
    TemporaryFolder folder;
    juce::String error;
    // A tempo alone is enough to load. With no name in the text, the file name without its
    // extension names both the template and its single part.
    const auto templ = loadTemplateText (folder, R"({"tempoBpm":90})", error, "Calm Sea.otp");
    ASSERT_TRUE (templ.has_value()) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (templ->name, "Calm Sea");
    EXPECT_EQ (templ->key, 9);
    EXPECT_EQ (templ->mode, GenerativeTemplate::Major);
    EXPECT_DOUBLE_EQ (templ->tempoBpm, 90.0);
    EXPECT_EQ (templ->meterNumerator, 4);
    EXPECT_EQ (templ->meterDenominator, 4);

    // Leaving out "parts" gives one part made from the top-level values, whereas an empty list
    // gives none.
    ASSERT_EQ (templ->parts.size(), 1u);
    const auto& part = templ->parts[0];
    EXPECT_EQ (part.name, "Calm Sea");
    EXPECT_EQ (part.midiChannel, 1);
    EXPECT_FLOAT_EQ (part.filterCutoff, 2000.0f);
    EXPECT_EQ (part.scaleRule, GenerativeTemplate::defaultScaleRule (GenerativeTemplate::Major));
    EXPECT_TRUE (part.scaleRuleIsDefault);
    EXPECT_EQ (part.nextNoteRule, (std::array<int, 12> { 50, 80, 90, 75, 65, 55, 20, 55, 35, 35, 25, 25 }));
    EXPECT_EQ (part.harmonyRule, (std::array<int, 12> { 30, 0, 20, 85, 85, 60, 0, 75, 70, 70, 35, 0 }));
    EXPECT_EQ (part.rhythmRule, (std::array<int, 9> { 10, 15, 30, 25, 70, 20, 60, 15, 25 }));

    // An empty name counts as missing for the template, which falls back to the file name, but the
    // part takes the empty text as it is.
    const auto emptyName = loadTemplateText (folder, R"({"name": "", "key": "D"})", error, "Calm Sea.otp");
    ASSERT_TRUE (emptyName.has_value()) << error;
    EXPECT_EQ (emptyName->name, "Calm Sea");
    EXPECT_EQ (emptyName->parts[0].name, "");
    EXPECT_EQ (emptyName->key, 2);
}

TEST (GenerativeTemplate, EveryReaderErrorHasItsSentence)
{
    TemporaryFolder folder;
    juce::String error;

    // A folder exists on disk but isn't a file, so it must get the same sentence as a missing
    // path.
    EXPECT_FALSE (GenerativeTemplate::loadFromJson (folder.getFolder(), error).has_value());
    EXPECT_EQ (error, "Template file not found: " + folder.getFolder().getFullPathName());

    const auto missing = folder.getChildFile ("Missing.otp");
    EXPECT_FALSE (GenerativeTemplate::loadFromJson (missing, error).has_value());
    EXPECT_EQ (error, "Template file not found: " + missing.getFullPathName());

    EXPECT_FALSE (GenerativeTemplate::loadFromJson (juce::File(), error).has_value());
    EXPECT_TRUE (error.startsWith ("Template file not found: "));

    // Valid JSON that isn't an object gets the parse sentence with nothing after the colon. Half a
    // meter isn't a sufficient source, nor is an unknown key such as "H". Entries are counted from
    // 0, and a theme file that can't be found fails the load even when a tempo is given.
    const struct { juce::String text; juce::String expected; } cases[] {
        { "[]", "Failed to parse template JSON: " },
        { "5", "Failed to parse template JSON: " },
        { " \"text\" ", "Failed to parse template JSON: " },
        { "null", "Failed to parse template JSON: " },
        { nested (64), "This template file is damaged or isn't a ORVO template: Test.otp" },
        { R"({"meterNumerator": 3})", "Template has neither a \"themeMidi\" reference nor explicit key/tempo/meter - at least one is required." },
        { R"({"key": "H", "meterDenominator": 8})", "Template has neither a \"themeMidi\" reference nor explicit key/tempo/meter - at least one is required." },
        { R"({"tempoBpm": 90, "parts": [{}, 5, {}]})", "Entry 1 of \"parts\" is not a JSON object." },
        { R"({"tempoBpm": 90, "parts": [[]]})", "Entry 0 of \"parts\" is not a JSON object." },
        { R"({"themeMidi": "themes/none.mid", "tempoBpm": 90})", "MIDI file not found: " + folder.getChildFile ("themes/none.mid").getFullPathName() },
    };

    // The same error string is reused, so each failure has to replace the previous sentence
    // instead of adding to it.
    for (const auto& c : cases)
    {
        EXPECT_FALSE (loadTemplateText (folder, c.text, error).has_value()) << c.text;
        EXPECT_EQ (error, c.expected) << c.text.substring (0, 80);
    }

    // For text that is cut off, the parser adds its own detail. Its wording isn't fixed here, only
    // that something follows the prefix.
    EXPECT_FALSE (loadTemplateText (folder, "{\"tempoBpm\": ", error).has_value());
    EXPECT_TRUE (error.startsWith ("Failed to parse template JSON: ")) << error;
    EXPECT_GT (error.length(), juce::String ("Failed to parse template JSON: ").length());
}

TEST (GenerativeTemplate, NestingIsBoundedBeforeParsing)
{
    // These two sit on either side of the limit: 63 arrays inside the object pass, 64 don't.
    EXPECT_TRUE (jsonNestingWithin (nested (63)));
    EXPECT_FALSE (jsonNestingWithin (nested (64)));
    // Brackets inside a string don't count. Each repeat also holds an escaped quote; taking it for
    // the end of the string would expose the brackets after it and exceed the limit.
    EXPECT_TRUE (jsonNestingWithin ("{\"text\": \"" + juce::String::repeatedString ("[{\\\"", 100) + "\"}"));
    // The deepest accepted text must also get through the real parser, not just the check before
    // it.
    EXPECT_EQ (loadTemplate (nested (63)).tempoBpm, 90.0);

    // Far deeper than any stack would survive in the parser.
    EXPECT_EQ (loadError (juce::String::repeatedString ("[", 200000)),
               "This template file is damaged or isn't a ORVO template: Test.otp");
}

TEST (GenerativeTemplate, ExplicitSourcesOverrideTheThemeAnalysis)
{
    TemporaryFolder folder;
    const auto bytes = themeMidiBytes();
    // The theme has to exist before the load. Its path in the JSON is relative and resolved
    // against the template's folder.
    orvo::test::writeBytes (folder.getChildFile ("themes/storm.mid"), bytes.data(), bytes.size());

    juce::String error;
    const auto templ = loadTemplateText (folder, R"({"themeMidi": "themes/storm.mid", "tempoBpm": 75})", error);
    ASSERT_TRUE (templ.has_value()) << error;
    // Only the tempo is explicit, so 75 replaces the theme's 120 while key, mode and the 3/4 meter
    // still come from the MIDI file.
    EXPECT_EQ (templ->key, 11);
    EXPECT_EQ (templ->mode, GenerativeTemplate::Minor);
    EXPECT_DOUBLE_EQ (templ->tempoBpm, 75.0);
    EXPECT_EQ (templ->meterNumerator, 3);
    EXPECT_EQ (templ->meterDenominator, 4);

    const auto writtenJson = templ->toJsonVar();
    auto* written = writtenJson.getDynamicObject();
    // The analysed values are written as explicit ones and the reference is dropped, so the saved
    // template loads without the MIDI file.
    EXPECT_FALSE (written->hasProperty ("themeMidi"));
    EXPECT_EQ (written->getProperty ("key").toString(), "B");
    EXPECT_EQ (written->getProperty ("mode").toString(), "Minor");
    EXPECT_EQ (written->getProperty ("meterNumerator"), juce::var (3));

    // The reverse case: key and mode come from the text, and the tempo falls back to the theme's
    // 120.
    const auto keyOnly = loadTemplateText (folder, R"({"themeMidi": "themes/storm.mid", "key": "F", "mode": "Lydian"})", error);
    ASSERT_TRUE (keyOnly.has_value()) << error;
    EXPECT_EQ (keyOnly->key, 5);
    EXPECT_EQ (keyOnly->mode, GenerativeTemplate::Lydian);
    EXPECT_DOUBLE_EQ (keyOnly->tempoBpm, 120.0);
}

TEST (GenerativeTemplate, MeterIsKeptUsable)
{
    // The numerator is at least 1. The denominator is kept a power of two from 1 to 64: 3 becomes
    // 4, 6 becomes 8, and 100 stops at 64. A measure lasts numerator * 4 / denominator quarters,
    // so 5/6 is read as 5/8 and gives 5 * 4 / 8 = 2.5.
    const struct { int numerator, denominator, expectedNumerator, expectedDenominator; double quarters; } cases[] {
        { 6, 8, 6, 8, 3.0 },
        { 0, 4, 1, 4, 1.0 },
        { -3, 4, 1, 4, 1.0 },
        { 4, 0, 4, 1, 16.0 },
        { 4, -4, 4, 1, 16.0 },
        { 3, 3, 3, 4, 3.0 },
        { 5, 6, 5, 8, 2.5 },
        { 4, 100, 4, 64, 0.25 },
        { 7, 16, 7, 16, 1.75 },
    };

    for (const auto& c : cases)
    {
        const auto templ = loadTemplate ("{\"meterNumerator\": " + juce::String (c.numerator)
                                         + ", \"meterDenominator\": " + juce::String (c.denominator) + "}");
        EXPECT_EQ (templ.meterNumerator, c.expectedNumerator) << c.numerator << "/" << c.denominator;
        EXPECT_EQ (templ.meterDenominator, c.expectedDenominator) << c.numerator << "/" << c.denominator;
        EXPECT_DOUBLE_EQ (templ.quarterNotesPerMeasure(), c.quarters) << c.numerator << "/" << c.denominator;
    }
}

TEST (GenerativeTemplate, TopLevelValuesAreReadAsTheirKeysSay)
{
    // The trim is limited to 24 dB either way, while the tempo below is read exactly as given.
    EXPECT_FLOAT_EQ (loadTemplate (R"({"tempoBpm": 90, "loudnessTrimDb": 40})").loudnessTrimDb, 24.0f);
    EXPECT_FLOAT_EQ (loadTemplate (R"({"tempoBpm": 90, "loudnessTrimDb": -30})").loudnessTrimDb, -24.0f);
    EXPECT_DOUBLE_EQ (loadTemplate (R"({"tempoBpm": -5})").tempoBpm, -5.0);

    // Moods match regardless of case, repeats collapse into one, and "Sunny" and " Tense" with its
    // leading space are dropped. The result follows a fixed order, not that of the text, which is
    // why Fantasy comes first.
    const auto moods = loadTemplate (R"({"tempoBpm": 90, "moods": ["calm", "CALM", "Sunny", "Fantasy", " Tense"]})");
    EXPECT_EQ (moods.moods, (std::vector<juce::String> { "Fantasy", "Calm" }));
    EXPECT_TRUE (loadTemplate (R"({"tempoBpm": 90, "moods": "Calm"})").moods.empty());

    // Flags also accept a number or the text "true".
    const auto flags = loadTemplate (R"({"tempoBpm": 90, "drumsInformHarmony": 1, "gameAudio": "true"})");
    EXPECT_TRUE (flags.drumsInformHarmony);
    EXPECT_TRUE (flags.gameAudio);
}

TEST (GenerativeTemplate, PartsStartFromTheBasePart)
{
    EXPECT_TRUE (loadTemplate (R"({"tempoBpm": 90, "parts": []})").parts.empty());

    juce::StringArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty.add ("{}");
    // The 21st entry is a number, which would normally be an error. Reading stops after 15 parts,
    // so it is never examined.
    EXPECT_EQ (loadTemplate ("{\"tempoBpm\": 90, \"parts\": [" + twenty.joinIntoString (",") + ", 5]}").parts.size(), 15u);

    // Part keys at the top level set the starting values for each entry, and an entry overrides
    // only what it names. Name and channel come from the position instead, so the third part is
    // "Part 3" on channel 3.
    const auto templ = loadTemplate (R"({"tempoBpm": 90, "mode": "Dorian", "restProbability": 0.4, "reverbEnabled": true,
        "chordMode": true, "parts": [{"name": "Bass", "midiChannel": 9}, {"restProbability": 0.1}, {}]})");
    ASSERT_EQ (templ.parts.size(), 3u);
    EXPECT_EQ (templ.parts[0].name, "Bass");
    EXPECT_EQ (templ.parts[0].midiChannel, 9);
    EXPECT_EQ (templ.parts[2].name, "Part 3");
    EXPECT_EQ (templ.parts[2].midiChannel, 3);
    EXPECT_DOUBLE_EQ (templ.parts[0].restProbability, 0.4);
    EXPECT_DOUBLE_EQ (templ.parts[1].restProbability, 0.1);
    EXPECT_TRUE (templ.parts[2].chordMode);
    EXPECT_EQ (templ.parts[2].scaleRule, GenerativeTemplate::defaultScaleRule (GenerativeTemplate::Dorian));
    // Effects are the exception to that inheritance: the top-level reverb switch turns on the
    // master reverb and leaves each part's own off.
    EXPECT_TRUE (templ.masterEffectSettings.reverbEnabled);

    for (const auto& part : templ.parts)
        EXPECT_FALSE (part.effects.reverbEnabled);
}

TEST (GenerativeTemplate, WriterUsesTheFixedLayout)
{
    GenerativeTemplate blank;
    // Out of range on purpose: it is written as "B", the highest key 11. Wrapping round the octave
    // would give 2, "D".
    blank.key = 14;
    const auto keys = topLevelKeys (blank);
    EXPECT_EQ (keys[0], "name");
    EXPECT_EQ (keys[1], "key");
    EXPECT_EQ (keys[2], "mode");
    EXPECT_EQ (keys.strings.getLast(), "parts");
    EXPECT_EQ (blank.toJsonVar().getDynamicObject()->getProperty ("key").toString(), "B");

    // Optional keys are left out while they hold their defaults, which keeps a blank template
    // short.
    for (const auto* absent : { "moods", "states", "keyScaleChanges", "keyScaleScheduleEnd", "drumsInformHarmony",
                                "gameAudio", "loudnessTrimDb", "themeMidi" })
        EXPECT_FALSE (keys.contains (absent)) << absent;

    // With each optional value set, this is the complete order. A new top-level key has to be
    // added here at the place where the writer puts it.
    const juce::StringArray expected {
        "name", "key", "mode", "tempoBpm", "meterNumerator", "meterDenominator", "drumsInformHarmony", "gameAudio",
        "loudnessTrimDb", "moods", "states", "keyScaleChanges", "keyScaleScheduleEnd", "keyScaleOuterDurationMeasures",
        "keyScaleScheduleEnabled", "keyScaleInnerLoopEnabled", "keyScaleLoopBackToMeasure", "keyScaleLoopBackToBeat",
        "keyScaleLoopRepeatCount", "keyScaleLoopBodyEndMeasure", "keyScaleLoopBodyEndBeat",
        "keyScaleLoopFirstPassEndMeasure", "keyScaleLoopFirstPassEndBeat", "masterReverbEnabled", "masterReverbType",
        "masterReverbRoomSize", "masterReverbDamping", "masterReverbMix", "masterReverbDiffuseSharp",
        "masterReverbBeforeDelay", "masterDelayEnabled", "masterDelayType", "masterDelayTimeMs", "masterDelayFeedback",
        "masterDelayMix", "masterDelaySyncEnabled", "masterDelaySyncDivision", "masterChorusEnabled", "masterChorusType",
        "masterChorusRate", "masterChorusDepth", "masterChorusMix", "masterChorusSyncEnabled",
        "masterChorusSyncDivision", "parts",
    };
    EXPECT_EQ (topLevelKeys (richTemplate()), expected);

    TemporaryFolder folder;
    const auto file = folder.getChildFile ("Blank.otp");
    juce::String error;
    ASSERT_TRUE (blank.writeToJsonFile (file, error)) << error;
    const auto text = file.loadFileAsString();
    // Pins the text form: two-space indents, CRLF line ends, and a decimal place on a whole tempo.
    EXPECT_TRUE (text.startsWith ("{\r\n  \"name\": \"\",\r\n  \"key\": \"B\",\r\n")) << text;
    EXPECT_TRUE (text.contains ("\"tempoBpm\": 120.0,\r\n"));
    EXPECT_TRUE (text.contains ("\"parts\": []"));
    // With the CRLF pairs removed, a remaining newline would be one written without its carriage
    // return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
}

TEST (GenerativeTemplate, RichTemplateRoundTripsByteForByte)
{
    TemporaryFolder folder;
    const auto first = folder.getChildFile ("first.otp");
    const auto second = folder.getChildFile ("second.otp");
    const auto third = folder.getChildFile ("third.otp");
    juce::String error;

    // Three generations: the original gives the first file, reading that gives the second, and
    // reading the second gives the third. Equal bytes show that a load and save changes nothing.
    const auto original = richTemplate();
    ASSERT_TRUE (original.writeToJsonFile (first, error)) << error;

    const auto once = GenerativeTemplate::loadFromJson (first, error);
    ASSERT_TRUE (once.has_value()) << error;
    ASSERT_TRUE (once->writeToJsonFile (second, error)) << error;

    const auto twice = GenerativeTemplate::loadFromJson (second, error);
    ASSERT_TRUE (twice.has_value()) << error;
    ASSERT_TRUE (twice->writeToJsonFile (third, error)) << error;

    juce::MemoryBlock a, b, c;
    first.loadFileAsData (a);
    second.loadFileAsData (b);
    third.loadFileAsData (c);
    EXPECT_EQ (a, b);
    EXPECT_EQ (b, c);

    // Equal files can't reveal a value that was already lost in the first write, so the loaded
    // fields are also compared with the template in memory.
    ASSERT_EQ (once->parts.size(), 15u);
    EXPECT_EQ (once->name, original.name);
    EXPECT_EQ (once->parts[4].name, original.parts[4].name);
    EXPECT_EQ (once->parts[2].drumLanes.size(), 64u);
    EXPECT_EQ (once->parts[2].drumLanes, original.parts[2].drumLanes);
    EXPECT_EQ (once->parts[1].importedMidi, original.parts[1].importedMidi);
    EXPECT_EQ (once->keyScalePlan.keyScaleLoopBackToBeat, 2.5);
    EXPECT_EQ (once->states[0].parts[0].values, original.states[0].parts[0].values);

    for (size_t i = 0; i < original.parts.size(); ++i)
    {
        for (int target = 0; target < numAutomationTargets; ++target)
        {
            const auto& expectedLane = original.parts[i].automation[(size_t) target];
            const auto& lane = once->parts[i].automation[(size_t) target];
            EXPECT_EQ (lane.mode, expectedLane.mode);
            EXPECT_EQ (lane.length, expectedLane.length);
            EXPECT_EQ (lane.chance, expectedLane.chance);
            EXPECT_EQ (lane.snap, expectedLane.snap);
            // A fatal check, because the loop below indexes both point lists with the same
            // counter.
            ASSERT_EQ (lane.points.size(), expectedLane.points.size());

            for (size_t p = 0; p < lane.points.size(); ++p)
            {
                EXPECT_EQ (lane.points[p].position, expectedLane.points[p].position);
                EXPECT_EQ (lane.points[p].value, expectedLane.points[p].value);
            }
        }

        const auto& expectedPart = original.parts[i];
        const auto& part = once->parts[i];
        EXPECT_EQ (part.name, expectedPart.name);
        EXPECT_EQ (part.midiChannel, expectedPart.midiChannel);
        EXPECT_EQ (part.instrument, expectedPart.instrument);
        EXPECT_EQ (part.kind, expectedPart.kind);
        EXPECT_EQ (part.importedMidi, expectedPart.importedMidi);
        EXPECT_EQ (part.midiNoteLengthQuantize, expectedPart.midiNoteLengthQuantize);
        EXPECT_EQ (part.midiMelodyOnly, expectedPart.midiMelodyOnly);
        EXPECT_EQ (part.rangeFollowsInstrument, expectedPart.rangeFollowsInstrument);
        EXPECT_EQ (part.muted, expectedPart.muted);
        EXPECT_EQ (part.gainDb, expectedPart.gainDb);
        EXPECT_EQ (part.scaleRule, expectedPart.scaleRule);
        EXPECT_EQ (part.scaleRuleIsDefault, expectedPart.scaleRuleIsDefault);
        EXPECT_EQ (part.nextNoteRule, expectedPart.nextNoteRule);
        EXPECT_EQ (part.harmonyRule, expectedPart.harmonyRule);
        EXPECT_EQ (part.rhythmRule, expectedPart.rhythmRule);

        // Drum settings are written for drum parts only, so other kinds have nothing to compare.
        if (expectedPart.kind == GenerativePart::Drum)
        {
            EXPECT_EQ (part.drumSteps, expectedPart.drumSteps);
            EXPECT_EQ (part.drumResolution, expectedPart.drumResolution);
            EXPECT_EQ (part.drumSwing, expectedPart.drumSwing);
            EXPECT_EQ (part.drumSwingUnit, expectedPart.drumSwingUnit);
            EXPECT_EQ (part.drumLanes, expectedPart.drumLanes);
        }

        // The state field table supplies a name and a getter for each entry, so fields added to it
        // are covered here without further lines. The name in the message tells which one
        // differed.
        for (const auto& field : GenerativeTemplate::stateFields())
            EXPECT_DOUBLE_EQ (field.get (once->parts[i]), field.get (original.parts[i])) << "part " << i << " " << field.name;
    }
}

TEST (GenerativeTemplate, FailedWriteKeepsWhatWasThere)
{
    TemporaryFolder folder;
    const auto target = folder.getChildFile ("Existing.otp");
    orvo::test::writeText (target, "old content");

    GenerativeTemplate templ;
    juce::String error;
    // Writing over an existing file has to succeed and replace its content completely.
    ASSERT_TRUE (templ.writeToJsonFile (target, error)) << error;
    EXPECT_TRUE (target.loadFileAsString().startsWith ("{"));
    // Counted without and then with hidden entries: the target must be alone in the folder, with
    // no temporary file left behind, visible or hidden.
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // A folder in the target's place makes the write fail, and it must still be there afterwards.
    const auto aFolder = folder.getChildFile ("Folder.otp");
    ASSERT_TRUE (aFolder.createDirectory());
    EXPECT_FALSE (templ.writeToJsonFile (aFolder, error));
    EXPECT_EQ (error, "Couldn't write template to: " + aFolder.getFullPathName());
    EXPECT_TRUE (aFolder.isDirectory());

    // Missing parent folders aren't created: the write fails and leaves nothing at the path.
    const auto noFolder = folder.getChildFile ("missing/Inside.otp");
    EXPECT_FALSE (templ.writeToJsonFile (noFolder, error));
    EXPECT_EQ (error, "Couldn't write template to: " + noFolder.getFullPathName());
    EXPECT_FALSE (noFolder.exists());
}
