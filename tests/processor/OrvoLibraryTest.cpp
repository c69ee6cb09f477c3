/*
 * Checks where a sample library's root and preferences are stored, how lists of already copied
 * items are encoded, and how starter content gets from the resources folder into the user's
 * library. The tests share process-wide state: one settings file, the ORVO_RESOURCES environment
 * variable and a single background job. The installation fixture therefore waits for the job
 * before it changes or clears that state. A typical installation test writes starter files, makes
 * a library that becomes the stored root, runs the job to its end, then compares files on disk
 * with the seed keys recorded in the settings.
 */
#include "base/OrvoLibrary.h"

#include "base/AppFolders.h"
#include "support/TestSupport.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace
{
// Deleting this file puts a test back to a state with no root, no preferences and no record of
// copied items, which is how the fixture isolates its tests.
juce::File librarySettingsFile()
{
    return AppFolders::settingsFile ("ORVO Library.settings");
}

using orvo::test::librarySetting;

void storeLibraryRoot (const juce::String& path)
{
    orvo::test::storeLibrarySetting ("orvoLibraryRoot", path);
}

// Goes through the production parser instead of comparing the raw setting, so a key whose path
// holds the separator comes back as one entry.
juce::StringArray storedSeeds (const juce::String& key)
{
    return OrvoLibrary::parseSeedList (librarySetting (key));
}

// Keeps the order given. StringArray equality compares element by element, so tests that use this
// also fix the order in which keys are recorded.
juce::StringArray keys (std::initializer_list<juce::String> items)
{
    juce::StringArray result;

    for (const auto& item : items)
        result.add (item);

    return result;
}

// Makes the background job look synchronous: starts it, then blocks until it reports its end, so
// the caller can inspect the files. A failed ASSERT here marks the test as failed but returns from
// this helper alone; the test body goes on.
void install()
{
    OrvoLibrary::installBundledInstrumentsInBackground();
    ASSERT_TRUE (orvo::test::waitUntilLibraryInstallationEnds());
}

// JUCE returns an empty string for a file that can't be read, so comparing the result with
// non-empty text also proves that the file exists.
juce::String textOf (const juce::File& file)
{
    return file.loadFileAsString();
}
} // namespace

// Separates two questions: which root is stored, and whether it can be used. An absolute path is
// reported as the root even if it names a plain file or nothing at all, but the library counts as
// configured when that path is an existing folder.
TEST (OrvoLibrary, RootComesFromTheLibrarySettingsFile)
{
    orvo::test::TemporaryFolder library;
    const auto plainFile = library.getChildFile ("not a folder.txt");
    orvo::test::writeText (plainFile, "x");

    // The relative path is the odd one out: it yields an empty File like an unset root does,
    // whereas the missing absolute folder is still returned as it was stored.
    const struct { juce::String stored; juce::File root; bool configured; } cases[] {
        { {}, {}, false },
        { library.getFolder().getFullPathName(), library.getFolder(), true },
        { plainFile.getFullPathName(), plainFile, false },
        { library.getChildFile ("gone").getFullPathName(), library.getChildFile ("gone"), false },
        { "relative/library", {}, false },
    };

    for (const auto& c : cases)
    {
        storeLibraryRoot (c.stored);
        EXPECT_EQ (OrvoLibrary::getRootFolder(), c.root) << c.stored;
        EXPECT_EQ (OrvoLibrary::isConfigured(), c.configured) << c.stored;
    }

    // A configured library whose folder is deleted later is no longer configured.
    const auto moved = library.getChildFile ("Library");
    ASSERT_TRUE (moved.createDirectory());
    storeLibraryRoot (moved.getFullPathName());
    EXPECT_TRUE (OrvoLibrary::isConfigured());
    ASSERT_TRUE (moved.deleteRecursively());
    // The stored path has not changed since the check that passed, so the answer has to come from
    // the disk at the time of the call and must not be cached.
    EXPECT_FALSE (OrvoLibrary::isConfigured());

    storeLibraryRoot ({});
    // Storing an empty root leaves the settings file in place, so the file's existence says
    // nothing about whether a library is set.
    EXPECT_TRUE (librarySettingsFile().existsAsFile());
}

