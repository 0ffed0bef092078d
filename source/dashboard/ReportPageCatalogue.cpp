/*
 * Turns fixed per-trace-kind tables of page rows into ReportPage lists, and picks each page's
 * "Read:" caption and chart legend. buildReportPages picks a table by trace kind; pagesFrom copies
 * its rows, using the alternate title for Dynamic EQ and Multiband Comp. The PageDrawing overload
 * of getPageReadText checks cases in a fixed order: a chart with nothing drawn, the saved trace
 * alone, a hidden current trace, then the attack-and-release charts by which curves exist. Only
 * then does it fall back to the two-argument overload. That overload handles summary pages,
 * trace-kind overrides and the shared caption table indexed by chart number minus one.
 */
#include "dashboard/ReportPageCatalogue.h"

#include "drawing/InterfacePalette.h"
#include "report/TraceCatalogue.h"

#include <iterator>

namespace
{
/** One page; `otherTitle` is the Dynamic EQ or Multiband Comp title where it differs. */
struct PageRow
{
    // The test's id; the first row of each table is "summary".
    const char* pageId;
    const char* title;
    // nullptr keeps `title` for both variants of the trace kind.
    const char* otherTitle;
    const char* subtitle;
    // 0 marks the summary page; any other value picks a caption from chartReadTexts and a legend.
    // Numbers are shared across tables (9, 11 and 25 appear for both Limiter and Comp), so
    // captions that must differ by kind are special-cased in getPageReadText.
    int chartNumber;
    const char* description;
};

// Shared by EQ and Dynamic EQ; only the summary and level-dependency rows carry a Dynamic EQ
// title.
constexpr PageRow eqPages[] {
    { "summary", "EQ Trace Summary", "Dynamic EQ Trace Summary", "Chapter-level interpretation", 0, "Combines magnitude, phase, group delay, ringing, level dependency, and residual evidence." },
    { "01_impulse_magnitude_response", "Magnitude Response", nullptr, "What frequencies the target boosts or cuts", 1, "Shows the measured EQ curve derived from an impulse transfer." },
    { "02_impulse_phase_response", "Phase Response", nullptr, "How phase rotates across frequency", 2, "Shows phase rotation after latency alignment." },
    { "03_group_delay", "Group Delay", nullptr, "Where the target delays specific frequencies", 3, "Highlights frequency-dependent delay and phase nonlinearity." },
    { "04_impulse_response_zoom", "Impulse Ringing", nullptr, "How long the target rings after a click", 4, "Shows time-domain ringing around the impulse." },
    { "05_pink_noise_average_spectral_change", "Broadband Tone Change", nullptr, "Average color change under noise", 5, "Checks average spectral change under broadband material." },
    { "06_sweep_magnitude_response", "Sweep Response", nullptr, "Frequency response checked with a sweep", 6, "Checks response from log sine sweep tracking." },
    { "07_level_dependency", "Level Dependency", "Dynamic Band Movement", "Whether the EQ changes with input level", 7, "Compares low-level and high-level sweeps for dynamic EQ behavior." },
    { "08_residual_spectrum", "Residual Spectrum", nullptr, "What remains after aligned subtraction", 8, "Shows residual energy after latency-aligned subtraction." },
};

// Reverb pages draw charts 27 to 33, whose captions and several legends exist only for this kind.
constexpr PageRow reverbPages[] {
    { "summary", "Reverb Trace Summary", nullptr, "Chapter-level interpretation", 0, "Combines impulse decay, noise-burst tail, spectrum, damping, stereo, and repeated-tail consistency." },
    { "01_impulse_response_envelope", "Impulse Response Envelope", nullptr, "RMS envelope plus integrated decay", 27, "Shows the impulse tail as both local RMS and Schroeder-style decay." },
    { "02_decay_curve", "Decay Curve", nullptr, "RT-like integrated tail slope", 28, "Shows the integrated decay curve with the RT-like fit zones." },
    { "03_tail_spectrum_windows", "Tail Spectrum Windows", nullptr, "Early, mid, and late tail color", 29, "Compares the spectral color of early, middle, and late tail windows." },
    { "04_noise_burst_tail_envelope", "Noise-Burst Tail Envelope", nullptr, "How the tail falls after dense input", 30, "Shows decay behavior after a short broadband burst." },
    { "05_band_decay_low_mid_high", "Low / Mid / High Decay", nullptr, "Whether reverb damping changes by band", 31, "Compares low, mid, and high-frequency tail envelopes." },
    { "06_stereo_spread_crossfeed", "Stereo Spread / Crossfeed", nullptr, "Late-field width evidence", 32, "Shows currently available stereo width and correlation evidence." },
    { "07_impulse_train_consistency", "Impulse Train Consistency", nullptr, "Whether repeated impulses produce stable tails", 33, "Overlays repeated impulse tails for accumulation or instability." },
};

// Limiter pages reuse the Comp chart numbers 9, 11 and 25; their page ids are not consecutive, and
// pages appear in row order.
constexpr PageRow limiterPages[] {
    { "summary", "Limiter Trace Summary", nullptr, "Chapter-level interpretation", 0, "Combines ceiling, transient attenuation, pumping, and loudness-step evidence." },
    { "01_static_ceiling_curve", "Static Ceiling Curve", nullptr, "Output peak and level versus hot input", 9, "Shows ceiling-like transfer from the hot stepped sine segment." },
    { "02_click_peak_attenuation", "Click Peak Attenuation", nullptr, "Hard clicks into the limiter", 11, "Shows how sharp peaks pass through or get attenuated." },
    { "03_soft_transient_attenuation", "Soft Transient Attenuation", nullptr, "Rounded transients into the limiter", 13, "Repeats peak handling with softened transient pulses." },
    { "04_low_transient_recovery", "Low Transient Recovery", nullptr, "Loud transient followed by quieter material", 14, "Checks whether limiting recovers into low-level transient material." },
    { "07_pink_burst_pumping", "Hot Pink Pumping", nullptr, "Noise burst limiting and recovery", 25, "Measures GR-like movement through hot pink-noise bursts." },
    { "09_loudness_headroom_steps", "Loudness Headroom Steps", nullptr, "Drive and output crest-factor behavior", 15, "Shows how the output crest factor changes as the limiter is driven hotter." },
};

// Saturation pages draw charts 16 to 22.
constexpr PageRow saturationPages[] {
    { "summary", "Saturation Trace Summary", nullptr, "Chapter-level interpretation", 0, "Combines 1 kHz drive, frequency-dependent transfer, IMD, aliasing, transient, noise, and DC-asymmetry evidence." },
    { "01_1k_drive_curve", "1 kHz Drive Curve", nullptr, "Gain change versus input level", 16, "Shows how the saturation transfer bends as a 1 kHz tone is driven hotter." },
    { "02_frequency_dependent_transfer", "Frequency Transfer", nullptr, "Low, mid, and high tone behavior", 17, "Checks whether saturation gain change depends on frequency and drive." },
    { "03_two_tone_imd", "Two-Tone IMD", nullptr, "Intermodulation stress segment", 18, "Summarizes the captured two-tone intermodulation stress segment." },
    { "04_hf_aliasing", "HF Aliasing Stress", nullptr, "High-frequency drive stress", 19, "Summarizes the high-frequency aliasing stress segment." },
    { "05_transient_shape", "Transient Shape", nullptr, "Peak change through transient material", 20, "Checks whether transient peaks are rounded, boosted, or clipped." },
    { "06_pink_noise_tone_shift", "Pink Noise Tone Shift", nullptr, "Broadband color shift", 21, "Summarizes broadband gain/tone movement under pink-noise drive." },
    { "07_dc_offset_asymmetry", "DC / Asymmetry", nullptr, "Offset-dependent behavior", 22, "Checks whether asymmetric input offsets shift output mean level." },
};

// Used for Comp, for Multiband Comp with its alternate titles, and for any trace kind the switch
// in buildReportPages does not list.
constexpr PageRow compPages[] {
    { "summary", "Comp Trace Summary", "Multiband Comp Trace Summary", "Chapter-level interpretation", 0, "Combines static curve, attack/release, transient handling, pumping, hysteresis, and release-floor evidence." },
    { "01_static_transfer_curve", "Static Transfer Curve", "Aggregate Transfer Curve", "Output level versus input level", 9, "Shows threshold-like point, slope, ratio-like behavior, and makeup-like gain." },
    { "02_attack_release_short_burst", "Attack and Release Response", "Aggregate Attack and Release", "Sudden tone in, then tone cut", 10, "Measures attack-like and release-like timing while guarding silent-off residual interpretation." },
    { "03_peak_leakage_click_train", "Hard Transient Handling", nullptr, "Sharp clicks into the compressor", 11, "Shows how hard transients pass through or get attenuated." },
    { "04_peak_leakage_soft_click_train", "Rounded Transient Handling", nullptr, "1 ms rounded clicks into the compressor", 12, "Repeats transient handling with 1 ms soft clicks." },
    { "06_level_ramp_hysteresis", "Level Ramp and Hysteresis", nullptr, "Whether rising and falling levels behave differently", 24, "Shows ascending vs descending level dependency and hysteresis width." },
    { "07_pink_noise_burst_pumping", "Broadband Pumping", "Cross-Band Pumping", "Noise burst held steady, then cut", 25, "Measures broadband pumping while excluding burst boundaries." },
    { "08_release_floor_burst", "Release Into Low-Level Floor", "Low-Level Recovery", "Loud burst followed by quiet tone", 26, "Checks whether release recovers into a low-level floor reliably." },
};

// The "Read:" caption of charts 1 to 33.
constexpr const char* chartReadTexts[] {
    "Read: horizontal is frequency, vertical is level change. Flat near 0 dB means little tone change; peaks and dips are the audible candidates.", // 1
    "Read: horizontal is frequency, vertical is phase rotation. This matters when timing changes even if the tone curve looks similar.", // 2
    "Read: horizontal is frequency, vertical is extra delay. Small bumps are usually context; large narrow peaks can imply time smear.", // 3
    "Read: this is a click response over time. A compact spike is clean; ringing after the spike means the target keeps resonating.", // 4
    "Read: horizontal is frequency, vertical is level change. Flat near 0 dB means little tone change; peaks and dips are the audible candidates.", // 5
    "Read: horizontal is frequency, vertical is level change. Flat near 0 dB means little tone change; peaks and dips are the audible candidates.", // 6
    "Read: this compares quiet and loud sweeps. Movement away from 0 dB means the EQ changes its tone with input level.", // 7
    "Read: residual is what remains after subtracting the aligned reference. Use it as a color warning, not a standalone audio score.", // 8
    "Read: horizontal is input level, vertical is output level. The grey diagonal is no compression; flattening below it is compression.", // 9
    "Read: cyan is the gain reduction after the tone starts (attack), green after it stops (release); the marks show where each reaches 63% and 90%.", // 10
    "Read: hard clicks are near-instant transients. Horizontal is click level; vertical is peak level change. More negative amber means extra transient reduction.", // 11
    "Read: rounded clicks have a 1 ms fade, closer to softened drum or consonant attacks. Compare with hard clicks to see if edge sharpness matters.", // 12
    "Read: softened limiter transients avoid the needle-click edge. Compare with hard clicks to see whether the limiter reacts to shape or only peak height.", // 13
    "Read: a hot transient is followed by quieter transient material. Slow return means low-level detail stays held down after the limiter fires.", // 14
    "Read: drive steps show how the output crest factor moves as the limiter runs out of headroom.", // 15
    "Read: horizontal is input RMS level, vertical is gain change. Downward bend at hotter levels is the basic saturation curve.", // 16
    "Read: this summarizes low, mid, and high-frequency drive captures. Frequency-dependent movement means the saturation color changes by band.", // 17
    "Read: the two-tone segment stresses intermodulation. Treat the RMS change here as a captured diagnostic summary until deeper spectral bins are available.", // 18
    "Read: high-frequency drive stresses aliasing and foldback-prone behavior. Peak level is shown as a coarse capture check.", // 19
    "Read: compare input and output transient peaks. Large peak movement suggests clipping, rounding, or transient emphasis.", // 20
    "Read: pink noise checks broadband color shift under saturation, separate from single-tone behavior.", // 21
    "Read: DC offset rows check whether positive and negative input bias produce different output means.", // 22
    "Read: each loud section holds compression longer than the short burst. A slow return after each section means sustained material stays clamped.", // 23
    "Read: cyan is the rising level ramp, amber the falling one. If they separate, the compressor remembers where the level came from.", // 24
    "Read: the shaded band marks the steady broadband noise. Small zigzags are measurement texture; larger movement means audible pumping is more likely.", // 25
    "Read: green is the gain reduction after a loud burst gives way to quiet material. Its return shows whether the compressor lets low-level sound back up.", // 26
    "Read: RMS envelope shows local tail level; integrated decay shows the RT-like energy slope.", // 27
    "Read: the integrated (Schroeder) decay of the impulse tail; the -5 dB, RT20 and RT30 lines mark the levels its RT-like slope is read between.", // 28
    "Read: early, mid, and late windows show how the tail color changes over time.", // 29
    "Read: this is the tail after a short broadband burst. The curve shows how quickly ambience falls back after dense input.", // 30
    "Read: low, mid, and high envelopes compare damping. Faster high-frequency falloff suggests stronger HF damping.", // 31
    "Read: this uses currently available stereo metrics. Full L/R impulse crossfeed needs stereo time-capture.", // 32
    "Read: repeated impulse tails are overlaid. Large shape differences suggest buildup, modulation, or unstable recovery.", // 33
};

// Keeps one caption for each chart 1 to 33, so chartReadTexts[chart - 1] stays in bounds after
// getPageReadText's range check; a new chart number needs a caption here as well.
static_assert (std::size (chartReadTexts) == 33);

// Taking the array by reference gives its row count `n` at compile time, so the vector is reserved
// exactly once.
template <size_t n>
std::vector<ReportPage> pagesFrom (const PageRow (&rows)[n], bool useOtherTitles)
{
    std::vector<ReportPage> pages;
    pages.reserve (n);

    for (const auto& row : rows)
        pages.push_back ({ row.pageId, useOtherTitles && row.otherTitle != nullptr ? row.otherTitle : row.title, row.subtitle, row.chartNumber, row.description });

    return pages;
}

// Summary captions treat EQ and Dynamic EQ alike, matching their shared page table.
bool isEqPageKind (int traceKind)
{
    return traceKind == traceFocusEq || traceKind == traceFocusDynamicEq;
}
} // namespace

