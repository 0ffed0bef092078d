#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

/**
    Tells a trace's render that a setting of plug-in A has moved since the trace read A's
    settings: a report measures one setting throughout. It listens to A as its host, so a value
    set from Brivolan's panel, from A's own window (its edits reach the host) or by anything that
    tells A's listeners is seen at once, on whichever thread sets it; it reads nothing of A
    there, only compares the value it is told with the one taken. A value set without telling
    anyone is found by the trace's check of A's values on the message thread.

    A setting is what a trace report lists of A (isCapturedSetting): a reading that A moves on
    its own (a meter) is none.

    Threads: watch() and take() on the message thread (watch() while A is alive: under the lock
    as A is replaced, or before A goes); hasMoved() on any thread; the listener's callback on any.
*/
class TargetSettingsWatch : private juce::AudioProcessorListener
{
public:
    TargetSettingsWatch() = default;
    ~TargetSettingsWatch() override;

    /** Listens to `target` from now on (nothing when null), and to the one before no more. */
    void watch (juce::AudioProcessor* target);

    /** A's settings are being read for a trace now: their values are the ones a change is told against. */
    void take();

    /** A setting has been told to have moved away from its value at the last take(). */
    bool hasMoved() const noexcept { return moved.load(); }

    /** The index in A's parameter list of the setting last told to have moved; -1 when none was since the last take(). */
    int movedParameterIndex() const noexcept { return movedIndex.load(); }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::atomic<juce::AudioProcessor*> watched { nullptr };
    // Per parameter index, fixed while listening: whether it is a setting, and its value at the last take().
    int parameterCount = 0;
    std::unique_ptr<bool[]> isSetting;
    std::unique_ptr<std::atomic<float>[]> valueTaken;
    std::atomic<bool> moved { false };
    std::atomic<int> movedIndex { -1 };

    JUCE_DECLARE_NON_COPYABLE (TargetSettingsWatch)
};
