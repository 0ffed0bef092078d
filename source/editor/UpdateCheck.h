#pragma once

#include "editor/UpdateCheckState.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <thread>

/*
    The check of the maker's product feed for a newer version, and the address of the
    release notes. The maker's site is a build setting; a build without one never makes a
    request. Requests go over https only, follow at most 5 redirects of the same scheme, and
    read at most 64 KB within 10 s; anything else fails the check (-1).
    They are made with libcurl, which the framework itself uses for https here: the
    framework's own request follows redirects to other schemes, drops the first line of the
    response headers (so a redirect's Location cannot be read reliably), has no limit on the
    whole request's time and takes up to a second to notice a cancel.
*/

struct UpdateCheckLimits
{
    int connectTimeoutMs = 4500;
    int maxRedirects = 5;
    int maxReplyBytes = 64 * 1024;
    int totalTimeMs = 10000; // from the start of the check to the end of the reply
};

struct UpdateCheckSettings
{
    juce::String siteUrl; // "https://host", or empty: no check and no release notes
    bool allowLoopbackHttp = false; // tests only: plain http on 127.0.0.1
    UpdateCheckLimits limits;
};

/** The site of a host name ("https://" + host); empty for an empty host. */
juce::String updateSiteForHost (const juce::String& host);

/** The settings an editor made now uses: the site of the build's host, unless a test replaced it. */
UpdateCheckSettings currentUpdateCheckSettings();

/**
    Tests only: editors made from now on use `siteUrl` (an https site, a plain http site on
    127.0.0.1, or empty for none) with `limits`. Returns false and changes nothing for any
    other address.
*/
bool setUpdateSiteForTesting (const juce::String& siteUrl, const UpdateCheckLimits& limits = {});

/** Tests only: back to the site of the build's host. */
void clearUpdateSiteForTesting();

/** True for an https address with a host, or, when allowed, a plain http address on 127.0.0.1. */
bool isAllowedUpdateAddress (const juce::URL& url, bool allowLoopbackHttp);

/** The feed "/products.json" and the page "/support/Brivolan/#release-notes" of the site; empty without a site. */
juce::URL productFeedUrl (const UpdateCheckSettings& settings);
juce::URL releaseNotesUrl (const UpdateCheckSettings& settings);

//==============================================================================
/**
    Cancels a running check from another thread: the request stops waiting at once and no
    later request starts.
*/
class UpdateCheckCancellation
{
public:
    void cancel();
    bool isCancelled() const;

    /** Registers the transfer now running (a libcurl multi handle); false (nothing registered) once cancelled. */
    bool attach (void* multiHandle);
    void detach();

private:
    mutable std::mutex mutex;
    void* current = nullptr;
    bool cancelled = false;
};

/**
    Fetches the product feed and stores -1, 1 or 2 in `state` (see UpdateCheckState). Blocks
    the calling thread for the whole request; stops early with -1 when cancelled.
*/
void runUpdateCheck (std::shared_ptr<UpdateCheckState> state, const UpdateCheckSettings& settings, UpdateCheckCancellation& cancellation);

//==============================================================================
/**
    Runs one update check on a thread of its own. Destroying the worker cancels the request
    and joins the thread, so no thread outlives its owner.
*/
class UpdateCheckWorker
{
public:
    UpdateCheckWorker() = default;
    ~UpdateCheckWorker();

    /** Starts the check; false when it was started before or no thread could be made. */
    bool start (std::shared_ptr<UpdateCheckState> state, const UpdateCheckSettings& settings);

    /** Cancels the check and waits for its thread to end. */
    void stop();

    bool wasStarted() const noexcept { return started; }

private:
    UpdateCheckCancellation cancellation;
    std::thread checkThread;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (UpdateCheckWorker)
};
