/*
 * Finds which controls of a mirrored probe instance shape its sound. For each move it restores a
 * saved state, sets parameters, renders test tones through the instance and compares the measured
 * response with a reference. runAutomaticParameterMapping records the baseline state and response
 * and ranks the candidates. Each advanceParameterMapping call then probes one candidate: it sweeps
 * down and up, tries role values, repeats the best move and describes it. finishParameterMapping
 * writes the shortlist. Every measurement opens a Session, which holds the shared lock and reads a
 * fresh ProbeTarget, and starts again from a stored state. The lock is free between measurements,
 * and the state is written under it for readers on other threads.
 */
#include "processor/mapping/ParameterProbeEngine.h"

#include "classification/KeywordScoring.h"
#include "processor/hosting/HostedBuses.h"
#include "processor/hosting/HostedParameterText.h"
#include "processor/mapping/MappingCandidates.h"

#include <cmath>

namespace
{
// At least two channels, widened to the larger of the input and output counts so the buffer holds
// every bus channel. For example, 1 input and 4 outputs give 4.
int probeChannelCount (const juce::AudioProcessor& instance) noexcept
{
    return juce::jmax (2, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
}

void giveState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    // The size is cast to int for the JUCE call.
    instance.setStateInformation (state.getData(), (int) state.getSize());
    // Resetting after loading the state clears any tails left from the previous render, so each
    // measurement starts from the state alone.
    instance.reset();
}

// Returns false for an index outside the list or a null entry, leaving the instance unchanged.
// Otherwise the change is wrapped in a begin/end gesture, as host-notifying changes expect.
bool setParameter (juce::AudioPluginInstance& instance, int index, float value)
{
    const auto& parameters = instance.getParameters();

    if (index < 0 || index >= parameters.size() || parameters[index] == nullptr)
        return false;

    auto* parameter = parameters[index];
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (limitToUnit (value));
    parameter->endChangeGesture();
    return true;
}

void warmUp (juce::AudioPluginInstance& instance, const ProbeTarget& target, int blocks)
{
    juce::AudioBuffer<float> buffer (probeChannelCount (instance), probeBlockLength (target.hostBlockSize));
    juce::MidiBuffer midi;

    for (int block = 0; block < blocks; ++block)
    {
        // The instance writes its output into this same buffer, so it is cleared before each block
        // to keep feeding silence.
        buffer.clear();
        ParameterProbeEngine::renderInPreparedPieces (instance, buffer, midi);
    }
}

// juce::Array::operator[] yields nullptr for an index outside the list, -1 included. A band
// without that companion therefore gets a default DisplayNumber. The text is taken at the
// parameter's current value, at most 64 characters.
DisplayNumber numberOfParameter (const juce::AudioPluginInstance& instance, int index, int kind)
{
    // The candidate's indexes come from the mirror's list: they are checked against this one.
    if (const auto* parameter = instance.getParameters()[index])
        return parseDisplayNumber (parameter->getText (limitToUnit (parameter->getValue()), 64), kind);

    return {};
}

std::vector<DeclaredBandTexts> readDeclaredBandTexts (const std::vector<MappingCandidate>& candidates, const juce::AudioPluginInstance* instance)
{
    // The result has one entry per candidate, in candidate order. A null instance leaves every
    // entry at its defaults.
    std::vector<DeclaredBandTexts> texts (candidates.size());

    if (instance == nullptr)
        return texts;

    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const auto& candidate = candidates[i];
        auto& declared = texts[i];
        const auto gain = numberOfParameter (*instance, candidate.parameterIndex, displayNumberPlain);
        declared.hasGain = gain.found;
        declared.gainDb = gain.value;

        // Frequency and Q are kept only when a number was found and it is positive, so 0 still
        // means unknown.
        if (const auto frequency = numberOfParameter (*instance, candidate.frequencyParameterIndex, displayNumberFrequency); frequency.found && frequency.value > 0.0f)
            declared.frequencyHz = frequency.value;
        if (const auto q = numberOfParameter (*instance, candidate.qParameterIndex, displayNumberQ); q.found && q.value > 0.0f)
            declared.q = q.value;

        // hasEnable is set whenever the switch index resolves on this instance, whatever its
        // value.
        if (const auto* enable = instance->getParameters()[candidate.enableParameterIndex])
        {
            declared.hasEnable = true;
            declared.enableValue = enable->getValue();
        }
    }