// Defined here with external linkage so other code can compare a page's subtitle against it.
const char* const bandBurstPumpingSubtitle = "Band-limited tone bursts held steady, then cut";

std::vector<ReportPage> buildReportPages (int traceKind, bool bandBursts)
{
    switch (traceKind)
    {
        case traceFocusEq:
        // The alternate-title flag is set only for Dynamic EQ, so plain EQ always gets the first
        // titles.
        case traceFocusDynamicEq: return pagesFrom (eqPages, traceKind == traceFocusDynamicEq);
        case traceFocusReverb: return pagesFrom (reverbPages, false);
        case traceFocusLimiter: return pagesFrom (limiterPages, false);
        case traceFocusSaturation: return pagesFrom (saturationPages, false);
        default: break;
    }

    // Every other kind, including unknown values, gets the Comp table, with alternate titles only
    // for Multiband Comp. The loop below then replaces the subtitle of just the chart 25 page, and
    // only when both `bandBursts` is set and the kind is Multiband Comp; for any other kind the
    // flag is ignored.
    auto pages = pagesFrom (compPages, traceKind == traceFocusMultibandComp);

    // The page names the probe its chart draws.
    for (auto& page : pages)
        if (page.chartNumber == 25 && bandBursts && traceKind == traceFocusMultibandComp)
            page.subtitle = bandBurstPumpingSubtitle;

    return pages;
}

