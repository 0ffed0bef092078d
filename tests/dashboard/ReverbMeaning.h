#pragma once

// The reverb pages' verdicts held to what they draw: a band's decay, the damping its ratio
// decides and the echoes of a noise-burst tail, each computed here from the drawn envelopes.

#include "PageMeaning.h"

#include <array>
#include <cmath>
#include <regex>

namespace dashboard_test
{
/**
    The decay a drawn band envelope gives: its points' energies summed backward from its end,
    fitted from -5 to -30 dB below the sum at its peak (drawnDecaySlopeMs: through the steps'
    tops of an echo train's). NaN where the band does not decay
    through that range inside the window: its last 100 ms lie on average less than 10 dB below
    its mean over 100 ms around where the sum falls past -30 dB (the energy past the window
    would lift the sum there), or the decay lasts less than
    16 cycles of the octave's width (its band-pass's own ringing, not the target's).
*/
inline double drawnBandDecayMs (const std::vector<float>& times, const std::vector<float>& levels, double centreHz)
{
    const auto n = std::min (times.size(), levels.size());
    auto peak = n;

    for (size_t i = 0; i < n; ++i)
        if (std::isfinite (levels[i]) && (peak == n || levels[i] > levels[peak]))
            peak = i;

    if (peak + 1 >= n)
        return std::nan ("");

    const auto top = (double) levels[peak];
    const auto energyOf = [top] (float level)
    { return std::isfinite (level) ? std::pow (10.0, ((double) level - top) / 10.0) : 0.0; };

    std::vector<double> remaining (n - peak);
    double sum = 0.0;

    for (auto i = n; i-- > peak;)
        remaining[i - peak] = sum += energyOf (levels[i]);

    // Where the sum falls past -30 dB the fit ends; the envelope's end lies 10 dB below its level there.
    auto fitEnd = peak;

    while (fitEnd < n && 10.0 * std::log10 (std::max (remaining[fitEnd - peak], 1.0e-30) / remaining.front()) >= -30.0)
        ++fitEnd;

    if (fitEnd >= n)
        return std::nan ("");

    const auto meanDb = [&] (double from, double to)
    {
        double energy = 0.0;
        int points = 0;

        for (auto i = peak; i < n; ++i)
            if (times[i] >= from && times[i] <= to)
                energy += energyOf (levels[i]), ++points;

        return 10.0 * std::log10 (std::max (energy / std::max (points, 1), 1.0e-30));
    };

    if (meanDb (times[n - 1] - 0.1, times[n - 1]) > meanDb (times[fitEnd] - 0.05, times[fitEnd] + 0.05) - 10.0)
        return std::nan ("");

    // Fitted as the integrated decay is: through the steps' tops where an echo train makes steps.
    std::vector<float> sumTimes, sumDb;

    for (auto i = peak; i < n; ++i)
        sumTimes.push_back (times[i]), sumDb.push_back ((float) (10.0 * std::log10 (std::max (remaining[i - peak], 1.0e-30) / remaining.front())));

    const auto decayMs = drawnDecaySlopeMs (sumTimes, sumDb, 0, -30.0f);
    const auto octaveWidthHz = centreHz * (std::sqrt (2.0) - std::sqrt (0.5));
    return decayMs >= 16000.0 / octaveWidthHz ? decayMs : std::nan ("");
}

/** The drawn decay of each band of a report's "band_decay": low, mid, high. */
inline std::array<double, 3> drawnBandDecays (const juce::var& report)
{
    const auto section = getMeasuredSection (report, "band_decay");
    std::array<double, 3> decays {};

    const double centresHz[] { 125.0, 1000.0, 8000.0 };

    for (int band = 0; band < 3; ++band)
        decays[(size_t) band] = drawnBandDecayMs (readFloatArray (section.getProperty ("band_" + juce::String (band) + "_time_sec", juce::var())),
            readFloatArray (section.getProperty ("band_" + juce::String (band) + "_envelope_db", juce::var())),
            centresHz[band]);

    return decays;
}

/**
    The band-decay page: each band's time is the decay its drawn envelope gives, "--" where
    that envelope gives none, and the high/mid ratio is the ratio of the drawn decays.
*/
inline std::vector<std::string> bandDecayVerdictProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    // The current trace's sentence or, with it hidden, the saved trace's after its name.
    const auto sentence = page.sentence.fromFirstOccurrenceOf (": ", false, false);

