/*
 * Builds and wires the plugin's main editor window. It creates labels, combo boxes, sliders,
 * toggles and toolbar buttons, binds most of them to the processor's parameter tree through
 * attachments, and then adds the dashboard, hosted parameter panel and library panes. The
 * constructor's order matters: controls before attachments, attachments before change handlers,
 * panes before the first status update and timer tick. Notices and dialogs open through
 * openDialogs inside the window. The destructor saves the dashboard's page and comparison into the
 * processor's workflow state, and the next editor restores them when the trace focus still
 * matches.
 */
#include "editor/BrivolanAudioProcessorEditor.h"

#include "dashboard/TraceReportDashboard.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "drawing/ToolbarButtonLookAndFeel.h"
#include "editor/EditorWorkflow.h"
#include "editor/HostedParameterPanel.h"
#include "editor/X11ErrorsKeptFromHost.h"
#include "library/view/DiagnosticLibraryComponent.h"

using APVTS = juce::AudioProcessorValueTreeState;

// Type-erased holder, so combo box, slider and button attachments of different framework types fit
// in one list.
struct BrivolanAudioProcessorEditor::Attachment
{
    // Virtual, so deleting through an Attachment pointer destroys the Held and the framework
    // attachment inside it.
    virtual ~Attachment() = default;

    template <typename FrameworkAttachment, typename Control>
    static Attachment* bind (APVTS& tree, const juce::String& parameterId, Control& control)
    {
        // The framework attachment is built in Held's initialiser, which binds the control to its
        // parameter at once. bind returns a new object that the caller must own.
        struct Held final : Attachment
        {
            Held (APVTS& t, const juce::String& id, Control& c)
                : attachment (t, id, c) {}
            FrameworkAttachment attachment;
        };

        return new Held (tree, parameterId, control);
    }
};

namespace
{
const juce::Colour toolbarButtonColour { 0xff11222c }; // 17, 34, 44

// Indexed by the same position as traceTypeButtons and traceTypeButtonSpecs in
// styleToolbarButtons, so the order must match and there must be at least as many entries as
// buttons.
const char* const traceTypeTooltips[] {
    "Switches the main report to Comp Trace.",
    "Switches the main report to EQ Trace.",
    "Switches the main report to Multiband Comp Trace.",
    "Switches the main report to Dynamic EQ Trace.",
    "Switches the main report to Limiter Trace.",
    "Switches the main report to Saturation Trace.",
    "Switches the main report to Reverb Trace.",
};

void styleToggle (juce::ToggleButton& toggle)
{
    toggle.setColour (juce::ToggleButton::textColourId, textPrimary);
    toggle.setColour (juce::ToggleButton::tickColourId, accentAmber);
}
} // namespace

BrivolanAudioProcessorEditor::BrivolanAudioProcessorEditor (BrivolanAudioProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit), processor (processorToEdit)
{
    // Before the first window: an X error of this window's connection must never end the host.
    keepOwnX11ErrorsFromHost();

    // The window tells when the trace folder cannot be written; until one opens (or a trace
    // starts) a host that only makes the plug-in finds nothing written.
    processor.publishing().writeTraceFilesFromNowOn();

    // Set before any dialog can open. Each notice then shows as a message box that openDialogs
    // owns and closes with the window. On its answer, noticeClosed receives the title, which the
    // lambda captures by value.
    openDialogs.showInside (*this);
    noticePresenter = [this] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
    {
        openDialogs.showDialog (OpenDialogs::makeMessageBox (icon, title, text), [this, title] (juce::AlertWindow&, int)
            { noticeClosed (title); });
    };
    urlLauncher = [] (const juce::URL& url)
    { url.launchInDefaultBrowser(); };

    // The controls come first: the combo boxes need their item lists before an attachment can
    // select the parameter's current item.
    buildControls();
    createAttachments();

    // Opening the window always ends a freeze.
    freezeToggle.setToggleState (false, juce::dontSendNotification);

    // The toggle was set without notification, so no click handler ran. This call clears the
    // freeze parameter itself and tells the host.
    setBoolNotifyingHost (processor.getParameterTree(), ParameterIndex::freeze, false);

    // After the attachments, so that their first setting of the boxes runs no handler.
    connectChangeHandlers();

    // Each box takes its label's tooltip, which buildControls set, so hovering the box or its
    // label shows the same text.
    for (auto [label, box] : { std::pair<juce::Label*, juce::ComboBox*> { &presetLabel, &presetBox },
             { &realityModeLabel, &realityModeBox },
             { &traceLabel, &traceBox },
             { &pathLabel, &pathBox },
             { &feedLabel, &feedBox },
             { &linkPairLabel, &linkPairBox },
             { &linkRoleLabel, &linkRoleBox },
             { &referenceLabel, &referenceBox },
             { &measuredLabel, &measuredBox },
             { &analysisModeLabel, &analysisModeBox },
             { &smoothingLabel, &smoothingBox },
             { &stimulusLabel, &stimulusBox } })
        box->setTooltip (label->getTooltip());

    // The extended controls start hidden; applyControlVisibility below runs after the panes exist.
    hideExtendedControls();
    connectExtendedChangeHandlers();
    createPanes();

    // Limits come before setSize so the default size is checked against them.
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    setSize (defaultWidth, defaultHeight);

    // Status texts, visibility and diagnosis are filled, and one timer tick runs directly, so the
    // window opens showing the current state instead of waiting for the first tick.
    updateStatusTexts();
    applyControlVisibility();
    updateDiagnosisLine();
    timerCallback();

    // The page the user was reading when the host closed the window, while its trace type holds.
    if (auto& workflow = processor.workflow(); dashboard != nullptr && workflow.dashboardPageFocus.load() == getLastSnapshot().traceFocus)
    {
        // Reached only when the saved page belongs to the trace type now shown; pages and
        // comparisons saved under another trace type are ignored.
        dashboard->showPage (workflow.dashboardPage.load());
        dashboard->restoreComparison ({ workflow.dashboardSavedKey, workflow.dashboardShowsSaved, workflow.dashboardShowsCurrent });
    }

    // Set only after every step above has run.
    opened = true;
    startTimerHz (tickHz);
}

