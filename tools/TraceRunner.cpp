#include "TraceRunner.h"

#include "MeasuredFigures.h"
#include "ModuleSteps.h"
#include "StallWatch.h"
#include "processor/BrivolanAudioProcessor.h"
#include "processor/hosting/HostedParameterText.h"
#include "processor/hosting/HostedPlugins.h"
#include "processor/probe/ProbeGenerator.h"
#include "report/JsonWriter.h"
#include "report/TraceFolder.h"

#include <cmath>
#include <limits>
#include <optional>

int traceFocusForKey (const juce::String& key)
{
    for (int focus = 0; focus < traceDisplayNames().size(); ++focus)
        if (traceFocusKey (focus) == key.trim().toLowerCase())
            return focus;

    return -1;
}

namespace
{
constexpr double lowestRate = 8000.0, highestRate = 384000.0;
constexpr int smallestBlock = 16, largestBlock = 8192;
constexpr double playBeforeRmsDbfs = -18.0, longestPlayBeforeSeconds = 600.0;

TraceRunResult failure (const juce::String& message, int exitCode = traceRunFailed)
{
    TraceRunResult result;
    result.exitCode = exitCode;
    result.lines.add ("error: " + message);
    return result;
}

TraceRunResult badRequest (const juce::String& message)
{
    return failure (message, traceRunBadRequest);
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

/** The rate or block size refused, or empty when both are usable. */
juce::String checkRateAndBlock (double rate, int block)
{
    if (! (rate >= lowestRate && rate <= highestRate))
        return "the rate must be " + juce::String (lowestRate, 0) + " to " + juce::String (highestRate, 0) + " Hz, not " + juce::String (rate);

    if (block < smallestBlock || block > largestBlock)
        return "the block size must be " + juce::String (smallestBlock) + " to " + juce::String (largestBlock) + " samples, not " + juce::String (block);

    return {};
}

/** The digits after the point of the first number in `text`: how finely it shows its value. */
int decimalsShown (const juce::String& text)
{
    const auto start = text.indexOfAnyOf ("0123456789");

    if (start < 0)
        return 0;

    const auto number = text.substring (start).initialSectionContainingOnly ("0123456789.");
    const auto point = number.indexOfChar ('.');
    return point < 0 ? 0 : number.length() - point - 1;
}

/**
    Whether a parameter that now shows `display` took `text`: it shows that text, or a number
    that is the typed one as closely as the display's own decimals can show it.
*/
bool displayShowsText (const juce::String& display, const juce::String& text)
{
    if (display.trim().equalsIgnoreCase (text.trim()))
        return true;

    const auto kind = text.containsIgnoreCase ("hz") ? displayNumberFrequency : displayNumberPlain;
    const auto typed = parseDisplayNumber (text, kind);
    const auto shown = parseDisplayNumber (display, kind);

    if (! typed.found || ! shown.found)
        return false;

    const auto halfLastDigit = 0.5 * std::pow (10.0, -decimalsShown (display));
    return std::abs ((double) typed.value - (double) shown.value) <= halfLastDigit * 1.001;
}

/** Sets one of A's parameters, named as it names it, from a typed text; the refusal, or empty. */
juce::String applySetting (BrivolanAudioProcessor& processor, const juce::String& name, const juce::String& text)
{
    const auto parameters = processor.targets().getParameterSnapshots (std::numeric_limits<int>::max());
    juce::StringArray names;

    for (const auto& parameter : parameters)
    {
        names.add (parameter.name);

        if (! parameter.name.trim().equalsIgnoreCase (name.trim()))
            continue;

        processor.targets().setParameterFromText (parameter.index, text);
        juce::String display;

        for (const auto& now : processor.targets().getParameterSnapshots (std::numeric_limits<int>::max()))
            if (now.index == parameter.index)
                display = now.valueText;

        if (! displayShowsText (display, text))
            return "the parameter " + quoted (parameter.name) + " cannot take " + quoted (text) + " (it would read " + quoted (display) + ")";

        return {};
    }

    return "the target has no parameter " + quoted (name) + "; its parameters are " + names.joinIntoString (", ");
}

juce::String describeCard (const juce::var& card)
{
    return "[" + card["severity"].toString() + "] " + card["title"].toString() + ": " + card["detail"].toString();
}
/**
    Plays `seconds` of pink noise at playBeforeRmsDbfs RMS, the same on every input channel,
    through the processor as the host's callbacks would, in blocks of `blockSize`; the line
    that says what went in and what came out.
*/
juce::String playPinkNoiseBefore (BrivolanAudioProcessor& processor, double seconds, double rate, int blockSize, BlockCounter& blocksPlayed, std::atomic<juce::int64>& samplesPlayed)
{
    // The same noise twice from one seed, once for its level and once to play: ten minutes at
    // the highest rate would take a gigabyte kept whole.
    const auto total = (int) std::llround (seconds * rate);
    PinkNoiseState pink;
    juce::Random random;
    const auto restart = [&]
    {
        pink = {};
        random.setSeed (1); // the same noise every run
    };
    const auto nextSample = [&]
    { return filterPinkNoise (pink, random.nextFloat() * 2.0f - 1.0f); };
    auto squares = 0.0;
    restart();

    for (int i = 0; i < total; ++i)
    {
        const auto sample = nextSample();
        squares += (double) sample * sample;
    }

    restart();
    const auto gain = total > 0 && squares > 0.0 ? juce::Decibels::decibelsToGain (playBeforeRmsDbfs) / std::sqrt (squares / total) : 0.0;
    const auto channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    auto outSquares = 0.0;
    juce::int64 outSamples = 0, outNotFinite = 0;

    for (int start = 0; start < total; start += blockSize)
    {
        const auto samples = juce::jmin (blockSize, total - start);
        buffer.setSize (channels, samples, false, false, true);
        buffer.clear();

        for (int i = 0; i < samples; ++i)
        {
            const auto sample = (float) (gain * nextSample());

            for (int channel = 0; channel < processor.getTotalNumInputChannels(); ++channel)
                buffer.setSample (channel, i, sample);
        }

        processor.processBlock (buffer, midi);
        blocksPlayed.blockEnded();
        samplesPlayed.store (start + samples, std::memory_order_relaxed);

        // The last second: what the target gave the host just before the click.
        if (start + samples > total - (int) rate)
            for (int channel = 0; channel < juce::jmin (2, channels); ++channel, outSamples += samples)
                for (int i = 0; i < samples; ++i)
                {
                    const auto sample = (double) buffer.getSample (channel, i);

                    if (std::isfinite (sample))
                        outSquares += sample * sample;
                    else
                        ++outNotFinite;
                }
    }

    // Output that is no number has no level: it is named, never quoted in dBFS or taken for silence.
    const auto outDbfs = outSamples > 0 && outSquares > 0.0 ? juce::Decibels::gainToDecibels (std::sqrt (outSquares / (double) outSamples), -240.0) : -240.0;
    const auto output = outNotFinite > 0 ? juce::String (outNotFinite) + " of the " + juce::String (outSamples) + " samples of its " + juce::String (juce::jmin (2, channels)) + " output channels not finite numbers (NaN or infinity)"
                                         : "its output " + (outDbfs <= -240.0 ? juce::String ("silent") : juce::String (outDbfs, 1) + " dBFS RMS");
    return "Played before: " + juce::String (seconds, 2) + " s of pink noise at " + juce::String (playBeforeRmsDbfs, 0) + " dBFS RMS through the target; "
           + output + " in the last second";
}

/**
    A target announces a changed latency through the host's message loop, which a host runs all
    the while: without it the report would state the latency the target had before its settings
    or its first blocks changed it.
*/
void dispatchPendingMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}
} // namespace

