#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace test_utils
{
/** Sets a parameter by its raw (unnormalised) value and tells the host, as an automation move does. */
inline void setRawParameter (juce::AudioProcessorValueTreeState& tree, const char* identifier, float raw)
{
    auto* parameter = tree.getParameter (identifier);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}
} // namespace test_utils