// Members go in reverse: tool windows and panes first, then the attachments, then the controls.
BrivolanAudioProcessorEditor::~BrivolanAudioProcessorEditor()
{
    // Saves what the constructor restores: the page, the trace focus it was read under, and the
    // comparison. The comparison is read once, so its three fields come from the same state.
    if (dashboard != nullptr)
    {
        auto& workflow = processor.workflow();
        const auto comparison = dashboard->getComparison();
        workflow.dashboardPage = dashboard->getPageIndex();
        workflow.dashboardPageFocus = dashboard->getSnapshot().traceFocus;
        workflow.dashboardSavedKey = comparison.savedKey;
        workflow.dashboardShowsSaved = comparison.showSaved;
        workflow.dashboardShowsCurrent = comparison.showCurrent;
    }
}

//==============================================================================
void BrivolanAudioProcessorEditor::buildControls()
{
    titleLabel.setText ("Brivolan", juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, textPrimary);
    // Font sizes here and below go through makeStyledFont, so a family without a "Bold" face falls
    // back to its nearest weight.
    titleLabel.setFont (makeStyledFont (34.0f, "Bold"));
    titleLabel.setJustificationType (juce::Justification::centredLeft);

    // Only a build that names the maker's site has release notes to open: elsewhere the
    // title promises no link.
    if (! releaseNotesUrl (updateCheckSettings).isEmpty())
    {
        titleLabel.setTooltip ("Open Brivolan release notes.");
        titleLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    // The editor receives the title's mouse events itself; false means events of the label's own
    // children are not passed on.
    titleLabel.addMouseListener (this, false);
    addAndMakeVisible (titleLabel);

    subtitleLabel.setText ("Comp / EQ / Multiband Comp / Dynamic EQ measurement workspace", juce::dontSendNotification);
    subtitleLabel.setColour (juce::Label::textColourId, textSecondary);
    subtitleLabel.setFont (makeStyledFont (14.0f, "Medium"));
    // Added hidden; visibility is decided later.
    addChildComponent (subtitleLabel);

    diagnosisLabel.setColour (juce::Label::textColourId, textPrimary);
    diagnosisLabel.setColour (juce::Label::backgroundColourId, juce::Colour::fromRGBA (18, 36, 47, 160));
    diagnosisLabel.setFont (makeStyledFont (13.0f, "SemiBold"));
    diagnosisLabel.setJustificationType (juce::Justification::centredLeft);
    diagnosisLabel.setTooltip ("Diagnosis is a human-readable interpretation built from the measured metrics. Treat it as guidance, not an absolute verdict.");
    addChildComponent (diagnosisLabel);

    // One row per field: label, visible text, tooltip. Sliders and boxes later copy these tooltips
    // from their labels.
    const std::initializer_list<std::tuple<juce::Label*, const char*, const char*>> fieldLabels {
        { &presetLabel, "Stimulus Preset", "Applies a predefined probe setup tuned for tone, level, color, or stereo evidence." },
        { &realityModeLabel, "Reality Mode", "Selects what kind of visible controls Brivolan should reality-check against measured behavior." },
        { &traceLabel, "Trace", "Chooses Comp, EQ, Multiband Comp, Dynamic EQ, Limiter, Saturation, or Reverb Trace." },
        { &pathLabel, "Path", "Chooses hosted rendering or the linked pair's routed Generator/Recorder mode." },
        { &hostedPluginLabel, "Hosted Plugin", "Shows the currently hosted VST3 test target." },
        { &feedLabel, "Feed", "Selects whether Brivolan feeds live audio or its internal probe signal into the hosted plugin." },
        { &linkPairLabel, "Link Pair", "Pair slot used to associate upstream and downstream Brivolan instances." },
        { &linkRoleLabel, "Link Role", "Role in a linked pair. Upstream publishes the test reference; Downstream analyses the result." },
        { &referenceLabel, "Reference", "Chooses the signal used as the reference baseline for analysis." },
        { &measuredLabel, "Measured", "Chooses the signal treated as the measured response." },
        { &analysisModeLabel, "Analysis Mode", "Selects which analysis dashboard and metric family Brivolan emphasizes." },
        { &smoothingLabel, "Smoothing", "Applies magnitude smoothing to spectral displays." },
        { &stimulusLabel, "Stimulus", "Chooses the built-in probe signal used to expose tone, level, color, or stereo behaviour." },
        { &frequencyLabel, "Frequency", "Sets the main frequency for sine, sweep anchor, or two-tone carrier tests." },
        { &levelLabel, "Level", "Sets the internal generator output level in dBFS." },
        { &sweepLabel, "Sweep", "Sets how long the internal sweep lasts." },
        { &averagingLabel, "Averaging", "Controls temporal smoothing of measured metrics." },
    };

    for (const auto& [label, text, tooltip] : fieldLabels)
    {
        styleLabel (*label, text);
        label->setTooltip (tooltip);
        addAndMakeVisible (*label);
    }

    statusLabel.setTooltip ("Currently loaded hosted plugin name.");
    addAndMakeVisible (statusLabel);

    // Item IDs start at 1 because a JUCE ComboBox treats ID 0 as no selection.
    realityModeBox.addItemList (realityCheckModeNames(), 1);
    traceBox.addItemList (traceDisplayNames(), 1);
    pathBox.addItemList (tracePathDisplayNames(), 1);
    feedBox.addItemList (outputModeNames(), 1);
    linkPairBox.addItemList (linkPairSlotNames(), 1);
    linkRoleBox.addItemList (linkRoleNames(), 1);
    referenceBox.addItemList (sourceNames(), 1);
    measuredBox.addItemList (sourceNames(), 1);
    analysisModeBox.addItemList ({ "Static", "Dynamics", "Harmonics", "Stereo" }, 1);
    stimulusBox.addItemList (generatorTypeNames(), 1);
    smoothingBox.addItemList ({ "Off", "1/24 Oct", "1/12 Oct", "1/6 Oct" }, 1);
    // "Custom" takes ID 1, so named presets start at ID 2. The box has no attachment, and it is
    // set without notification so no handler runs.
    presetBox.addItem ("Custom", 1);
    presetBox.addItemList (measurementPresetNames(), 2);
    presetBox.setSelectedItemIndex (0, juce::dontSendNotification);

    // Every parameter box gets the same colours and is made visible here; hideExtendedControls
    // hides most of them again later.
    for (auto* box : { &presetBox, &realityModeBox, &traceBox, &pathBox, &feedBox, &linkPairBox, &linkRoleBox, &referenceBox, &measuredBox, &analysisModeBox, &smoothingBox, &stimulusBox })
    {
        styleComboBox (*box);
        addAndMakeVisible (*box);
    }

    statusLabel.setColour (juce::Label::textColourId, textPrimary);
    statusLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    statusLabel.setFont (makeStyledFont (10.5f, "SemiBold"));
    statusLabel.setJustificationType (juce::Justification::centredLeft);

    styleToggle (hostedBypassToggle);
    hostedBypassToggle.setButtonText ("Bypass");
    hostedBypassToggle.setTooltip ("Bypasses the hosted VST3 while leaving Brivolan active.");
    addAndMakeVisible (hostedBypassToggle);

    styleToggle (detailsToggle);
    detailsToggle.setButtonText ("Details");
    detailsToggle.setTooltip ("Shows numeric trace values and captured-parameter counts.");
    addAndMakeVisible (detailsToggle);

    // styleToolbarButtons sets up every toolbar button before connectActionHandlers runs.
    styleToolbarButtons();
    connectActionHandlers();

    // Each slider gets its unit suffix in its text box and shares its label's tooltip.
    for (auto [label, slider, suffix] : { std::tuple<juce::Label*, juce::Slider*, const char*> { &frequencyLabel, &frequencySlider, " Hz" },
             { &levelLabel, &levelSlider, " dB" },
             { &sweepLabel, &sweepSlider, " s" },
             { &averagingLabel, &averagingSlider, "" } })
    {
        styleSlider (*slider, suffix);
        addAndMakeVisible (*slider);
        slider->setTooltip (label->getTooltip());
    }

    styleToggle (freezeToggle);
    freezeToggle.setButtonText ("Pause");
    freezeToggle.setTooltip ("Pauses automatic rescanning and holds the current analysis state.");

    // Tooltips are decoded with fromUTF8, so escaped multibyte characters in the literals read as
    // UTF-8.
    for (auto [toggle, tooltip] : { std::pair<juce::ToggleButton*, const char*> { &latencyCompToggle, "Latency is the estimated delay through the processor. Lower is better for live monitoring and tracking." },
             { &phaseUnwrapToggle, "Displays phase without wrapping at \xc2\xb1"
                                   "180 degrees." },
             { &phaseNormalizeToggle, "Normalizes phase view to make relative trends easier to read." },
             { &precisionHarmonicsToggle, "Uses local peak tracking around expected harmonic bins for more stable THD / IMD reads." } })
    {
        styleToggle (*toggle);
        toggle->setTooltip (juce::String::fromUTF8 (tooltip));
        addAndMakeVisible (*toggle);
    }

    resetCaptureButton.setColour (juce::TextButton::buttonColourId, juce::Colour (20, 41, 53));
    resetCaptureButton.setColour (juce::TextButton::buttonOnColourId, accentGreen);
    resetCaptureButton.setColour (juce::TextButton::textColourOffId, textPrimary);
    resetCaptureButton.setLookAndFeel (&toolbarButtonLookAndFeel());
    resetCaptureButton.setTooltip ("Clears the current analysis and runs a fresh measurement pass.");
    resetCaptureButton.setButtonText ("Rescan");
    // Rescan only clears the processor's full trace; the next measurement pass starts from empty
    // state.
    resetCaptureButton.onClick = [this]
    { processor.fullTrace().clear(); };
    addAndMakeVisible (resetCaptureButton);
}

void BrivolanAudioProcessorEditor::styleToolbarButtons()
{
    // specs, traceTypeTooltips and traceTypeButtons are all indexed by the same i.
    const auto& specs = traceTypeButtonSpecs();

    for (size_t i = 0; i < traceTypeButtons.size(); ++i)
    {
        traceTypeButtons[i].setName (specs[i].name);
        traceTypeButtons[i].setTooltip (traceTypeTooltips[i]);
    }

    const std::initializer_list<std::pair<juce::TextButton*, const char*>> tooltips {
        { &analyzeButton, "Runs the selected hosted analysis after you set the target plugin controls." },
        { &generateButton, "Arms the linked pair's generator session for the selected EQ or Comp signal set." },
        { &loadAButton, "Loads the primary A plugin from disk." },
        { &aControlsButton, "Opens the primary A plugin controls. If the plugin has no custom UI, Brivolan opens a generic control panel." },
        { &loadBButton, "Loads the secondary B plugin used for A/B and serial-diff comparison." },
        { &bControlsButton, "Opens the secondary B plugin controls." },
        { &libraryButton, "Opens the saved-state library in a separate window." },
        { &manageButton, "Shows secondary actions for the current A/B setup, including unload and bypass." },
        { &bookmarkButton, "Stores the current measured state as a comparison reference." },
        { &unloadAButton, "Unloads the primary A plugin." },
        { &unloadBButton, "Unloads the secondary B plugin." },
    };

    // Collects the trace-type buttons and the tooltip buttons, so all of them get the same
    // colours, look-and-feel, visibility and focusKeeper watching.
    std::vector<juce::TextButton*> toolbarButtons;

    for (auto& button : traceTypeButtons)
        toolbarButtons.push_back (&button);

    for (const auto& [button, tooltip] : tooltips)
    {
        button->setTooltip (tooltip);
        toolbarButtons.push_back (button);
    }

    for (auto* button : toolbarButtons)
    {
        button->setColour (juce::TextButton::buttonColourId, toolbarButtonColour);
        button->setColour (juce::TextButton::textColourOffId, textPrimary);
        button->setLookAndFeel (&toolbarButtonLookAndFeel());
        addAndMakeVisible (*button);
        focusKeeper.watchButton (*button);
    }

    // Clicks do not toggle these buttons. Each takes its starting accent from
    // traceTypeButtonInitialOnColour for its index.
    for (size_t i = 0; i < traceTypeButtons.size(); ++i)
    {
        traceTypeButtons[i].setButtonText (specs[i].name);
        traceTypeButtons[i].setClickingTogglesState (false);
        traceTypeButtons[i].setColour (juce::TextButton::buttonOnColourId, traceTypeButtonInitialOnColour ((int) i));
    }

    analyzeButton.setButtonText ("Analyze");
    generateButton.setButtonText ("Generate");
    loadAButton.setButtonText ("Target");
    aControlsButton.setButtonText ("UI");
    loadBButton.setButtonText ("Add B");
    bControlsButton.setButtonText ("B Controls");
    libraryButton.setButtonText ("Library");
    manageButton.setButtonText ("Manage");
    bookmarkButton.setButtonText ("Set Ref");
    unloadAButton.setButtonText ("Unload A");
    unloadBButton.setButtonText ("Unload B");

    // buttonOnColourId is the accent the toolbar look-and-feel draws from: it colours the fill mix
    // and the outline.
    for (auto [button, colour] : { std::pair<juce::TextButton*, juce::Colour> { &generateButton, accentAmber },
             { &loadBButton, accentAmber },
             { &bookmarkButton, accentAmber },
             { &unloadBButton, accentAmber },
             { &loadAButton, accentCyan },
             { &aControlsButton, accentViolet },
             { &manageButton, accentViolet },
             { &analyzeButton, accentGreen },
             { &bControlsButton, accentGreen },
             { &libraryButton, accentGreen },
             { &unloadAButton, accentRed } })
        button->setColour (juce::TextButton::buttonOnColourId, colour);

    loadAButton.setColour (juce::TextButton::buttonColourId, juce::Colour (24, 31, 50));
    aControlsButton.setColour (juce::TextButton::buttonColourId, juce::Colour (18, 41, 54));
    analyzeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (19, 48, 38));
    generateButton.setColour (juce::TextButton::buttonColourId, juce::Colour (48, 37, 19));
}

