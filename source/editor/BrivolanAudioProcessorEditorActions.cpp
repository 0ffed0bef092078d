// What the editor's buttons, boxes and sliders do.
#include "editor/BrivolanAudioProcessorEditor.h"

#include "dashboard/TraceReportDashboard.h"
#include "drawing/InterfacePalette.h"
#include "editor/EditorWorkflow.h"
#include "editor/TargetNotices.h"
#include "library/LibraryViewGeometry.h"
#include "library/view/DiagnosticLibraryComponent.h"

namespace
{
enum ManageMenuItem : int
{
    manageSaveState = 1,
    manageBypassA = 2,
    manageUnloadA = 3,
    manageUnloadB = 4
};

constexpr int minimumControlsWidth = 560, minimumControlsHeight = 420;
constexpr int libraryWindowWidth = 1080, libraryWindowHeight = 760;

void bringForward (juce::DocumentWindow& window)
{
    window.setVisible (true);
    window.toFront (true);
    window.grabKeyboardFocus();
}
} // namespace

void BrivolanAudioProcessorEditor::connectActionHandlers()
{
    for (size_t i = 0; i < traceTypeButtons.size(); ++i)
        traceTypeButtons[i].onClick = [this, i]
        { selectTraceType ((int) i); };

    analyzeButton.onClick = [this]
    { runAnalyze(); };

    generateButton.onClick = [this]
    {
        const CallbackGate::HoldOff holdOff (processor.gate(), true);

        if (refuseWhileCallbackStuck (holdOff.isClear()))
            return;

        setChoiceParameter ("trace_path", tracePathAaxGenerator);
        setChoiceParameter ("output_mode", 1);
        processor.fullTrace().clear();
        showNotice (juce::MessageBoxIconType::InfoIcon,
            "Generator Armed",
            "Set the target plugin in the host first, after this Brivolan and before the recorder. Brivolan will generate the selected trace signal; wait until the recorder finishes analysis.");
    };

    loadAButton.onClick = [this]
    { chooseHostedPluginFile (false); };
    aControlsButton.onClick = [this]
    { showPluginAControls(); };
    loadBButton.onClick = [this]
    { chooseHostedPluginFile (true); };
    bControlsButton.onClick = [this]
    { showPluginBControls(); };
    libraryButton.onClick = [this]
    { showStateLibraryWindow(); };
    manageButton.onClick = [this]
    { showManageMenu(); };
    bookmarkButton.onClick = [this]
    { bookmarkCurrentState(); };
    unloadAButton.onClick = [this]
    { unloadPluginA(); };
    unloadBButton.onClick = [this]
    { unloadPluginB(); };

    detailsToggle.onClick = [this]
    {
        if (dashboard != nullptr)
            dashboard->setShowExplanationCards (detailsToggle.getToggleState());

        repaint();
    };

    hostedBypassToggle.onClick = [this]
    {
        processor.targets().setTargetBypassed (hostedBypassToggle.getToggleState());
        updateStatusTexts();
        updateDiagnosisLine();
        repaint();
    };
}

void BrivolanAudioProcessorEditor::connectChangeHandlers()
{
    presetBox.onChange = [this]
    {
        const auto index = presetBox.getSelectedItemIndex();

        if (index <= 0)
        {
            updateDiagnosisLine();
            return;
        }

        const CallbackGate::HoldOff holdOff (processor.gate(), true);

        if (refuseWhileCallbackStuck (holdOff.isClear()))
            return;

        applyingPreset = true;
        processor.probeSource().applyMeasurementPreset (index - 1);
        applyingPreset = false;

        applyControlVisibility();
        updateDiagnosisLine();
        resized();
        repaint();
    };

    feedBox.onChange = [this]
    { resetPresetToCustom(); };

    // What the boxes will show once their attachments have caught up with the parameters.
    seenTraceFocus.index = processor.getChoiceIndex ("trace_focus");
    seenRealityMode.index = processor.getChoiceIndex ("reality_check_mode");
    seenTracePath.index = processor.getChoiceIndex ("trace_path");

    realityModeBox.onChange = [this]
    {
        if (seenRealityMode.changesTo (realityModeBox.getSelectedItemIndex()))
            refreshAfterTraceControlChange();
    };

    pathBox.onChange = [this]
    {
        if (seenTracePath.changesTo (pathBox.getSelectedItemIndex()))
            refreshAfterTraceControlChange();
    };

    traceBox.onChange = [this]
    {
        if (! seenTraceFocus.changesTo (traceBox.getSelectedItemIndex()))
            return;

        // Comp and Multiband Comp are checked against compressor controls, EQ and Dynamic EQ against EQ ones.
        switch (traceBox.getSelectedItemIndex())
        {
            case traceFocusComp:
            case traceFocusMultibandComp:
                realityModeBox.setSelectedItemIndex (1, juce::sendNotificationSync);
                break;
            case traceFocusEq:
            case traceFocusDynamicEq:
                realityModeBox.setSelectedItemIndex (0, juce::sendNotificationSync);
                break;
            default:
                break;
        }

        refreshAfterTraceControlChange();
    };
}

