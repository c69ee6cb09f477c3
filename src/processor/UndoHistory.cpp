/*
 * Turns parameter gestures and callers' own changes into steps of a juce::UndoManager. A gesture's
 * start stores the value and the view in openGestures; its end reads the value again and records
 * an action holding both. The change has already happened by then, so both action classes skip the
 * perform call that comes with recording. Undo and redo of a parameter step go through applyValue,
 * which raises isApplying so that its own gestures do not come back as new steps. While
 * transactionDepth is above zero, steps join the transaction already begun.
 */
#include "processor/UndoHistory.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// A value that moved less than this is a click without a drag, not an edit.
constexpr float unchangedTolerance = 1.0e-6f;

// MessageManager::existsAndIsCurrentThread takes a mutex; these callbacks may run on the audio
// thread, so the comparison reads the message thread's ID directly. The ID is set once when the
// message manager starts, long before any parameter can move.
bool isMessageThread() noexcept
{
    // Without a message manager the answer is false and nothing is recorded; asking for the
    // instance in the creating way could make one on the wrong thread.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
}

juce::String stepNameFor (const juce::AudioProcessorParameter& parameter)
{
    static const juce::String generativePrefix { "Gen. " };
    auto name = parameter.getName (64);

    // A parameter named "Gen. Density" gives a step named "Density". The prefix counts towards the
    // 64 characters asked for above.
    if (name.startsWith (generativePrefix))
        return name.substring (generativePrefix.length());

    return name;
}
} // namespace

//==============================================================================
// One parameter moved from oldValue to newValue by a gesture; recorded after the fact.
class UndoHistory::ParameterAction : public juce::UndoableAction
{
public:
    // The parameter is kept as an index and looked up again at every write. The owner reference
    // stays valid because the owner holds the undo manager that holds this action.
    ParameterAction (UndoHistory& historyToWrite, int index, float oldNormalised, float newNormalised,
                     const EditContext& contextOfGesture, bool shouldRestoreContext)
        : owner (historyToWrite),
          parameterIndex (index),
          oldValue (oldNormalised),
          newValue (newNormalised),
          context (contextOfGesture),
          restoreContext (shouldRestoreContext)
    {
    }

    bool perform() override
    {
        // The gesture has already made the change; only redo writes.
        if (skipFirstPerform)
        {
            skipFirstPerform = false;
            return true;
        }

        owner.applyValue (parameterIndex, newValue, context, restoreContext);
        return true;
    }

    bool undo() override
    {
        owner.applyValue (parameterIndex, oldValue, context, restoreContext);
        // True even when applyValue finds no parameter, because the undo manager clears its whole
        // history when an action reports failure.
        return true;
    }

private:
    UndoHistory& owner;
    int parameterIndex;
    float oldValue;
    float newValue;
    EditContext context;
    bool restoreContext;
    bool skipFirstPerform = true;
};

//==============================================================================
// A change made by its caller, undone and redone through the caller's own functions.
class UndoHistory::FunctionAction : public juce::UndoableAction
{
public:
    // Both functions run long after recording, so whatever they capture must still be alive at
    // that time.
    FunctionAction (std::function<void()> undoFn, std::function<void()> redoFn)
        : undoFunction (std::move (undoFn)), redoFunction (std::move (redoFn))
    {
    }

    bool perform() override
    {
        if (skipFirstPerform)
        {
            skipFirstPerform = false;
            return true;
        }

        // An empty function makes this direction do nothing, yet the step still counts as taken.
        if (redoFunction)
            redoFunction();

        return true;
    }

    bool undo() override
    {
        if (undoFunction)
            undoFunction();

        return true;
    }

private:
    std::function<void()> undoFunction;
    std::function<void()> redoFunction;
    bool skipFirstPerform = true;
};

//==============================================================================
UndoHistory::UndoHistory (juce::AudioProcessor& owningProcessor) : processor (owningProcessor) {}

UndoHistory::~UndoHistory()
{
    // The parameters belong to the processor, so it must outlive this object.
    if (isListening)
        for (auto* parameter : processor.getParameters())
            if (parameter != nullptr)
                parameter->removeListener (this);
}

void UndoHistory::setHooks (Hooks newHooks)
{
    hooks = std::move (newHooks);
}

void UndoHistory::attach()
{
    if (isListening)
        return;

    // Covers the parameters that exist now; one added to the processor later is not listened to.
    for (auto* parameter : processor.getParameters())
        if (parameter != nullptr)
            parameter->addListener (this);

    isListening = true;
}

void UndoHistory::parameterValueChanged (int, float) {}

