#pragma once

#include "core/Types.h"

namespace QAN
{

class Path;
class RWFile;
class String8;

// The read-write files the program keeps open for as long as it needs them
// (recordings written by one thread and read while they grow by another),
// one per full path text. A file lives from the first getFile of its path to
// closeFile or deleteFile; nothing closes them at the end of a frame or level.
// On the host they are plain files under the storage root set at start-up.
// The table is guarded by a mutex of its own.
class PersistentFileMemory
{
public:
    // The file of the path, opened on first request with `mode`; null when
    // it cannot be opened (nothing is then kept). With FILE_ACCESS_CREATE
    // both of its positions are rewound, also for a file already open. The
    // last argument is not used.
    static RWFile* getFile(const Path& path, u32 mode, u32 unused = 0);
    // Closes the file of the path, if open, and removes it from storage.
    static void deleteFile(const Path& path);
    // Closes and deletes a file handed out by getFile; others are ignored.
    static void closeFile(const RWFile* file);
    // Files kept now.
    static u32 getFileCount();

    // Host directory under which the files live; set before the first
    // getFile (without it every open fails).
    static void setStorageRoot(const String8& root);
    static String8 getStorageRoot();
    // A folder of this run's own under the root, made on first request with
    // owner-only rights under a fresh random name (never one already there),
    // removed with everything in it when the run ends or the root changes:
    // "run-xxxxxxxx/",
    // to put before a file name. Empty without a root or when it cannot be
    // made.
    static String8 getPrivateFolder();

    PersistentFileMemory() = delete;
};

} // namespace QAN
