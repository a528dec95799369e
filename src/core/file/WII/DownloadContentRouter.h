#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "core/system/OSMutex.h"

namespace QAN
{

class Path;

// The shop library's description of one content of the title, as it fills it.
struct ECContentInfo
{
    u32 flags;
    u16 index; // the content index
    u16 type;
    u64 size;
};

// The two shop-library calls the enumeration makes; the host default lists
// what the contents library finds installed in internal storage.
struct ShopContentLibrary
{
    // Starts the shop library: 0, or ShopAlreadyInitialised, else an error.
    s32 (*init)();
    // The title's content records. With a null buffer only *count is set;
    // otherwise at most *count records are written and *count gets the
    // number written. Negative on error.
    s32 (*getContentInfos)(u64 titleId, ECContentInfo* infos, u32* count);
};

// Routes engine paths under "dlc/" to the downloaded contents of the title.
// The first folder below "dlc/" names the package (the decimal content
// index, as the enumeration found it), the rest is the file's path inside
// it: 'dlc/5/songs/x.tape' is 'songs/x.tape' of content 5, and so is the
// cooked 'cache/qan_cooked/wii/dlc/5/songs/x.tape.ckd' ('songs/x.tape.ckd').
//
// The console file manager owns one: the enumeration thread fills it,
// every thread that opens files asks it. Packages are only ever added; the
// table has its own lock because both happen at once.
class DownloadContentRouter
{
public:
    static constexpr s32 ShopAlreadyInitialised = -4039;
    // A content the title may open: a downloadable type, present on the
    // device and usable.
    static constexpr u16 ContentTypeDownloadable = 0x4000;
    static constexpr u32 ContentFlagsUsable = 0x1 | 0x2;
    // Content indices are 16-bit: no title has more records than that.
    static constexpr u32 MaxContentRecords = 0x10000;

    DownloadContentRouter();
    ~DownloadContentRouter();
    DownloadContentRouter(const DownloadContentRouter&) = delete;
    DownloadContentRouter& operator=(const DownloadContentRouter&) = delete;

    // Inside "dlc/", or inside the cook folder followed by "dlc/".
    static bool isDownloadContentFile(const Path& path);
    // Splits a downloaded-content path into package name and inner path;
    // false when the text has no package folder or nothing inside it.
    static bool convertDownloadContentPath(const Path& path, String8& packageName, String8& innerPath);

    // Lists the shop title's usable contents: appends the root 'dlc/<index>'
    // of each and remembers its package. False when the shop library fails
    // (packages entered before the failure stay); true, adding nothing, for
    // a title without contents.
    bool enumerateDownloadContents(vector<Path>& roots);
    // For a path of an enumerated package: true with the inner path and the
    // content index. False for other paths, which then belong to the disc.
    bool prepareDownloadContentFile(const Path& path, String8& contentPath, u32* contentIndex);

    // False when the package was never enumerated.
    bool findPackage(const String8& packageName, u16& contentIndex);
    u32 getPackageCount();

    void setShopLibrary(const ShopContentLibrary& library) { m_shopLibrary = library; }
    // The host's shop library: contents installed in internal storage for
    // the shop title, each usable and of the downloadable type (sizes are
    // not known to it and read 0).
    static ShopContentLibrary hostShopLibrary();

private:
    OSMutex m_cs;
    map<String8, u16> m_aocPath;
    ShopContentLibrary m_shopLibrary;
};

} // namespace QAN