    return texts;
}

// The bounds are inclusive: 0..4 averages five values. Callers must pass to >= from.
float meanOf (const float* values, int from, int to) noexcept
{
    auto sum = 0.0f;
    for (int i = from; i <= to; ++i)
        sum += values[i];
    return sum / (float) (to - from + 1);
}
} // namespace

/** Holds the processing lock for one measurement and finds the instance under it. */
struct ParameterProbeEngine::Session
{
    explicit Session (ParameterProbeEngine& engine)
        : hold (engine.lock), target (engine.target()) {}

    juce::AudioPluginInstance* instance() const noexcept { return target.instance; }

    const juce::ScopedLock hold;
    const ProbeTarget target;
};

// Each piece points into the caller's buffer rather than copying it, so processing writes the
// output in place. For example, 1000 samples with a prepared size of 256 give pieces of 256, 256,
// 256 and 232. A block size of 0 renders everything as one piece.
void ParameterProbeEngine::renderInPreparedPieces (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    const auto prepared = instance.getBlockSize() > 0 ? instance.getBlockSize() : n;

    for (int start = 0; start < n; start += prepared)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, juce::jmin (prepared, n - start));
        // MIDI is cleared before each piece because processBlock may leave output events in the
        // buffer.
        midi.clear();
        instance.processBlock (piece, midi);
    }
}

ParameterProbeEngine::ParameterProbeEngine (juce::CriticalSection& lockToUse, TargetSource targetSource)
    : lock (lockToUse), target (std::move (targetSource))
{
}

//==============================================================================
bool ParameterProbeEngine::setProbeInstanceParameter (int parameterIndex, float value)
{
    const Session session (*this);
    return session.instance() != nullptr && setParameter (*session.instance(), parameterIndex, value);
}

bool ParameterProbeEngine::warmUpMirroredInstance (int blockCount)
{
    const Session session (*this);

    if (session.instance() == nullptr || blockCount < 1)
        return false;

    warmUp (*session.instance(), session.target, blockCount);
    return true;
}

// Loads startState, applies one move (a negative index applies none), renders one silent block and
// returns the resulting state. An empty block signals failure, and readControlMove treats it that
// way.
juce::MemoryBlock ParameterProbeEngine::applyMoveToState (const juce::MemoryBlock& startState, int parameterIndex, float value)
{
    const Session session (*this);
    auto* instance = session.instance();

    if (instance == nullptr || startState.isEmpty())
        return {};

    giveState (*instance, startState);

    if (parameterIndex >= 0 && ! setParameter (*instance, parameterIndex, value))
        return {};

    warmUp (*instance, session.target, 1);

    juce::MemoryBlock result;
    instance->getStateInformation (result);
    return result;
}

