#pragma once

#include "HostCheck.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace bench
{
/**
    Brivolan.vst3 from the build, loaded through VST3 hosting as a DAW loads it, on the
    calling (message) thread. Plug-in A and the trace are reached only as a user reaches
    them: through the plug-in's own editor in a window on the X display, its buttons clicked
    with the pointer, the file chooser answered with the fixture target's bundle. For its
    lifetime HOME is a fresh folder (the plug-in's files go there) and PATH finds a
    stand-in for the desktop's file dialog program that answers with that bundle.
*/
class HostedBrivolan
{
public:
    HostedBrivolan (double sampleRate, int blockSize);
    ~HostedBrivolan();

    /** The loaded instance, or null with `loadError` saying why. */
    juce::AudioPluginInstance* get() const noexcept { return plugin.get(); }
    juce::String loadError;

    /** Sets the parameter named `name` to the value its `text` stands for; false when there is no such parameter. */
    bool setParameter (const juce::String& name, const juce::String& text);

    /** Plug-in A becomes the fixture target through the editor's "Target" button and its file chooser; needs an X display. */
    juce::Result loadFixtureAsA();

    /** The editor's "Analyze" (once A is loaded): a trace of the chosen type starts, as its debug-state file says. */
    juce::Result startTrace();

    /** Whether the trace still runs, as the editor, opened for it, writes in its debug-state file. */
    juce::Result checkTraceRunning();

private:
    struct Environment
    {
        Environment();
        ~Environment();

        juce::File home;
        std::string savedHome, savedPath;
        juce::File savedWorkingDirectory = juce::File::getCurrentWorkingDirectory();
    };

    Environment environment;
    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    /** Opens the editor, clicks at `position` in it if given, waits for `done` with the editor open, then lets it settle for `settleMs`. */
    juce::Result clickInEditor (std::optional<juce::Point<int>> position, const std::function<bool()>& done, const juce::String& what, int settleMs = 1000);
};
} // namespace bench