TEST (OrvoLibrary, LayoutAndPreferences)
{
    // Starts without any stored preference, so the first read of the control help setting below
    // shows its default, which is on.
    librarySettingsFile().deleteFile();
    orvo::test::TemporaryFolder library;
    const auto root = library.getFolder();
    storeLibraryRoot (root.getFullPathName());

    EXPECT_EQ (OrvoLibrary::getTemplatesFolder(), root.getChildFile ("Templates"));
    EXPECT_EQ (OrvoLibrary::getSkinsFolder(), root.getChildFile ("Skins"));
    EXPECT_EQ (OrvoLibrary::getInstrumentsFolder(), root.getChildFile ("ORVO Sample Libraries/Instruments"));

    EXPECT_TRUE (OrvoLibrary::getShowControlHelp());
    OrvoLibrary::setShowControlHelp (false);
    EXPECT_FALSE (OrvoLibrary::getShowControlHelp());
    OrvoLibrary::setSelectedSkinName ("Night");

    // Both setters save at once and leave the other keys alone.
    EXPECT_EQ (librarySetting ("showControlHelp"), "0");
    EXPECT_EQ (librarySetting ("selectedSkin"), "Night");
    EXPECT_EQ (librarySetting ("orvoLibraryRoot"), root.getFullPathName());

    OrvoLibrary::setShowControlHelp (true);
    OrvoLibrary::setSelectedSkinName ({});
    EXPECT_TRUE (OrvoLibrary::getShowControlHelp());
    // An empty skin name replaces "Night" instead of being ignored, which is how a selection is
    // cleared.
    EXPECT_EQ (librarySetting ("selectedSkin"), "");
}

TEST (OrvoLibrary, SeedListsKeepEveryKeyWhole)
{
    // The paths cover the hard cases for the encoding: a separator inside a path, a lone
    // backslash, a backslash directly before a separator, and two separators in a row. The double
    // backslashes are C++ escapes for single ones.
    const juce::StringArray keys { "Felt Keys.oin@/home/a/ORVO", "Bass.oin@/mnt/my|library/ORVO",
                                   "Pad.oin@/odd\\path|with\\|both", "Lead.oin@/x||y" };

    // Joining and parsing must be exact inverses. If one key were split or merged, the installer
    // would fail to recognise an item it had handled and would copy it again.
    EXPECT_EQ (OrvoLibrary::parseSeedList (OrvoLibrary::joinSeedList (keys)), keys);

    // Keys without the separator or the escape character are stored exactly as before.
    EXPECT_EQ (OrvoLibrary::joinSeedList ({ "a.oin@/one", "b.oin@/two" }), "a.oin@/one|b.oin@/two");
    // In the stored text the separator inside the path is preceded by one backslash, so the parser
    // can tell it from the separator between two keys.
    EXPECT_EQ (OrvoLibrary::joinSeedList ({ "a.oin@/one|two" }), "a.oin@/one\\|two");
    // The array is spelled out here because the local variable named keys hides the helper
    // function of the same name.
    EXPECT_EQ (OrvoLibrary::parseSeedList ("a.oin@/one|b.oin@/two"), juce::StringArray ({ "a.oin@/one", "b.oin@/two" }));
    // Empty text means no keys at all, not a list holding one empty key.
    EXPECT_TRUE (OrvoLibrary::parseSeedList ({}).isEmpty());

    // A key is the item's name, an "@" and the full path of the root, which ties the record to one
    // library and not to the item alone.
    EXPECT_EQ (OrvoLibrary::seedKey ("Pad.oin", juce::File ("/lib/ORVO")), "Pad.oin@/lib/ORVO");
}

//==============================================================================
class OrvoLibraryInstallation : public ::testing::Test
{
protected:
    orvo::test::TemporaryFolder resources, libraries;