ProbeToneReading ParameterProbeEngine::measureProbeTone (const juce::MemoryBlock& startState, float frequencyHz, float levelDb, int parameterIndex, float value)
{
    const Session session (*this);
    auto* instance = session.instance();
    const auto rate = session.target.sampleRate;

    if (instance == nullptr || startState.isEmpty())
        return {};

    giveState (*instance, startState);

    // The negated comparison also rejects a NaN sample rate. A failed move returns the default
    // reading before any rendering.
    if (! (rate > 0.0) || (parameterIndex >= 0 && ! setParameter (*instance, parameterIndex, value)))
        return {};

    // Two silent blocks are rendered after the move, before any tone reaches the instance.
    warmUp (*instance, session.target, 2);

    const auto blockLength = probeBlockLength (session.target.hostBlockSize);
    // Further tone blocks, counted from the instance's latency, are rendered but not captured so
    // the delayed output has arrived.
    const auto warmUpBlocks = probeWarmUpBlocks (instance->getLatencySamples(), blockLength);
    const auto totalBlocks = warmUpBlocks + probeCapturedBlocks;
    const auto amplitude = probeToneAmplitude (levelDb);
    const auto frequency = probeToneFrequency (frequencyHz, rate);
    // This is the phase increment per sample in radians.
    const auto step = juce::MathConstants<double>::twoPi * frequency / rate;
    // This is the block length in milliseconds. For example, 512 samples at 48000 Hz give about
    // 10.67 ms.
    const auto blockMs = blockLength * 1000.0 / rate;

    juce::AudioBuffer<float> tone (1, blockLength), buffer (probeChannelCount (*instance), blockLength);
    juce::MidiBuffer midi;
    std::vector<float> capture;
    capture.reserve ((size_t) (probeCapturedBlocks * blockLength));
    auto phase = 0.0, costSum = 0.0;

    for (int block = 0; block < totalBlocks; ++block)
    {
        for (int j = 0; j < blockLength; ++j)
        {
            tone.setSample (0, j, (float) (std::sin (phase) * amplitude));
            phase += step;
            // The phase carries over between blocks, so the tone is continuous. Wrapping it keeps
            // the double small over long runs.
            if (phase >= juce::MathConstants<double>::twoPi)
                phase -= juce::MathConstants<double>::twoPi;
        }

        // The tone goes into the main input only; a side-chain hears silence.
        feedMainInput (buffer, tone, mainInputChannels (*instance), blockLength);

        const auto startMs = clock();
        ParameterProbeEngine::renderInPreparedPieces (*instance, buffer, midi);
        // Render time is expressed as a percent of the block's real-time length. Using the
        // 512-sample example, 1.067 ms of rendering counts as 10%.
        costSum += blockMs > 0.0 ? (clock() - startMs) / blockMs * 100.0 : 0.0;

        // Warm-up blocks still receive the tone and count toward the cost, but their output is not
        // captured.
        if (block < warmUpBlocks)
            continue;

        // The instance's own outputs: its main output bus, not every channel of the buffer.
        const auto output = mainOutputOf (buffer, mainOutputChannels (*instance), blockLength);
        const auto channels = output.getNumChannels();

        for (int j = 0; j < blockLength; ++j)
        {
            auto sum = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                sum += output.getSample (ch, j);
            // The main output channels are averaged into one mono sample per frame.
            capture.push_back (sum / (float) channels);
        }
    }

    auto reading = analyseProbeTone (capture, frequency, rate);
    // The cost is averaged over every rendered tone block, the warm-up blocks included.
    reading.costPercent = (float) (costSum / totalBlocks);
    return reading;
}

