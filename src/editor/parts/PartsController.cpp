#include "editor/parts/PartsController.h"

#include "editor/ValueTextFormats.h"
#include "editor/parts/PartStrip.h"
#include "editor/parts/SelectedPart.h"
#include "model/ModelNames.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/LiveTemplateJobs.h"
#include "processor/ParamIDs.h"
#include "processor/PartListEdits.h"
#include "processor/UndoHistory.h"

namespace
{
enum PartAction
{
    duplicatePartAction = 1,
    moveUpAction,
    moveDownAction,
    moveToTopAction,
    moveToBottomAction,
    namePartAction,
    replaceMidiFileAction
};

/** How long a change of the MIDI import options waits before the file is read again, so that the
    box or switch has settled visibly before the part's notes change. */
constexpr int midiReimportDelayMs = 400;

const juce::String midiFilePatterns { "*.mid;*.midi" };

juce::String keyNameOf (int root, bool minor)
{
    return juce::String (pitchClassNames[juce::jlimit (0, 11, root)]) + (minor ? " Minor" : " Major");
}

juce::String partListItemText (int index, const GenerativePart& part, bool muted, bool soloed)
{
    static const char* const kindWords[] { "Generative", "MIDI", "Drums" };
    const int kind = part.kind == GenerativePart::MidiImport ? 1 : part.kind == GenerativePart::Drum ? 2 : 0;

    auto text = juce::String (index + 1) + "   " + kindWords[kind];
    if (! GenerativeEngine::isDefaultPartName (part.name))
        text << " - " << part.name;
    if (index < 16 && muted)
        text << "  (muted)";
    else if (index < 16 && soloed)
        text << "  (solo)";
    return text;
}
} // namespace

PartsController::PartsController (Topics t, PartStrip& s, EditorPrompts& p, juce::Component& w, Host& h)
    : topics (t), strip (s), prompts (p), window (w), host (h)
{
}

PartsController::~PartsController() = default;

const GenerativeTemplate& PartsController::partList() const noexcept
{
    return SelectedPart::partList (topics.engine);
}

int PartsController::selectedPartIndex() const
{
    return SelectedPart::index (topics.engine, topics.parameterMirror);
}

void PartsController::showMenuAt (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> chosen,
                                  std::optional<juce::PopupMenu::Options> options)
{
    prompts.showMenu ({ std::move (menu), &target, options.value_or (juce::PopupMenu::Options().withTargetComponent (&target)) },
                      std::move (chosen));
}

void PartsController::openPartDialog (const PartDialog& dialog, std::function<void (int, const juce::String&)> answer)
{
    prompts.askPartDialog (dialog, [answer] (int result, const juce::String& text)
    {
        if (answer != nullptr)
            answer (result, text);
    });
}

//==============================================================================
// The part list and the part's name.

juce::PopupMenu PartsController::buildPartListMenu() const
{
    juce::PopupMenu menu;
    const auto& parts = partList().parts;
    const int selected = selectedPartIndex();
    const auto& engine = topics.engine;

    for (int i = 0; i < (int) parts.size(); ++i)
        menu.addItem (100 + i, partListItemText (i, parts[(size_t) i], engine.isPartMuted (i), engine.isPartSoloed (i)), true,
                      i == selected);

    menu.addSeparator();
    addPartActionItems (menu);
    return menu;
}

void PartsController::showPartListMenu()
{
    if (partList().parts.empty())
        return;

    // The list shows the parts as they are now: after the parts moved, another template came or
    // another part was selected, its items would name other parts, and its answer is dropped.
    juce::WeakReference<PartsController> safeThis (this);
    auto chosen = [safeThis, generation = topics.partListEdits.getPartListGeneration(), offeredFor = selectedPartIndex()] (int itemId)
    {
        if (safeThis == nullptr)
            return;
        if (itemId != 0 && (safeThis->topics.partListEdits.getPartListGeneration() != generation
                            || safeThis->selectedPartIndex() != offeredFor))
            return;

        // The list opens on the first press of a double-click on the readout, so the second press
        // lands on the open list, which only closes it and never reaches the readout. Such a
        // closing press still names the part, as a double-click on the readout does.
        const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
        if (itemId == 0 && mouse.getNumberOfMultipleClicks() >= 2 && mouse.getComponentUnderMouse() == &safeThis->strip.readout())
            safeThis->renameSelectedPart();
        else
            safeThis->partListItemChosen (itemId);
    };

    auto& readout = strip.readout();
    showMenuAt (buildPartListMenu(), readout, std::move (chosen),
                juce::PopupMenu::Options().withTargetComponent (&readout).withMinimumWidth (readout.getWidth()));
}

