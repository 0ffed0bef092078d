#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace editor_test
{
/**
    A plain-http server on 127.0.0.1 that answers the update check the way a test asks:
    one connection at a time, on a thread of its own that its destructor stops.
*/
class LoopbackFeedServer : private juce::Thread
{
public:
    enum class Reply
    {
        feed, // 200 with the feed body
        notFound, // 404 with the same body
        redirectThenFeed, // /products.json moves to /moved.json on the same site
        redirectToOtherScheme, // moves to https on the same address
        redirectForever, // /products.json moves to itself
        endless, // 200, then a little more of the body every 50 ms, never ending
        oversized, // 200 with a complete feed padded beyond 64 KB
        oversizedUnannounced, // the same without a length: it ends when the connection closes
        stall // accepts the request and never answers
    };

    LoopbackFeedServer (Reply replyToGive, juce::String feedBody)
        : Thread ("Loopback feed server"), reply (replyToGive), body (std::move (feedBody))
    {
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~LoopbackFeedServer() override
    {
        signalThreadShouldExit();
        stopThread (5000);
        listener.close();
    }

    bool isListening() const { return isThreadRunning(); }
    juce::String siteUrl() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }
    int connections() const noexcept { return connectionCount.load(); }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            if (listener.waitUntilReady (true, 20) <= 0)
                continue;

            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

            if (client == nullptr)
                continue;

            ++connectionCount;
            answer (*client, readRequestPath (*client));
        }
    }

    juce::String readRequestPath (juce::StreamingSocket& client)
    {
        juce::String request;
        char buffer[1024];

        while (! request.contains ("\r\n\r\n") && ! threadShouldExit() && client.waitUntilReady (true, 2000) > 0)
        {
            const auto count = client.read (buffer, (int) sizeof (buffer), false);

            if (count <= 0)
                break;

            request += juce::String::fromUTF8 (buffer, count);

            // Not plain http (a TLS greeting): answer at once.
            if (! request.startsWith ("GET "))
                break;
        }

        return request.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
    }

    void answer (juce::StreamingSocket& client, const juce::String& path)
    {
        const auto moved = [this] (const juce::String& location)
        { return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"; };

        switch (reply)
        {
            case Reply::feed: send (client, complete ("200 OK", body)); break;
            case Reply::notFound: send (client, complete ("404 Not Found", body)); break;
            case Reply::redirectThenFeed: send (client, path == "/moved.json" ? complete ("200 OK", body) : moved ("/moved.json")); break;
            case Reply::redirectToOtherScheme: send (client, moved ("https://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/products.json")); break;
            case Reply::redirectForever: send (client, moved ("/products.json")); break;
            case Reply::oversized: send (client, complete ("200 OK", padded())); break;
            case Reply::oversizedUnannounced: send (client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + padded()); break;
            case Reply::endless: sendEndlessly (client); break;
            case Reply::stall: holdUntilClosed (client); break;
        }
    }

    /** The feed with a member that takes it past 64 KB. */
    juce::String padded() const
    {
        return body.trimEnd().dropLastCharacters (1) + ", \"padding\": \"" + juce::String::repeatedString ("x", 70000) + "\" }";
    }

    static juce::String complete (const juce::String& status, const juce::String& content)
    {
        return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " + juce::String ((int) content.getNumBytesAsUTF8()) + "\r\nConnection: close\r\n\r\n" + content;
    }

    static bool send (juce::StreamingSocket& client, const juce::String& text)
    {
        return client.write (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()) == (int) text.getNumBytesAsUTF8();
    }

    void sendEndlessly (juce::StreamingSocket& client)
    {
        send (client, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{ \"products\": { \"brivolan\": { \"latest_version\": \"9.9.9\" }, \"notes\": \"");

        while (! threadShouldExit() && ! clientHasGone (client) && send (client, "more text, "))
            wait (50);
    }

    void holdUntilClosed (juce::StreamingSocket& client)
    {
        while (! threadShouldExit() && ! clientHasGone (client))
            wait (20);
    }

    static bool clientHasGone (juce::StreamingSocket& client)
    {
        if (client.waitUntilReady (true, 0) <= 0)
            return false;

        char byte;
        return client.read (&byte, 1, false) <= 0;
    }

    const Reply reply;
    const juce::String body;
    juce::StreamingSocket listener;
    std::atomic<int> connectionCount { 0 };
};
} // namespace editor_test
