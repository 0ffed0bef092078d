// The 12 Hz tick and the texts, states and visibility it refreshes.
#include "editor/BrivolanAudioProcessorEditor.h"

#include "dashboard/DashboardTexts.h"
#include "dashboard/SavedTraces.h"
#include "dashboard/TraceReportDashboard.h"
#include "drawing/InterfacePalette.h"
#include "editor/DiagnosisSummary.h"
#include "editor/EditorStatusTexts.h"
#include "editor/EditorWorkflow.h"
#include "editor/HostedParameterPanel.h"
#include "editor/SavedDataCaption.h"
#include "library/view/DiagnosticLibraryComponent.h"

namespace
{
/**
    Sets a component's visibility and says whether the layout must follow: it changed, or the
    component shows without a place of its own (shown by applyControlVisibility after a layout
    that left it out, as when a window opens on a pair already formed).
*/
bool setVisibility (juce::Component& component, bool shouldBeVisible)
{
    // Already in the wanted state, it reports a layout need only for a shown component with empty
    // bounds: a trace button already visible but never placed returns true, while a hidden one
    // returns false.
    if (component.isVisible() == shouldBeVisible)
        return shouldBeVisible && component.getBounds().isEmpty();

    component.setVisible (shouldBeVisible);
    return true;
}

/** Sets a button's caption and says whether that changed it. */
bool setCaption (juce::Button& button, const juce::String& caption)
{
    if (button.getButtonText() == caption)
        return false;

    button.setButtonText (caption);
    return true;
}

void setEnabledAndAlpha (juce::Component& component, bool enabled, float alpha)
{
    component.setEnabled (enabled);
    component.setAlpha (alpha);
}

// Linked generator and recorder modes keep the status label at full alpha even with no target
// loaded.
bool isLinkedMode (int traceMode) noexcept
{
    return traceMode == traceModeLinkedGenerator || traceMode == traceModeLinkedRecorder;
}
} // namespace

void BrivolanAudioProcessorEditor::timerCallback()
{
    // The update-check state is read before and after startUpdateCheck; only a change repaints the
    // title area, grown by 8 px, where paintOverChildren draws the update dot.
    const auto updateStateBefore = updateCheckState != nullptr ? updateCheckState->value.load() : 0;
    startUpdateCheck();

    if (updateCheckState != nullptr && updateCheckState->value.load() != updateStateBefore)
        repaint (titleLabel.getBounds().expanded (8));

    // Read before runOfflineTick so tellWhatTheTargetDid gets the running state from before this
    // tick's work.
    const auto traceWasRunning = processor.fullTrace().isRunning();
    processor.runOfflineTick();

    // Not from within the constructor: a notice goes to a window that exists.
    if (opened)
        tellWhatTheTargetDid (traceWasRunning);

    if (dashboard != nullptr)
    {
        // The dashboard gets the target names first, then a fresh snapshot moved into it; the
        // saved-data caption is refreshed only with a parameter panel, since
        // refreshSavedDataCaption dereferences both it and the dashboard.
        refreshDashboardTarget();

        TraceReportSnapshot copy;
        processor.publishing().copyOut (copy);
        dashboard->updateFromSnapshot (std::move (copy));

        if (parameterPanel != nullptr)
            refreshSavedDataCaption();
    }

    if (libraryView != nullptr)
        libraryView->repaint();

    updateStatusTexts();
}