void BrivolanAudioProcessorEditor::connectExtendedChangeHandlers()
{
    for (auto* box : { &referenceBox, &measuredBox, &smoothingBox })
        box->onChange = [this]
        { resetPresetToCustom(); };

    for (auto* box : { &analysisModeBox, &stimulusBox })
        box->onChange = [this]
        {
            resetPresetToCustom();
            applyControlVisibility();
            updateDiagnosisLine();
            resized();
            repaint();
        };

    for (auto* slider : { &frequencySlider, &levelSlider, &sweepSlider, &averagingSlider })
        slider->onValueChange = [this]
        { resetPresetToCustom(); };

    for (auto* toggle : { &latencyCompToggle, &phaseUnwrapToggle, &phaseNormalizeToggle, &precisionHarmonicsToggle })
        toggle->onClick = [this]
        { resetPresetToCustom(); };
}

void BrivolanAudioProcessorEditor::resetPresetToCustom()
{
    // A preset's own parameter changes must not switch the box back to "Custom".
    if (applyingPreset)
        return;

    presetBox.setSelectedItemIndex (0, juce::dontSendNotification);
    updateDiagnosisLine();
}

void BrivolanAudioProcessorEditor::refreshAfterTraceControlChange()
{
    resetPresetToCustom();

    if (const CallbackGate::HoldOff holdOff (processor.gate(), true); ! refuseWhileCallbackStuck (holdOff.isClear()))
        processor.fullTrace().clear();

    updateDiagnosisLine();
    resized();
    repaint();
}

