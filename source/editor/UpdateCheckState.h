#pragma once

#include <atomic>

/**
    The result of the update check, shared by an editor and its worker thread through a
    shared owner: 0 no result yet, -1 failed, 1 not newer, 2 a newer version exists.
*/
struct UpdateCheckState
{
    std::atomic<int> value { 0 };
};
