/*
 * Runs work (0) on this thread and each other index on a helper thread where one can be started,
 * then runs any index left over and joins every helper.
 */
#include "analysis/SideBySide.h"

#include <exception>
#include <thread>
#include <vector>

void runSideBySide (std::size_t count, bool sideBySide, const std::function<void (std::size_t)>& work) noexcept
{
    if (count == 0)
        return;

    std::vector<std::thread> helpers;

    if (sideBySide && count > 1)
    {
        try
        {
            // If anything here throws, starting stops; the started helpers hold indices 1..size()
            // in order, so the loop below resumes at size() + 1.
            helpers.reserve (count - 1);

            for (std::size_t i = 1; i < count; ++i)
                helpers.emplace_back (work, i);
        }
        catch (const std::exception&)
        {
        }
    }

    work (0);

    // The calls whose helper never started, here.
    for (auto i = helpers.size() + 1; i < count; ++i)
        work (i);

    for (auto& helper : helpers)
        helper.join();
}