void BrivolanAudioProcessorEditor::showNotice (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
{
    if (noticePresenter != nullptr)
        noticePresenter (icon, title, text);
}

void BrivolanAudioProcessorEditor::tellTargetNotResponding (bool duringTrace)
{
    // One box while the target stays stuck, however many clicks or host changes refuse: a host
    // automating a control would otherwise stack one per step.
    if (stuckNoticeShowing)
        return;

    stuckNoticeShowing = true;
    const auto notice = targetNotRespondingNotice (duringTrace);
    showNotice (juce::MessageBoxIconType::WarningIcon, notice.title, notice.text);
}

void BrivolanAudioProcessorEditor::noticeClosed (const juce::String& title)
{
    if (title == targetNotRespondingNotice (false).title)
        stuckNoticeShowing = false;
}

bool BrivolanAudioProcessorEditor::refuseWhileTargetStuck()
{
    // Tracing, loading and unloading wait for the block under way; one that never ends would
    // freeze the host's window with them.
    if (! processor.fullTrace().isBlockStalled())
        return false;

    tellTargetNotResponding (true);
    return true;
}

bool BrivolanAudioProcessorEditor::refuseWhileCallbackStuck (bool blockReturned)
{
    if (blockReturned)
        return false;

    // The host's audio callback has not come back from its block: it holds the processing lock.
    tellTargetNotResponding (false);
    return true;
}

bool BrivolanAudioProcessorEditor::refuseUnlessTargetAnswers (const CallbackGate::HoldOff& holdOff)
{
    return refuseWhileCallbackStuck (holdOff.isClear()) || refuseWhileTargetStuck();
}

void BrivolanAudioProcessorEditor::tellWhatTheTargetDid (bool traceWasRunning)
{
    // This tick ended a trace whose target stopped returning: the user learns why at once.
    if (traceWasRunning && ! processor.fullTrace().isRunning())
        refuseWhileTargetStuck();

    // A callback block stuck in the target, told as it sticks.
    const auto callbackStalled = processor.gate().isBlockStalled();

    if (callbackStalled && ! callbackStallTold)
        tellTargetNotResponding (false);

    callbackStallTold = callbackStalled;

    // Once the target answers again, its box no longer holds, and a later stall is news of its own.
    if (stuckNoticeShowing && ! callbackStalled && ! processor.fullTrace().isBlockStalled())
    {
        openDialogs.closeDialogsTitled (targetNotRespondingNotice (false).title);
        stuckNoticeShowing = false;
    }

    // A report or trace folder the last publish could not write: told once, and the results stay.
    if (const auto failure = processor.publishing().takeUntoldWriteFailure(); failure.file >= 0)
    {
        const auto notice = traceFileNotSavedNotice (failure.file == TraceFolderWriter::traceFileLastReport, failure.reason);
        showNotice (juce::MessageBoxIconType::WarningIcon, notice.title, notice.text);
    }

    // A trace that ended without its report, or a report that went with its target, whichever
    // window was open then: the first one to tick tells it, as things stand now.
    if (const auto end = processor.fullTrace().takeUntoldEnd(); end.reason != traceEndNone)
    {
        const auto notice = traceEndNotice (end, currentTraceSetting());
        showNotice (juce::MessageBoxIconType::InfoIcon, notice.title, notice.text);
    }
}

TraceSetting BrivolanAudioProcessorEditor::currentTraceSetting() const
{
    const auto& targets = processor.targets();
    return { targets.getPreparedSampleRate(), targets.hasTarget() ? targets.getTargetName() : juce::String() };
}

//==============================================================================
void BrivolanAudioProcessorEditor::selectTraceType (int buttonIndex)
{
    const auto& spec = traceTypeButtonSpecs()[(size_t) buttonIndex];
    const CallbackGate::HoldOff holdOff (processor.gate(), true);

    if (refuseWhileCallbackStuck (holdOff.isClear()))
        return;

    processor.workflow().traceTypeChosen = true;
    setChoiceParameter ("trace_focus", spec.traceFocus);
    setChoiceParameter ("reality_check_mode", spec.realityCheckMode);
    setChoiceParameter ("analysis_mode", spec.analysisMode);
    setChoiceParameter ("generator_type", spec.generatorType);
    processor.fullTrace().clear();
    updateDiagnosisLine();
    repaint();
}

void BrivolanAudioProcessorEditor::runAnalyze()
{
    // A trace takes the host's output over for its own duration, leaving Output Mode as the user
    // set it: the host records no automation of it. Without a target none starts (the recorder
    // starts its pair's schedule), and the output stays as it is. What the host hears fades out
    // first, by the callback's own blocks, before the callback is held off.
    const auto traceStarts = processor.targets().hasTarget();

    if (traceStarts)
        processor.holdOutputSilentForTrace (true);

    const juce::ScopeGuard letOutputGo { [this, traceStarts]
        {
            if (traceStarts)
                processor.holdOutputSilentForTrace (false);
        } };

    const CallbackGate::HoldOff holdOff (processor.gate(), true);

    if (refuseUnlessTargetAnswers (holdOff))
        return;

    TraceReportSnapshot snapshot;
    processor.publishing().copyOut (snapshot);
    const auto settings = analyzeSettingsFor (snapshot.traceFocus, snapshot.traceMode);

    if (traceStarts)
        processor.heardOutput().analyzeStarting();

    const juce::ScopeGuard noteWhenTraceEnds { [this, traceStarts]
        {
            if (traceStarts)
                processor.heardOutput().analyzeDone();
        } };

    setChoiceParameter ("trace_path", settings.tracePath);
    setChoiceParameter ("reference_source", settings.referenceSource);
    setChoiceParameter ("measured_source", settings.measuredSource);

    setBoolNotifyingHost (processor.getParameterTree(), ParameterIndex::freeze, false);

    setChoiceParameter ("analysis_mode", settings.analysisMode);
    setChoiceParameter ("generator_type", settings.generatorType);

    if (traceStarts)
    {
        processor.fullTrace().start();
        return;
    }

    // The recorder of a linked pair has no target of its own to load: it starts the pair's
    // schedule (again), measuring afresh what the chain's target does to it. Until then, and once
    // it is over, both tracks keep their own sound.
    if (snapshot.traceMode == traceModeLinkedRecorder)
    {
        processor.link().restartPairSchedule();
        return;
    }

    showNotice (juce::MessageBoxIconType::InfoIcon, "Load Target First", "Load the VST3 target, set its controls with UI, then run the trace.");
    processor.fullTrace().clear();
}

void BrivolanAudioProcessorEditor::bookmarkCurrentState()
{
    if (dashboard == nullptr || ! dashboard->saveCurrentTrace ("Reference"))
        return;

    if (libraryView != nullptr)
        libraryView->repaint();

    if (stateLibraryWindow != nullptr)
        stateLibraryWindow->repaint();
}

void BrivolanAudioProcessorEditor::refreshAfterPluginChange()
{
    if (dashboard != nullptr)
    {
        refreshDashboardTarget();
        dashboard->refreshSavedTraceList();
        dashboard->updateOverlayControls();
        dashboard->repaint();
    }

    updateStatusTexts();
    updateDiagnosisLine();
    repaint();
}

void BrivolanAudioProcessorEditor::unloadPluginA()
{
    const CallbackGate::HoldOff holdOff (processor.gate(), true);

    if (refuseUnlessTargetAnswers (holdOff))
        return;

    pluginAControlsWindow.reset();
    processor.targets().unloadTarget(); // starts the workflow over

    refreshAfterPluginChange();
}

void BrivolanAudioProcessorEditor::unloadPluginB()
{
    const CallbackGate::HoldOff holdOff (processor.gate(), true);

    if (refuseUnlessTargetAnswers (holdOff))
        return;

    pluginBControlsWindow.reset();
    processor.targets().unloadCompare();
    refreshAfterPluginChange();
}

void BrivolanAudioProcessorEditor::chooseHostedPluginFile (bool forPluginB)
{
    auto chooser = std::make_unique<juce::FileChooser> ("Load Hosted Plugin", juce::File(), "*.vst3;*.component", true, false, nullptr);
    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::canSelectDirectories;

    // The window owns the chooser: closing it closes the chooser, whose answer then goes nowhere.
    openDialogs.launchFileChooser (std::move (chooser), chooserFlags, [this, forPluginB] (const juce::FileChooser& finished)
        { loadChosenPluginFile (finished.getResult(), forPluginB); });
}

void BrivolanAudioProcessorEditor::loadChosenPluginFile (const juce::File& file, bool forPluginB)
{
    // Nothing is made that could not be installed: a target known to be stuck is told at once.
    if (file == juce::File() || refuseWhileTargetStuck() || refuseWhileCallbackStuck (! processor.gate().isBlockStalled()))
        return;

    // Made while audio plays on; only its installation holds the callback off.
    juce::String error;
    auto created = processor.targets().createFromFile (file, forPluginB, error);

    if (created.instance == nullptr)
    {
        showNotice (juce::MessageBoxIconType::WarningIcon, "Hosted Plugin Load Failed", error.isNotEmpty() ? error : "The hosted plugin could not be loaded.");
        return;
    }

    const CallbackGate::HoldOff holdOff (processor.gate(), true);

    if (refuseUnlessTargetAnswers (holdOff))
        return;

    // A plug-in's editor may not outlive its plug-in, and a load replaces the plug-in.
    if (forPluginB)
    {
        pluginBControlsWindow.reset();
        processor.targets().installCompare (std::move (created.instance), created.description);
    }
    else
    {
        pluginAControlsWindow.reset();
        processor.targets().installTarget (std::move (created.instance), created.description);
    }

    refreshAfterPluginChange();
}

std::unique_ptr<FloatingToolWindow> BrivolanAudioProcessorEditor::createFloatingToolWindow (const juce::String& title, juce::Colour background)
{
    return std::make_unique<FloatingToolWindow> (title, background);
}

namespace
{
/** A control window holding `pluginEditor`, centred on `around`, at least 560 x 420 px. */
std::unique_ptr<FloatingToolWindow> openControlsWindow (std::unique_ptr<FloatingToolWindow> window, std::unique_ptr<juce::AudioProcessorEditor> pluginEditor, juce::Component& around)
{
    const auto width = juce::jmax (minimumControlsWidth, pluginEditor->getWidth());
    const auto height = juce::jmax (minimumControlsHeight, pluginEditor->getHeight());

    window->setContentOwned (pluginEditor.release(), true);
    window->centreAroundComponent (&around, width, height);
    window->setAlwaysOnTop (true);
    bringForward (*window);
    return window;
}
} // namespace

void BrivolanAudioProcessorEditor::showPluginAControls()
{
    if (! processor.targets().hasTarget())
        return;

    processor.workflow().controlsOpened = true;

    if (pluginAControlsWindow != nullptr)
    {
        pluginAControlsWindow->setAlwaysOnTop (true);
        bringForward (*pluginAControlsWindow);
        return;
    }

    auto pluginEditor = processor.targets().createTargetEditor();

    if (pluginEditor == nullptr)
    {
        showNotice (juce::MessageBoxIconType::InfoIcon, "Controls Unavailable", "Brivolan could not open either the plugin's own UI or a generic control panel for this target.");
        return;
    }

    pluginAControlsWindow = openControlsWindow (createFloatingToolWindow (processor.targets().getTargetName(), panelFill), std::move (pluginEditor), *this);
}

void BrivolanAudioProcessorEditor::showPluginBControls()
{
    if (! processor.targets().hasCompare())
        return;

    if (pluginBControlsWindow != nullptr)
    {
        pluginBControlsWindow->setAlwaysOnTop (true);
        bringForward (*pluginBControlsWindow);
        return;
    }

    auto pluginEditor = processor.targets().createCompareEditor();

    if (pluginEditor == nullptr)
    {
        showNotice (juce::MessageBoxIconType::InfoIcon, "Controls Unavailable", "Brivolan could not open either the compare plugin's own UI or a generic control panel for this target.");
        return;
    }

    pluginBControlsWindow = openControlsWindow (createFloatingToolWindow (processor.targets().getCompareName(), panelFill), std::move (pluginEditor), *this);
}

void BrivolanAudioProcessorEditor::showStateLibraryWindow()
{
    if (stateLibraryWindow != nullptr)
    {
        bringForward (*stateLibraryWindow);
        return;
    }

    auto window = createFloatingToolWindow ("Brivolan State Library", panelFill);
    window->setContentOwned (makeLibraryView().release(), false);
    // Below this size panels would vanish: the window keeps every one of them in view.
    window->setResizeLimits (libraryViewMinimumWidth, libraryViewMinimumHeight, 8192, 8192);
    window->centreAroundComponent (this, libraryWindowWidth, libraryWindowHeight);
    window->setVisible (true);
    window->toFront (true);
    stateLibraryWindow = std::move (window);
}

void BrivolanAudioProcessorEditor::showManageMenu()
{
    TraceReportSnapshot snapshot;
    processor.publishing().copyOut (snapshot);

    const auto hasA = processor.targets().hasTarget();
    juce::PopupMenu menu;
    menu.addItem (manageSaveState, "Save State to Library", snapshot.sequenceStarted && snapshot.traceMode != traceModeNone);
    menu.addSeparator();
    menu.addItem (manageBypassA, "Bypass Plugin A", hasA, hasA && processor.targets().isTargetBypassed());
    menu.addItem (manageUnloadA, "Unload Plugin A", hasA);
    menu.addItem (manageUnloadB, "Unload Plugin B", processor.targets().hasCompare());

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&manageButton),
        [safeThis = juce::Component::SafePointer<BrivolanAudioProcessorEditor> (this)] (int result)
        {
            auto* editor = safeThis.getComponent();

            if (editor == nullptr)
                return;

            switch (result)
            {
                case manageSaveState:
                    editor->bookmarkCurrentState();
                    break;
                case manageBypassA:
                    if (editor->processor.targets().hasTarget())
                    {
                        editor->processor.targets().setTargetBypassed (! editor->processor.targets().isTargetBypassed());
                        editor->updateStatusTexts();
                        editor->updateDiagnosisLine();
                        editor->repaint();
                    }
                    break;
                case manageUnloadA:
                    editor->unloadPluginA();
                    break;
                case manageUnloadB:
                    editor->unloadPluginB();
                    break;
                default:
                    break;
            }
        });
}
