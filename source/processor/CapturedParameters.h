#pragma once

#include "report/TraceEvaluationInputs.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Plug-in A's parameters as a trace report lists them: in list order, without meta
    parameters, at most 64. Reads names and texts, so it runs on the message thread.
*/
std::vector<CapturedParameter> captureParametersForReport (const juce::AudioProcessor& instance);
