#pragma once

/** The instance's set-up: 0 none, 1 hosted, 2 linked generator, 3 linked recorder. */
enum TraceMode : int
{
    traceModeNone = 0,
    traceModeHosted = 1,
    traceModeLinkedGenerator = 2,
    traceModeLinkedRecorder = 3
};
