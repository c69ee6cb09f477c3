#pragma once

struct GenerativePerformance;

/**
    Replays the parsed MIDI file of a MidiImport part: in passes of the file's length, aligned to
    the beat and to the part's arrangement windows, transposed from the file's key into the key
    that plays, each pass sounding or skipped by the part's play chance.

    The engine's event loop calls it once per imported note; each call queues that note, records
    the part's pause slot, lets synced followers answer and schedules the next note or pass.
*/
class MidiImportReplayer
{
public:
    /** Plays the note (or starts the pass) due at the part's nextDecisionSample. */
    static void decide (GenerativePerformance& performance, int partIndex) noexcept;

    /** Semitones from a file's key root to the playing key root, in -5..+6. */
    static int transposition (int fileKeyRoot, int playingKeyRoot) noexcept;
};