// Three loops, one per framework attachment type. Each attachment, as it is created, sets its
// control from the parameter.
void BrivolanAudioProcessorEditor::createAttachments()
{
    auto& tree = processor.getParameterTree();

    for (auto [id, box] : { std::pair<const char*, juce::ComboBox*> { "reality_check_mode", &realityModeBox },
             { "trace_focus", &traceBox },
             { "trace_path", &pathBox },
             { "output_mode", &feedBox },
             { "link_pair_slot", &linkPairBox },
             { "link_role", &linkRoleBox },
             { "reference_source", &referenceBox },
             { "measured_source", &measuredBox },
             { "analysis_mode", &analysisModeBox },
             { "generator_type", &stimulusBox },
             { "magnitude_smoothing", &smoothingBox } })
        parameterAttachments.add (Attachment::bind<APVTS::ComboBoxAttachment> (tree, id, *box));

    for (auto [id, slider] : { std::pair<const char*, juce::Slider*> { "generator_frequency", &frequencySlider },
             { "generator_level_db", &levelSlider },
             { "generator_sweep_seconds", &sweepSlider },
             { "analysis_averaging", &averagingSlider } })
        parameterAttachments.add (Attachment::bind<APVTS::SliderAttachment> (tree, id, *slider));

    for (auto [id, toggle] : { std::pair<const char*, juce::Button*> { "freeze", &freezeToggle },
             { "latency_compensation", &latencyCompToggle },
             { "phase_unwrap", &phaseUnwrapToggle },
             { "phase_normalize", &phaseNormalizeToggle },
             { "precision_harmonics", &precisionHarmonicsToggle } })
        parameterAttachments.add (Attachment::bind<APVTS::ButtonAttachment> (tree, id, *toggle));
}

