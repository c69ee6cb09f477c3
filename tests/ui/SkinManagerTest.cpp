/*
 * Drives SkinManager on skin folders written to a temporary library and reads back what it keeps:
 * the current skin, the selected name, the stored settings, the watch timer and the number of
 * change callbacks. The fixture stores the library root before a manager is made, because a new
 * manager restores the saved choice from it. Tests call timerCallback themselves instead of
 * waiting for the timer. The last two cover the copying of starter skins, which remembers for each
 * library root what it has copied.
 */
#include "base/OrvoLibrary.h"
#include "support/TestSupport.h"
#include "ui/SkinManager.h"

#include <gtest/gtest.h>

namespace skinmanagertest
{
using orvo::test::librarySetting;
using orvo::test::storeLibrarySetting;
using orvo::test::writeBytes;
using orvo::test::writeText;

// Writes a skin that loads: a clear square picture and a manifest naming it. The side lets a test
// tell a picture read again from the old one. The name goes into the JSON as it stands, so it must
// hold no quotes or backslashes.
void writeSkin (const juce::File& folder, const juce::String& name, int backgroundSide = 8)
{
    juce::Image image (juce::Image::ARGB, backgroundSide, backgroundSide, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    writeBytes (folder.getChildFile ("bg.png"), png.getData(), png.getDataSize());
    writeText (folder.getChildFile ("skin.json"), "{\"name\": \"" + name + "\", \"background\": \"bg.png\"}");
}

/** A library of its own, set as the library root, with the skins "Brass" and "Night Sky" (the
    second with one picture missing). */
class SkinManagerTest : public ::testing::Test
{
protected:
    orvo::test::TemporaryFolder library;
    // Made from library, so it has to stay declared after it.
    juce::File skins = library.getChildFile ("Skins");
    int changes = 0;

    SkinManagerTest()
    {
        storeLibrarySetting ("orvoLibraryRoot", library.getFolder().getFullPathName());
        // Both settings are emptied, so that no choice or seed list stored earlier reaches this
        // test.
        storeLibrarySetting ("selectedSkin", {});
        storeLibrarySetting ("seededSkins", {});
        writeSkin (skins.getChildFile ("Brass"), "Brass");
        // There is no name in this manifest, so the skin goes by its folder's name.
        writeText (skins.getChildFile ("Night Sky").getChildFile ("skin.json"), "{\"background\": \"stars.png\"}");
    }

    std::unique_ptr<SkinManager> makeManager()
    {
        auto manager = std::make_unique<SkinManager>();
        // Set after construction, so a skin restored by the constructor is not counted in changes.
        manager->onSkinChanged = [this] { ++changes; };
        return manager;
    }
};
} // namespace skinmanagertest

using namespace skinmanagertest;

TEST_F (SkinManagerTest, SelectsRemembersAndReturnsToTheBuiltInLook)
{
    auto manager = makeManager();
    juce::String error;
    // The old entry has to be gone afterwards: selecting replaces the list rather than adding to
    // it.
    juce::StringArray warnings { "stale" };

    ASSERT_TRUE (manager->selectSkin ("Night Sky", error, &warnings)) << error;
    EXPECT_EQ (manager->getCurrentSkin()->name, "Night Sky");
    EXPECT_EQ (warnings, juce::StringArray ("stars.png was listed in skin.json but isn't in the skin folder - ignored"));
    EXPECT_EQ (librarySetting ("selectedSkin"), "Night Sky");
    EXPECT_TRUE (manager->isTimerRunning());
    EXPECT_EQ (manager->getTimerInterval(), 1000);
    EXPECT_EQ (changes, 1);

    // A skin that cannot be loaded leaves the current one, the choice and the watch alone.
    skins.getChildFile ("Empty").createDirectory();
    EXPECT_FALSE (manager->selectSkin ("Empty", error));
    EXPECT_EQ (error, "There's no skin.json in the \"Empty\" folder");
    EXPECT_FALSE (manager->selectSkin ("Nowhere", error));
    EXPECT_EQ (error, "The skin folder doesn't exist");
    EXPECT_EQ (manager->getSelectedName(), "Night Sky");
    EXPECT_EQ (librarySetting ("selectedSkin"), "Night Sky");
    EXPECT_EQ (changes, 1);

    // Selecting it again reads it again.
    const auto before = manager->getCurrentSkin();
    ASSERT_TRUE (manager->selectSkin ("Night Sky", error));
    // A different object, although nothing on disk has changed.
    EXPECT_NE (manager->getCurrentSkin(), before);

    ASSERT_TRUE (manager->selectSkin ({}, error));
    EXPECT_EQ (manager->getCurrentSkin(), nullptr);
    EXPECT_FALSE (manager->isTimerRunning());
    EXPECT_EQ (librarySetting ("selectedSkin"), "");
    // The first selection, the repeated one and the return to the built-in look; the two failures
    // added nothing.
    EXPECT_EQ (changes, 3);
}

TEST_F (SkinManagerTest, NamesThatAreNotOnePlainFolderAreRefusedBeforeAnyFileAccess)
{
    // Each of these would be a folder outside the Skins folder, or the Skins folder itself.
    writeSkin (library.getChildFile ("Outside"), "Outside");
    // The path is joined as one string because, outside Windows, getChildFile takes a name
    // starting with ~ for an absolute path.
    writeSkin (juce::File (library.getFolder().getFullPathName() + "/Skins/~x"), "Tilde");
    auto manager = makeManager();
    juce::String error;
    ASSERT_TRUE (manager->selectSkin ("Brass", error));

    // "Outside" and "~x" are skins that would load, so a name let through would show up as a
    // success. The wording of the error also tells a refused name from a folder that isn't there.
    for (const auto* name : { "..", "../Outside", "Brass/../../Outside", "a\\b", "a:b", "~x", "~", ".", "Bra\nss" })
    {
        // Emptied each time, so that the message for the previous name cannot pass for this one.
        error = {};
        EXPECT_FALSE (manager->selectSkin (name, error)) << name;
        EXPECT_EQ (error, "That isn't a valid skin name") << name;
    }

    EXPECT_EQ (manager->getSelectedName(), "Brass");
    EXPECT_EQ (changes, 1);
}

TEST_F (SkinManagerTest, TheWatchReloadsAChangedSkinAndKeepsTheLastGoodOne)
{
    auto manager = makeManager();
    juce::String error;
    ASSERT_TRUE (manager->selectSkin ("Brass", error));
    const auto first = manager->getCurrentSkin();

    manager->timerCallback(); // nothing changed
    EXPECT_EQ (manager->getCurrentSkin(), first);

    // A file the skin does not use lands in its folder, and the watch must not take that for a
    // change.
    writeText (skins.getChildFile ("Brass").getChildFile ("notes.txt"), "not a skin file");
    manager->timerCallback();
    EXPECT_EQ (manager->getCurrentSkin(), first);

    writeText (skins.getChildFile ("Brass").getChildFile ("skin.json"), "{\"name\": \"Polished Brass\", \"background\": \"bg.png\"}");
    manager->timerCallback();
    EXPECT_EQ (manager->getCurrentSkin()->name, "Polished Brass");
    // The selection and one reload; the two rounds before it added nothing.
    EXPECT_EQ (changes, 2);

    // A broken manifest keeps the last good skin, and is not read again until the folder changes.
    writeText (skins.getChildFile ("Brass").getChildFile ("skin.json"), "{ broken");
    manager->timerCallback();
    manager->timerCallback();
    EXPECT_EQ (manager->getCurrentSkin()->name, "Polished Brass");
    EXPECT_EQ (changes, 2);

    // 16 instead of 8 pixels, so that the width below shows the picture was read again along with
    // the manifest.
    writeSkin (skins.getChildFile ("Brass"), "Brass Again", 16);
    manager->timerCallback();
    EXPECT_EQ (manager->getCurrentSkin()->name, "Brass Again");
    EXPECT_EQ (manager->getCurrentSkin()->background.image1x.getWidth(), 16);
    EXPECT_EQ (changes, 3);
}

TEST_F (SkinManagerTest, AVanishedFolderReturnsToTheBuiltInLookAndForgetsTheChoice)
{
    auto manager = makeManager();
    juce::String error;
    ASSERT_TRUE (manager->selectSkin ("Brass", error));

    ASSERT_TRUE (skins.getChildFile ("Brass").deleteRecursively());
    manager->timerCallback();
    EXPECT_EQ (manager->getCurrentSkin(), nullptr);
    EXPECT_EQ (manager->getSelectedName(), "");
    EXPECT_FALSE (manager->isTimerRunning());
    EXPECT_EQ (librarySetting ("selectedSkin"), "");
    // The selection and the fall back to the built-in look, which is reported like any other
    // change.
    EXPECT_EQ (changes, 2);

    // Coming back does not bring the skin back by itself.
    writeSkin (skins.getChildFile ("Brass"), "Brass");
    // Called by hand although the timer has stopped: with the choice forgotten, there is no name
    // left to look for.
    manager->timerCallback();
    EXPECT_EQ (manager->getCurrentSkin(), nullptr);
}

TEST_F (SkinManagerTest, TheSavedSkinIsRestoredOrClearedWhenUnusable)
{
    storeLibrarySetting ("selectedSkin", "Brass");
    EXPECT_EQ (makeManager()->getCurrentSkin()->name, "Brass");
    EXPECT_EQ (librarySetting ("selectedSkin"), "Brass");

    writeSkin (library.getChildFile ("Outside"), "Outside");
    // "Missing" is a proper name without a folder. The others are not plain folder names, and
    // "../Outside" leads to a skin that does exist.
    for (const auto* saved : { "../Outside", "~x", "a/b", "a\\b", "a:b", "..", "Missing" })
    {
        storeLibrarySetting ("selectedSkin", saved);
        const auto manager = makeManager();
        EXPECT_EQ (manager->getCurrentSkin(), nullptr) << saved;
        EXPECT_EQ (librarySetting ("selectedSkin"), "") << saved;
    }
}

TEST_F (SkinManagerTest, StarterSkinsAreSeededOncePerLibraryRoot)
{
    orvo::test::TemporaryFolder starter;
    writeSkin (starter.getChildFile ("Ember"), "Ember");
    writeSkin (starter.getChildFile ("Glacier"), "Glacier");
    writeSkin (skins.getChildFile ("Glacier"), "My Own Glacier"); // the user's folder of that name stays
    const auto root = library.getFolder().getFullPathName();

    SkinManager::seedStarterSkins (starter.getFolder());
    EXPECT_TRUE (skins.getChildFile ("Ember").getChildFile ("bg.png").existsAsFile());
    EXPECT_TRUE (skins.getChildFile ("Glacier").getChildFile ("skin.json").loadFileAsString().contains ("My Own Glacier"));
    // Entries read name@root and are joined by a bar. Glacier is listed although the user's folder
    // kept it from being copied.
    EXPECT_EQ (librarySetting ("seededSkins"), "Ember@" + root + "|Glacier@" + root);

    // A skin the user deleted is not copied again; one added later is.
    skins.getChildFile ("Ember").deleteRecursively();
    writeSkin (starter.getChildFile ("Coral"), "Coral");
    SkinManager::seedStarterSkins (starter.getFolder());
    EXPECT_FALSE (skins.getChildFile ("Ember").exists());
    EXPECT_TRUE (skins.getChildFile ("Coral").isDirectory());
    // The deleted Ember keeps its entry, which is what stops it from being copied again; Coral is
    // added at the end.
    EXPECT_EQ (librarySetting ("seededSkins"), "Ember@" + root + "|Glacier@" + root + "|Coral@" + root);

    // Another root gets every skin, and the old root's entries stay.
    orvo::test::TemporaryFolder otherLibrary;
    storeLibrarySetting ("orvoLibraryRoot", otherLibrary.getFolder().getFullPathName());
    SkinManager::seedStarterSkins (starter.getFolder());
    for (const auto* name : { "Coral", "Ember", "Glacier" })
        EXPECT_TRUE (otherLibrary.getChildFile ("Skins").getChildFile (name).isDirectory()) << name;
    // Three skins for each of the two roots.
    EXPECT_EQ (OrvoLibrary::parseSeedList (librarySetting ("seededSkins")).size(), 6);
}

TEST_F (SkinManagerTest, AStarterSkinWhoseCopyFailedIsTriedAgain)
{
    orvo::test::TemporaryFolder starter;
    writeSkin (starter.getChildFile ("Ember"), "Ember");

    // A plain file where the Skins folder should be: no copy can succeed.
    skins.deleteRecursively();
    writeText (skins, "in the way");
    SkinManager::seedStarterSkins (starter.getFolder());
    // A failed copy must leave no entry, or the skin would count as seeded and never be tried
    // again.
    EXPECT_EQ (librarySetting ("seededSkins"), "");

    skins.deleteFile();
    SkinManager::seedStarterSkins (starter.getFolder());
    EXPECT_TRUE (skins.getChildFile ("Ember").getChildFile ("skin.json").existsAsFile());
    EXPECT_EQ (librarySetting ("seededSkins"), "Ember@" + library.getFolder().getFullPathName());
    // No unfinished copy may stay behind under this name beside the real skins.
    EXPECT_FALSE (skins.getChildFile (".Ember.partial").exists());
}