TraceRunResult runFullTrace (const TraceRunOptions& options)
{
    const auto focus = traceFocusForKey (options.traceType);

    if (focus < 0)
        return badRequest ("unknown trace type \"" + options.traceType + "\" (one of comp, eq, multiband_comp, dynamic_eq, limiter, saturation, reverb)");

    if (const auto refused = checkRateAndBlock (options.sampleRate, options.blockSize); refused.isNotEmpty())
        return badRequest (refused);

    if (! options.target.exists())
        return failure ("no target plug-in at " + options.target.getFullPathName());

    // Every call into the target is watched, from its library's start-up code to its last
    // block: one it never returns from ends the run.
    StallWatch watch (options.stallSeconds);
    const auto watchCall = [&watch] (const juce::String& who, const juce::String& call)
    { watch.watchCall (who, call, "the run is stopped"); };

    watchCall ("Brivolan", "making and preparing its processor");
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (options.sampleRate, options.blockSize);

    // A trace the run gives up on is told as timed out in the trace folder, not left "Analyzing".
    watch.setBeforeExit ([&processor]
        { processor.fullTrace().endAsTimedOut(); });

    ModuleSteps steps;
    steps.take (HostedPlugins::findPluginBundle (options.target), [&watchCall] (const juce::String& step)
        { watchCall ("the target", step); });

    watchCall ("the target", "being described, made and prepared as plug-in A");
    juce::String error;
    auto created = processor.targets().createFromFile (options.target, false, error);
    watch.idle();

    if (created.instance == nullptr)
        return failure ("the target could not be loaded: " + error);

    watchCall ("the target", "being taken in as plug-in A (its names and parameters read)");
    processor.targets().installTarget (std::move (created.instance), created.description);

    for (const auto& [name, text] : options.settings)
    {
        watchCall ("the target", "taking the setting " + quoted (name + "=" + text));

        if (const auto refused = applySetting (processor, name, text); refused.isNotEmpty())
        {
            watch.idle();
            return badRequest (refused);
        }
    }

    watchCall ("the target", "answering the host's messages (a latency it announced)");
    dispatchPendingMessages();
    watch.idle();
    juce::String playedBefore;

    if (options.playBeforeSeconds > 0.0)
    {
        processor.setChoiceParameterIndex ("output_mode", 0);
        BlockCounter blocksPlayed;
        std::atomic<juce::int64> samplesPlayed { 0 };
        const auto rate = options.sampleRate;
        watch.watch (
            "target", [&blocksPlayed]
            { return blocksPlayed.count(); },
            [&samplesPlayed, rate]
            { return juce::String ((double) samplesPlayed.load (std::memory_order_relaxed) / rate, 2) + " s into the noise played before the trace; the run is stopped"; });
        playedBefore = playPinkNoiseBefore (processor, options.playBeforeSeconds, options.sampleRate, options.blockSize, blocksPlayed, samplesPlayed);
        watch.idle();
        dispatchPendingMessages();
    }

    processor.setChoiceParameterIndex ("trace_focus", focus);
    watchCall ("the target", "being reset for the trace");
    processor.fullTrace().start();
    watch.idle();

    if (! processor.fullTrace().isRunning())
        return failure ("the trace did not start");

    // The trace renders on its own thread; the message loop runs meanwhile, as a host's does
    // (a latency the first blocks changed is read when the report is made). Blocks, not the
    // position: the silence of the wait for a quiet target leaves the position at 0.
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    const auto limitMs = options.timeLimitSeconds * 1000.0;
    const auto& trace = processor.fullTrace();
    const auto rate = options.sampleRate;
    watch.watch (
        "target", [&trace]
        { return trace.getBlocksRendered(); },
        [&trace, rate]
        {
            if (trace.isWaitingForQuiet())
                return juce::String ("in the wait for it to fall quiet before the trace's program; the trace is stopped");

            return juce::String ((double) trace.getPosition() / rate, 2) + " s into the trace's program; the trace is stopped"; });

    while (processor.fullTrace().isRunning() && juce::Time::getMillisecondCounterHiRes() - startMs < limitMs)
        dispatchPendingMessages();

    watch.idle();

    const auto renderedInTime = ! processor.fullTrace().isRunning();
    const auto renderSeconds = (juce::Time::getMillisecondCounterHiRes() - startMs) * 0.001;

    // Out of time: the files say the trace timed out, as they would for one the processor gave up on.
    if (! renderedInTime)
        processor.fullTrace().endAsTimedOut();

    processor.fullTrace().cancelRendering();
    processor.runOfflineTick(); // evaluates the report and writes what the last build left

    TraceReportSnapshot snapshot;
    processor.publishing().copyOut (snapshot);

    if (! renderedInTime || processor.fullTrace().hasTimedOut() || ! snapshot.traceComplete)
        return failure ("the trace timed out after " + juce::String (renderSeconds, 1) + " s (" + snapshot.traceStateLabel + ")");

    // The report file is named only when it holds this run's report; a file left there by an
    // earlier run is never passed off as this one's.
    const auto reportFile = lastTraceReportFile();
    auto written = processor.publishing().getReportFileResult();

    if (written.wasOk() && reportFile.loadFileAsString() != toJsonText (snapshot.reportJson))
        written = juce::Result::fail ("Could not write " + reportFile.getFullPathName() + ": what it holds is not what was written");

    TraceRunResult result;
    result.completed = written.wasOk();
    result.exitCode = written.wasOk() ? traceRunCompleted : traceRunFailed;
    result.lines.add ("Target: " + processor.targets().getTargetName() + " by " + processor.targets().getTargetMaker());
    if (playedBefore.isNotEmpty())
        result.lines.add (playedBefore);

    result.lines.add ("Trace: " + traceDisplayName (focus) + ", " + juce::String (snapshot.traceDurationSeconds, 2) + " s of program rendered in " + juce::String (renderSeconds, 2) + " s");

    if (written.wasOk())
    {
        result.reportFile = reportFile;
        result.lines.add ("Report: " + reportFile.getFullPathName());
    }
    else
    {
        result.lines.add ("error: the report was not saved (" + written.getErrorMessage() + "); " + reportFile.getFullPathName()
                          + " does not hold this run's report. Its summary follows.");
    }

    const auto* cards = snapshot.summaryCards.getArray();
    result.lines.add ("Summary cards: " + juce::String (cards != nullptr ? cards->size() : 0));

    if (cards != nullptr)
        for (const auto& card : *cards)
            result.lines.add ("  " + describeCard (card));

    // The cards judge; these say what was measured, so a reader sees the figures behind them.
    result.lines.addArray (measuredFigureLines (focus, snapshot.reportJson));
    return result;
}