void BrivolanAudioProcessorEditor::hideExtendedControls()
{
    // Hides the extended labels, boxes, sliders and toggles, and the analyze and generate buttons,
    // before the panes are created.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &presetLabel, &presetBox, &realityModeLabel, &realityModeBox, &traceLabel, &traceBox, &pathLabel, &pathBox, &analyzeButton, &generateButton, &detailsToggle, &feedLabel, &feedBox, &linkPairLabel, &linkPairBox, &linkRoleLabel, &linkRoleBox, &referenceLabel, &referenceBox, &measuredLabel, &measuredBox, &analysisModeLabel, &analysisModeBox, &stimulusLabel, &stimulusBox, &smoothingLabel, &smoothingBox, &frequencyLabel, &frequencySlider, &levelLabel, &levelSlider, &sweepLabel, &sweepSlider, &averagingLabel, &averagingSlider, &latencyCompToggle, &phaseUnwrapToggle, &phaseNormalizeToggle, &precisionHarmonicsToggle })
        c->setVisible (false);

    for (auto& button : traceTypeButtons)
        button.setVisible (false);
}

void BrivolanAudioProcessorEditor::createPanes()
{
    // The dashboard is created here; getLastSnapshot relies on it existing.
    dashboard = std::make_unique<TraceReportDashboard> (processor);
    addAndMakeVisible (*dashboard);
    // Their boxes open over the whole window, where its keyboard handling reaches their fields.
    dashboard->showDialogsInside (*this);

    parameterPanel = std::make_unique<HostedParameterPanel> (processor);
    addAndMakeVisible (*parameterPanel);

    libraryView = makeLibraryView();
    // The library view is added hidden, and its dialogs open over the whole editor, like the
    // dashboard's.
    addChildComponent (*libraryView);
    libraryView->showDialogsInside (*this);
}

