#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>

/**
    The processor's single undo history.

    Every parameter gesture (press to release of a knob, a drag on a strip, a programmatic gesture
    of a panel) becomes one undo step named after its parameter, and any other part of the system
    can record a named step of its own made of an undo function and a redo function for a change it
    has already made. Panels that make several changes in one edit open a transaction group around
    them, so the whole edit undoes as one step under the group's name.

    Most parameters are only a view of the selected part (or of the master effects), so a value
    means nothing without the view it was set in. Each parameter step therefore remembers which part
    was selected and whether the master-effects view was on when its gesture began, and brings that
    view back before it writes, so undoing a knob change of part 3 while part 5 is shown first shows
    part 3 again. The history knows nothing of parts itself: the owning processor installs hooks
    that read and restore the view.

    Threads: everything runs on the message thread. Parameter callbacks that arrive on any other
    thread (the audio thread, when mapped MIDI controllers move parameters) return at once without
    taking a lock or allocating, so the undo manager and the open gestures need no lock.
*/
class UndoHistory : public juce::AudioProcessorParameter::Listener
{
public:
    /** The view a parameter step is restored in. */
    struct EditContext
    {
        int selectedPart = 0;      // 0-based index of the selected part
        bool masterFxMode = false; // the effect parameters show the master effects chain
    };

    /** What the owning processor tells the history about its parts; every hook may be empty. */
    struct Hooks
    {
        std::function<EditContext()> getEditContext;
        std::function<void (const EditContext&)> applyEditContext;
        std::function<bool (const juce::String& parameterId)> isPartParameter;
        std::function<bool (const juce::String& parameterId)> isIgnoredParameter;
        std::function<void()> onChange;
    };

    /** An empty history that is not yet listening to the processor's parameters. */
    explicit UndoHistory (juce::AudioProcessor& owningProcessor);

    /** Stops listening to the parameters when it was listening. */
    ~UndoHistory() override;

    /** Replaces every hook with the given ones. */
    void setHooks (Hooks newHooks);

    /** The hooks in place, so callers that undo through the undo manager can send the same
        change notification as undo() and redo(). */
    const Hooks& getHooks() const noexcept { return hooks; }

    /** Starts listening to every parameter of the processor; does nothing when already listening.
        A processor that never attaches records no parameter steps. */
    void attach();

    /** Values are read when a gesture ends, so a change alone records nothing; this is also the
        callback mapped MIDI controllers reach on the audio thread. */
    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** Opens a gesture on its start and turns it into a step on its end. */
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** Turns the open gesture of one parameter into a step, when its value moved. */
    void commitGesture (int parameterIndex);

    /** Commits every open gesture in ascending parameter index, so a drag in progress becomes its
        own step before an undo, a redo or a save. */
    void commitOpenGestures();

    /** Records a named step for a change the caller has already made: recording runs neither
        function; undo runs undoFunction, each later redo runs redoFunction. Inside an open
        transaction group the step joins the group. */
    void pushCustomAction (const juce::String& name, std::function<void()> undoFunction, std::function<void()> redoFunction);

    /** Opens one level of a transaction group; every step recorded until the outermost level is
        closed forms one transaction with the name given to the outermost level. */
    void beginTransaction (const juce::String& name);

    /** Closes one level of a transaction group; never goes below no group. */
    void endTransaction();

    /** The panels' name for a transaction group. */
    void beginNamedGesture (const juce::String& name) { beginTransaction (name); }
    void endNamedGesture() { endTransaction(); }

    /** Forgets every step, every open gesture and every open transaction group. */
    void clear();

    /** Commits the open gestures, then undoes one transaction; false when there was none. */
    bool undo();

    /** Commits the open gestures, then redoes one transaction; false when there was none. */
    bool redo();

    /** Undoes one transaction, or redoes one instead, and sends the change notification
        when a step was taken, as the editor's keys and menus do; false when there was none. */
    bool undoOrRedo (bool redoInstead);

    /** Writes one parameter on behalf of a step: restores the step's view first when asked to,
        records no new step for the write, then sends the change notification. */
    void applyValue (int parameterIndex, float normalisedValue, const EditContext& context, bool restoreContext);

    /** The undo manager that holds the steps, for asking what can be undone or redone. */
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

private:
    struct OpenGesture
    {
        float startValue = 0.0f;
        EditContext context;
    };

    class ParameterAction;
    class FunctionAction;

    juce::RangedAudioParameter* findParameter (int parameterIndex) const;

    juce::AudioProcessor& processor;
    Hooks hooks;
    juce::UndoManager undoManager { 2000, 100 };
    std::map<int, OpenGesture> openGestures;
    int transactionDepth = 0;
    bool isApplying = false;
    bool isListening = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoHistory)
};
