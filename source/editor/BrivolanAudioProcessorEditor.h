#pragma once

#include "drawing/OpenDialogs.h"
#include "editor/EditorWorkflow.h"
#include "editor/FloatingToolWindow.h"
#include "editor/KeyboardFocusKeeper.h"
#include "editor/TargetNotices.h"
#include "editor/UpdateCheck.h"
#include "editor/UpdateCheckState.h"
#include "processor/BrivolanAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TraceReportDashboard;
class HostedParameterPanel;
class DiagnosticLibraryComponent;

/**
    The plug-in window. It builds every control of the measurement workflow and of the
    extended set-up (bound to the parameters but kept hidden), shows the trace-type buttons,
    the load button, "UI", "Analyze", the dashboard and the hosted-parameter panel, and
    refreshes them from the processor's snapshot on a 12 Hz tick.
*/
class BrivolanAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Timer
{
public:
    explicit BrivolanAudioProcessorEditor (BrivolanAudioProcessor& processorToEdit);
    ~BrivolanAudioProcessorEditor() override;

    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusOfChildComponentChanged (FocusChangeType) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** The tick: offline work of the processor, the dashboard's snapshot, captions and visibility. */
    void timerCallback() override;

    static constexpr int defaultWidth = 900, defaultHeight = 580;
    static constexpr int minWidth = 860, minHeight = 560;
    static constexpr int maxWidth = 1600, maxHeight = 1000;
    static constexpr int tickHz = 12;

    //==============================================================================
    /** Sets a choice parameter to `index` notifying the host; nothing for an unknown or non-choice id. */
    void setChoiceParameter (const juce::String& parameterId, int index);

    void updateStatusTexts();
    void updateDiagnosisLine();
    void applyControlVisibility();

    // Actions
    void runAnalyze();
    void bookmarkCurrentState();
    void unloadPluginA();
    void unloadPluginB();
    void chooseHostedPluginFile (bool forPluginB);
    /** What the file chooser's callback runs: the empty file (cancelled) does nothing. */
    void loadChosenPluginFile (const juce::File& file, bool forPluginB);
    void showPluginAControls();
    void showPluginBControls();
    void showStateLibraryWindow();
    void showManageMenu();
    std::unique_ptr<FloatingToolWindow> createFloatingToolWindow (const juce::String& title, juce::Colour background);

    //==============================================================================
    // Views for tests and the panes' owners.
    int getNumAttachments() const noexcept { return (int) parameterAttachments.size(); }
    TraceReportDashboard* getDashboard() const noexcept { return dashboard.get(); }
    HostedParameterPanel* getParameterPanel() const noexcept { return parameterPanel.get(); }
    DiagnosticLibraryComponent* getLibraryView() const noexcept { return libraryView.get(); }
    FloatingToolWindow* getPluginAControlsWindow() const noexcept { return pluginAControlsWindow.get(); }
    FloatingToolWindow* getStateLibraryWindow() const noexcept { return stateLibraryWindow.get(); }
    const juce::Label& getStatusLabel() const noexcept { return statusLabel; }
    const juce::Label& getDiagnosisLabel() const noexcept { return diagnosisLabel; }
    const juce::ComboBox& getPresetBox() const noexcept { return presetBox; }
    juce::ComboBox& getTraceBox() noexcept { return traceBox; }
    juce::ComboBox& getRealityModeBox() noexcept { return realityModeBox; }
    juce::ComboBox& getPathBox() noexcept { return pathBox; }
    juce::TextButton& getTraceTypeButton (int index) { return traceTypeButtons[(size_t) index]; }

    /** The snapshot the dashboard was last handed. */
    const TraceReportSnapshot& getLastSnapshot() const;

    /** The next-step guide's step as the window now stands (0 when nothing is highlighted). */
    int getNextStep() const;

