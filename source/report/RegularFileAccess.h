#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/*
    The few file-system calls that files users choose or keep need (the library file, a
    plug-in's binary), made so that nothing at their path can block them or make them read
    without end: only a regular file (after following links) is opened, without waiting, and
    read with a running byte bound. Any thread.
*/

/** What reading a file within a byte bound found. */
struct BoundedFileRead
{
    enum Outcome : int
    {
        absent, // nothing at the path, or a link to nothing
        read,
        unreadable,
        abandoned // given up because `abandon` turned true
    };

    Outcome outcome = absent;
    juce::MemoryBlock bytes; // for `read`: the file's bytes
    juce::String problem; // for `unreadable`: why, as a clause ("it is a pipe", "it is larger than 128 MB")
    juce::int64 fileSize = 0; // for `read` of a range: the whole file's size
};

/**
    Reads `file` when it is a regular file of at most `maxBytes`, stopping as soon as more
    arrive, whatever size the file reports. A pipe, device, socket or folder is not opened.
    `abandon`, when given, is looked at between chunks.
*/
BoundedFileRead readRegularFileWithin (const juce::File& file, juce::int64 maxBytes, const std::atomic<bool>* abandon = nullptr);

/** The first `headBytes` bytes of `file` (fewer when it is shorter) when it is a regular file; nothing else is opened. */
BoundedFileRead readRegularFileHead (const juce::File& file, size_t headBytes);

/** The `numBytes` bytes from `offset` on (fewer when the file ends first), and the file's size, when it is a regular file. */
BoundedFileRead readRegularFileRange (const juce::File& file, juce::int64 offset, size_t numBytes);

/** Renames the entry at `from` itself (a link, a pipe, a folder), never copying what it leads to. */
bool renameFileEntry (const juce::File& from, const juce::File& to);

/**
    Empty when this process can read and write files in `folder`; otherwise why not, as a
    clause ("its folder is read-only (Permission denied)").
*/
juce::String folderProblem (const juce::File& folder);

/**
    What stands in the way of making `folder` with its missing parents: the highest part of its
    path that is there but is no folder, as a clause naming it ("/home/u/.config is a file, not
    a folder", "... is a link to nothing (it leads to /gone)", "... is a loop of links"); empty
    when every part there is a folder (or a link to one). Nothing is opened or made. Any thread.
*/
juce::String folderPathProblem (const juce::File& folder);

/**
    Makes `folder` with its missing parents, as juce::File::createDirectory() does, except that
    a part another thread or process makes at the same moment counts as made: the framework
    looks before it makes each part, and its "File exists" then fails the whole path. Any thread.
*/
juce::Result makeFolder (const juce::File& folder);
