#pragma once

#include <juce_graphics/juce_graphics.h>

/*
    The interface's fixed colours, shared by the editor, the dashboard and the library view.
    Alphas elsewhere are applied with withAlpha, which replaces a colour's alpha.
*/
inline const juce::Colour accentCyan { 0xff5edfe8 }; // 94, 223, 232
inline const juce::Colour accentGreen { 0xff6ce6a6 }; // 108, 230, 166
inline const juce::Colour accentAmber { 0xfff8b44c }; // 248, 180, 76
inline const juce::Colour accentViolet { 0xffa594ff }; // 165, 148, 255
inline const juce::Colour accentRed { 0xffff7373 }; // 255, 115, 115
inline const juce::Colour backgroundBase { 0xff081118 }; // 8, 17, 24
inline const juce::Colour backgroundDeep { 0xff04090e }; // 4, 9, 14
inline const juce::Colour panelFill { 0xff0c1b25 }; // 12, 27, 37
inline const juce::Colour panelOutline { 0xff35565e }; // 53, 86, 94
inline const juce::Colour panelShadow { 0x64000000 }; // black, alpha 100
inline const juce::Colour gridLine { 0x16ffffff }; // white, alpha 22
inline const juce::Colour textPrimary { 0xffe9f1f3 }; // 233, 241, 243
inline const juce::Colour textSecondary { 0xff9ab0b6 }; // 154, 176, 182
