#pragma once

#include "DashboardTestSupport.h"

#include "report/TraceCatalogue.h"

#include <memory>
#include <vector>

/*
    Reports of third-party plug-ins, made by the headless runner (tests/dashboard/data, see
    make-real-reports.sh there) and read once per test run. Each is named
    <target>_<trace type>_<settings>; a target's two settings of one trace type pair up as
    current and saved trace.
*/

namespace dashboard_test
{
struct RealReport
{
    juce::String name; // the file's name without ".json"
    int focus = -1; // the trace kind its metadata names
    juce::var report;
};

inline juce::File realReportFolder()
{
    return juce::File (BRIVOLAN_DASHBOARD_DATA_DIR);
}

/** Every committed report, in the order of their names. */
inline const std::vector<RealReport>& realReports()
{
    static const auto reports = []
    {
        std::vector<RealReport> all;
        auto files = realReportFolder().findChildFiles (juce::File::findFiles, false, "*.json");
        files.sort();

        for (const auto& file : files)
        {
            RealReport real { file.getFileNameWithoutExtension(), -1, juce::JSON::parse (file) };

            for (int focus = 0; focus <= traceFocusReverb; ++focus)
                if (traceFocusKey (focus) == real.report["trace_metadata"]["focus"].toString())
                    real.focus = focus;

            all.push_back (std::move (real));
        }

        return all;
    }();

    return reports;
}

/** The other report of the same target and trace type, or nullptr when it has none. */
inline const RealReport* partnerOf (const RealReport& real)
{
    const auto stem = real.name.upToLastOccurrenceOf ("_", false, false);

    for (const auto& other : realReports())
        if (&other != &real && other.name.upToLastOccurrenceOf ("_", false, false) == stem)
            return &other;

    return nullptr;
}

/** A completed trace of the report's kind carrying it, as the window holds the report file's trace. */
inline std::unique_ptr<TraceReportSnapshot> completedRealTrace (const RealReport& real)
{
    auto snapshot = makeSnapshot (real.focus, real.report, true, 1.0f);
    snapshot->testSetKey = testSetKey (real.focus);
    return snapshot;
}
} // namespace dashboard_test
