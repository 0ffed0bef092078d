#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace test_utils
{
/** Sets TZ (a POSIX zone such as "XYZ-2", two hours ahead of UTC) for the object's lifetime. */
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone (const char* zone)
    {
        if (const auto* old = std::getenv ("TZ"))
            previous = old;

        setenv ("TZ", zone, 1);
        tzset();
    }

    ~ScopedTimeZone()
    {
        if (previous.empty())
            unsetenv ("TZ");
        else
            setenv ("TZ", previous.c_str(), 1);

        tzset();
    }

private:
    std::string previous;
};
} // namespace test_utils