// Checks for an instance under a short Session, then lets each measureProbeTone take its own. The
// lock is therefore released between tones. Any invalid tone returns the response with valid still
// false.
ProbeResponse ParameterProbeEngine::probeControlResponse (const juce::MemoryBlock& startState, int parameterIndex, float value)
{
    ProbeResponse response;

    {
        const Session session (*this);
        if (session.instance() == nullptr || startState.isEmpty())
            return response;
    }

    auto costSum = 0.0f, residueAt250 = 0.0f;

    for (int i = 0; i < ProbeResponse::toneCount; ++i)
    {
        const auto reading = measureProbeTone (startState, probeToneFrequenciesHz[(size_t) i], -18.0f, parameterIndex, value);

        if (! reading.valid)
            return response;

        response.toneFrequencies[i] = probeToneFrequenciesHz[(size_t) i];
        response.toneLevelsDb[i] = reading.levelDb;
        response.tonePhasesDeg[i] = reading.phaseDeg;
        costSum += reading.costPercent;

        // The residue reported is the one from the tone at index 4 only.
        if (i == 4)
            residueAt250 = reading.residuePercent;
    }

    const auto quiet = measureProbeTone (startState, 1000.0f, -30.0f, parameterIndex, value);
    // The two tones differ by 18 dB at the input. A path whose output also rises 18 dB gives a
    // level dependency of 0, while an output rise of 15 dB gives 3 dB.
    const auto loud = measureProbeTone (startState, 1000.0f, -12.0f, parameterIndex, value);

    if (! quiet.valid || ! loud.valid)
        return response;

    // The tone levels are grouped by index into four bands: 0-4, 5-8, 9-12 and 13-15.
    response.lowBandMeanDb = meanOf (response.toneLevelsDb, 0, 4);
    response.lowMidBandMeanDb = meanOf (response.toneLevelsDb, 5, 8);
    response.highMidBandMeanDb = meanOf (response.toneLevelsDb, 9, 12);
    response.highBandMeanDb = meanOf (response.toneLevelsDb, 13, 15);
    response.residuePercent = residueAt250;
    response.levelDependencyDb = 18.0f - (loud.levelDb - quiet.levelDb);
    // The cost is averaged over 18 readings: the tone costs plus the quiet and loud readings.
    response.costPercent = (costSum + quiet.costPercent + loud.costPercent) / 18.0f;

    {
        const Session session (*this);
        if (session.instance() != nullptr && session.target.sampleRate > 0.0)
        {
            const auto latency = session.instance()->getLatencySamples();
            // Latency converts to milliseconds at the target rate. For example, 480 samples at
            // 48000 Hz give 10 ms, and a latency of 0 gives 0.
            response.latencyMs = latency >= 1 ? (float) (latency * 1000.0 / session.target.sampleRate) : 0.0f;
        }
    }

    response.valid = true;
    return response;
}

//==============================================================================
MirroredValueText ParameterProbeEngine::mirroredValueText (int parameterIndex, float value)
{
    // Returns the instance's own text for the parameter at this value, flagged true. Without an
    // instance or parameter, or with blank text, it falls back to a percent of the normalised
    // value flagged false. The text is read inside the lock scope.
    const auto x = limitToUnit (value);

    {
        const Session session (*this);

        if (auto* instance = session.instance())
            if (const auto* parameter = instance->getParameters()[parameterIndex])
                if (const auto text = parameter->getText (x, 64).trim(); text.isNotEmpty())
                    return { text, true };
    }

    return { formatProbeNumber (100.0 * x, 0) + "%", false };
}

// Does nothing when no baseline state is stored, for example before a mapping has captured one.
void ParameterProbeEngine::restoreBaseline()
{
    const Session session (*this);

    if (session.instance() != nullptr && ! state.baselineState.isEmpty())
        giveState (*session.instance(), state.baselineState);
}

ControlMoveRead ParameterProbeEngine::readControlMove (const MappingCandidate& candidate, float x, const juce::String& label, bool withCompanions)
{
    // Every way out of a read, early ones included, leaves the instance at the baseline.
    struct BaselineOnExit
    {
        ParameterProbeEngine& engine;
        ~BaselineOnExit() { engine.restoreBaseline(); }
    } baselineOnExit { *this };

    ControlMoveRead invalid;
    invalid.targetValue = x;
    invalid.directionLabel = label;
    invalid.withCompanions = withCompanions;

    // Each read starts from the stored baseline state. Without an enable switch or companions, the
    // baseline response is the reference.
    auto working = state.baselineState;
    auto reference = state.baselineResponse;

    // Each apply renders from the previous working state, so the steps chain. A failure empties
    // working and ends the read.
    const auto apply = [this, &working] (int index, float value)
    {
        working = applyMoveToState (working, index, value);
        return ! working.isEmpty();
    };

    // When the band has an enable switch, it is turned on and a fresh reference is measured, so
    // the move is judged with the band active.
    if (candidate.enableParameterIndex >= 0)
    {
        if (! apply (candidate.enableParameterIndex, 1.0f))
            return invalid;

        reference = probeControlResponse (working, -1, 0.0f);
        if (! reference.valid)
            return invalid;
    }

    // Frequency, Q and the control's own neutral value are set before the reference. The move is
    // then compared against the band at a known place.
    if (withCompanions)
    {
        if (candidate.frequencyParameterIndex >= 0 && candidate.frequencyProbeValue >= 0.0f && ! apply (candidate.frequencyParameterIndex, candidate.frequencyProbeValue))
            return invalid;
        if (candidate.qParameterIndex >= 0 && candidate.qProbeValue >= 0.0f && ! apply (candidate.qParameterIndex, candidate.qProbeValue))
            return invalid;
        if (candidate.neutralValue >= 0.0f && ! apply (candidate.parameterIndex, candidate.neutralValue))
            return invalid;

        reference = probeControlResponse (working, -1, 0.0f);
        if (! reference.valid)
            return invalid;
    }

    const auto move = probeControlResponse (working, candidate.parameterIndex, x);
    // Latency from the baseline response is passed on, whatever reference was used.
    return compareMoveWithReference (move, reference, state.baselineResponse.latencyMs, x, label, withCompanions);
}

