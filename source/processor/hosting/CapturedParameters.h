#pragma once

#include "report/TraceEvaluationInputs.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Plug-in A's settings as a trace report lists them: its parameters in list order, without
    meta parameters and readings (isReadingOnly), at most 64. Reads names and texts, so it runs
    on the message thread.
*/
std::vector<CapturedParameter> captureParametersForReport (const juce::AudioProcessor& instance);

/** A parameter a trace report lists as a setting of its plug-in: neither a meta parameter nor a reading. Message thread, or wherever the instance's parameter list holds still. */
bool isCapturedSetting (const juce::AudioProcessorParameter& parameter);

/**
    The name of the first setting of `instance` whose value is no longer the one `captured`
    (captureParametersForReport's, of the same instance) holds; empty when none moved. Reads
    names, so it runs on the message thread.
*/
juce::String firstMovedSetting (const juce::AudioProcessor& instance, const std::vector<CapturedParameter>& captured);
