// The update check: versions, the feed, its addresses and limits against a loopback server, and the editor's part.
#include "EditorTestSupport.h"
#include "LoopbackFeedServer.h"

#include "drawing/InterfacePalette.h"
#include "editor/HostedParameterPanel.h"
#include "editor/UpdateCheck.h"
#include "editor/UpdateFeed.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

#include <climits>

namespace update_check_test
{
using namespace editor_test;

namespace
{
// Its latest_version, 9.9.9, is above the built-in 1.1.0, so a check that reads this feed reports
// 2.
const juce::String newerFeed = R"({ "products": { "brivolan": { "latest_version": "9.9.9", "notes": "faster" } } })";

juce::String feedWithLatest (const juce::String& latestJson)
{
    // latestJson goes in as raw JSON. Callers put quotes around it for a string value, and leave
    // them off to make the value a JSON number.
    return R"({ "products": { "brivolan": { "latest_version": )" + latestJson + " } } }";
}

/** Limits short enough for tests; only the total time is shorter than the built-in one. */
UpdateCheckLimits testLimits (int totalTimeMs = 1500)
{
    // Only totalTimeMs changes; every other limit keeps its default.
    UpdateCheckLimits limits;
    limits.totalTimeMs = totalTimeMs;
    return limits;
}

UpdateCheckSettings loopbackSettings (const juce::String& siteUrl, int totalTimeMs = 1500)
{
    UpdateCheckSettings settings;
    settings.siteUrl = siteUrl;
    // Lets the test server's plain-http loopback address pass the address check, which otherwise
    // takes only https.
    settings.allowLoopbackHttp = true;
    settings.limits = testLimits (totalTimeMs);
    return settings;
}

/** Waits until the check has a result (or a minute has passed) and returns it. */
int waitForResult (const UpdateCheckState& state)
{
    // Polls every 5 ms for up to 60000 ms, and the wait's own result is ignored. 0 means no result
    // yet. The tests expect 1 for a latest version that is not newer, 2 for a newer one, and -1
    // for a feed or reply that cannot be used.
    test_utils::waitUntil ([&state]
        { return state.value.load() != 0; },
        60000,
        5);
    return state.value.load();
}

/** Puts the built-in site back however a test ends. */
struct ScopedUpdateSite
{
    explicit ScopedUpdateSite (const juce::String& siteUrl, int totalTimeMs = 1500)
    {
        // accepted tells whether the testing seam took the site; it refuses plain http except on
        // loopback, so the tests assert it.
        accepted = setUpdateSiteForTesting (siteUrl, testLimits (totalTimeMs));
    }
    // Clears the site whether or not it was accepted.
    ~ScopedUpdateSite() { clearUpdateSiteForTesting(); }