ReportPage pageAt (const std::vector<ReportPage>& pages, int index)
{
    // An index that is negative or past the end gives a default ReportPage (chart 0, empty
    // strings), which getPageReadText then captions as a summary page.
    if (index < 0 || index >= (int) pages.size())
        return {};

    return pages[(size_t) index];
}

juce::String getPageReadText (const ReportPage& page, int traceKind)
{
    const auto chart = page.chartNumber;

    // Summary pages get a caption for the trace kind as a whole; an empty page from pageAt also
    // lands here.
    if (chart == 0)
    {
        if (traceKind == traceFocusReverb)
            return "Read: each page isolates one reverb behavior; decay length, tail shape, damping, and consistency are separate clues.";

        if (isEqPageKind (traceKind))
            return "Read: each page isolates one EQ behavior; use the summary as a map, not a final verdict.";

        if (traceKind == traceFocusLimiter)
            return "Read: each page isolates one limiter behavior; ceiling, transient control, recovery, and loudness steps are separate clues.";

        if (traceKind == traceFocusSaturation)
            return "Read: each page isolates one saturation behavior; drive curve, band color, intermodulation, and asymmetry are separate clues.";

        // Comp, Multiband Comp and any unlisted kind share the compressor summary caption.
        return "Read: each page isolates one compressor behavior; timing, transients, pumping, and level memory are separate clues.";
    }

    // A chart number outside 1..33 falls back to the page's own description rather than indexing
    // past the table.
    if (chart < 1 || chart > (int) std::size (chartReadTexts))
        return page.description;

    // The same pages read differently where another trace type draws them another way.
    // A Multiband Comp's bands pump under band-limited tone bursts, not under the noise.
    if (chart == 25 && traceKind == traceFocusMultibandComp)
        return "Read: each bar is one band's gain movement while its band-limited tone burst holds steady; a tall bar means that band pumps audibly.";

    // These overrides must stay before the table lookup below, since charts 9 and 25 are shared
    // with Comp pages whose table captions name other colours and marks.
    if (chart == 9 && traceKind == traceFocusLimiter)
        return "Read: horizontal is input level, vertical is output level: amber is each step's output RMS, green its output peak. The grey diagonal is no limiting; peaks that stop rising show the ceiling.";

    if (chart == 25 && traceKind == traceFocusLimiter)
        return "Read: gain reduction through the hot pink-noise segment; the shaded band marks its hottest burst. Movement while the noise holds steady means the limiter pumps on dense material.";

    // Chart numbers start at 1, so chart 10 reads chartReadTexts[9].
    return chartReadTexts[chart - 1];
}

