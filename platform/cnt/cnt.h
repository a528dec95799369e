#pragma once

// Host stand-in for the console's contents library: the downloaded contents
// of a title, installed in internal memory or kept on the SD card. Each
// content is a directory of ordinary files under the save root:
//   internal memory  <saveRoot>/nand/title/<high>/<low>/content/<index>/...
//   SD card          <saveRoot>/sd/title/<high>/<low>/content/<index>/...
// where <high> and <low> are the two halves of the 64-bit title id and
// <index> the content index, each as eight lower-case hexadecimal digits.
// Until init (and after shutdown) every call answers Result_NotInitialised.
//
// Paths inside a content come from data: a leading '/' is the content's own
// root; ".." names and links are refused (Result_AccessDenied), NUL bytes,
// backslashes, control bytes and over-long names too (Result_Invalid), so
// nothing outside the content's directory is read.

#include "core/Types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cnt
{

// Results: 0 (or a byte count) for success. Values shared with the
// internal-memory stand-in where the meaning is the same.
enum Result : s32
{
    Result_Ok = 0,
    Result_AccessDenied = -1,
    Result_MediaError = -5,
    Result_Invalid = -8,
    Result_NotFound = -12,  // no such content or file, or no SD card
    Result_NotInitialised = -3000,
};

enum Location
{
    Location_Nand = 0,
    Location_Sd = 1,
};

enum Fault
{
    Fault_Open,
    Fault_Read,
    Fault_Count,
};

struct ContentDir;
struct ContentFile;

// One content of a title, ready to open its files. Owned by the caller;
// destroying it releases it. Files opened through it stay usable on their own.
struct Handle
{
    Handle();
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    u64 titleId = 0;
    u32 contentIndex = 0;
    Location location = Location_Nand;
    std::shared_ptr<ContentDir> impl;
};

// One open file of a content. Destroying it closes the file.
struct FileInfo
{
    FileInfo();
    ~FileInfo();
    FileInfo(const FileInfo&) = delete;
    FileInfo& operator=(const FileInfo&) = delete;

    u32 length = 0;
    std::shared_ptr<ContentFile> impl;
};

// Starts the library over the save root; Result_NotFound when the directory
// does not exist. A second init replaces the first.
Result init(const char* saveRoot);
// Stops the library: handles and files already open keep reading their host
// files, everything else answers Result_NotInitialised.
void shutdown();
// The value of a content's directory name: eight lower-case hexadecimal
// digits. False for any other name.
bool parseContentName(const std::string& name, u32& value);
// The save root given to init; empty while the library is down.
std::string rootPath();

// Content indices of the title installed at the location, ascending. A title
// with none answers Result_Ok and an empty list; no SD card, Result_NotFound.
Result listContents(u64 titleId, Location location, std::vector<u16>& indices);
// Prepares the handle for one content; Result_NotFound when it is not there.
Result initHandle(u64 titleId, u32 contentIndex, Location location, Handle& handle);
// Releases the handle (nothing when it was not initialised).
void releaseHandle(Handle& handle);

// Opens a file of the handle's content. Result_Invalid for a handle not
// initialised, a file already open in `file`, or a directory.
Result open(Handle& handle, std::string_view innerPath, FileInfo& file);
// Bytes read at `offset` (short at the end, 0 past it) or a Result.
s32 readAt(FileInfo& file, void* buffer, u32 size, u32 offset);
// Length of the open file, 0 when closed.
u32 getLength(const FileInfo& file);
// Result_Invalid for a record that is not open.
Result close(FileInfo& file);

// ------------------------------------------------------------- tests, host
// The next `count` calls reaching the fault point answer `result` instead.
void injectFault(Fault point, u32 count, Result result);
void clearFaults();

} // namespace cnt