    bool accepted = false;
};

int threadsInProcess()
{
    // Each entry under /proc/self/task is one thread of this process, so this count works only
    // where that directory exists.
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}
} // namespace

TEST (UpdateFeed, VersionNumbersKeepDigitsAndDots)
{
    // Each dot-separated group keeps only its digits. An empty group reads as 0 ("1..4"), a
    // trailing dot adds nothing ("1."), text with no digits gives an empty list, and a group too
    // big for int is clamped to INT_MAX.
    const std::vector<std::pair<const char*, std::vector<int>>> cases {
        { "r1.2.3-beta", { 1, 2, 3 } },
        { "1..4", { 1, 0, 4 } },
        { "1.10", { 1, 10 } },
        { " 1.1.0 ", { 1, 1, 0 } },
        { "1.", { 1 } },
        { "a word", {} },
        { "99999999999.1", { INT_MAX, 1 } },
    };

    for (const auto& [text, numbers] : cases)
        EXPECT_EQ (parseVersionNumbers (text), numbers) << text;
}

TEST (UpdateFeed, LatestVersionAgainstTheBuiltInOne)
{
    // Every expected result below assumes the built-in version is 1.1.0.
    ASSERT_EQ (builtInVersion(), "1.1.0");

    // A missing or empty latest_version counts as not newer (1). Any other text that differs and
    // does not compare as older counts as newer (2). A feed whose products or brivolan entry is
    // not an object, or that is not JSON at all, gives -1. 65536 open brackets must fail without
    // crashing, while 60 nested pairs elsewhere in a valid feed still parse.
    const std::vector<std::pair<juce::String, int>> cases {
        { feedWithLatest ("\"1.1.0\""), 1 },
        { feedWithLatest ("\" 1.1.0 \""), 1 },
        { feedWithLatest ("\"1.1\""), 1 },
        { feedWithLatest ("\"1.0.9\""), 1 },
        { feedWithLatest ("\"\""), 1 },
        { R"({ "products": { "brivolan": {} } })", 1 }, // no latest_version
        { feedWithLatest ("\"1.1.1\""), 2 },
        { feedWithLatest ("\"1.2\""), 2 },
        { feedWithLatest ("\"2\""), 2 },
        { feedWithLatest ("\"V1.10.0\""), 2 },
        { feedWithLatest ("\"a word\""), 2 }, // no digits, but not the built-in text
        { feedWithLatest ("1.2"), 2 }, // a number reads as its text
        { R"({ "products": [ { "brivolan": { "latest_version": "9" } } ] })", -1 },
        { R"({ "products": { "brivolan": "9.9.9" } })", -1 },
        { R"({ "other": {} })", -1 },
        { R"([ 1, 2 ])", -1 },
        { "<html>Not found</html>", -1 },
        { juce::String::repeatedString ("[", 65536), -1 }, // would overflow the parser's stack
        { R"({ "products": { "brivolan": { "latest_version": "2" } }, "x": )" + juce::String::repeatedString ("[", 60) + juce::String::repeatedString ("]", 60) + " }", 2 },
        { "", -1 },
    };

    for (const auto& [feed, result] : cases)
        EXPECT_EQ (updateResultForFeed (feed, builtInVersion()), result) << feed;

    // Equal versions are not newer.
    EXPECT_FALSE (isNewerVersion ("1.1.0", "1.1.0"));
    EXPECT_TRUE (isNewerVersion ("Beta", "1.0")); // a current text without numbers
}

TEST (UpdateCheckAddresses, HttpsOnlyExceptLoopbackHttpForTests)
{
    const struct
    {
        const char* address;
        bool allowLoopback, allowed;
    } cases[] {
        { "https://tovrel.example/products.json", false, true },
        { "https://tovrel.example:8443/products.json", false, true },
        { "http://tovrel.example/products.json", false, false },
        { "http://tovrel.example/products.json", true, false },
        { "http://127.0.0.1:8080/products.json", true, true },
        { "http://127.0.0.1:8080/products.json", false, false },
        { "http://127.0.0.1@tovrel.example/products.json", true, false },
        { "http://127.0.0.1.tovrel.example/products.json", true, false },
        { "https://user@tovrel.example/", false, false },
        { "https:///products.json", false, false },
        { "ftp://127.0.0.1/products.json", true, false },
        { "file:///etc/passwd", true, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isAllowedUpdateAddress (juce::URL (c.address), c.allowLoopback), c.allowed) << c.address << (c.allowLoopback ? " (loopback allowed)" : "");

    EXPECT_EQ (updateSiteForHost (""), "");
    EXPECT_EQ (updateSiteForHost ("tovrel.example"), "https://tovrel.example");

    UpdateCheckSettings settings;
    // The default settings have no site, so both addresses come out empty.
    EXPECT_TRUE (productFeedUrl (settings).isEmpty());
    EXPECT_TRUE (releaseNotesUrl (settings).isEmpty());
    settings.siteUrl = "https://tovrel.example";
    EXPECT_EQ (productFeedUrl (settings).toString (true), "https://tovrel.example/products.json");
    EXPECT_EQ (releaseNotesUrl (settings).toString (true), "https://tovrel.example/support/Brivolan/#release-notes");

    // The test seam takes loopback http or nothing, never another plain http site.
    const auto builtInSite = currentUpdateCheckSettings().siteUrl;
    // The refused site leaves the current one unchanged, and clearing afterwards brings back
    // whatever was built in.
    EXPECT_FALSE (setUpdateSiteForTesting ("http://tovrel.example"));
    EXPECT_TRUE (setUpdateSiteForTesting ("http://127.0.0.1:8080"));
    EXPECT_EQ (currentUpdateCheckSettings().siteUrl, "http://127.0.0.1:8080");
    clearUpdateSiteForTesting();
    EXPECT_EQ (currentUpdateCheckSettings().siteUrl, builtInSite);
}

TEST (UpdateCheckRequests, LoopbackRepliesWithinTheLimits)
{
    using Reply = LoopbackFeedServer::Reply;

    // connections is how many connections the server accepted. Each followed redirect opens
    // another one, so endless redirects stop at 6. A redirect to another scheme is not followed,
    // so it stays at 1.
    const struct
    {
        Reply reply;
        const char* what;
        int result, connections;
        bool overHttps = false;
    } cases[] {
        { Reply::feed, "feed", 2, 1 },
        { Reply::feed, "https to a site that does not speak it", -1, 1, true },
        { Reply::notFound, "404", -1, 1 },
        { Reply::redirectThenFeed, "redirect on the same site", 2, 2 },
        { Reply::redirectToOtherScheme, "redirect to https", -1, 1 },
        { Reply::redirectForever, "endless redirects", -1, 6 }, // the request and 5 redirects
        { Reply::endless, "endless reply", -1, 1 },
        { Reply::oversized, "reply over 64 KB", -1, 1 },
        { Reply::oversizedUnannounced, "reply over 64 KB without a length", -1, 1 },
    };

    for (const auto& c : cases)
    {
        LoopbackFeedServer server (c.reply, newerFeed);
        ASSERT_TRUE (server.isListening());

        // Rewriting the scheme makes the client try https against a server that speaks plain http:
        // one connection, then -1.
        const auto settings = loopbackSettings (c.overHttps ? server.siteUrl().replace ("http:", "https:") : server.siteUrl());
        // The state is shared, so the result stays readable after the worker stops.
        auto state = std::make_shared<UpdateCheckState>();
        const auto started = juce::Time::getMillisecondCounterHiRes();
        UpdateCheckWorker worker;
        ASSERT_TRUE (worker.start (state, settings));
        // A second start on the same worker is refused, and the check already running carries on.
        EXPECT_FALSE (worker.start (state, settings)) << "a worker runs one check";

        EXPECT_EQ (waitForResult (*state), c.result) << c.what;
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        worker.stop();

        // Within the total time (1.5 s here), give or take what a busy machine adds: a check
        // without that limit runs to the end of the minute's wait.
        EXPECT_LT (seconds, 6.0) << c.what;
        EXPECT_EQ (server.connections(), c.connections) << c.what;
    }
}

//==============================================================================
TEST (UpdateCheckEditor, OnlyTheFirstTickChecksAndANewerVersionShowsTheDot)
{
    // Two rounds: a newer feed, which should show the dot, and an equal one, which should not.
    for (auto [latest, result] : { std::pair { "9.9.9", 2 }, std::pair { "1.1.0", 1 } })
    {
        LoopbackFeedServer server (LoopbackFeedServer::Reply::feed, feedWithLatest ("\"" + juce::String (latest) + "\""));
        const ScopedUpdateSite site (server.siteUrl());
        ASSERT_TRUE (site.accepted);

        BrivolanAudioProcessor processor;
        auto editor = openEditor (processor); // the constructor's tick starts the check
        editor->stopTimer();
        EXPECT_TRUE (editor->hasStartedUpdateRequest());
        EXPECT_EQ (waitForResult (*editor->getUpdateCheckState()), result) << latest;

        // More ticks after the first; a connection count still at 1 shows that none of them
        // started a second request.
        for (int tick = 0; tick < 4; ++tick)
            editor->timerCallback();

        EXPECT_EQ (server.connections(), 1) << latest;

        // The dot sits at the title's lower right: (150.5, 34.5), 9 px across, at 900 x 580.
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        // That pixel must be exactly accentRed when the result is 2, and anything else when it is
        // 1.
        EXPECT_EQ (image.getPixelAt (155, 39) == accentRed, result == 2) << latest << ": " << image.getPixelAt (155, 39).toDisplayString (true);
    }
}

TEST (UpdateCheckEditor, TitleClickOpensTheReleaseNotesOfTheSite)
{
    // One loopback site, and one empty site that leaves nothing to open.
    for (auto siteUrl : { juce::String ("http://127.0.0.1:8080"), juce::String() })
    {
        const ScopedUpdateSite site (siteUrl);
        ASSERT_TRUE (site.accepted);

        BrivolanAudioProcessor processor;
        auto editor = openEditor (processor);
        juce::StringArray opened;
        // Records the addresses instead of opening them, so the test can compare them.
        editor->setUrlLauncherForTesting ([&opened] (const juce::URL& url)
            { opened.add (url.toString (true)); });

        auto* title = findChildShowing (*editor, "Brivolan");
        ASSERT_NE (title, nullptr);

        // The title looks like a link only where a click opens something.
        auto* label = dynamic_cast<juce::Label*> (title);
        ASSERT_NE (label, nullptr);
        // The tooltip and the pointing-hand cursor appear only when there is a site.
        EXPECT_EQ (label->getTooltip(), siteUrl.isEmpty() ? juce::String() : juce::String ("Open Brivolan release notes.")) << siteUrl;
        EXPECT_EQ (label->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), siteUrl.isNotEmpty()) << siteUrl;

        editor->mouseUp (mouseEventOn (*title));
        // A click on the parameter panel must open nothing, so with a site exactly one address is
        // recorded.
        editor->mouseUp (mouseEventOn (*editor->getParameterPanel()));

        if (siteUrl.isEmpty())
            EXPECT_TRUE (opened.isEmpty()) << "no site, nothing to open";
        else
            EXPECT_EQ (opened, juce::StringArray ("http://127.0.0.1:8080/support/Brivolan/#release-notes"));
    }
}

TEST (UpdateCheckEditor, NoSiteMakesNoRequest)
{
    const ScopedUpdateSite site ({});
    BrivolanAudioProcessor processor;
    auto editor = openEditor (processor);

    for (int tick = 0; tick < 3; ++tick)
        editor->timerCallback();

    EXPECT_FALSE (editor->hasStartedUpdateRequest());
    // Without a site the state stays 0, and only the editor and this test hold it, so no worker
    // has a copy.
    EXPECT_EQ (editor->getUpdateCheckState()->value.load(), 0);
    EXPECT_EQ (editor->getUpdateCheckState().use_count(), 2); // the editor's and this one
}

TEST (UpdateCheckEditor, ClosingTheEditorWhileTheSiteStallsLeavesNoThread)
{
    // This server accepts the request and never answers.
    LoopbackFeedServer server (LoopbackFeedServer::Reply::stall, newerFeed);
    BrivolanAudioProcessor processor;

    // Process-wide threads (the framework's timer) exist before counting.
    {
        // A first editor without a site creates the process-wide threads, so they are already
        // there when the threads are counted below.
        const ScopedUpdateSite noSite ({});
        openEditor (processor).reset();
        pumpMessages();
    }

    // A 10 s total time, so it is the closing of the editor, not the limit, that has to end the
    // stalled check.
    const ScopedUpdateSite site (server.siteUrl(), 10000);
    const auto threadsBefore = threadsInProcess();
    auto editor = openEditor (processor);
    auto state = editor->getUpdateCheckState();

    test_utils::waitUntil ([&server]
        { return server.connections() >= 1; },
        60000,
        5);

    ASSERT_EQ (server.connections(), 1) << "the request reached the stalling site";
    // The check adds exactly one thread.
    EXPECT_EQ (threadsInProcess(), threadsBefore + 1) << "one worker thread";
    juce::Thread::sleep (200); // well into the wait for an answer

    const auto started = juce::Time::getMillisecondCounterHiRes();
    editor.reset();
    const auto closeSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    // Waiting for the stalled site would take its 10 s; letting the worker go takes a moment,
    // more of one on a busy machine.
    EXPECT_LT (closeSeconds, 2.0);
    // The thread count returns to its earlier value, and the test's copy becomes the state's only
    // owner.
    EXPECT_EQ (threadsInProcess(), threadsBefore);
    EXPECT_EQ (state.use_count(), 1) << "the worker let go of the state";
    std::cout << "closing while the site stalls took " << closeSeconds << " s\n";
}
} // namespace update_check_test