void PartsController::partListItemChosen (int itemId)
{
    if (itemId > 0 && itemId < 100)
    {
        doPartAction (itemId);
        return;
    }

    const int index = itemId - 100;
    const auto& parts = partList().parts;
    if (index < 0 || index >= (int) parts.size() || index == selectedPartIndex())
        return;

    host.selectPartAndShowIt (index);
}

void PartsController::renameSelectedPart()
{
    const int index = selectedPartIndex();
    if (index < 0)
        return;

    const auto oldName = partList().parts[(size_t) index].name;
    juce::WeakReference<PartsController> safeThis (this);

    // The answer names the part that was selected when the question was asked, even when the
    // selection has moved on meanwhile; when the parts moved or another template came meanwhile,
    // that index may name another part, and the answer is dropped.
    const auto generation = topics.partListEdits.getPartListGeneration();
    auto named = [safeThis, index, oldName, generation] (const juce::String& text)
    {
        if (safeThis == nullptr || safeThis->topics.partListEdits.getPartListGeneration() != generation)
            return;

        auto& live = safeThis->topics.templateEdits;
        const auto newName = live.setPartName (index, text);
        if (newName.isEmpty() || newName == oldName)
            return;

        safeThis->topics.undoHistory.pushCustomAction ("Part Name",
                                                       [&live, index, oldName] { live.setPartName (index, oldName); },
                                                       [&live, index, newName] { live.setPartName (index, newName); });
        safeThis->host.showSelectedPart();
    };

    NameQuestion question;
    question.maxLength = 24;
    question.title = "Name this part";
    question.message = "Give part " + juce::String (index + 1) + " a name, up to " + juce::String (question.maxLength)
                     + " characters. Leave it empty to remove the name.";
    question.proposedName = GenerativeEngine::isDefaultPartName (oldName) ? juce::String() : oldName;
    question.parent = &window;
    prompts.askForName (question, std::move (named));
}

//==============================================================================
// The part actions around the selected part, offered at the end of the part list and on their
// own in the part actions menu.

void PartsController::addPartActionItems (juce::PopupMenu& menu) const
{
    const int count = (int) partList().parts.size();
    const int selected = selectedPartIndex();
    const bool first = selected <= 0;
    const bool last = selected >= count - 1;

    menu.addItem (duplicatePartAction, "Duplicate Part");
    menu.addSeparator();
    menu.addItem (moveUpAction, "Move Part Up", ! first);
    menu.addItem (moveDownAction, "Move Part Down", ! last);
    menu.addItem (moveToTopAction, "Move Part to Top", ! first);
    menu.addItem (moveToBottomAction, "Move Part to Bottom", ! last);
    menu.addSeparator();
    menu.addItem (namePartAction, "Name Part...");

    if (selected >= 0 && partList().parts[(size_t) selected].kind == GenerativePart::MidiImport)
    {
        menu.addSeparator();
        menu.addItem (replaceMidiFileAction, "Replace MIDI File...");
    }
}

void PartsController::showPartActionsMenu()
{
    if (partList().parts.empty())
        return;

    juce::PopupMenu menu;
    addPartActionItems (menu);

    // The actions were offered for the part selected now: an answer that comes after the parts
    // moved, another template came or another part was selected would act on some other part.
    auto chosen = [safeThis = juce::WeakReference<PartsController> (this), generation = topics.partListEdits.getPartListGeneration(),
                   offeredFor = selectedPartIndex()] (int actionId)
    {
        if (safeThis != nullptr && actionId > 0 && safeThis->topics.partListEdits.getPartListGeneration() == generation
            && safeThis->selectedPartIndex() == offeredFor)
            safeThis->doPartAction (actionId);
    };

    showMenuAt (std::move (menu), window, std::move (chosen), juce::PopupMenu::Options().withMousePosition());
}