    if (page.chartNumber != 31 || ! sentence.startsWith ("low "))
        return problems;

    const auto drawn = drawnBandDecays (page.sentenceReport);
    const char* names[] { "low", "mid", "high" };

    for (size_t band = 0; band < 3; ++band)
    {
        const auto said = sentence.fromFirstOccurrenceOf (juce::String (names[band]) + " ", false, false).upToFirstOccurrenceOf (",", false, false).upToFirstOccurrenceOf (";", false, false);
        const auto figures = said.startsWith ("does not decay") ? std::vector<WrittenNumber>() : writtenNumbers (said);

        if (figures.empty() != ! std::isfinite (drawn[band]))
            problems.push_back (("the sentence gives the " + juce::String (names[band]) + " band " + said + " where its drawn envelope "
                                 + (std::isfinite (drawn[band]) ? "decays 60 dB in " + juce::String (drawn[band], 0) + " ms by its integrated energy" : juce::String ("does not decay through -5 to -30 dB inside the window"))
                                 + ": " + page.sentence)
                                    .toStdString());
        else if (! figures.empty())
        {
            const auto ms = figures.front().unit == "s" ? figures.front().value * 1000.0 : figures.front().value;

            if (! (std::abs (ms - drawn[band]) <= 0.01 * drawn[band] + roundingOf (figures.front()) * (figures.front().unit == "s" ? 1000.0 : 1.0)))
                problems.push_back (("the sentence gives the " + juce::String (names[band]) + " band " + said + " where its drawn envelope's integrated energy falls 60 dB in " + juce::String (drawn[band], 0) + " ms: " + page.sentence).toStdString());
        }
    }

    // The ratio closes the sentence, its full stop right after its last digit.
    const auto ratioText = sentence.fromFirstOccurrenceOf ("high/mid ratio ", false, false).trimCharactersAtEnd (".");
    const auto ratio = ratioText.isEmpty() ? std::nan ("") : ratioText.getDoubleValue();
    const auto drawnRatio = drawn[2] / drawn[1];

    if (std::isfinite (ratio) != std::isfinite (drawnRatio) || (std::isfinite (ratio) && std::abs (ratio - drawnRatio) > 0.011 * drawnRatio + 0.005))
        problems.push_back (("the sentence gives " + (std::isfinite (ratio) ? "a high/mid ratio " + ratioText : juce::String ("no high/mid ratio")) + " where the drawn decays give "
                             + (std::isfinite (drawnRatio) ? juce::String (drawnRatio, 2) : juce::String ("none"))
                             + ": " + page.sentence)
                                .toStdString());

    return problems;
}

/**
    The damping card's words are those of the drawn decays' high/mid ratio: "much faster" below
    0.65, "somewhat faster" below 0.9, "relatively similar" from there; no card without a ratio.
*/
inline std::vector<std::string> dampingCardProblems (const juce::var& report)
{
    std::vector<std::string> problems;
    const auto drawn = drawnBandDecays (report);
    const auto ratio = drawn[2] / drawn[1];
    juce::String detail;

    if (const auto* cards = report["summary_cards"].getArray())
        for (const auto& card : *cards)
            if (card["tag"].toString() == "reverb_hf_damping")
                detail = card["detail"].toString();

    const auto expected = ! std::isfinite (ratio) ? juce::String()
                          : ratio < 0.65          ? juce::String ("High frequencies decay much faster than the mid band, suggesting clear damping.")
                          : ratio < 0.9           ? juce::String ("High frequencies decay somewhat faster than the mid band.")
                                                  : juce::String ("High and mid-band decay times are relatively similar.");

    if (detail != expected)
        problems.push_back (("the damping card reads " + (detail.isEmpty() ? juce::String ("nothing") : detail.quoted()) + " where the drawn band decays give a high/mid ratio of "
                             + (std::isfinite (ratio) ? juce::String (ratio, 2) : juce::String ("none")))
                                .toStdString());

    return problems;
}