// Every caption or visibility change ORs into changed, and only then is resized called, so a
// steady state never relays the editor out.
void BrivolanAudioProcessorEditor::updateStatusTexts()
{
    TraceReportSnapshot snapshot;
    processor.publishing().copyOut (snapshot);

    const auto activity = traceActivityOf (snapshot);
    const auto hasA = processor.targets().hasTarget();
    const auto hasB = processor.targets().hasCompare();
    auto changed = false;

    StatusLineInputs inputs;
    inputs.hasPluginA = hasA;
    inputs.pluginName = hasA ? processor.targets().getTargetName() : juce::String();
    inputs.pluginMaker = hasA ? processor.targets().getTargetMaker() : juce::String();
    inputs.traceFocus = snapshot.traceFocus;
    inputs.traceMode = snapshot.traceMode;
    inputs.sequenceComplete = snapshot.sequenceStarted;
    inputs.scheduleWaiting = snapshot.scheduleWaiting;
    inputs.activity = activity;
    const auto texts = buildStatusLine (inputs);

    // The status label is filled yet kept hidden; its tooltip falls back to the status text when
    // buildStatusLine gives none.
    statusLabel.setText (texts.status, juce::dontSendNotification);
    statusLabel.setTooltip (texts.tooltip.isNotEmpty() ? texts.tooltip : texts.status);
    changed |= setVisibility (statusLabel, false);
    statusLabel.setAlpha (hasA || isLinkedMode (snapshot.traceMode) ? 1.0f : 0.7f);

    // The Target/Replace caption counts as a layout change because toolbar widths are measured
    // from caption text.
    changed |= setCaption (loadAButton, hasA ? "Replace" : "Target");
    changed |= setCaption (analyzeButton, "Analyze");
    analyzeButton.setTooltip (analyzeButtonTooltip (snapshot.traceFocus, snapshot.traceMode));

    // loadBButton and resetCaptureButton are disabled at zero alpha; the other controls dim to
    // 0.5, or 0.55 for bookmarkButton, while unusable.
    setEnabledAndAlpha (loadAButton, true, 1.0f);
    setEnabledAndAlpha (loadBButton, false, 0.0f);
    setEnabledAndAlpha (hostedBypassToggle, hasA, hasA ? 1.0f : 0.5f);
    hostedBypassToggle.setToggleState (hasA && processor.targets().isTargetBypassed(), juce::dontSendNotification);
    setEnabledAndAlpha (aControlsButton, hasA, hasA ? 1.0f : 0.5f);
    setEnabledAndAlpha (bControlsButton, hasB, hasB ? 1.0f : 0.5f);
    setEnabledAndAlpha (bookmarkButton, activity.bookmarkReady, activity.bookmarkReady ? 1.0f : 0.55f);
    setEnabledAndAlpha (unloadAButton, hasA, hasA ? 1.0f : 0.5f);
    setEnabledAndAlpha (unloadBButton, hasB, hasB ? 1.0f : 0.5f);
    setEnabledAndAlpha (resetCaptureButton, false, 0.0f);

    for (auto& button : traceTypeButtons)
        changed |= setVisibility (button, true);

    // Analyze and A controls follow analyzeButtonShown and pluginAControlsShown; the buttons
    // listed after them are always hidden.
    changed |= setVisibility (analyzeButton, analyzeButtonShown (hasA, snapshot.traceMode));
    changed |= setVisibility (aControlsButton, pluginAControlsShown (hasA));

    for (auto* hidden : { &generateButton, &bookmarkButton, &libraryButton, &loadBButton, &bControlsButton, &manageButton, &resetCaptureButton })
        changed |= setVisibility (*hidden, false);

    // Only the button whose index equals snapshot.traceFocus is toggled on and styled active; a
    // focus outside 0 to traceTypeButtonCount − 1 lights none.
    for (int i = 0; i < traceTypeButtonCount; ++i)
    {
        const auto active = snapshot.traceFocus == i;
        traceTypeButtons[(size_t) i].setToggleState (active, juce::dontSendNotification);
        styleToolbarToggle (traceTypeButtons[(size_t) i], active, traceTypeButtonAccent (i));
    }

    if (changed)
        resized();

    // The guide refresh follows any relayout, so nextStepTarget reads the buttons' new bounds.
    refreshNextStepGuide (snapshot);
}

// Builds the diagnosis text from a fresh snapshot, the target's name and maker, the summary title
// and tag line, and the hosted bypass state, and sets it without notification.
void BrivolanAudioProcessorEditor::updateDiagnosisLine()
{
    TraceReportSnapshot snapshot;
    processor.publishing().copyOut (snapshot);

    const auto targetText = targetTextForDiagnosis();

    DiagnosisLineParts parts;
    parts.modeText = traceModeName (snapshot.traceMode);
    parts.traceName = traceDisplayName (snapshot.traceFocus);
    parts.testSetKey = snapshot.testSetKey;
    parts.activity = diagnosisActivityText (snapshot, traceActivityOf (snapshot));
    parts.profileText = measurementProfileName (snapshot.classification.measurementProfile);
    parts.supportText = measurementSupportName (snapshot.classification.measurementSupport);
    applyDiagnosisSummary (snapshot, targetText, parts.profileText, parts.supportText, parts.summaryTitle, parts.summaryTagLine);
    parts.hostedBypassed = processor.targets().isTargetBypassed();

    diagnosisLabel.setText (buildDiagnosisLine (parts), juce::dontSendNotification);
}

juce::String BrivolanAudioProcessorEditor::targetTextForDiagnosis() const
{
    // With no target the diagnosis gets an empty target text; otherwise name and maker joined by
    // one space.
    if (! processor.targets().hasTarget())
        return {};

    return processor.targets().getTargetName() + " " + processor.targets().getTargetMaker();
}