    /** Shows a notice or a failure; an asynchronous message box unless a test replaced it. */
    using NoticePresenter = std::function<void (juce::MessageBoxIconType, const juce::String& title, const juce::String& text)>;
    void setNoticePresenterForTesting (NoticePresenter presenter) { noticePresenter = std::move (presenter); }

    /** Opens an address in the default browser unless a test replaced it. */
    using UrlLauncher = std::function<void (const juce::URL&)>;
    void setUrlLauncherForTesting (UrlLauncher launcher) { urlLauncher = std::move (launcher); }

    // The update check as tests see it.
    std::shared_ptr<UpdateCheckState> getUpdateCheckState() const { return updateCheckState; }
    bool hasStartedUpdateRequest() const noexcept { return updateCheckWorker.wasStarted(); }
    const OpenDialogs& getOpenDialogs() const noexcept { return openDialogs; }
    const juce::TooltipWindow& getTooltipWindow() const noexcept { return tooltipWindow; }

private:
    void buildControls();
    void styleToolbarButtons();
    void connectActionHandlers();
    void connectChangeHandlers();
    void connectExtendedChangeHandlers();
    void createAttachments();
    void createPanes();
    std::unique_ptr<DiagnosticLibraryComponent> makeLibraryView();
    void hideExtendedControls();

    static void styleComboBox (juce::ComboBox&);
    static void styleLabel (juce::Label&, const juce::String& text);
    static void styleSlider (juce::Slider&, const juce::String& suffix);
    static void styleToolbarToggle (juce::TextButton&, bool active, juce::Colour accent);

    void selectTraceType (int buttonIndex);
    void resetPresetToCustom();
    void refreshAfterPluginChange();
    void refreshAfterTraceControlChange();
    void showNotice (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text);
    /** "Target Not Responding" (of a trace's render, or of the host's audio), unless its box is still showing. */
    void tellTargetNotResponding (bool duringTrace);
    /** A notice's box was closed. */
    void noticeClosed (const juce::String& title);
    /** The rate and the target a notice tells of as they are now. */
    TraceSetting currentTraceSetting() const;
    /** Tells the user when a trace's render is stuck in the target; true then (the action is left). */
    bool refuseWhileTargetStuck();
    /** Tells the user when the host's callback is stuck in the target (its block has not returned); true then. */
    bool refuseWhileCallbackStuck (bool blockReturned);
    /** Either of the two. */
    bool refuseUnlessTargetAnswers (const CallbackGate::HoldOff& holdOff);
    /** The tick's notices: a stuck target, a trace that ended without its report. */
    void tellWhatTheTargetDid (bool traceWasRunning);
    juce::String targetTextForDiagnosis() const;

    void startUpdateCheck();
    void openReleaseNotes();

    // Hooks that later pieces of the editor fill.
    void refreshDashboardTarget();
    void refreshSavedDataCaption();
    void applyDiagnosisSummary (const TraceReportSnapshot&, const juce::String& targetText, juce::String& profileText, juce::String& supportText, juce::String& title, juce::String& tagLine) const;

    // Layout and painting
    void layoutToolbar (std::vector<juce::Component*>& left, std::vector<int>& leftWidths, std::vector<juce::Component*>& right, std::vector<int>& rightWidths);
    void setTraceButtonCaptions (bool compact);
    void paintNextStepGuide (juce::Graphics&);
    juce::Rectangle<int> nextStepTarget (int step) const;
    int nextStepFor (const TraceReportSnapshot&) const;
    /** Moves the guide's pulse on and repaints the areas of its last and its new highlight whole. */
    void refreshNextStepGuide (const TraceReportSnapshot&);