/**
    Whether a drawn tail holds an echo after `fromSeconds`: a stretch of at least 20 ms lying
    6 dB or more above `levelDb`. Ripple on a diffuse tail comes back a few dB for a few
    milliseconds; a repeat of the burst stays up for its length.
*/
inline bool drawnEchoAbove (const std::vector<float>& times, const std::vector<float>& levels, double fromSeconds, double levelDb)
{
    auto risenAt = std::nan ("");

    for (size_t i = 0; i < std::min (times.size(), levels.size()); ++i)
    {
        if (! (times[i] > fromSeconds && std::isfinite (levels[i]) && levels[i] >= levelDb + 6.0))
            risenAt = std::nan ("");
        else if (! std::isfinite (risenAt))
            risenAt = times[i];
        else if (times[i] - risenAt >= 0.02 - 1.0e-4)
            return true;
    }

    return false;
}

/**
    The noise-burst page: "later echoes rise above L again", and "first" before a tail time,
    exactly where the drawn tail holds an echo after its first fall through that level.
*/
inline std::vector<std::string> echoVerdictProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (page.chartNumber != 30)
        return problems;

    const auto [times, levels] = drawnNoiseBurstTail (page);
    const auto n = std::min (times.size(), levels.size());
    auto peakAt = n;

    for (size_t i = 0; i < n; ++i)
        if (std::isfinite (levels[i]) && (peakAt == n || levels[i] > levels[peakAt]))
            peakAt = i;

    if (peakAt == n)
        return problems;

    const auto text = page.sentence.toStdString();
    juce::String echoLevel;

    for (std::sregex_iterator it (text.begin(), text.end(), tailTimeClause()), end; it != end; ++it)
    {
        const auto level = levels[peakAt] + std::stod ((*it)[3].str());
        auto firstFall = std::nan ("");

        for (auto i = peakAt; i < n && ! std::isfinite (firstFall); ++i)
            if (levels[i] <= level)
                firstFall = times[i];

        const auto echo = std::isfinite (firstFall) && drawnEchoAbove (times, levels, firstFall, level);

        if (echo != (*it)[1].matched)
            problems.push_back (("the sentence " + juce::String (echo ? "calls" : "does not call") + " the fall through " + juce::String ((*it)[3].str()) + " dB the first where the drawn tail " + (echo ? "holds" : "holds no")
                                 + " echo 6 dB above it for 20 ms after it: " + page.sentence)
                                    .toStdString());

        if (echo && echoLevel.isEmpty())
            echoLevel = juce::String ((*it)[3].str()) + " dB";
    }

    const auto said = page.sentence.fromFirstOccurrenceOf ("later echoes rise above ", false, false).upToFirstOccurrenceOf (" again", false, false);

    if (said != echoLevel)
        problems.push_back (("the sentence says " + (said.isEmpty() ? juce::String ("no later echoes rise") : "later echoes rise above " + said) + " where the drawn tail "
                             + (echoLevel.isEmpty() ? juce::String ("holds no echo 6 dB above a level it fell through for 20 ms") : "holds one above " + echoLevel)
                             + ": " + page.sentence)
                                .toStdString());

    return problems;
}