    void SetUp() override
    {
        // A job left from an earlier test could still read the settings or record keys, so it has
        // to end before the settings file is deleted. If this fails, the test body is skipped but
        // TearDown still runs.
        ASSERT_TRUE (orvo::test::waitUntilLibraryInstallationEnds());
        librarySettingsFile().deleteFile();
        ::setenv ("ORVO_RESOURCES", resources.getFolder().getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        // The wait comes first because the job works with the resources folder and the settings
        // that the next lines take away. EXPECT instead of ASSERT lets the cleanup go on after a
        // timeout.
        EXPECT_TRUE (orvo::test::waitUntilLibraryInstallationEnds());
        ::unsetenv ("ORVO_RESOURCES");
        librarySettingsFile().deleteFile();
    }

    // Builds the path without touching the disk, so it can also name starter files that a test
    // hasn't written.
    juce::File starter (const juce::String& relativePath) const
    {
        return resources.getChildFile ("StarterContent").getChildFile (relativePath);
    }

    void addStarterFile (const juce::String& relativePath, const juce::String& content = "starter")
    {
        orvo::test::writeText (starter (relativePath), content);
    }

    /** A library root with its "Templates" folder and, when asked, its instruments folder; it
        becomes the stored root. */
    juce::File makeLibrary (const juce::String& name, bool withInstrumentsFolder = true)
    {
        const auto root = libraries.getChildFile (name);
        // EXPECT is needed here because ASSERT returns without a value, which does not compile in
        // a function that returns a File.
        EXPECT_TRUE (root.getChildFile ("Templates").createDirectory());

        if (withInstrumentsFolder)
        {
            EXPECT_TRUE (instrumentsOf (root).createDirectory());
        }

        storeLibraryRoot (root.getFullPathName());
        return root;
    }

    // Takes the root as a parameter, so a test can look into a library that is no longer, or not
    // yet, the stored one.
    static juce::File instrumentsOf (const juce::File& root)
    {
        return root.getChildFile ("ORVO Sample Libraries/Instruments");
    }
};

// The instruments folder acts as the gate for the whole job. Templates depend on it too, even
// though they go to a different folder that already exists here.
TEST_F (OrvoLibraryInstallation, NothingIsCopiedWithoutTheInstrumentsFolder)
{
    addStarterFile ("Instruments/Pad.oin");
    addStarterFile ("Templates/Ambient/Calm/Calm.otp");

    // No root at all.
    install();
    EXPECT_TRUE (librarySetting ("seededInstruments").isEmpty());

    // A root whose instruments folder is missing: not even the templates are copied, and the
    // job creates no folder.
    const auto root = makeLibrary ("ORVO", false);
    install();
    EXPECT_FALSE (instrumentsOf (root).exists());
    EXPECT_FALSE (root.getChildFile ("Templates/Ambient").exists());
    EXPECT_TRUE (librarySetting ("seededInstruments").isEmpty());
    EXPECT_TRUE (librarySetting ("seededTemplates").isEmpty());
}

// Covers the selection rules in one run: which starter files qualify, which source wins for a
// shared name, and what counts as handled when the destination is already taken.
TEST_F (OrvoLibraryInstallation, CopiesEachItemOnceAndNeverOverwritesTheUsersFiles)
{
    addStarterFile ("Instruments/Keys.oin", "starter keys");
    addStarterFile ("Instruments/Shared.oin", "from Instruments");
    addStarterFile ("Instruments/notes.txt");
    // Both source folders offer Shared.oin. The copy from "Instruments" must win, and the name
    // must be recorded once.
    addStarterFile ("Extra Instruments/Shared.oin", "from Extra Instruments");
    // The upper-case extension checks that instruments are matched without regard to case and that
    // the name is copied as written.
    addStarterFile ("Extra Instruments/Bells.OIN", "bells");
    addStarterFile ("Templates/Ambient/Calm/Calm.otp", "calm");
    addStarterFile ("Templates/Ambient/Calm/Theme.mid", "theme");
    addStarterFile ("Templates/Grooves/Drive/Drive.otp", "drive");
    // Templates are taken by their top-level folder, so a file lying directly in "Templates"
    // belongs to no item and is left out.
    addStarterFile ("Templates/Loose.otp");

    const auto root = makeLibrary ("ORVO");
    const auto instruments = instrumentsOf (root);
    orvo::test::writeText (instruments.getChildFile ("Keys.oin"), "the user's keys");
    // A plain file sits where the "Grooves" folder would go. It has to survive, and the item still
    // counts as handled, so it is not tried again later.
    orvo::test::writeText (root.getChildFile ("Templates/Grooves"), "a file in the way");

    install();

    EXPECT_EQ (textOf (instruments.getChildFile ("Keys.oin")), "the user's keys");
    EXPECT_EQ (textOf (instruments.getChildFile ("Shared.oin")), "from Instruments");
    EXPECT_EQ (textOf (instruments.getChildFile ("Bells.OIN")), "bells");
    EXPECT_FALSE (instruments.getChildFile ("notes.txt").exists());

    EXPECT_EQ (textOf (root.getChildFile ("Templates/Ambient/Calm/Calm.otp")), "calm");
    EXPECT_EQ (textOf (root.getChildFile ("Templates/Ambient/Calm/Theme.mid")), "theme");
    EXPECT_EQ (textOf (root.getChildFile ("Templates/Grooves")), "a file in the way");
    EXPECT_FALSE (root.getChildFile ("Templates/Loose.otp").exists());

    const auto key = [&root] (const char* name) { return OrvoLibrary::seedKey (name, root); };
    // The expected order shows that "Instruments" is worked through before "Extra Instruments".
    // Keys.oin is listed although nothing was copied, because the user's file already had that
    // name.
    EXPECT_EQ (storedSeeds ("seededInstruments"), keys ({ key ("Keys.oin"), key ("Shared.oin"), key ("Bells.OIN") }));
    // One key stands for a whole top-level folder: "Ambient" covers Calm.otp and Theme.mid, and
    // neither file has a key of its own.
    EXPECT_EQ (storedSeeds ("seededTemplates"), keys ({ key ("Ambient"), key ("Grooves") }));

    // What was handled once stays handled, even after the user deleted it.
    instruments.getChildFile ("Bells.OIN").deleteFile();
    root.getChildFile ("Templates/Ambient").deleteRecursively();
    install();
    EXPECT_FALSE (instruments.getChildFile ("Bells.OIN").exists());
    EXPECT_FALSE (root.getChildFile ("Templates/Ambient").exists());
    // Still three keys after two runs: the second run neither drops records of deleted files nor
    // appends duplicates.
    EXPECT_EQ (storedSeeds ("seededInstruments").size(), 3);
}

// Since the root is part of a seed key, the record made for the first library doesn't match in the
// second, and the same starter items are copied there.
TEST_F (OrvoLibraryInstallation, ANewRootReceivesEverythingAgain)
{
    addStarterFile ("Instruments/Keys.oin");
    addStarterFile ("Templates/Ambient/Calm/Calm.otp");

    const auto first = makeLibrary ("First");
    install();
    const auto second = makeLibrary ("Second");
    install();

    EXPECT_TRUE (instrumentsOf (second).getChildFile ("Keys.oin").existsAsFile());
    EXPECT_TRUE (second.getChildFile ("Templates/Ambient/Calm/Calm.otp").existsAsFile());
    // The keys of the first library stay in the list ahead of the new ones, so going back to that
    // root would not bring its deleted items back.
    EXPECT_EQ (storedSeeds ("seededInstruments"),
               keys ({ OrvoLibrary::seedKey ("Keys.oin", first), OrvoLibrary::seedKey ("Keys.oin", second) }));
}

// An item is recorded when it has been copied or when a file of that name is present, but not when
// the copy fails. The missing record is what makes the next run try again.
TEST_F (OrvoLibraryInstallation, AFailedCopyIsRetriedByTheNextInstallation)
{
    addStarterFile ("Instruments/Keys.oin", "keys");
    const auto root = makeLibrary ("ORVO");
    const auto inTheWay = instrumentsOf (root).getChildFile ("Keys.oin");
    // A folder bearing the instrument's name makes the copy fail. Unlike the user's plain file in
    // the overwrite test, it does not count as the instrument being there.
    ASSERT_TRUE (inTheWay.createDirectory());

    install();
    EXPECT_TRUE (inTheWay.isDirectory());
    EXPECT_TRUE (storedSeeds ("seededInstruments").isEmpty());

    ASSERT_TRUE (inTheWay.deleteRecursively());
    install();
    // A File is just a path, so the variable that named the folder now names the copied
    // instrument.
    EXPECT_EQ (textOf (inTheWay), "keys");
    EXPECT_EQ (storedSeeds ("seededInstruments"), keys ({ OrvoLibrary::seedKey ("Keys.oin", root) }));
}

// Uses the settings write lock to freeze the running job at a known point, then makes a second
// request whose effect would be visible on disk.
TEST_F (OrvoLibraryInstallation, ASecondRequestWhileOneRunsIsDropped)
{
    addStarterFile ("Instruments/A.oin", "a");
    addStarterFile ("Instruments/B.oin", "b");
    const auto root = makeLibrary ("ORVO");
    const auto first = instrumentsOf (root).getChildFile ("A.oin");

    {
        // Holding the writers' lock stops the job right after its first copy, before it records it.
        std::unique_lock<std::mutex> hold (OrvoLibrary::getSettingsWriteLock());
        OrvoLibrary::installBundledInstrumentsInBackground();

        // Polls for up to 1000 times 10 ms, about ten seconds, and stops as soon as the first copy
        // shows up.
        for (int i = 0; i < 1000 && ! first.existsAsFile(); ++i)
            juce::Thread::sleep (10);

        ASSERT_TRUE (first.existsAsFile());
        // Removing the copy while the job is held is what exposes a second job: the first one is
        // already past A.oin and won't copy it again.
        ASSERT_TRUE (first.deleteFile());

        // A second job would find A neither recorded nor present and copy it again.
        OrvoLibrary::installBundledInstrumentsInBackground();
        // Must be checked inside this block. The job can't finish while the lock is held, so the
        // answer doesn't depend on timing.
        EXPECT_TRUE (OrvoLibrary::isInstallationRunning());
    }

    // The lock has to be released before this wait, since the job needs it to record A.oin and
    // move on to B.oin.
    ASSERT_TRUE (orvo::test::waitUntilLibraryInstallationEnds());
    // Leaves time for a wrongly accepted second job to start and copy A.oin, which the next check
    // would then find.
    juce::Thread::sleep (100);
    EXPECT_FALSE (first.exists());
    EXPECT_TRUE (instrumentsOf (root).getChildFile ("B.oin").existsAsFile());
    // A.oin is recorded even though its copy was deleted in the meantime: the job notes what it
    // has copied without looking at the file again.
    EXPECT_EQ (storedSeeds ("seededInstruments").size(), 2);

    // The flag is clear again, so a later request runs.
    addStarterFile ("Instruments/C.oin", "c");
    install();
    EXPECT_TRUE (instrumentsOf (root).getChildFile ("C.oin").existsAsFile());
}

// Runs the encoding of seed lists through the real settings file, with a separator in the root
// path and therefore in each key.
TEST_F (OrvoLibraryInstallation, ARootHoldingTheSeparatorIsRecognisedAtTheNextStart)
{
    addStarterFile ("Instruments/Keys.oin");
    addStarterFile ("Templates/Ambient/Calm/Calm.otp");
    const auto root = makeLibrary ("my|library");

    install();
    EXPECT_EQ (storedSeeds ("seededInstruments"), keys ({ OrvoLibrary::seedKey ("Keys.oin", root) }));
    EXPECT_EQ (storedSeeds ("seededTemplates"), keys ({ OrvoLibrary::seedKey ("Ambient", root) }));

    // Split naively at every "|", the key would never match and the item would come back.
    instrumentsOf (root).getChildFile ("Keys.oin").deleteFile();
    root.getChildFile ("Templates/Ambient").deleteRecursively();
    install();
    EXPECT_FALSE (instrumentsOf (root).getChildFile ("Keys.oin").exists());
    EXPECT_FALSE (root.getChildFile ("Templates/Ambient").exists());
    // One key, not two: a key that failed to match would have led to a new copy and a second
    // record.
    EXPECT_EQ (storedSeeds ("seededInstruments").size(), 1);
}

// Follows the template through three states: nothing bundled, bundled but not yet in the library,
// and installed.
TEST_F (OrvoLibraryInstallation, TheStarterTemplateComesFromTheLibraryOnceItHoldsIt)
{
    // Paths compare as text, so that a failure names the files.
    const auto starterTemplate = [] { return OrvoLibrary::findStarterTemplate().getFullPathName(); };

    EXPECT_EQ (starterTemplate(), "") << "nothing bundled";

    addStarterFile ("Instruments/Pad.oin");
    addStarterFile ("Templates/Grooves/Drive/Drive.otp");
    addStarterFile ("Templates/Ambient/Calm/Calm.otp");
    // Ambient is expected although Grooves was written first, so the choice doesn't follow the
    // order in which the files were created.
    const auto bundledTemplate = starter ("Templates/Ambient/Calm/Calm.otp");

    // Without a library, and with one that does not hold the copy yet, the bundled file serves.
    EXPECT_EQ (starterTemplate(), bundledTemplate.getFullPathName());
    const auto root = makeLibrary ("ORVO");
    // A configured library isn't enough to switch over. Its "Templates" folder is still empty, so
    // the result must stay on the bundled file.
    EXPECT_EQ (starterTemplate(), bundledTemplate.getFullPathName());

    install();
    EXPECT_EQ (starterTemplate(), root.getChildFile ("Templates/Ambient/Calm/Calm.otp").getFullPathName());
    EXPECT_TRUE (OrvoLibrary::isBundledStarterContent (bundledTemplate));
    // Once copied, the template belongs to the user's library and must no longer be treated as
    // bundled content.
    EXPECT_FALSE (OrvoLibrary::isBundledStarterContent (OrvoLibrary::findStarterTemplate()));
}

// Checks the path that a saved template may name. Bundled instruments are swapped for the
// library's copy, made on demand, while other files pass through unchanged.
TEST_F (OrvoLibraryInstallation, ASavedTemplateGetsTheLibrarysCopyOfAStarterInstrumentEvenBeforeTheInstallation)
{
    // Paths compare as text, so that a failure names the files.
    const auto instrumentFor = [] (const juce::File& file, juce::String& error)
    {
        // Cleared before each call, so that a message left by an earlier failure can't satisfy a
        // later check.
        error.clear();
        return OrvoLibrary::libraryCopyOfStarterInstrument (file, error).getFullPathName();
    };
    juce::String error;

    addStarterFile ("Extra Instruments/Bell.oin", "bundled bell");
    addStarterFile ("Instruments/Pad.oin", "bundled pad");
    addStarterFile ("Instruments/Mapping.json", "{}");
    const auto bell = starter ("Extra Instruments/Bell.oin");
    orvo::test::TemporaryFolder elsewhere;
    // Shares its name with a bundled instrument but lies outside the resources, which shows that
    // the location decides and not the file name.
    const auto ownPad = elsewhere.getChildFile ("Pad.oin");
    orvo::test::writeText (ownPad, "the user's pad");

    // No library: no place a saved template could name, and no build path either.
    EXPECT_EQ (instrumentFor (bell, error), "");
    // An empty result comes with a message that names the file concerned and the reason, so the
    // caller has something to show.
    EXPECT_TRUE (error.contains (bell.getFullPathName()) && error.contains ("not set up")) << error;
    EXPECT_EQ (instrumentFor (ownPad, error), ownPad.getFullPathName()) << "only bundled instruments are replaced";
    EXPECT_TRUE (error.isEmpty());

    // A library whose installation has not run yet: the copy is put there at once.
    const auto root = makeLibrary ("ORVO");
    const auto libraryBell = instrumentsOf (root).getChildFile ("Bell.oin");
    EXPECT_EQ (instrumentFor (bell, error), libraryBell.getFullPathName()) << error;
    EXPECT_EQ (textOf (libraryBell), "bundled bell");

    // The user's own file of that name is the one named, and never overwritten.
    orvo::test::writeText (instrumentsOf (root).getChildFile ("Pad.oin"), "the user's library pad");
    EXPECT_EQ (instrumentFor (starter ("Instruments/Pad.oin"), error), instrumentsOf (root).getChildFile ("Pad.oin").getFullPathName());
    EXPECT_EQ (textOf (instrumentsOf (root).getChildFile ("Pad.oin")), "the user's library pad");

    // A copy deleted after the installation comes back; one that cannot be made is said.
    libraryBell.deleteFile();
    EXPECT_EQ (instrumentFor (bell, error), libraryBell.getFullPathName()) << error;
    // Puts a folder where the copy should go, so that neither an existing file nor a new copy can
    // serve.
    ASSERT_TRUE (libraryBell.deleteFile() && libraryBell.createDirectory());
    EXPECT_EQ (instrumentFor (bell, error), "");
    EXPECT_TRUE (error.contains (libraryBell.getFullPathName())) << error;
    // The library is set up at this point, so the refusal comes from the kind of file and not from
    // a missing destination.
    EXPECT_EQ (instrumentFor (starter ("Instruments/Mapping.json"), error), "") << "a mapping would lose its samples";
    EXPECT_FALSE (error.isEmpty());

    // The installation later finds the copy and counts it as handled.
    install();
    // Looks for Pad.oin's key alone, since a folder still blocks Bell.oin and a blocked copy isn't
    // recorded.
    EXPECT_TRUE (storedSeeds ("seededInstruments").contains (OrvoLibrary::seedKey ("Pad.oin", root)));
}

// The answer must come from where a path really leads and from what lies beside the starter
// content folder, not from comparing path text with this build's resources.
TEST_F (OrvoLibraryInstallation, BundledStarterContentIsKnownByTheFileNotByHowItsPathIsWritten)
{
    addStarterFile ("Templates/Ambient/Calm/Calm.otp");
    orvo::test::TemporaryFolder elsewhere;
    const auto linkToResources = elsewhere.getChildFile ("linked resources");
    // In JUCE the object is the target and the argument is the link to be created, so the link
    // here leads to the resources folder.
    ASSERT_TRUE (resources.getFolder().createSymbolicLink (linkToResources, true));

    // Another build or clone: its resources folder carries the credits file beside its starter
    // content, as every build's does.
    const auto otherBuild = elsewhere.getChildFile ("other clone/build/resources");
    orvo::test::writeText (otherBuild.getChildFile ("InstrumentCredits.txt"), "credits");
    orvo::test::writeText (otherBuild.getChildFile ("StarterContent/Templates/Ambient/Calm/Calm.otp"), "{}");
    orvo::test::writeText (otherBuild.getChildFile ("StarterContent/Extra Instruments/Bell.oin"), "bell");
    const auto linkToOtherBuild = elsewhere.getChildFile ("other link");
    ASSERT_TRUE (otherBuild.createSymbolicLink (linkToOtherBuild, true));

    // The user's own templates, also in a library reached through a link, and a folder that only
    // borrows the name.
    const auto root = makeLibrary ("ORVO");
    orvo::test::writeText (root.getChildFile ("Templates/Mine/Mine.otp"), "{}");
    const auto linkToLibrary = elsewhere.getChildFile ("library link");
    ASSERT_TRUE (root.createSymbolicLink (linkToLibrary, true));
    // There is no credits file beside this "StarterContent" folder, and that is what sets it apart
    // from the other build's.
    orvo::test::writeText (elsewhere.getChildFile ("StarterContent/Mine/Mine.otp"), "{}");

    // Pairs a description with a path and the expected answer. Two rows mark the limits: Gone.otp
    // was never written yet counts as bundled, so the file itself need not exist, while the
    // "StarterContent" folder doesn't count as part of its own content.
    const struct { const char* what; juce::File file; bool bundled; } cases[] {
        { "this build's, as the resources name it",    starter ("Templates/Ambient/Calm/Calm.otp"), true },
        { "this build's, through a link",              linkToResources.getChildFile ("StarterContent/Templates/Ambient/Calm/Calm.otp"), true },
        { "this build's, through \"..\"",            juce::File (resources.getFolder().getFullPathName() + "/StarterContent/Templates/../Templates/Ambient/Calm/Calm.otp"), true },
        { "another build's",                           otherBuild.getChildFile ("StarterContent/Templates/Ambient/Calm/Calm.otp"), true },
        { "another build's instrument",                otherBuild.getChildFile ("StarterContent/Extra Instruments/Bell.oin"), true },
        { "another build's, through a link",           linkToOtherBuild.getChildFile ("StarterContent/Templates/Ambient/Calm/Calm.otp"), true },
        { "another build's, not there any more",       otherBuild.getChildFile ("StarterContent/Templates/Gone/Gone.otp"), true },
        { "the user's own",                            root.getChildFile ("Templates/Mine/Mine.otp"), false },
        { "the user's own, through a link",            linkToLibrary.getChildFile ("Templates/Mine/Mine.otp"), false },
        { "a folder that only borrows the name",       elsewhere.getChildFile ("StarterContent/Mine/Mine.otp"), false },
        { "the starter content folder itself",         resources.getChildFile ("StarterContent"), false },
        { "no file",                                   juce::File(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OrvoLibrary::isBundledStarterContent (c.file), c.bundled) << c.what << ": " << c.file.getFullPathName();
}
