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

    return problems;
}
} // namespace dashboard_test