ControlMoveRead ParameterProbeEngine::sweepControlDirection (const MappingCandidate& candidate, int direction, const juce::String& label)
{
    ControlMoveRead best;

    for (const auto k : { 1.0f, 2.0f, 3.5f, 5.0f })
    {
        // Steps grow as 1, 2, 3.5 and 5 times probeStep, each capped at 0.36. For example, current
        // 0.5, step 0.1 and direction +1 give 0.6, 0.7, 0.85 and 0.86.
        const auto x = candidate.currentValue + (float) direction * juce::jmin (k * candidate.probeStep, 0.36f);

        // A target outside 0..1 is skipped rather than clamped, so a control near an end may get
        // fewer trials.
        if (x < 0.0f || x > 1.0f)
            continue;

        const auto read = readControlMove (candidate, x, label, false);

        if (moveReplacesBest (read, best))
            best = read;

        // The sweep stops at the first valid, non-subtle read of strength 1.05 or more. Later,
        // larger moves are not tried.
        if (read.valid && ! read.subtle && read.strength >= 1.05f)
            break;
    }

    return best;
}

void ParameterProbeEngine::tryRoleValue (const MappingCandidate& candidate, float x, ControlMoveRead& best)
{
    // The distance is measured from the neutral value when it is known. For example, neutral 0.5
    // makes 0.6 too close, and that target is skipped.
    const auto from = candidate.neutralValue >= 0.0f ? candidate.neutralValue : candidate.currentValue;

    if (std::abs (x - from) < 0.12f)
        return;

    // Companions are used only when the neutral value and at least one of the ±6 dB values are
    // known.
    const auto withCompanions = candidate.neutralValue >= 0.0f && (candidate.plusSixValue >= 0.0f || candidate.minusSixValue >= 0.0f);
    // The direction label compares against the current value, not the neutral value.
    const auto read = readControlMove (candidate, x, x >= candidate.currentValue ? "Upward" : "Downward", withCompanions);

    if (moveReplacesBest (read, best))
        best = read;
}

ControlMoveRead ParameterProbeEngine::probeRoleValues (const MappingCandidate& candidate)
{
    ControlMoveRead best;
    const auto& name = candidate.normalisedName;

    // Keyword groups are tested in order gain, frequency, then Q, so a name matching several uses
    // the first. A name matching none returns a default read.
    if (containsAnyKeyword (name, { "gain", "boost", "cut" }))
    {
        if (candidate.minusSixValue >= 0.0f)
            tryRoleValue (candidate, candidate.minusSixValue, best);
        if (candidate.plusSixValue >= 0.0f)
            tryRoleValue (candidate, candidate.plusSixValue, best);
        // Without ±6 dB values, a fixed grid of targets is tried instead.
        if (candidate.minusSixValue < 0.0f && candidate.plusSixValue < 0.0f)
            for (const auto x : { 0.18f, 0.32f, 0.68f, 0.82f })
                tryRoleValue (candidate, x, best);
    }
    else if (containsAnyKeyword (name, { "freq", "frequency", "cutoff" }))
    {
        for (const auto x : { 0.14f, 0.28f, 0.5f, 0.72f, 0.86f })
            tryRoleValue (candidate, x, best);
    }
    else if (containsAnyKeyword (name, { "q", "bandwidth", "resonance", "reso" }))
    {
        for (const auto x : { 0.18f, 0.82f })
            tryRoleValue (candidate, x, best);
    }

    return best;
}