// Hides every listed control and the library view, then shows only the trace buttons, Analyze,
// load A, the title, dashboard and parameter panel; aControlsButton starts hidden here and is
// shown later by updateStatusTexts when pluginAControlsShown allows.
void BrivolanAudioProcessorEditor::applyControlVisibility()
{
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &presetLabel, &presetBox, &realityModeLabel, &realityModeBox, &traceLabel, &traceBox, &pathLabel, &pathBox, &feedLabel, &feedBox, &linkPairLabel, &linkPairBox, &linkRoleLabel, &linkRoleBox, &referenceLabel, &referenceBox, &measuredLabel, &measuredBox, &analysisModeLabel, &analysisModeBox, &stimulusLabel, &stimulusBox, &frequencyLabel, &frequencySlider, &levelLabel, &levelSlider, &sweepLabel, &sweepSlider, &averagingLabel, &averagingSlider, &smoothingLabel, &smoothingBox, &latencyCompToggle, &phaseUnwrapToggle, &phaseNormalizeToggle, &precisionHarmonicsToggle, &freezeToggle, &generateButton, &detailsToggle, &aControlsButton, &loadBButton, &bControlsButton, &libraryButton, &manageButton, &bookmarkButton, &unloadAButton, &unloadBButton, &resetCaptureButton, &hostedBypassToggle, &hostedPluginLabel, &statusLabel, &subtitleLabel, &diagnosisLabel })
        c->setVisible (false);

    if (libraryView != nullptr)
        libraryView->setVisible (false);

    for (auto& button : traceTypeButtons)
        button.setVisible (true);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &analyzeButton, &loadAButton, &titleLabel })
        c->setVisible (true);

    if (dashboard != nullptr)
        dashboard->setVisible (true);

    if (parameterPanel != nullptr)
        parameterPanel->setVisible (true);
}

//==============================================================================
// Update check

void BrivolanAudioProcessorEditor::startUpdateCheck()
{
    if (updateCheckStarted)
        return;

    // The flag is set before the feed check, so a build with an empty feed URL tries once and
    // returns early on every later tick.
    updateCheckStarted = true;

    // A build without the maker's site never makes a request.
    if (productFeedUrl (updateCheckSettings).isEmpty())
        return;

    updateCheckWorker.start (updateCheckState, updateCheckSettings);
}

void BrivolanAudioProcessorEditor::openReleaseNotes()
{
    const auto page = releaseNotesUrl (updateCheckSettings);

    // An empty release-notes URL opens nothing.
    if (! page.isEmpty())
        urlLauncher (page);
}

//==============================================================================
// Hooks

void BrivolanAudioProcessorEditor::refreshDashboardTarget()
{
    const auto& targets = processor.targets();
    const auto hasA = targets.hasTarget();
    const auto hasB = targets.hasCompare();
    // The dashboard shows target A's name and maker, else the compare target's, else two empty
    // strings.
    dashboard->setTarget (hasA ? targets.getTargetName() : (hasB ? targets.getCompareName() : juce::String()),
        hasA ? targets.getTargetMaker() : (hasB ? targets.getCompareMaker() : juce::String()));

    // The note is built from the last outcome and output mode the heard-output state told.
    const auto told = processor.heardOutput().told();
    dashboard->setHeardOutputNote (heardOutputNote (told.outcome, told.outputMode));
}

void BrivolanAudioProcessorEditor::refreshSavedDataCaption()
{
    juce::String caption, captured;

    // Caption and comparison stay empty unless the dashboard has a selected library entry; its
    // label falls back to stateLabel, and an entry with neither gives no caption.
    if (const auto* entry = dashboard->findSelectedLibraryEntry())
    {
        const auto label = entry->label.isNotEmpty() ? entry->label : entry->stateLabel;
        caption = label.isNotEmpty() ? "Saved Data: " + label : juce::String();
        std::vector<ParameterReading> current;

        // Current readings cover at most HostedParameterPanel::maxRows parameter snapshots, labels
        // trimmed, and are compared against the entry's saved report.
        for (const auto& snapshot : processor.targets().getParameterSnapshots (HostedParameterPanel::maxRows))
            current.push_back ({ snapshot.name, snapshot.valueText, snapshot.label.trim(), snapshot.isReadOnly });

        captured = describeSavedDataAgainstCurrent (dashboard->getSavedReport (*entry), current, 8);
    }

    // The panel is updated, relaid out and repainted only when the title or text changed, so a
    // steady selection costs no layout per tick.
    if (caption != parameterPanel->savedDataTitle || captured != parameterPanel->savedDataText)
    {
        parameterPanel->savedDataTitle = caption;
        parameterPanel->savedDataText = captured;
        parameterPanel->resized();
        parameterPanel->repaint();
    }
}

// Fills the profile and support texts from diagnosisProfileTexts and the title and tag line from
// buildDiagnosisSummary, all through the caller's references.
void BrivolanAudioProcessorEditor::applyDiagnosisSummary (const TraceReportSnapshot& snapshot, const juce::String& targetText, juce::String& profileText, juce::String& supportText, juce::String& title, juce::String& tagLine) const
{
    const auto profile = diagnosisProfileTexts (snapshot, targetText);
    profileText = profile.profile;
    supportText = profile.support;

    const auto summary = buildDiagnosisSummary (snapshot);
    title = summary.title;
    tagLine = summary.tagLine;
}