std::unique_ptr<DiagnosticLibraryComponent> BrivolanAudioProcessorEditor::makeLibraryView()
{
    // The lambdas read the target each time they run, so they follow later loads and unloads. They
    // return empty strings when no target is loaded.
    return std::make_unique<DiagnosticLibraryComponent> ([this]
        { return processor.targets().hasTarget() ? processor.targets().getTargetName() : juce::String(); },
        [this]
        { return processor.targets().hasTarget() ? processor.targets().getTargetMaker() : juce::String(); });
}

//==============================================================================
void BrivolanAudioProcessorEditor::setChoiceParameter (const juce::String& parameterId, int index)
{
    // Only a choice parameter is set. Any other kind, or an unknown ID, leaves the tree unchanged.
    if (dynamic_cast<juce::AudioParameterChoice*> (processor.getParameterTree().getParameter (parameterId)) != nullptr)
        setChoiceIndexNotifyingHost (processor.getParameterTree(), parameterId, index);
}

void BrivolanAudioProcessorEditor::styleComboBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (17, 34, 43));
    box.setColour (juce::ComboBox::textColourId, textPrimary);
    box.setColour (juce::ComboBox::outlineColourId, panelOutline);
    box.setColour (juce::ComboBox::arrowColourId, accentAmber);
}

