/*
 * Runs the update check: fetchFeed builds the feed address from the settings, and readReply
 * performs each request as a libcurl easy handle driven through a multi handle. Redirects are
 * followed here one hop at a time, so each new address is checked again, and all requests share
 * one deadline derived from totalTimeMs. UpdateCheckCancellation registers the running multi
 * handle so another thread can wake its wait and refuse further requests. UpdateCheckWorker owns
 * the thread and joins it on stop, and the outcome lands in the shared UpdateCheckState, -1 for
 * any failure.
 */
#include "editor/UpdateCheck.h"

#include "editor/UpdateFeed.h"

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <system_error>

namespace
{
constexpr const char* feedPath = "/products.json";
constexpr const char* releaseNotesPath = "/support/Brivolan/#release-notes";

/** Message thread only: the site a test put in place of the build's. */
std::optional<UpdateCheckSettings>& testSettings()
{
    // A function-local static, built on first use; the optional stays empty unless a test set it.
    static std::optional<UpdateCheckSettings> settings;
    return settings;
}

/** "scheme://authority" of an address, or empty when it has none. */
juce::String originOf (const juce::String& address)
{
    const auto schemeEnd = address.indexOf ("://");

    // A result of 0 means the address starts with "://" and -1 means it has none: neither gives an
    // origin.
    if (schemeEnd <= 0)
        return {};

    const auto pathStart = address.indexOfChar (schemeEnd + 3, '/');
    return pathStart < 0 ? address : address.substring (0, pathStart);
}

/** The host of an address's authority; empty when the authority carries user information or nothing. */
juce::String hostOf (const juce::String& address)
{
    const auto origin = originOf (address);
    const auto authority = origin.fromFirstOccurrenceOf ("://", false, false);

    // An authority with user information or stray characters yields no host, which makes
    // isAllowedUpdateAddress refuse even an https address.
    if (authority.isEmpty() || authority.containsAnyOf ("@?#\\"))
        return {};

    // The port is cut off: "feeds.test:8443" gives "feeds.test".
    return authority.upToFirstOccurrenceOf (":", false, false);
}

bool isRedirectStatus (long status)
{
    // The HTTP redirect statuses; 300 and 304 are not among them, so they fail the 2xx check in
    // readReply.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

using Clock = std::chrono::steady_clock;

enum class ReplyKind
{
    body,
    redirect,
    failed
};

struct Reply
{
    // A default Reply is failed, so readReply's bare return {} reports failure.
    ReplyKind kind = ReplyKind::failed;
    juce::String text; // the body, or where the redirect leads
};

/** The body of one transfer, refusing more than its limit. */
struct BodyBuffer
{
    juce::MemoryOutputStream data;
    size_t limit = 0;

    // With a 65536-byte limit, 60000 bytes already held and a chunk of 8000 arriving, nothing is
    // written and the transfer ends.
    static size_t append (char* bytes, size_t size, size_t count, void* userData)
    {
        auto& buffer = *static_cast<BodyBuffer*> (userData);
        const auto length = size * count;

        // Returning less than was given ends the transfer with an error.
        if (buffer.data.getDataSize() + length > buffer.limit)
            return 0;

        buffer.data.write (bytes, length);
        return length;
    }
};

/** One libcurl transfer and the multi handle that waits for it. */
struct Transfer
{
    Transfer()
        : easy (curl_easy_init()), multi (curl_multi_init()) {}

    // The easy handle leaves the multi handle before either is cleaned up; either handle may be
    // null if its init failed.
    ~Transfer()
    {
        if (multi != nullptr && easy != nullptr)
            curl_multi_remove_handle (multi, easy);

        if (easy != nullptr)
            curl_easy_cleanup (easy);

        if (multi != nullptr)
            curl_multi_cleanup (multi);
    }

    CURL* const easy;
    CURLM* const multi;

    JUCE_DECLARE_NON_COPYABLE (Transfer)
};

/** Registers a transfer with the cancellation for as long as it runs. */
struct AttachedTransfer
{
    AttachedTransfer (UpdateCheckCancellation& c, CURLM* multi)
        : cancellation (c), attached (c.attach (multi)) {}
    // This detaches under the cancellation's mutex before readReply destroys the Transfer, so a
    // later cancel never wakes a multi handle that has already been cleaned up.
    ~AttachedTransfer()
    {
        if (attached)
            cancellation.detach();
    }

    UpdateCheckCancellation& cancellation;
    const bool attached;
};

// timeoutMs is what is left of the check's deadline, so a chain of redirects shares totalTimeMs.
// The size cap is set both in libcurl, which can refuse a reply that announces more, and in
// BodyBuffer, which counts what actually arrives.
bool configure (const Transfer& transfer, const juce::URL& url, const UpdateCheckSettings& settings, long timeoutMs, BodyBuffer& body)
{
    auto* easy = transfer.easy;
    // Every option must succeed, and the easy handle joins the multi handle only after all of them
    // are set.
    const auto address = url.toString (false);

    // Redirects are not followed by libcurl but here, so that each one's address is checked.
    return curl_easy_setopt (easy, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, settings.allowLoopbackHttp ? "https,http" : "https") == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_HTTPGET, 1L) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) settings.limits.connectTimeoutMs) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, timeoutMs) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) settings.limits.maxReplyBytes) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, &BodyBuffer::append) == CURLE_OK
           && curl_easy_setopt (easy, CURLOPT_WRITEDATA, &body) == CURLE_OK
           && curl_multi_add_handle (transfer.multi, easy) == CURLM_OK;
}

