#pragma once

#include <cstddef>
#include <functional>

/**
    Calls `work (i)` for i = 0 .. count - 1. With `sideBySide` every call but the first runs on
    a helper thread of its own; a helper that cannot be started leaves its call to this thread.
    For work that reads shared data and writes only its own: minutes of samples analysed in
    independent parts take the time of the longest part. `work` must not throw; all calls have
    returned when this does.
*/
void runSideBySide (std::size_t count, bool sideBySide, const std::function<void (std::size_t)>& work) noexcept;