void PartsController::doPartAction (int actionId)
{
    const int count = (int) partList().parts.size();
    const int selected = selectedPartIndex();
    auto& edits = topics.partListEdits;

    switch (actionId)
    {
        case duplicatePartAction:
            if (count >= GenerativeEngine::maxParts)
            {
                openPartDialog (PartDialog::alert ("Can't duplicate", "A template holds up to 15 parts.", juce::MessageBoxIconType::InfoIcon),
                                nullptr);
                return;
            }
            edits.duplicatePart (selected);
            break;

        case moveUpAction:       edits.movePart (selected, selected - 1); break;
        case moveDownAction:     edits.movePart (selected, selected + 1); break;
        case moveToTopAction:    edits.movePart (selected, 0); break;
        case moveToBottomAction: edits.movePart (selected, count - 1); break;

        case namePartAction:         renameSelectedPart(); return;
        case replaceMidiFileAction:  replaceSelectedPartMidiFile(); return;
        default:                     return;
    }

    host.showChangedParts();
}

//==============================================================================
// Adding and removing parts.

void PartsController::showAddPartMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Generative part");
    menu.addItem (2, "MIDI part from a file...");
    menu.addItem (3, "Drum part");

    juce::WeakReference<PartsController> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&strip.addPartButton()), [safeThis] (int result)
    {
        if (safeThis != nullptr && result > 0)
            safeThis->addPartChosen (result);
    });
}

void PartsController::addPartChosen (int itemId)
{
    if (itemId == 2)
    {
        // The switch as the user sees it now, not the default the new part will load.
        chooseImportedMidiFile (topics.parameterMirror.parameterValue (ParamIDs::generativeMidiMelodyOnly) >= 0.5f);
        return;
    }

    if (itemId != 1 && itemId != 3)
        return;

    const bool drum = itemId == 3;
    if (! (drum ? topics.partListEdits.addDrumPart() : topics.templateEdits.addGenerativePart()))
        return;

    host.showAddedPart (drum ? GenerativePart::Drum : GenerativePart::Generative);
}

int PartsController::parsePartNumber (const juce::String& text)
{
    // Digits beyond what a part number can be are not read on, so no typed length overflows.
    return ValueTextFormat::leadingInteger (text, 1000000);
}

void PartsController::chooseRemoveGenerativePart()
{
    const auto kind = host.shownPartKind();
    const auto noun = SelectedPart::nounOf (kind);
    const auto& parts = partList().parts;
    const int selected = selectedPartIndex();

    std::vector<int> positions;
    int proposed = 1;
    for (int i = 0; i < (int) parts.size(); ++i)
    {
        if (parts[(size_t) i].kind != kind)
            continue;
        positions.push_back (i);
        if (i == selected)
            proposed = (int) positions.size();
    }

    if (positions.empty())
    {
        openPartDialog (PartDialog::alert ("Couldn't remove part", "There are no " + noun + " parts to remove.", juce::MessageBoxIconType::WarningIcon),
                        nullptr);
        return;
    }

    auto dialog = PartDialog::question ("Remove Part",
                                        "Which " + noun + " part number would you like to remove? (1-" + juce::String ((int) positions.size()) + ")",
                                        "Remove", "Cancel");
    dialog.fieldName = "partNumber";
    dialog.fieldText = juce::String (proposed);

    // The answer comes later: the list and the part list's number are taken now, so that the
    // answer acts on the part that was offered, or on nothing when the parts moved meanwhile.
    const auto generation = topics.partListEdits.getPartListGeneration();
    juce::WeakReference<PartsController> safeThis (this);
    openPartDialog (dialog, [safeThis, positions, noun, generation] (int result, const juce::String& typed)
    {
        if (safeThis != nullptr)
            safeThis->removeDialogAnswered (result, typed, positions, noun, generation);
    });
}