    //==============================================================================
    BrivolanAudioProcessor& processor;
    bool applyingPreset = false;
    bool callbackStallTold = false; // the stuck callback block under way was told
    bool stuckNoticeShowing = false; // a "Target Not Responding" box is open, or was shown in this stall
    bool opened = false; // constructed: its ticks tell the user what the target did
    SeenChoice seenTraceFocus, seenRealityMode, seenTracePath;
    bool updateCheckStarted = false;
    std::shared_ptr<UpdateCheckState> updateCheckState = std::make_shared<UpdateCheckState>();
    const UpdateCheckSettings updateCheckSettings = currentUpdateCheckSettings();
    UrlLauncher urlLauncher;

    // The guide's pulse, moved on by the tick, so that every paint between two ticks draws the
    // same shapes; and the area its last highlight covered.
    float guidePulse = 0.0f;
    juce::Rectangle<int> guideArea;

    // The controls' tooltips show only while a tooltip window exists.
    juce::TooltipWindow tooltipWindow { this };

    juce::Label titleLabel, subtitleLabel, diagnosisLabel;
    juce::Label presetLabel;
    juce::ComboBox presetBox;
    juce::Label realityModeLabel;
    juce::ComboBox realityModeBox;
    juce::Label traceLabel;
    juce::ComboBox traceBox;
    juce::Label pathLabel;
    juce::ComboBox pathBox;
    std::array<juce::TextButton, 7> traceTypeButtons;
    juce::TextButton analyzeButton { "Analyze" }, generateButton { "Generate" };
    juce::ToggleButton detailsToggle { "Details" };
    juce::Label hostedPluginLabel, statusLabel;
    juce::TextButton loadAButton { "Load A..." };
    juce::ToggleButton hostedBypassToggle { "Hosted Bypass" };
    juce::TextButton aControlsButton { "A Controls" }, loadBButton { "Load B..." }, bControlsButton { "B Controls" };
    juce::TextButton libraryButton { "Library" }, manageButton { "Manage" }, bookmarkButton { "Bookmark" };
    juce::TextButton unloadAButton { "Unload A" }, unloadBButton { "Unload B" };
    juce::Label feedLabel;
    juce::ComboBox feedBox;
    juce::Label linkPairLabel;
    juce::ComboBox linkPairBox;
    juce::Label linkRoleLabel;
    juce::ComboBox linkRoleBox;
    juce::Label referenceLabel;
    juce::ComboBox referenceBox;
    juce::Label measuredLabel, analysisModeLabel, smoothingLabel;
    juce::ComboBox measuredBox, analysisModeBox, smoothingBox;
    juce::Label stimulusLabel;
    juce::ComboBox stimulusBox;
    juce::Label frequencyLabel;
    juce::Slider frequencySlider;
    juce::Label levelLabel;
    juce::Slider levelSlider;
    juce::Label sweepLabel;
    juce::Slider sweepSlider;
    juce::Label averagingLabel;
    juce::Slider averagingSlider;
    juce::ToggleButton freezeToggle { "Freeze" };
    juce::ToggleButton latencyCompToggle { "Latency Comp" }, phaseUnwrapToggle { "Phase Unwrap" };
    juce::ToggleButton phaseNormalizeToggle { "Phase Normalize" }, precisionHarmonicsToggle { "Precision Harmonics" };
    juce::TextButton resetCaptureButton { "Reset Capture" };

    /** One framework attachment of any kind; the list deletes them last created first. */
    struct Attachment;
    juce::OwnedArray<Attachment> parameterAttachments;

    NoticePresenter noticePresenter;
    OpenDialogs openDialogs; // the chooser and message boxes go with the window

    std::unique_ptr<TraceReportDashboard> dashboard;
    std::unique_ptr<HostedParameterPanel> parameterPanel;
    std::unique_ptr<DiagnosticLibraryComponent> libraryView;

    std::unique_ptr<FloatingToolWindow> pluginAControlsWindow, pluginBControlsWindow, stateLibraryWindow;

    KeyboardFocusKeeper focusKeeper { *this };

    // Last, so that it goes first: its destructor cancels the request and joins its thread.
    UpdateCheckWorker updateCheckWorker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrivolanAudioProcessorEditor)
};