namespace
{
/**
    The "Read:" line of a chart whose curves the current trace does not draw (it is hidden, or
    the saved trace stands alone): what its axes show, naming no colour or mark of the live chart.
*/
const char* neutralReadText (int chart, int traceKind, bool savedDrawn)
{
    // nullptr for any chart without a neutral line; the caller then falls through to its other
    // captions.
    switch (chart)
    {
        case 9: return "Read: horizontal is input level, vertical is output level; a curve that flattens as the input rises is compressing.";
        case 11: return "Read: hard clicks are near-instant transients. Horizontal is click level; vertical is peak level change.";
        case 24: return "Read: output against input level on a rising and a falling ramp. If they separate, the compressor remembers where the level came from.";
        case 25:
            // Checked before the Multiband Comp case, so the limiter caption holds whatever
            // `savedDrawn` is.
            if (traceKind == traceFocusLimiter)
                return "Read: gain reduction through the hot pink-noise segment. Movement while the noise holds steady means the limiter pumps on dense material.";

            // A Multiband Comp's page is its bands' bars, measured under band-limited tone bursts;
            // a saved trace drawn alone draws its noise burst's curve instead.
            if (traceKind == traceFocusMultibandComp && ! savedDrawn)
                return "Read: gain movement by band while each band-limited tone burst holds steady; a band that moves more pumps more audibly.";

            // The noise-burst caption covers Comp, any unlisted kind, and a Multiband Comp whose
            // saved trace is drawn alone.
            return "Read: gain reduction around a broadband noise burst. Small zigzags are measurement texture; larger movement means audible pumping is more likely.";
        case 26: return "Read: gain reduction after a loud burst gives way to quiet material. Its return shows whether the compressor lets low-level sound back up.";
        case 28: return "Read: the integrated (Schroeder) decay of the impulse tail; the steeper it falls, the shorter the tail.";
        // Charts not listed keep their ordinary captions even with the current trace hidden.
        default: return nullptr;
    }
}

/** The "Read:" line of a chart that draws no trace at all (the current one hidden or pending, no saved one shown): what it will show. */
const char* emptyChartReadText (int chart)
{
    // Only charts 10 and 27 have a placeholder line; every other empty chart falls through to its
    // neutral or ordinary caption.
    switch (chart)
    {
        case 10: return "Read: no trace is drawn here; the chart shows how the gain reduction moves after a tone burst starts and after it stops.";
        case 27: return "Read: no trace is drawn here; the chart shows the impulse tail's local level and its integrated energy decay.";
        default: return nullptr;
    }
}

/** The short-burst chart's line under the saved trace alone: the responses that trace draws, without the live chart's colours. */
juce::String savedResponseReadText (const PageDrawing& drawing)
{
    // Every branch appends this suffix, because the caller only reaches this function with a saved
    // trace drawn on chart 10.
    const juce::String dashed (" Dashed curves are the saved trace.");

    // The four branches cover each combination of the two response flags; crossing marks are not
    // mentioned because the saved trace's line names no marks.
    if (drawing.attackResponse && drawing.releaseResponse)
        return "Read: gain reduction after the tone starts (attack) and after it stops (release)." + dashed;

    if (drawing.attackResponse)
        return "Read: gain reduction after the tone starts (attack); the saved trace has no release response to draw." + dashed;

    if (drawing.releaseResponse)
        return "Read: gain reduction after the tone stops (release); the saved trace has no attack response to draw." + dashed;

    return "Read: the saved trace has no attack or release response to draw on this chart." + dashed;
}

/** The attack-and-release charts' lines by the response curves they draw; the measured gain reduction in amber without any. */
juce::String responseReadText (int chart, const PageDrawing& drawing)
{
    // chartReadTexts[25] is chart 26's caption, which names the green release curve, so it is used
    // only when a release response is drawn; the attack flag and crossing marks play no part on
    // this chart.
    if (chart == 26)
        return drawing.releaseResponse ? chartReadTexts[25] : "Read: amber is the measured gain reduction around the loud burst; no release response could be drawn from it, so it has no 63% or 90% marks.";

    // The 63% and 90% marks are drawn only where a crossing was timed reliably.
    const juce::String unmarked (" No 63% or 90% time was reliable enough to mark.");

    // chartReadTexts[9] is chart 10's caption, which names the 63% and 90% marks, so it is used
    // only when those marks are drawn; otherwise the same sentence is rebuilt without them.
    if (drawing.attackResponse && drawing.releaseResponse)
        return drawing.crossingMarks ? juce::String (chartReadTexts[9]) : "Read: cyan is the gain reduction after the tone starts (attack), green after it stops (release)." + unmarked;

    // The ternary's branches are both juce::String so the sentence can be joined with either tail.
    if (drawing.attackResponse)
        return "Read: cyan is the gain reduction after the tone starts (attack); no release response could be drawn." + (drawing.crossingMarks ? juce::String (" The marks show where it reaches 63% and 90%.") : unmarked);

    if (drawing.releaseResponse)
        return "Read: green is the gain reduction after the tone stops (release); no attack response could be drawn." + (drawing.crossingMarks ? juce::String (" The marks show where it reaches 63% and 90%.") : unmarked);

    // With neither response, only the raw amber gain-reduction curve remains to describe.
    return "Read: amber is the measured gain reduction around the burst; no attack or release response could be drawn from it, so it has no 63% or 90% marks.";
}
} // namespace