MoveRepeatability ParameterProbeEngine::checkMoveRepeatability (const MappingCandidate& candidate, const ControlMoveRead& move)
{
    if (! move.valid)
        return {};

    // Re-measures the same target, label and companion setting. An invalid move gets a default
    // result without rendering.
    return compareRepeatedMove (move, readControlMove (candidate, move.targetValue, move.directionLabel, move.withCompanions));
}

MappingProbeResult ParameterProbeEngine::describeMappedControl (const MappingCandidate& candidate)
{
    // The identity fields are always filled, so a rejected result still names its control while
    // its summary stays empty.
    MappingProbeResult result;
    result.parameterIndex = candidate.parameterIndex;
    result.bandNumber = candidate.bandNumber;
    result.name = candidate.name;
    result.read.name = candidate.name;

    {
        // The Session only checks availability. It is released before the many measurements below,
        // which each lock for themselves.
        const Session session (*this);
        if (session.instance() == nullptr || ! state.baselineResponse.valid || state.baselineState.isEmpty())
            return result;
    }

    ControlMoves moves;
    moves.down = sweepControlDirection (candidate, -1, "Downward");
    moves.up = sweepControlDirection (candidate, 1, "Upward");
    moves.role = probeRoleValues (candidate);

    ControlMoveRead best, second;
    // Both sweeps and the role read are finished before the best and second moves are picked.
    pickBestMoves (moves, best, second);

    if (! best.valid)
        return result;

    // Only the best move is repeated, and the gate judges the best move together with its repeat.
    const auto repeatability = checkMoveRepeatability (candidate, best);

    if (! passesReliabilityGate (best, repeatability))
        return result;

    MappedControlTexts texts;
    // A move with companions was measured against the control at its neutral value: the claim starts there too.
    const auto from = best.withCompanions && candidate.neutralValue >= 0.0f ? candidate.neutralValue : candidate.currentValue;
    texts.from = mirroredValueText (candidate.parameterIndex, from);
    texts.to = mirroredValueText (candidate.parameterIndex, best.targetValue);

    // Frequency and Q texts are added only when their probe values were set during the companion
    // reads.
    if (candidate.frequencyParameterIndex >= 0 && candidate.frequencyProbeValue >= 0.0f)
        texts.frequency = mirroredValueText (candidate.frequencyParameterIndex, candidate.frequencyProbeValue);
    if (candidate.qParameterIndex >= 0 && candidate.qProbeValue >= 0.0f)
        texts.q = mirroredValueText (candidate.qParameterIndex, candidate.qProbeValue);

    return describeReliableRead (candidate, moves, best, second, repeatability, texts);
}

//==============================================================================
void ParameterProbeEngine::endMappingWith (const juce::String& summary)
{
    // Marks the mapping done without setting it running, so the same fingerprint will not start it
    // again.
    const juce::ScopedLock sl (lock);
    state.mappingDone = true;
    state.parameterProbeSummary = summary;
}