/**
    The decay the report quotes (page 1's RT-like decay, the decay card) is the drawn integrated
    decay's: -60 dB over its slope from -5 dB to the fit's floor (-35 dB for the RT30-based
    figure, -25 dB for the RT20-based one), within 5 %. A figure of another kind fails, however
    its words name it.
*/
inline std::vector<std::string> decayAgreementProblems (const ShownPage& page)
{
    std::vector<std::string> problems;
    const auto& report = page.sentenceReport;
    const auto impulse = getMeasuredSection (report, "impulse");

    if (! impulse.isObject())
        return problems;

    const auto floorDb = impulse["rt60_estimated_from_rt30_ms"].isVoid() ? -25.0f : -35.0f;
    const auto drawn = integratedDecayMs (report, floorDb);
    const auto check = [&] (const juce::String& what, double ms)
    {
        if (! (std::abs (ms - drawn) <= 0.05 * drawn))
            problems.push_back (("the " + what + " quotes a decay of " + juce::String (ms, 0) + " ms where the drawn integrated decay falls 60 dB in "
                                 + (std::isfinite (drawn) ? juce::String (drawn, 0) + " ms" : juce::String ("no time it can be fitted over"))
                                 + " at its slope from -5 to " + juce::String ((int) floorDb) + " dB")
                                    .toStdString());
    };

    if (page.chartNumber == 27)
        if (const auto figure = numberAfter (page.sentence.upToFirstOccurrenceOf ("pre-delay", false, false), "decay is about "); figure.has_value())
            check ("sentence (" + page.sentence + ")", figure->unit == "s" ? figure->value * 1000.0 : figure->value);

    if (page.chartNumber == 0 || page.chartNumber == 27 || page.chartNumber == 28)
        if (const auto* cards = report["summary_cards"].getArray())
            for (const auto& card : *cards)
                if (card["title"].toString() == "Decay")
                    if (const auto figure = numberAfter (card["detail"].toString(), "around "); figure.has_value())
                        check ("decay card (" + card["detail"].toString() + ")", figure->value);

    return problems;
}

/**
    Page 1's pre-delay is where its drawn envelope's field begins: within 15 ms after it the
    envelope comes within 20 dB of its largest level after the direct sound's first 5 ms. An
    envelope that never sees the direct sound lies on its floor until the first reflection while
    the sentence says the response began at once.
*/
inline std::vector<std::string> preDelayEnvelopeProblems (const ShownPage& page)
{
    std::vector<std::string> problems;
    const auto figure = numberAfter (page.sentence, "pre-delay-like response ");

    if (page.chartNumber != 27 || ! figure.has_value())
        return problems;

    const auto impulse = getMeasuredSection (page.sentenceReport, "impulse");
    const auto times = readFloatArray (impulse["curve_time_sec"]);
    const auto levels = readFloatArray (impulse["rms_envelope_db"]);
    const auto preDelay = figure->unit == "s" ? figure->value : figure->value / 1000.0;
    auto field = -1.0e9;

    for (size_t i = 0; i < std::min (times.size(), levels.size()); ++i)
        if (times[i] >= 0.005f && std::isfinite (levels[i]))
            field = std::max (field, (double) levels[i]);

    auto begun = false;

    for (size_t i = 0; i < std::min (times.size(), levels.size()); ++i)
        begun = begun || (times[i] >= preDelay - 0.005 && times[i] <= preDelay + 0.015 && levels[i] >= field - 20.0);

    if (! begun)
        problems.push_back (("the sentence's pre-delay-like response " + figure->text + " where the drawn envelope stays more than 20 dB under its field's top until 15 ms later: " + page.sentence).toStdString());

    return problems;
}

/** Where the reverb program's impulse plays, and the direct sound's length after it: what no late-tail figure may hold. */
constexpr double programImpulseSeconds = 0.5, directSoundSeconds = 0.0005;

