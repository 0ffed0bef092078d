#pragma once

/** Live cues to what the target does, each 0..1; they only rise until the capture state is reset. */
struct BehaviourCues
{
    float pitchShift = 0.0f; // measured tone away from the played tone
    float separateVoice = 0.0f; // a distinct tone at least 120 cents away
    float modulation = 0.0f; // sidebands or level fluctuation
    float pitchDrift = 0.0f; // measured tone moving between hops
    float noiseReduction = 0.0f; // a noise probe attenuated
    float hum = 0.0f; // a low sine (<= 90 Hz) attenuated
    float restorationLevel = 0.0f; // a sine above 90 Hz attenuated on a Restoration target
};
