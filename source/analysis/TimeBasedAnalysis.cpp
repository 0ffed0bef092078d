/*
 * Writes delay and reverb figures into a snapshot from an impulse and, where allowed, from signal
 * histories. History figures are kept with their subtype and written into later snapshots of that
 * subtype, with the current build's damping. holdReverbFigures smooths passing reverb readings
 * into a hold and can show the held figures when a reading fails.
 */
#include "analysis/TimeBasedAnalysis.h"

#include "analysis/LevelMaths.h"

using namespace timeBasedConstants;

void TimeBasedAnalysis::showHeldFigures (TraceReportSnapshot& snapshot) const noexcept
{
    snapshot.reverbPreDelayMs = hold.preDelayMs;
    snapshot.reverbDecay20Ms = hold.decay20Ms;
    snapshot.reverbDecay60Ms = hold.decay60Ms;
    snapshot.reverbDensity = hold.density;
    snapshot.reverbDampingDb = hold.dampingDb;
    snapshot.reverbLateEnergyPercent = hold.lateEnergyPercent;
}

void TimeBasedAnalysis::copyHeldFigures (TraceReportSnapshot& snapshot) const noexcept
{
    if (! hold.held)
        return;

    showHeldFigures (snapshot);
    std::copy (hold.curveDb.begin(), hold.curveDb.end(), snapshot.decayCurveDb);
    std::copy (hold.curveTimeMs.begin(), hold.curveTimeMs.end(), snapshot.decayCurveTimeMs);
}

void TimeBasedAnalysis::measureDelayAndReverb (const float* impulse, int peakIndex, int detectedLatencySamples, TraceReportSnapshot& snapshot)
{
    TimeBasedSettings settings;
    settings.sampleRate = build.sampleRate;
    settings.subtype = build.subtype;
    settings.detectedLatencySamples = detectedLatencySamples;
    // Damping is the mean magnitude over 4 to 12 kHz minus that over 250 Hz to 1 kHz, so highs 9
    // dB below the mids give -9 dB.
    settings.dampingDb = meanMagnitudeInRange (snapshot, 4000.0f, 12000.0f) - meanMagnitudeInRange (snapshot, 250.0f, 1000.0f);

    if (impulse != nullptr)
        measureFromImpulse (impulse, peakIndex, settings).writeInto (snapshot);

    if (build.mayReadHistories && build.histories != nullptr)
    {
        // Cleared first, so a short history or a subtype that measures nothing leaves empty
        // figures rather than old ones.
        historyFigures = {};

        const auto measuresSomething = build.subtype == delaySubtype || build.subtype == reverbSubtype;

        if (measuresSomething && build.histories->count >= minimumHistoryForMeasurement (settings.sampleRate))
        {
            if (historyReadObserver)
                historyReadObserver();

            const auto largest = referencePeak.update (*build.histories);
            historyFigures = measureFromHistories (HistoryView::of (*build.histories), largest, settings);
        }

        // Marked present even when nothing was measured, with the subtype these figures belong to.
        hasHistoryFigures = true;
        historyFiguresSubtype = build.subtype;
    }

    // When histories were not read for this build, figures from an earlier build are reused only
    // for the same subtype.
    if (! hasHistoryFigures || historyFiguresSubtype != build.subtype)
        return;

    // Figures of an earlier build stand for this one's, but the damping is this build's.
    historyFigures.writeInto (snapshot);

    if (historyFigures.delayDampingDb.has_value())
        snapshot.delayDampingDb = settings.dampingDb;

    if (historyFigures.reverbDampingDb.has_value())
        snapshot.reverbDampingDb = settings.dampingDb;
}

void TimeBasedAnalysis::holdReverbFigures (TraceReportSnapshot& snapshot)
{
    // Any one figure at or above its threshold makes the reading worth holding.
    const auto passes = snapshot.reverbDecay20Ms >= 3.0f || snapshot.reverbDecay60Ms >= 12.0f
                        || snapshot.reverbDensity >= 0.05f || snapshot.reverbLateEnergyPercent >= 2.0f;

    if (passes)
    {
        using levelMaths::smoothToward;
        const auto k = levelMaths::smoothingOverSteps (0.3f, build.smoothingSteps);

        hold.held = true;
        smoothToward (hold.preDelayMs, snapshot.reverbPreDelayMs, k);
        smoothToward (hold.decay20Ms, snapshot.reverbDecay20Ms, k);
        smoothToward (hold.decay60Ms, snapshot.reverbDecay60Ms, k);
        smoothToward (hold.density, snapshot.reverbDensity, k);
        smoothToward (hold.dampingDb, snapshot.reverbDampingDb, k);
        smoothToward (hold.lateEnergyPercent, snapshot.reverbLateEnergyPercent, k);
        // The curves are copied as they are, not smoothed, so the held curve is the latest passing
        // one.
        std::copy (std::begin (snapshot.decayCurveDb), std::end (snapshot.decayCurveDb), hold.curveDb.begin());
        std::copy (std::begin (snapshot.decayCurveTimeMs), std::end (snapshot.decayCurveTimeMs), hold.curveTimeMs.begin());
        // The snapshot then shows the smoothed figures instead of this reading's raw ones.
        showHeldFigures (snapshot);
    }
    else if (hold.held && (build.subtype == reverbSubtype || build.profile == timeBasedProfile))
    {
        copyHeldFigures (snapshot);
    }
}

void TimeBasedAnalysis::reset() noexcept
{
    hold = {};
    historyFigures = {};
    hasHistoryFigures = false;
    referencePeak.reset();
}