/**
    The stereo page: the drawn waveforms begin after the impulse's direct sound (the late tail,
    as the page names it), and the width and correlation it quotes are those of the drawn left
    and right samples (one every 2 ms) within 0.15: a dry impulse shared by both channels would
    read near 1 and 0.
*/
inline std::vector<std::string> stereoTailProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (page.chartNumber != 32)
        return problems;

    const auto section = getMeasuredSection (page.sentenceReport, "stereo");
    const auto times = readFloatArray (section["time_sec"]);
    const auto left = readFloatArray (section["left_waveform"]);
    const auto right = readFloatArray (section["right_waveform"]);
    const auto n = std::min ({ times.size(), left.size(), right.size() });

    if (n < 2)
        return problems;

    if (times.front() < programImpulseSeconds + directSoundSeconds - 1.0e-6)
        problems.push_back (("the late tail's chart is drawn from " + juce::String (times.front(), 4) + " s, before the impulse's direct sound ends at " + juce::String (programImpulseSeconds + directSoundSeconds, 4) + " s: " + page.sentence).toStdString());

    double ll = 0.0, rr = 0.0, lr = 0.0, mid = 0.0, side = 0.0;

    for (size_t i = 0; i < n; ++i)
    {
        const double l = left[i], r = right[i];
        ll += l * l, rr += r * r, lr += l * r;
        mid += 0.25 * (l + r) * (l + r), side += 0.25 * (l - r) * (l - r);
    }

    const auto drawnCorrelation = lr / std::sqrt (std::max (ll * rr, 1.0e-30));
    const auto drawnWidth = std::sqrt (side / std::max (mid, 1.0e-30));

    for (const auto& [lead, drawn] : { std::pair { "width ", drawnWidth }, std::pair { "correlation ", drawnCorrelation } })
        if (const auto figure = numberAfter (page.sentence, lead); figure.has_value() && ! (std::abs (figure->value - drawn) <= 0.15))
            problems.push_back (("the sentence gives a " + juce::String (lead).trim() + " of " + figure->text + " where the drawn channels give " + juce::String (drawn, 2) + ": " + page.sentence).toStdString());

    return problems;
}

/** The mean of a drawn spectrum's points within half an octave of `centreHz`; NaN without any. */
inline double octaveMeanDb (const std::vector<float>& frequencies, const std::vector<float>& levels, double centreHz)
{
    double sum = 0.0;
    int count = 0;

    for (size_t i = 0; i < std::min (frequencies.size(), levels.size()); ++i)
        if (std::abs (std::log2 ((double) frequencies[i] / centreHz)) <= 0.5 && std::isfinite (levels[i]))
            sum += levels[i], ++count;

    return count > 0 ? sum / count : std::nan ("");
}

/**
    The tail-spectrum page against the band-decay page: where the drawn band decays say the highs
    die faster (a high/mid ratio below 0.9), a later window's 8 kHz octave, against its own 1 kHz
    octave, lies no more than 3 dB above the early window's. A later window brighter than the early
    one is folded energy: samples taken too sparsely for its highs.
*/
inline std::vector<std::string> tailSpectrumProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (page.chartNumber != 29)
        return problems;

    const auto decays = drawnBandDecays (page.drawnReport);
    const auto ratio = decays[2] / decays[1];

    if (! (ratio < 0.9))
        return problems;

    const auto impulse = getMeasuredSection (page.drawnReport, "impulse");
    const auto tilt = [&impulse] (const char* window)
    {
        const auto frequencies = readFloatArray (impulse[juce::Identifier (juce::String (window) + "_frequency_hz")]);
        const auto levels = readFloatArray (impulse[juce::Identifier (juce::String (window) + "_relative_db")]);
        return octaveMeanDb (frequencies, levels, 8000.0) - octaveMeanDb (frequencies, levels, 1000.0);
    };

    const auto early = tilt ("early");

    for (const auto* later : { "mid", "late" })
        if (const auto laterTilt = tilt (later); std::isfinite (early) && std::isfinite (laterTilt) && laterTilt > early + 3.0)
            problems.push_back (("the " + juce::String (later) + " window's 8 kHz octave lies " + juce::String (laterTilt, 1) + " dB from its 1 kHz octave, the early window's " + juce::String (early, 1)
                                 + " dB, where the drawn band decays say the highs die faster (high/mid " + juce::String (ratio, 2) + ")")
                                    .toStdString());

    return problems;
}

