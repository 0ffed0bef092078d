/*
 * Reads files and checks folders so that nothing at a path can block a read or feed it without
 * end. On Linux, BSD and macOS, openRegularFile stats the path, refuses anything but a regular
 * file within the byte bound, opens it without waiting and checks it again with fstat; the readers
 * then read through the descriptor it holds, which closes when they return. Elsewhere the
 * framework's File and stream calls do the looking and reading. A missing entry gives the default
 * absent result, and any other failure gives unreadable with a clause as its problem.
 */
#include "report/RegularFileAccess.h"

#include <limits>
#include <system_error>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
// Each read asks for at most 1 MiB, so `abandon` is looked at again after every MiB at most.
constexpr size_t readChunkBytes = (size_t) 1 << 20;

juce::String errorText (int error)
{
    return std::generic_category().message (error); // thread-safe, unlike strerror
}

juce::String sizeLimitText (juce::int64 maxBytes)
{
    // The shift rounds down: a bound of 1.5 MiB reads as "1 MB".
    return "it is larger than " + juce::String (maxBytes >> 20) + " MB";
}

BoundedFileRead unreadable (const juce::String& problem)
{
    BoundedFileRead result;
    result.outcome = BoundedFileRead::unreadable;
    result.problem = problem;
    return result;
}

// With no flag given, a read is never abandoned.
bool isAbandoned (const std::atomic<bool>* abandon)
{
    return abandon != nullptr && abandon->load();
}

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
const char* kindOf (mode_t mode)
{
    if (S_ISDIR (mode))
        return "it is a folder";
    if (S_ISFIFO (mode))
        return "it is a pipe";
    if (S_ISSOCK (mode))
        return "it is a socket";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "it is a device";

    return "it is not a file";
}

/** A denied stat or open is told as the folder's fault when the folder is what cannot be entered. */
juce::String accessProblem (const juce::File& file, int error)
{
    // Only the "cannot be read" clause is taken from the folder: a read-only folder does not
    // explain a denied stat or open, so the error itself is told then.
    if (const auto folder = folderProblem (file.getParentDirectory()); folder.startsWith ("its folder cannot be read"))
        return folder;

    return "it cannot be opened (" + errorText (error) + ")";
}

bool isNothingThere (int error)
{
    // ENOTDIR counts as nothing there: when a part of the path is a file, nothing can lie at the
    // path.
    return error == ENOENT || error == ENOTDIR;
}

// Owns a descriptor and closes it on scope exit, so each early return from a reader closes the
// file; -1 holds nothing.
struct ScopedDescriptor
{
    explicit ScopedDescriptor (int fdToClose)
        : fd (fdToClose)
    {
    }

    ~ScopedDescriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }

    int fd;
};

/** An open regular file, or why there is none (`problem` for unreadable; an empty `problem` and fd -1: absent). */
struct OpenedRegularFile
{
    // Starts at -1, so nothing is closed when the open is never reached.
    ScopedDescriptor descriptor { -1 };
    struct stat info
    {
    };
    BoundedFileRead failure;
};