void BrivolanAudioProcessorEditor::styleLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, textSecondary);
    label.setFont (makeStyledFont (12.0f, "SemiBold"));
}

void BrivolanAudioProcessorEditor::styleSlider (juce::Slider& slider, const juce::String& suffix)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    // Text box on the right, 74 x 22 px, with typing allowed.
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 74, 22);
    slider.setTextValueSuffix (suffix);
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (16, 28, 36));
    slider.setColour (juce::Slider::trackColourId, accentCyan);
    slider.setColour (juce::Slider::thumbColourId, accentAmber);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (17, 34, 43));
    slider.setColour (juce::Slider::textBoxTextColourId, textPrimary);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

void BrivolanAudioProcessorEditor::styleToolbarToggle (juce::TextButton& button, bool active, juce::Colour accent)
{
    // Active buttons get a 30% accent fill and a 92% on-colour. Inactive ones get a dark fill, a
    // 42% on-colour and dimmer text.
    button.setColour (juce::TextButton::buttonColourId, active ? accent.withAlpha (0.30f) : juce::Colour (13, 29, 38));
    button.setColour (juce::TextButton::buttonOnColourId, accent.withAlpha (active ? 0.92f : 0.42f));
    button.setColour (juce::TextButton::textColourOffId, active ? textPrimary : textSecondary.withAlpha (0.92f));
    button.setColour (juce::TextButton::textColourOnId, textPrimary);
}

const TraceReportSnapshot& BrivolanAudioProcessorEditor::getLastSnapshot() const
{
    // Requires the dashboard, so this is valid only after createPanes.
    return dashboard->getSnapshot();
}