void UndoHistory::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // The thread is checked before anything else is read: isApplying belongs to the message thread.
    if (! isMessageThread() || isApplying)
        return;

    auto* parameter = findParameter (parameterIndex);

    if (parameter == nullptr)
        return;

    if (! gestureIsStarting)
    {
        commitGesture (parameterIndex);
        return;
    }

    // Checking on the start is enough: an ignored parameter opens no gesture, so its end finds
    // nothing to commit.
    if (hooks.isIgnoredParameter && hooks.isIgnoredParameter (parameter->getParameterID()))
        return;

    // A gesture of the same parameter that never ended is closed before the new one opens.
    commitGesture (parameterIndex);

    OpenGesture gesture;
    // The normalised value from 0 to 1, the same form that applyValue writes back.
    gesture.startValue = parameter->getValue();
    gesture.context = hooks.getEditContext ? hooks.getEditContext() : EditContext {};
    openGestures[parameterIndex] = gesture;
}

void UndoHistory::commitGesture (int parameterIndex)
{
    auto* parameter = findParameter (parameterIndex);
    auto open = openGestures.find (parameterIndex);

    if (parameter == nullptr || open == openGestures.end())
        return;

    // Copied because erasing invalidates the iterator. The gesture is closed before the value is
    // compared, so one that moved nothing does not stay open.
    const auto gesture = open->second;
    openGestures.erase (open);

    const auto currentValue = parameter->getValue();

    // Only the two end values count: a drag from 0.5 up to 0.8 and back to 0.5 records nothing.
    if (std::abs (currentValue - gesture.startValue) < unchangedTolerance)
        return;

    // Inside a group the step's own name is not used.
    if (transactionDepth == 0)
        undoManager.beginNewTransaction (stepNameFor (*parameter));

    const auto restoreContext = hooks.isPartParameter ? hooks.isPartParameter (parameter->getParameterID()) : false;

    // The undo manager takes ownership of the raw pointer and calls perform on it at once, which
    // skipFirstPerform absorbs.
    undoManager.perform (std::make_unique<ParameterAction> (*this, parameterIndex, gesture.startValue, currentValue,
                                                            gesture.context, restoreContext)
                             .release());
}

void UndoHistory::commitOpenGestures()
{
    // The indices are collected first because commitGesture erases from the map, which would break
    // a loop running over it.
    std::vector<int> indices;
    indices.reserve (openGestures.size());

    for (const auto& entry : openGestures)
        indices.push_back (entry.first);

    for (auto index : indices)
        commitGesture (index);
}

void UndoHistory::pushCustomAction (const juce::String& name, std::function<void()> undoFunction,
                                    std::function<void()> redoFunction)
{
    if (transactionDepth == 0)
        undoManager.beginNewTransaction (name);

    undoManager.perform (std::make_unique<FunctionAction> (std::move (undoFunction), std::move (redoFunction)).release());
}

void UndoHistory::beginTransaction (const juce::String& name)
{
    if (transactionDepth == 0)
        undoManager.beginNewTransaction (name);

    ++transactionDepth;
}

void UndoHistory::endTransaction()
{
    // The undo manager is not told that the group ended; the next step at depth 0 begins its own
    // transaction. A depth of 2 becomes 1, and a surplus call at 0 gives 1 - 1 = 0.
    transactionDepth = juce::jmax (transactionDepth, 1) - 1;
}

void UndoHistory::clear()
{
    undoManager.clearUndoHistory();
    // A knob still held at this moment leaves no step on release, since its start value is gone.
    openGestures.clear();
    transactionDepth = 0;
}

bool UndoHistory::undo()
{
    commitOpenGestures();
    return undoManager.undo();
}

bool UndoHistory::redo()
{
    // A gesture that moved its value becomes a new step here, and a new step discards what could
    // be redone, so the redo then finds nothing.
    commitOpenGestures();
    return undoManager.redo();
}

bool UndoHistory::undoOrRedo (bool redoInstead)
{
    if (! (redoInstead ? redo() : undo()))
        return false;

    // Custom steps send no notification themselves, so it is sent here. A parameter step has
    // already sent one from applyValue, so the hook must bear repeated calls.
    if (hooks.onChange)
        hooks.onChange();

    return true;
}

void UndoHistory::applyValue (int parameterIndex, float normalisedValue, const EditContext& context, bool restoreContext)
{
    auto* parameter = findParameter (parameterIndex);

    if (parameter == nullptr)
        return;

    {
        // Restoring the view and writing the value both move parameters; none of that is an edit.
        const juce::ScopedValueSetter<bool> applying (isApplying, true);

        if (restoreContext && hooks.applyEditContext)
            hooks.applyEditContext (context);

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalisedValue);
        parameter->endChangeGesture();
    }

    // Sent after isApplying has returned to its earlier value, so the hook runs outside the
    // guarded block.
    if (hooks.onChange)
        hooks.onChange();
}

juce::RangedAudioParameter* UndoHistory::findParameter (int parameterIndex) const
{
    const auto& parameters = processor.getParameters();

    if (! juce::isPositiveAndBelow (parameterIndex, parameters.size()))
        return nullptr;

    // Null also for a parameter that is not ranged, so such a parameter is never recorded or
    // written. The check above is needed because getUnchecked tests no bounds.
    return dynamic_cast<juce::RangedAudioParameter*> (parameters.getUnchecked (parameterIndex));
}