void ParameterProbeEngine::runAutomaticParameterMapping (const MappingStart& start)
{
    // Returns without starting when the start is not ready, a mapping is running, or one already
    // ended on this same fingerprint.
    if (! start.ready || state.mappingRunning || (state.mappingDone && start.stableFingerprint == state.mappingFingerprint))
        return;

    juce::MemoryBlock baseline;

    {
        const Session session (*this);
        if (session.instance() == nullptr)
            return;

        // The state is reset only once an instance exists. Resetting clears the fingerprint, so it
        // is set again straight after.
        state = {};
        state.mappingFingerprint = start.stableFingerprint;
        session.instance()->getStateInformation (baseline);
    }

    if (baseline.isEmpty())
        return endMappingWith ("Automatic parameter mapping is unavailable because this plugin did not expose a restorable state for the mirrored probe instance.");

    // This runs without the lock held, since each tone takes its own Session.
    const auto response = probeControlResponse (baseline, -1, 0.0f);

    {
        const juce::ScopedLock sl (lock);
        state.baselineState = baseline;
        state.baselineResponse = response;
    }

    // The measurements left the instance in its last rendered state, so it is put back to the
    // baseline before candidates are read.
    restoreBaseline();

    if (! response.valid)
        return endMappingWith ("Automatic parameter mapping could not stabilise a safe baseline on the mirrored probe instance.");

    std::vector<MappingCandidate> candidates;

    {
        const Session session (*this);
        if (session.instance() != nullptr)
            candidates = collectMappingCandidates (session.instance()->getParameters(), start.realityCheckMode);
    }

    if (candidates.empty())
        return endMappingWith ("Automatic parameter mapping did not find a stable set of safe continuous controls to probe on this plugin.");

    const Session session (*this);
    // A's parameters are preferred when A exists. The Session stays open to the end of the
    // function, so these state writes happen under the lock.
    state.declaredBandTexts = readDeclaredBandTexts (candidates, session.target.pluginA != nullptr ? session.target.pluginA : session.instance());
    state.mappingCandidates = std::move (candidates);
    state.mappingRunning = true;
    state.mappingProgress = 0.0f;
    state.mappingControlName = state.mappingCandidates.front().name;
}

void ParameterProbeEngine::advanceParameterMapping()
{
    if (! state.mappingRunning)
        return;

    bool hasInstance;
    {
        const Session session (*this);
        hasInstance = session.instance() != nullptr;
    }

    // The count is taken once, and progress is measured against it.
    const auto count = (int) state.mappingCandidates.size();

    if (! hasInstance || state.mappingCandidateIndex >= count)
        return finishParameterMapping();

    // This is a copy, so the candidate stays valid while describeMappedControl releases and
    // retakes the lock.
    const auto candidate = state.mappingCandidates[(size_t) state.mappingCandidateIndex];

    {
        const juce::ScopedLock sl (lock);
        state.mappingControlName = candidate.name;
    }

    auto result = describeMappedControl (candidate);

    {
        const juce::ScopedLock sl (lock);

        // Results with an empty summary are dropped, so mappingResults holds only reads that
        // passed the gate.
        if (result.summary.isNotEmpty())
            state.mappingResults.push_back (std::move (result));

        state.mappingCandidateIndex += 1;
        // For example, 3 of 8 candidates done gives 0.375. jmax keeps the divisor at least 1.
        state.mappingProgress = (float) state.mappingCandidateIndex / (float) juce::jmax (1, count);
    }

    // The mapping finishes right after the last candidate rather than waiting for another call.
    if (state.mappingCandidateIndex >= count)
        finishParameterMapping();
}

void ParameterProbeEngine::finishParameterMapping()
{
    {
        const juce::ScopedLock sl (lock);
        state.mappingRunning = false;
        state.mappingDone = true;
        state.mappingProgress = 1.0f;
        state.mappingControlName = {};

        const auto shortlist = shortlistMappingResults (state.mappingResults);
        // When no result produced a line, a fixed message explains that every trial move failed
        // the gate.
        state.parameterProbeSummary = shortlist.isNotEmpty() ? shortlist
                                                             : juce::String ("Automatic parameter mapping shortlisted controls on the mirrored probe instance, but every trial move failed the reliability gate, so no directional read is being shown.");
    }

    // restoreBaseline takes its own Session after this scope ends.
    restoreBaseline();
}

void ParameterProbeEngine::clearParameterMapping()
{
    const juce::ScopedLock sl (lock);
    // This also clears the fingerprint and done flag, so the next ready start begins a new
    // mapping.
    state = {};
}
