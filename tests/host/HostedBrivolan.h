#pragma once

#include "HostCheck.h"
#include "editor/EditorLayout.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

/** The built Brivolan.vst3 loaded through VST3 hosting as a DAW would; null, and a failure, when it does not load. */
inline std::unique_ptr<juce::AudioPluginInstance> loadBrivolan()
{
    PluginHost host;
    juce::String error;
    auto plugin = host.load (test_utils::brivolanBundle(), 48000.0, 512, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

/** A plug-in of `bundle` loaded through VST3 hosting as a DAW would, for `rate` and `blockSize`; null, and a failure, when it does not load. */
inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (PluginHost& host, const juce::File& bundle, double rate, int blockSize)
{
    juce::String error;
    auto plugin = host.load (bundle, rate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

/** Sets the parameter named `name` to the value its `text` stands for, as a host's user types it. */
inline void setParameterFromText (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            parameter->setValueNotifyingHost (parameter->getValueForText (text));
}

/** Every parameter's value as the host sees it (0..1), the wrapper's bypass last. */
inline std::vector<float> parameterValuesOf (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* parameter : plugin.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

/** What a host stores: the component's state inside the framework's hosting XML. */
inline juce::MemoryBlock hostState (const juce::MemoryBlock& componentState)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

inline juce::MemoryBlock componentStateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    juce::MemoryBlock component;

    if (auto head = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        if (auto* element = head->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());

    return component;
}

/** Where "Analyze" sits in the editor's 900 x 580 window without a target: the last of the toolbar's right group, flush right. */
inline juce::Point<int> analyzeButtonCentre()
{
    const auto frame = editorFrameFor ({ 0, 0, 900, 580 });
    return { frame.toolbarX + frame.toolbarWidth - analyzeButtonMinimumWidth / 2, frame.toolbarY + frame.buttonHeight / 2 };
}