void PartsController::removeDialogAnswered (int result, const juce::String& typed, const std::vector<int>& positions,
                                            const juce::String& noun, uint64_t generation)
{
    if (result == 0)
        return;

    const int k = parsePartNumber (typed);
    if (k < 1 || k > (int) positions.size())
    {
        openPartDialog (PartDialog::alert ("Couldn't remove part", "Enter a valid " + noun + " part number.", juce::MessageBoxIconType::WarningIcon), nullptr);
        return;
    }

    // A template load, a reorder or another removal since the dialog opened gives the offered
    // place to another part (or to none): removing by the old index would hit the wrong part.
    const int position = positions[(size_t) k - 1];
    if (topics.partListEdits.getPartListGeneration() != generation || ! topics.partListEdits.removePart (position))
    {
        openPartDialog (PartDialog::alert ("Couldn't remove part",
                                           "The parts changed while this question was open, so " + noun + " part " + juce::String (k)
                                               + " may no longer be the part you meant. Nothing was removed.",
                                           juce::MessageBoxIconType::WarningIcon),
                        nullptr);
        return;
    }

    host.showChangedParts();
}

//==============================================================================
// A new MIDI part. Reading the file is the processor's work; the controller chooses the file,
// sets the import options before the import and answers the result: the key question, the notes
// about the file and the failure alerts. Every completion checks the controller and the indices
// it acts on again when it runs.

void PartsController::chooseImportedMidiFile (bool melodyOnly)
{
    midiImportOptions = std::make_unique<MidiImportOptionsComponent>();

    FileRequest request;
    request.kind = FileRequest::Kind::midiFile;
    request.title = "Select a MIDI file to import";
    request.patterns = midiFilePatterns;
    request.options = midiImportOptions.get();

    juce::WeakReference<PartsController> safeThis (this);
    prompts.chooseFile (request, [safeThis, melodyOnly] (const juce::File& chosen)
    {
        if (safeThis == nullptr)
            return;

        const int grid = safeThis->midiImportOptions != nullptr ? safeThis->midiImportOptions->getGrid() : 0;
        safeThis->newMidiPartFileChosen (chosen, grid, melodyOnly);
    });
}

void PartsController::newMidiPartFileChosen (const juce::File& file, int grid, bool melodyOnly)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    // The part is a MIDI part of the file from now on; its notes come with the import.
    if (! topics.partListEdits.addMidiPart (file))
    {
        openPartDialog (PartDialog::alert ("Couldn't add a MIDI part", "Already at the 15-part limit.", juce::MessageBoxIconType::WarningIcon), nullptr);
        return;
    }

    // The new part is selected: the options set here are its own, and the import reads them.
    // They are the workflow's, not a change by hand, so they start no second reading of the file.
    auto& mirror = topics.parameterMirror;
    mirror.writeParameterFromModel (ParamIDs::generativeMidiNoteLengthQuantize, (float) grid);
    mirror.writeParameterFromModel (ParamIDs::generativeMidiMelodyOnly, melodyOnly ? 1.0f : 0.0f);

    const int partIndex = selectedPartIndex();
    const auto generation = topics.partListEdits.getPartListGeneration();
    unansweredNewMidiPart = NewMidiPartImport { partIndex, generation, file };
    juce::WeakReference<PartsController> safeThis (this);
    topics.templateJobs.loadImportedMidiAsync (file, [safeThis, partIndex, generation] (bool ok, const juce::String& error,
                                                                                        const juce::String& notes, int key, bool minor)
    {
        if (safeThis != nullptr)
            safeThis->newMidiPartImported (partIndex, generation, ok, error, notes, key, minor);
    });

    host.showAddedPart (GenerativePart::MidiImport);
}