juce::String getPageReadText (const ReportPage& page, int traceKind, const PageDrawing& drawing)
{
    const auto chart = page.chartNumber;

    // Nothing drawn at all: charts 10 and 27 get a placeholder line, and every other chart falls
    // through to the checks below.
    if (! drawing.current && ! drawing.saved)
        if (const auto* empty = emptyChartReadText (chart))
            return empty;

    // By this point chart 10 is reached only with the saved trace drawn, since the empty case
    // above already caught it otherwise.
    if (! drawing.current && chart == 10)
        return savedResponseReadText (drawing);

    // Current trace hidden: the neutral line when the chart has one, plus the dashed-curve note
    // when the saved trace is drawn. Charts without a neutral line fall through to the captions
    // below.
    if (! drawing.current)
        if (const auto* neutral = neutralReadText (chart, traceKind, drawing.saved))
            return juce::String (neutral) + (drawing.saved ? " Dashed curves are the saved trace." : "");

    // The current trace is drawn, or the chart has no neutral line: the attack-and-release charts
    // name only the curves and marks that actually appear.
    if (chart == 10 || chart == 26)
        return responseReadText (chart, drawing);

    // Every remaining case uses the drawing-independent caption, including its trace-kind
    // overrides.
    return getPageReadText (page, traceKind);
}

std::vector<LegendEntry> getPageLegendEntries (int chartNumber)
{
    // Only charts 17, 22, 27, 29, 31, 32 and 33 have a legend; entries list the series name and
    // the colour its curve is drawn in.
    switch (chartNumber)
    {
        case 17: return { { "100 Hz", accentCyan }, { "1 kHz", accentViolet }, { "8 kHz", accentAmber } };
        case 22: return { { "Input mean", accentCyan }, { "Output mean", accentViolet } };
        case 27: return { { "RMS envelope", accentCyan }, { "Schroeder decay", accentAmber } };
        case 29: return { { "Early 20-120 ms", accentCyan }, { "Mid 120-600 ms", accentGreen }, { "Late 600-2000 ms", accentViolet } };
        case 31: return { { "Low 125 Hz", accentCyan }, { "Mid 1 kHz", accentGreen }, { "High 8 kHz", accentAmber } };
        case 32: return { { "Left output", accentCyan }, { "Right output", accentViolet } };
        case 33: return { { "0.5 s impulse", accentCyan }, { "3.0 s impulse", accentGreen }, { "5.5 s impulse", accentAmber }, { "8.0 s impulse", accentViolet } };
        default: return {};
    }
}
