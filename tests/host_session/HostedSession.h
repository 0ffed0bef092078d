#pragma once

#include "HostCheck.h"
#include "test_utils/ScopedHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <string>

namespace test_utils
{
/**
    Brivolan.vst3 from the build, loaded through VST3 hosting as a DAW loads it, on the
    calling (message) thread. Plug-in A and the trace are reached only as a user reaches
    them: through the plug-in's own editor in a window on the X display, its buttons clicked
    with the pointer, the file chooser answered with the fixture target's bundle. For its
    lifetime HOME is a fresh folder (the plug-in's files go there) and PATH finds a
    stand-in for the desktop's file dialog program that answers with that bundle.
*/
class HostedSession
{
public:
    HostedSession (double sampleRate, int blockSize);
    ~HostedSession();

    /** The loaded instance, or null with `loadError` saying why. */
    juce::AudioPluginInstance* get() const noexcept { return plugin.get(); }
    juce::String loadError;

    /** Sets the parameter named `name` to the value its `text` stands for; false when there is no such parameter. */
    bool setParameter (const juce::String& name, const juce::String& text);

    //==============================================================================
    // The editor, in a window on the display

    /** Opens the editor in a window at the screen's top left and lets it settle; fails without a display. */
    juce::Result openEditor();
    void closeEditor();
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    /** What the window shows now (its screen area), or a null image. */
    juce::Image photographEditor() const;

    /** Whether the window shows a warning's notice box now: its red warning sign is on the screen, inside the window. */
    bool showsWarningNotice() const;

    /** Plug-in A becomes the fixture target through the editor's "Target" button and its file chooser (the editor is opened for it and left as it was); `waitMs` for the chooser's answer. */
    juce::Result loadFixtureAsA (int waitMs = 60000);

    /** Plug-in A is replaced through the editor's "Replace" button and its file chooser (once A is loaded). */
    juce::Result replaceA (int waitMs = 60000);

    /** The bundle the file chooser answers with from now on (the stereo fixture build until set). */
    void answerChooserWith (const juce::File& bundle);

    /**
        The editor's "Analyze" (once A is loaded): a trace of the chosen type starts, as its files
        say (the editor is opened for it and left as it was). Before a second trace, forget the
        first one's files.
    */
    juce::Result startTrace();

    /** Whether the trace still runs, as the debug state the plug-in writes anew while the message loop runs says. */
    juce::Result checkTraceRunning();

    //==============================================================================
    // The trace's files, which the plug-in writes while it runs the host's message loop

    /** The last debug state the plug-in wrote, or void. */
    static juce::var traceState();
    static bool isTraceRunning();
    static juce::File reportFile();
    /** Deletes the trace's files, so that what is found next was written since. */
    static void forgetTraceFiles();

    /** Runs the message loop, as a host does all the while, until `done` holds or `timeoutMs` passed. */
    static bool waitFor (const std::function<bool()>& done, int timeoutMs);
    static void runMessageLoop (int milliseconds);

    /** Runs the message loop until the open window has shown the same for a second (its ticks
        have caught up with the processor's state), then photographs it. */
    juce::Image photographSettledEditor();

private:
    struct Environment
    {
        Environment();
        ~Environment();

        /** The stand-in for the desktop's file dialog program, answering with `bundle`. */
        void writeChooser (const juce::File& bundle);

        ScopedHome home { "brivolan-hosted-home" };
        std::string savedPath;
        juce::File savedWorkingDirectory = juce::File::getCurrentWorkingDirectory();
    };

    /** Clicks the load button at `position` and waits for the chooser's answer. */
    juce::Result chooseTargetAt (juce::Point<int> position, int waitMs);

    /** Clicks at `position` in the editor (opened for it when closed), waits for `done`, lets it settle for `settleMs`. */
    juce::Result clickAndWait (juce::Point<int> position, const std::function<bool()>& done, const juce::String& what, int settleMs, int waitMs = 60000);

    Environment environment;
    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace test_utils