//==============================================================================
TraceCommand parseTraceArguments (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    TraceCommand command;
    auto& options = command.options;
    options.traceType = "comp";
    auto positional = 0;

    const auto valueAfter = [&arguments] (int& i) -> std::optional<juce::String>
    {
        if (i + 1 >= arguments.size())
            return std::nullopt;

        return arguments[++i];
    };

    // A plain decimal number: digits with at most one point, as a user types a rate or seconds.
    const auto decimalOf = [] (const std::optional<juce::String>& value) -> std::optional<double>
    {
        if (! value || ! value->containsOnly ("0123456789.") || ! value->containsAnyOf ("0123456789") || value->indexOfChar ('.') != value->lastIndexOfChar ('.'))
            return std::nullopt;

        return value->getDoubleValue();
    };

    for (int i = 0; i < arguments.size() && command.error.isEmpty(); ++i)
    {
        const auto& argument = arguments[i];

        if (argument == "--set")
        {
            const auto value = valueAfter (i);
            const auto equals = value ? value->indexOfChar ('=') : -1;

            if (equals <= 0 || value->substring (0, equals).trim().isEmpty())
                command.error = "--set needs \"Name=text\", the name of one of the target's parameters and a value as its own text";
            else
                options.settings.emplace_back (value->substring (0, equals).trim(), value->substring (equals + 1).trim());
        }
        else if (argument == "--rate")
        {
            const auto value = valueAfter (i);
            const auto rate = decimalOf (value);

            if (! rate)
                command.error = "--rate needs a sample rate in Hz, such as 48000" + (value ? ", not " + quoted (*value) : juce::String());
            else
                options.sampleRate = *rate;
        }
        else if (argument == "--block")
        {
            const auto value = valueAfter (i);

            if (! value || value->isEmpty() || ! value->containsOnly ("0123456789") || value->length() > 9)
                command.error = "--block needs a block size in samples, such as 512" + (value ? ", not " + quoted (*value) : juce::String());
            else
                options.blockSize = value->getIntValue();
        }
        else if (argument == "--stall")
        {
            const auto value = valueAfter (i);
            const auto seconds = decimalOf (value);

            if (! seconds || ! (*seconds >= 0.1 && *seconds <= 3600.0))
                command.error = "--stall needs the seconds a target may stay in one block, 0.1 to 3600" + (value ? ", not " + quoted (*value) : juce::String());
            else
                options.stallSeconds = *seconds;
        }
        else if (argument == "--play-before")
        {
            const auto value = valueAfter (i);
            const auto seconds = decimalOf (value);

            if (! seconds || ! (*seconds >= 0.0 && *seconds <= longestPlayBeforeSeconds))
                command.error = "--play-before needs the seconds of pink noise to play through the target first, 0 to "
                                + juce::String (longestPlayBeforeSeconds, 0) + (value ? ", not " + quoted (*value) : juce::String());
            else
                options.playBeforeSeconds = *seconds;
        }
        else if (argument.startsWith ("--"))
        {
            command.error = "unknown option " + quoted (argument) + " (--set, --rate, --block, --stall or --play-before)";
        }
        else if (positional == 0)
        {
            options.target = workingDirectory.getChildFile (argument);
            ++positional;
        }
        else if (positional == 1)
        {
            options.traceType = argument;
            ++positional;
        }
        else
        {
            command.error = "unexpected argument " + quoted (argument);
        }
    }

    if (command.error.isEmpty() && positional == 0)
        command.error = "no target plug-in given";

    if (command.error.isEmpty())
        command.error = checkRateAndBlock (options.sampleRate, options.blockSize);

    return command;
}

TraceRunResult runTraceCommand (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    const auto command = parseTraceArguments (arguments, workingDirectory);

    if (command.error.isNotEmpty())
        return badRequest (command.error);

    return runFullTrace (command.options);
}
