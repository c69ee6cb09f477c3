#pragma once

#include <juce_core/juce_core.h>

/*
    Putting a user's file into the desktop's trash instead of deleting it for good, in the home
    trash layout that Linux desktops share (freedesktop.org): the file goes into the trash's
    "files" folder, and a record of the same name plus ".trashinfo" in its "info" folder says where
    it came from and when, so that a file manager lists it and can put it back.

    (JUCE's File::moveToTrash on Linux moves the file into ~/.local/share/Trash/files only when that
    folder already exists, ignores XDG_DATA_HOME and writes no record, so a file manager cannot
    restore what it moved.)
*/

/** The home trash: "Trash" in $XDG_DATA_HOME, or in ~/.local/share when that variable does not
    hold an absolute path. */
juce::File homeTrashFolder();

/** Moves a file into the home trash, made when missing, under a name no trashed item has yet, and
    records where it came from. On another file system than the trash's the file is copied into the
    trash and then removed. An empty text when it is done; otherwise a sentence naming the file that
    says why not, and the file is left where it was. */
juce::String moveFileToTrash (const juce::File& file);