/** Runs the transfer until it ends; false when it was cancelled or could not run. */
bool runTransfer (const Transfer& transfer, UpdateCheckCancellation& cancellation)
{
    // Attached before the first perform, so a cancel from then on wakes the poll; the attachment
    // ends when this function returns.
    const AttachedTransfer attached (cancellation, transfer.multi);

    if (! attached.attached)
        return false;

    for (;;)
    {
        int running = 0;

        if (curl_multi_perform (transfer.multi, &running) != CURLM_OK)
            return false;

        // A cancel that arrives just as the transfer finishes still counts as failure.
        if (running == 0)
            return ! cancellation.isCancelled();

        // A cancel wakes this wait at once.
        if (cancellation.isCancelled() || curl_multi_poll (transfer.multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
            return false;
    }
}

CURLcode transferResult (const Transfer& transfer)
{
    int queued = 0;

    // Drains the queued messages looking for this easy handle's completion; finding none counts as
    // a receive error.
    while (auto* message = curl_multi_info_read (transfer.multi, &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == transfer.easy)
            return message->data.result;

    return CURLE_RECV_ERROR;
}

Reply readReply (const juce::URL& url, const UpdateCheckSettings& settings, Clock::time_point deadline, UpdateCheckCancellation& cancellation)
{
    // The time left until the shared deadline; at or below zero, no request is made.
    const auto timeoutMs = (long) std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
    const Transfer transfer;
    BodyBuffer body;
    body.limit = (size_t) juce::jmax (0, settings.limits.maxReplyBytes);

    if (timeoutMs <= 0 || transfer.easy == nullptr || transfer.multi == nullptr
        || ! configure (transfer, url, settings, timeoutMs, body)
        || ! runTransfer (transfer, cancellation)
        || transferResult (transfer) != CURLE_OK)
        return {};

    long status = 0;
    curl_easy_getinfo (transfer.easy, CURLINFO_RESPONSE_CODE, &status);

    if (isRedirectStatus (status))
    {
        char* location = nullptr;
        // libcurl gives the address a followed redirect would go to; a missing one becomes an
        // empty text, which fetchFeed treats as failure.
        curl_easy_getinfo (transfer.easy, CURLINFO_REDIRECT_URL, &location);
        return { ReplyKind::redirect, location != nullptr ? juce::String::fromUTF8 (location) : juce::String() };
    }

    if (status < 200 || status > 299)
        return {};

    return { ReplyKind::body, body.data.toUTF8() };
}

std::optional<juce::String> fetchFeed (const UpdateCheckSettings& settings, UpdateCheckCancellation& cancellation)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (settings.limits.totalTimeMs);
    auto url = productFeedUrl (settings);
    // The scheme of the first address; each later hop must keep it, so a redirect cannot move an
    // https check to http.
    const auto scheme = url.getScheme();

    for (int redirects = 0;; ++redirects)
    {
        if (url.isEmpty() || url.getScheme() != scheme || ! isAllowedUpdateAddress (url, settings.allowLoopbackHttp))
            return std::nullopt;

        const auto reply = readReply (url, settings, deadline, cancellation);

        if (reply.kind == ReplyKind::body)
            return reply.text;

        // redirects counts the hops followed so far: with maxRedirects 5, a redirect from the
        // sixth request fails, so at most five are followed.
        if (reply.kind == ReplyKind::failed || redirects >= settings.limits.maxRedirects || reply.text.isEmpty())
            return std::nullopt;

        url = juce::URL (reply.text);
    }
}
} // namespace

juce::String updateSiteForHost (const juce::String& host)
{
    const auto trimmed = host.trim();
    return trimmed.isEmpty() ? juce::String() : "https://" + trimmed;
}

UpdateCheckSettings currentUpdateCheckSettings()
{
    // A test's settings, when set, replace the build's entirely, limits included.
    if (testSettings().has_value())
        return *testSettings();

    UpdateCheckSettings settings;
    settings.siteUrl = updateSiteForHost (BRIVOLAN_UPDATE_HOST); // from the build
    return settings;
}

bool setUpdateSiteForTesting (const juce::String& siteUrl, const UpdateCheckLimits& limits)
{
    if (siteUrl.isNotEmpty() && ! isAllowedUpdateAddress (juce::URL (siteUrl), true))
        return false;

    UpdateCheckSettings settings;
    settings.siteUrl = siteUrl;
    settings.allowLoopbackHttp = true;
    settings.limits = limits;
    testSettings() = settings;
    return true;
}

void clearUpdateSiteForTesting()
{
    testSettings().reset();
}

bool isAllowedUpdateAddress (const juce::URL& url, bool allowLoopbackHttp)
{
    const auto address = url.toString (false);
    const auto scheme = url.getScheme().toLowerCase();
    const auto host = hostOf (address);

    if (scheme == "https")
        return host.isNotEmpty();

    return allowLoopbackHttp && scheme == "http" && host == "127.0.0.1";
}

juce::URL productFeedUrl (const UpdateCheckSettings& settings)
{
    // An empty site gives an empty URL, which fetchFeed rejects before any request is made.
    return settings.siteUrl.isEmpty() ? juce::URL() : juce::URL (settings.siteUrl + feedPath);
}

juce::URL releaseNotesUrl (const UpdateCheckSettings& settings)
{
    return settings.siteUrl.isEmpty() ? juce::URL() : juce::URL (settings.siteUrl + releaseNotesPath);
}

//==============================================================================
void UpdateCheckCancellation::cancel()
{
    // The flag is set and the wake-up sent under the same lock that attach and detach take, so the
    // handle woken is still registered.
    const std::lock_guard<std::mutex> lock (mutex);
    cancelled = true;

    if (current != nullptr)
        curl_multi_wakeup (static_cast<CURLM*> (current));
}

bool UpdateCheckCancellation::isCancelled() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return cancelled;
}

