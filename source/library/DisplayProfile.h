#pragma once

/** The kind of processor the diagnosis texts and the library view read a state as; 0 means none. */
enum DisplayProfile : int
{
    displayProfileNone = 0,
    displayProfileShared = 1,
    displayProfileEq = 2,
    displayProfileDynamics = 3,
    displayProfileHarmonic = 4,
    displayProfileDelay = 5,
    displayProfileReverb = 6,
    displayProfilePitch = 7,
    displayProfileModulation = 8,
    displayProfileRestoration = 9
};
