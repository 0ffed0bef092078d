/*
 * Returns an empty behaviour signature for every entry, whatever it holds.
 */
#include "library/EntryCharacter.h"

juce::String behaviourSignatureFor (const LibraryStateEntry&)
{
    return {};
}