void PartsController::newMidiPartImported (int partIndex, uint64_t generation, bool ok, const juce::String& error,
                                           const juce::String& notes, int fileKey, bool fileMinor)
{
    unansweredNewMidiPart.reset();

    if (! ok)
    {
        openPartDialog (PartDialog::alert ("Couldn't import MIDI file", error, juce::MessageBoxIconType::WarningIcon), nullptr);
        host.showSelectedPart();
        strip.updateInstrumentLabel();
        return;
    }

    const int templateKey = (int) topics.parameterMirror.parameterValue (ParamIDs::generativeKeyRoot);
    const int templateMode = (int) topics.parameterMirror.parameterValue (ParamIDs::generativeKeyMode);

    if (! midiFileImported)
    {
        // The template's first MIDI part gives it its key without asking.
        setKeyFromMidiFile (fileKey, fileMinor);
        midiFileImported = true;
    }
    else if (fileKey != templateKey || fileMinor != (templateMode == 1))
    {
        // The answer may come after the selection or the parts moved on: it acts on the part the
        // import made, while that part is still where it was.
        juce::WeakReference<PartsController> safeThis (this);
        openPartDialog (PartDialog::question ("Different key",
                                              "This file is in " + keyNameOf (fileKey, fileMinor) + ", but the template is currently in "
                                                  + keyNameOf (templateKey, templateMode == 1) + ". Change the template's key to match this file?",
                                              "Change Key", "Keep Current Key"),
                        [safeThis, partIndex, generation, fileKey, fileMinor] (int result, const juce::String&)
        {
            if (safeThis == nullptr)
                return;
            if (result == 1)
                safeThis->setKeyFromMidiFile (fileKey, fileMinor);
            else
                safeThis->snapImportedPartToScale (partIndex, generation);
        });
    }

    showMidiFileNotes (notes);
    host.showSelectedPart();
    strip.updateInstrumentLabel();
}

void PartsController::snapImportedPartToScale (int partIndex, uint64_t generation)
{
    const auto& parts = partList().parts;
    if (topics.partListEdits.getPartListGeneration() != generation || partIndex < 0 || partIndex >= (int) parts.size()
        || parts[(size_t) partIndex].kind != GenerativePart::MidiImport)
        return;

    // The selected part's settings live in the parameters; any other part's in the template.
    if (partIndex == selectedPartIndex())
    {
        topics.parameterMirror.writeParameter (ParamIDs::generativeMidiSnapToScale, 1.0f);
        return;
    }

    topics.templateEdits.editLiveTemplate ([partIndex] (GenerativeTemplate& t)
    {
        if (partIndex < (int) t.parts.size())
            t.parts[(size_t) partIndex].midiSnapToScale = true;
    });
}

void PartsController::setKeyFromMidiFile (int fileKey, bool fileMinor)
{
    topics.templateEdits.setKeyAndScaleTogether (juce::jlimit (0, 11, fileKey), fileMinor ? 1 : 0);
}

void PartsController::showMidiFileNotes (const juce::String& notes)
{
    if (notes.isNotEmpty())
        openPartDialog (PartDialog::alert ("About this MIDI file", notes, juce::MessageBoxIconType::InfoIcon), nullptr);
}

//==============================================================================
// Another file for the selected MIDI part.

void PartsController::showReplaceMidiFileMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Replace MIDI File...");

    auto chosen = [safeThis = juce::WeakReference<PartsController> (this)] (int result)
    {
        if (safeThis != nullptr && result == 1)
            safeThis->replaceSelectedPartMidiFile();
    };

    showMenuAt (std::move (menu), strip.midiFileLabel(), std::move (chosen));
}

void PartsController::replaceSelectedPartMidiFile()
{
    const int selected = selectedPartIndex();
    if (selected < 0 || partList().parts[(size_t) selected].kind != GenerativePart::MidiImport)
        return;

    const auto start = lastMidiReplacementFile.existsAsFile() ? lastMidiReplacementFile : partList().parts[(size_t) selected].importedMidi;
    FileRequest request;
    request.kind = FileRequest::Kind::midiFile;
    request.title = "Replace this part's MIDI file";
    request.startFolder = start;
    request.patterns = midiFilePatterns;

    juce::WeakReference<PartsController> safeThis (this);
    prompts.chooseFile (request, [safeThis, selected] (const juce::File& chosen)
    {
        if (safeThis != nullptr)
            safeThis->replacementMidiFileChosen (chosen, selected);
    });
}