/** Opens `file` for reading only when it is a regular file of at most `maxBytes`. */
void openRegularFile (const juce::File& file, juce::int64 maxBytes, OpenedRegularFile& opened)
{
    const auto path = file.getFullPathName();
    auto& info = opened.info;

    // Looked at before opening: opening a pipe waits for a writer, and a device may do anything.
    if (::stat (path.toRawUTF8(), &info) != 0)
    {
        // Both errno reads come before accessProblem runs, so its own access checks cannot change
        // the error told.
        opened.failure = isNothingThere (errno) ? BoundedFileRead() : unreadable (accessProblem (file, errno));
        return;
    }

    if (! S_ISREG (info.st_mode))
    {
        opened.failure = unreadable (kindOf (info.st_mode));
        return;
    }

    // Read from stat before opening; the read loop bounds the bytes again, since the file can grow
    // after this.
    if ((juce::int64) info.st_size > maxBytes)
    {
        opened.failure = unreadable (sizeLimitText (maxBytes));
        return;
    }

    // Without waiting, and checked again once open, in case the entry changed in between.
    opened.descriptor.fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    // fstat looks at the entry the descriptor actually opened, so a path swapped for a pipe or
    // device between stat and open is still refused.
    if (opened.descriptor.fd < 0)
        opened.failure = isNothingThere (errno) ? BoundedFileRead() : unreadable (accessProblem (file, errno));
    else if (::fstat (opened.descriptor.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        opened.failure = unreadable (kindOf (info.st_mode));
    else
        opened.failure.outcome = BoundedFileRead::read;
}
#endif
} // namespace

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
BoundedFileRead readRegularFileWithin (const juce::File& file, juce::int64 maxBytes, const std::atomic<bool>* abandon)
{
    OpenedRegularFile opened;
    openRegularFile (file, maxBytes, opened);

    // Every failure, absent included, goes back unchanged; the descriptor closes as `opened` goes.
    if (opened.failure.outcome != BoundedFileRead::read)
        return opened.failure;

    const auto& descriptor = opened.descriptor;
    const auto& info = opened.info;
    BoundedFileRead result;
    result.outcome = BoundedFileRead::read;
    auto& bytes = result.bytes;
    size_t used = 0;

    // One byte beyond the reported size, so that a file that grows is noticed at once.
    bytes.setSize ((size_t) juce::jlimit<juce::int64> (1, maxBytes + 1, (juce::int64) info.st_size + 1), false);

    for (;;)
    {
        // Checked before each chunk; an abandoned read returns no bytes.
        if (isAbandoned (abandon))
            return { BoundedFileRead::abandoned, {}, {} };

        // A full buffer doubles, capped at maxBytes + 1. With maxBytes 100 and a reported size of
        // 100, the buffer holds 101; a file grown to 150 fills all 101, and the bound check below
        // refuses it.
        if (used == bytes.getSize())
            bytes.setSize ((size_t) juce::jmin<juce::int64> (maxBytes + 1, (juce::int64) used * 2), false);

        // Never zero: a full buffer has just grown, and its size is at least 1.
        const auto wanted = juce::jmin (readChunkBytes, bytes.getSize() - used);
        const auto got = ::read (descriptor.fd, static_cast<char*> (bytes.getData()) + used, wanted);

        if (got < 0)
        {
            // A read cut short by a signal is tried again.
            if (errno == EINTR)
                continue;

            return unreadable ("it cannot be read (" + errorText (errno) + ")");
        }

        // End of file.
        if (got == 0)
            break;

        used += (size_t) got;

        // More than the bound arrived, whatever stat reported.
        if ((juce::int64) used > maxBytes)
            return unreadable (sizeLimitText (maxBytes));
    }

    // Drops the spare byte and any unfilled part of the buffer.
    bytes.setSize (used, false);
    return result;
}

BoundedFileRead readRegularFileHead (const juce::File& file, size_t headBytes)
{
    return readRegularFileRange (file, 0, headBytes);
}

// Opened without a size bound: only numBytes are read, whatever the file's size.
BoundedFileRead readRegularFileRange (const juce::File& file, juce::int64 offset, size_t numBytes)
{
    OpenedRegularFile opened;
    openRegularFile (file, std::numeric_limits<juce::int64>::max(), opened);

    if (opened.failure.outcome != BoundedFileRead::read)
        return opened.failure;

    BoundedFileRead result;
    result.outcome = BoundedFileRead::read;
    result.fileSize = (juce::int64) opened.info.st_size;
    // The request is clamped to what lies past offset. A file of 100 bytes read from 90 for 32
    // gives 10; an offset past the end gives 0 and empty bytes.
    const auto available = (size_t) juce::jlimit<juce::int64> (0, (juce::int64) numBytes, result.fileSize - offset);
    result.bytes.setSize (available, true);
    size_t used = 0;

    while (used < available)
    {
        // pread reads at its own offset, so no seek is needed.
        const auto got = ::pread (opened.descriptor.fd, static_cast<char*> (result.bytes.getData()) + used, available - used, (off_t) (offset + (juce::int64) used));

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return unreadable ("it cannot be read (" + errorText (errno) + ")");

        // The file shrank after fstat; the bytes are cut to what came.
        if (got == 0)
            break;

        used += (size_t) got;
    }

    result.bytes.setSize (used, false);
    return result;
}

bool renameFileEntry (const juce::File& from, const juce::File& to)
{
    // rename(2) moves an entry only within one file system; across file systems it fails and false
    // is returned.
    return ::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

juce::String folderProblem (const juce::File& folder)
{
    const auto path = folder.getFullPathName();

    // As this process is allowed now, which may not be its real user's rights.
    if (::faccessat (AT_FDCWD, path.toRawUTF8(), R_OK | X_OK, AT_EACCESS) != 0)
        return "its folder cannot be read (" + errorText (errno) + ")";

    // Looked at only once the folder can be read and entered, so a folder that fails both is told
    // as cannot be read.
    if (::faccessat (AT_FDCWD, path.toRawUTF8(), W_OK, AT_EACCESS) != 0)
        return "its folder is read-only (" + errorText (errno) + ")";

    return {};
}

juce::String folderPathProblem (const juce::File& folder)
{
    // Every part from just below the root down to the folder, root-most first, so the highest
    // blocking part is the one named.
    juce::Array<juce::File> steps;

    for (auto step = folder; step.getParentDirectory() != step; step = step.getParentDirectory())
        steps.insert (0, step);

    for (const auto& step : steps)
    {
        const auto path = step.getFullPathName();
        struct stat entry
        {
        };

        // The first part that is not there ends the search: it and those below are made.
        if (::lstat (path.toRawUTF8(), &entry) != 0)
            return isNothingThere (errno) ? juce::String() : path + " cannot be looked at (" + errorText (errno) + ")";

        struct stat led
        {
        };

        // lstat showed the link itself; stat follows it, and `led` is filled only for links.
        if (S_ISLNK (entry.st_mode) && ::stat (path.toRawUTF8(), &led) != 0)
        {
            if (errno == ELOOP)
                return path + " is a loop of links";

            if (isNothingThere (errno))
                return path + " is a link to nothing (it leads to " + step.getLinkedTarget().getFullPathName() + ")";

            return path + " is a link that cannot be followed (" + errorText (errno) + ")";
        }

        // A link is judged by what it leads to, any other entry by itself.
        if (! S_ISDIR (S_ISLNK (entry.st_mode) ? led.st_mode : entry.st_mode))
            return path + " is a file, not a folder";
    }

    // Every part is a folder or a link to one.
    return {};
}
#else
BoundedFileRead readRegularFileWithin (const juce::File& file, juce::int64 maxBytes, const std::atomic<bool>* abandon)
{
    if (! file.exists())
        return {};

    if (! file.existsAsFile())
        return unreadable ("it is not a file");

    // Checked before opening; the loop bounds the bytes again as they arrive.
    if (file.getSize() > maxBytes)
        return unreadable (sizeLimitText (maxBytes));

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return unreadable ("it cannot be opened (" + in.getStatus().getErrorMessage() + ")");

    BoundedFileRead result;
    result.outcome = BoundedFileRead::read;
    // Writes into result.bytes from its start.
    juce::MemoryOutputStream out (result.bytes, false);

    while (! in.isExhausted())
    {
        if (isAbandoned (abandon))
            return { BoundedFileRead::abandoned, {}, {} };

        // Nothing more came from the stream: the read ends.
        if (out.writeFromInputStream (in, (juce::int64) readChunkBytes) <= 0)
            break;

        if ((juce::int64) out.getDataSize() > maxBytes)
            return unreadable (sizeLimitText (maxBytes));
    }

    out.flush();
    // The block can be larger than what was written; it is cut to the written size.
    result.bytes.setSize (out.getDataSize());
    return result;
}

BoundedFileRead readRegularFileHead (const juce::File& file, size_t headBytes)
{
    return readRegularFileRange (file, 0, headBytes);
}

BoundedFileRead readRegularFileRange (const juce::File& file, juce::int64 offset, size_t numBytes)
{
    if (! file.exists())
        return {};

    if (! file.existsAsFile())
        return unreadable ("it is not a file");

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return unreadable ("it cannot be opened (" + in.getStatus().getErrorMessage() + ")");

    BoundedFileRead result;
    result.outcome = BoundedFileRead::read;
    result.fileSize = in.getTotalLength();

    // An offset at or past the end, or a failed seek, leaves the bytes empty with the file's size
    // still set.
    if (offset < result.fileSize && in.setPosition (offset))
    {
        result.bytes.setSize (numBytes, true);
        // A failed read's negative count is clamped to 0, leaving no bytes.
        result.bytes.setSize ((size_t) juce::jmax (0, in.read (result.bytes.getData(), (int) numBytes)), false);
    }

    return result;
}

bool renameFileEntry (const juce::File& from, const juce::File& to)
{
    return from.moveFileTo (to);
}

juce::String folderProblem (const juce::File& folder)
{
    // Told with the same opening clause as the folder that cannot be entered in the other build.
    if (! folder.isDirectory())
        return "its folder cannot be read (it is missing)";

    if (! folder.hasWriteAccess())
        return "its folder is read-only";

    return {};
}

juce::String folderPathProblem (const juce::File& folder)
{
    // Walks from the folder upward; only a part that exists as a file is named.
    for (auto step = folder; step.getParentDirectory() != step; step = step.getParentDirectory())
        if (step.existsAsFile())
            return step.getFullPathName() + " is a file, not a folder";

    return {};
}
#endif

juce::Result makeFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return juce::Result::ok();

    // Parents are made first, up to the root, whose parent is itself.
    if (const auto parent = folder.getParentDirectory(); parent != folder)
        if (const auto madeParent = makeFolder (parent); madeParent.failed())
            return madeParent;

    // With its parent there, this makes the folder alone; one made meanwhile is there all the same.
    const auto made = folder.createDirectory();
    // A failed make still counts when the folder is there now, as when another process made it
    // between the look above and this call.
    return made.failed() && folder.isDirectory() ? juce::Result::ok() : made;
}