bool UpdateCheckCancellation::attach (void* multiHandle)
{
    const std::lock_guard<std::mutex> lock (mutex);

    // Refusing after a cancel stops the next request of a redirect chain from starting.
    if (cancelled)
        return false;

    current = multiHandle;
    return true;
}

void UpdateCheckCancellation::detach()
{
    const std::lock_guard<std::mutex> lock (mutex);
    current = nullptr;
}

//==============================================================================
void runUpdateCheck (std::shared_ptr<UpdateCheckState> state, const UpdateCheckSettings& settings, UpdateCheckCancellation& cancellation)
{
    const auto feed = fetchFeed (settings, cancellation);
    // A failed or cancelled fetch stores -1; otherwise the feed is judged against the built-in
    // version.
    const auto result = feed.has_value() ? updateResultForFeed (*feed, builtInVersion()) : -1;
    state->value.exchange (result);
}

//==============================================================================
UpdateCheckWorker::~UpdateCheckWorker()
{
    stop();
}

bool UpdateCheckWorker::start (std::shared_ptr<UpdateCheckState> state, const UpdateCheckSettings& settings)
{
    if (started || state == nullptr)
        return false;

    // Set before the thread is made, so a failed thread creation also blocks any second start.
    started = true;

    try
    {
        // The thread reaches this worker's cancellation through the captured this pointer; the
        // destructor's stop joins the thread before that member is destroyed.
        checkThread = std::thread ([this, state, settings]
            { runUpdateCheck (state, settings, cancellation); });
    }
    catch (const std::system_error&)
    {
        return false; // no second attempt: the state stays 0 and shows nothing
    }

    return true;
}

void UpdateCheckWorker::stop()
{
    // Cancelling before joining spares the join the rest of the request's time; once joined, the
    // thread is no longer joinable, so calling stop again in the destructor does nothing more.
    cancellation.cancel();

    if (checkThread.joinable())
        checkThread.join();
}