void PartsController::replacementMidiFileChosen (const juce::File& file, int selectedAtOpen)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    const int selected = selectedPartIndex();
    if (selected != selectedAtOpen || selected < 0 || partList().parts[(size_t) selected].kind != GenerativePart::MidiImport)
        return;

    lastMidiReplacementFile = file;
    juce::WeakReference<PartsController> safeThis (this);
    topics.templateJobs.replaceSelectedPartMidiAsync (file, [safeThis] (bool ok, const juce::String& error, const juce::String& notes,
                                                                        int key, bool minor)
    {
        if (safeThis != nullptr)
            safeThis->midiFileReplaced (ok, error, notes, key, minor);
    });
}

void PartsController::midiFileReplaced (bool ok, const juce::String& error, const juce::String& notes, int fileKey, bool fileMinor)
{
    if (! ok)
    {
        openPartDialog (PartDialog::alert ("Couldn't replace the MIDI file", error + "\n\nThe part keeps its old file.", juce::MessageBoxIconType::WarningIcon),
                        nullptr);
        host.showSelectedPart();
        return;
    }

    const int templateKey = (int) topics.parameterMirror.parameterValue (ParamIDs::generativeKeyRoot);
    const int templateMode = (int) topics.parameterMirror.parameterValue (ParamIDs::generativeKeyMode);

    if (fileKey != templateKey || fileMinor != (templateMode == 1))
    {
        juce::WeakReference<PartsController> safeThis (this);
        openPartDialog (PartDialog::question ("Different key",
                                              "The new file is in " + keyNameOf (fileKey, fileMinor) + ", but the template is in "
                                                  + keyNameOf (templateKey, templateMode == 1)
                                                  + ". Change the template's key to match it? The part plays in the template's key either way.",
                                              "Change Key", "Keep Current Key"),
                        [safeThis, fileKey, fileMinor] (int result, const juce::String&)
        {
            if (safeThis != nullptr && result == 1)
                safeThis->setKeyFromMidiFile (fileKey, fileMinor);
        });
    }

    showMidiFileNotes (notes);
    host.showSelectedPart();
    strip.updateInstrumentLabel();
}

//==============================================================================
// Reading the selected MIDI part's file again after its options changed.

void PartsController::reimportSelectedMidiFile()
{
    // Loading another part's values into the parameters moves these controls too, but the part's
    // notes were read with those very options: reading them again would only interrupt the part
    // (and supersede an import still under way).
    if (topics.parameterMirror.isLoadingPartParameters())
        return;

    // A quick run of changes ends with the file read once, with the final options, a moment after
    // the last change. The timer is the controller's, so a closed window leaves nothing pending.
    reimportTimer.startTimer (midiReimportDelayMs);
}

void PartsController::reimportSelectedMidiFileNow()
{
    const int index = selectedPartIndex();
    if (index < 0)
        return;

    const auto& part = partList().parts[(size_t) index];
    if (part.kind != GenerativePart::MidiImport || ! part.importedMidi.existsAsFile())
        return;

    // This reading supersedes one still under way for the part; when that was the new part's
    // first import, this one brings its answer.
    const auto& pending = unansweredNewMidiPart;
    const bool answersNewPart = pending.has_value() && pending->partIndex == index && pending->file == part.importedMidi
                                && pending->generation == topics.partListEdits.getPartListGeneration();
    const auto newPart = answersNewPart ? *pending : NewMidiPartImport {};

    juce::WeakReference<PartsController> safeThis (this);
    topics.templateJobs.loadImportedMidiAsync (part.importedMidi, [safeThis, answersNewPart, newPart]
                                               (bool ok, const juce::String& error, const juce::String& notes, int key, bool minor)
    {
        if (safeThis == nullptr)
            return;

        if (answersNewPart)
        {
            safeThis->newMidiPartImported (newPart.partIndex, newPart.generation, ok, error, notes, key, minor);
            return;
        }

        safeThis->host.showSelectedPart();
        safeThis->strip.updateInstrumentLabel();
    });
}