/**
    The impulse-train page: tail peaks alike to 0.005 dB under tails whose loud parts the drawn
    envelopes show differ (by more than 1.5 dB anywhere within 10 dB of their tops in their first
    second) are the peak of what every impulse passes alike, its direct sound, not of the tails.
*/
inline std::vector<std::string> trainPeakProblems (const ShownPage& page)
{
    std::vector<std::string> problems;

    if (page.chartNumber != 33)
        return problems;

    const auto section = getMeasuredSection (page.sentenceReport, "impulse_train");
    const auto peaks = readFloatArray (section["tail_peak_dbfs"]);

    if (peaks.size() < 2 || *std::max_element (peaks.begin(), peaks.end()) - *std::min_element (peaks.begin(), peaks.end()) > 0.005f)
        return problems;

    const auto first = readFloatArray (section["event_0_envelope_db"]);
    auto widest = 0.0;

    for (int event = 1; event < (int) peaks.size(); ++event)
    {
        const auto times = readFloatArray (section[juce::Identifier ("event_" + juce::String (event) + "_time_sec")]);
        const auto levels = readFloatArray (section[juce::Identifier ("event_" + juce::String (event) + "_envelope_db")]);

        for (size_t i = 0; i < std::min (std::min (times.size(), levels.size()), first.size()); ++i)
            if (times[i] <= 1.0f && std::isfinite (levels[i]) && std::isfinite (first[i]) && std::max (levels[i], first[i]) > -10.0f)
                widest = std::max (widest, (double) std::abs (levels[i] - first[i]));
    }

    if (widest > 1.5)
        problems.push_back (("the four tail peaks read alike where the drawn tails differ by up to " + juce::String (widest, 1) + " dB: the peaks are the direct sound's: " + page.sentence).toStdString());

    return problems;
}

/**
    The reverb cards (on the summary page): a time to the millisecond, other figures to three
    significant digits, and no level at the -120 dBFS floor, where the reading stops.
*/
inline std::vector<std::string> reverbCardProblems (const juce::var& report)
{
    std::vector<std::string> problems;

    if (const auto* cards = report["summary_cards"].getArray())
        for (const auto& card : *cards)
        {
            const auto detail = card["detail"].toString();

            for (const auto& figure : writtenNumbers (detail))
            {
                const auto digits = figure.text.upToFirstOccurrenceOf (" ", false, false).retainCharacters ("0123456789").trimCharactersAtStart ("0").length();

                if (figure.decimals > 0 && digits > 3)
                    problems.push_back (("the card \"" + detail + "\" writes " + figure.text + ", finer than its page measures").toStdString());

                if (figure.unit == "dBFS" && figure.value <= -120.0 && ! detail.contains ("floor"))
                    problems.push_back (("the card \"" + detail + "\" reads the -120 dBFS floor as a level").toStdString());
            }
        }

    return problems;
}

/** Every reverb verdict a drawn page gives that its envelopes contradict. */
inline std::vector<std::string> reverbVerdictProblems (const ShownPage& page)
{
    auto problems = bandDecayVerdictProblems (page);
    const auto echoes = echoVerdictProblems (page);
    problems.insert (problems.end(), echoes.begin(), echoes.end());

    for (const auto& problem : decayAgreementProblems (page))
        problems.push_back (problem);

    for (const auto& problem : preDelayEnvelopeProblems (page))
        problems.push_back (problem);

    if (page.chartNumber == 31 || page.chartNumber == 0)
        if (getMeasuredSection (page.sentenceReport, "band_decay").isObject() && page.sentenceReport["summary_cards"].isArray())
            for (const auto& problem : dampingCardProblems (page.sentenceReport))
                problems.push_back (problem);

    if (page.chartNumber == 0 && page.sentenceReport["trace_metadata"]["focus"].toString() == "reverb")
        for (const auto& problem : reverbCardProblems (page.sentenceReport))
            problems.push_back (problem);

    using Check = std::vector<std::string> (*) (const ShownPage&);

    for (const auto check : { Check (stereoTailProblems), Check (tailSpectrumProblems), Check (trainPeakProblems) })
        for (const auto& problem : check (page))
            problems.push_back (problem);

    return problems;
}
} // namespace dashboard_test
