#pragma once

#include "adapters/FileManager_QAN/FileManager_QAN.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/strings/String8.h"
#include "core/system/OSMutex.h"

namespace QAN
{

// The console's file manager: adds the downloaded contents of the shop.
// Packages are named by the decimal text of their content index ("dlc/5"),
// and each enumerated name maps to its index for the content library.
class FileManager_QAN_WII : public FileManager_QAN
{
public:
    // One content of the title as the shop library describes it.
    struct ECContentInfo
    {
        u32 flags = 0;
        u16 index = 0;
        u16 type = 0;
        u64 size = 0;
    };
    // The shop library's calls used here. Init answers 0 (or AlreadyInit);
    // getContentInfos answers 0 and fills `count` (and, with a buffer, up to
    // `count` records), a negative code on error.
    using ECInitFunction = s32 (*)();
    using ECGetContentInfosFunction = s32 (*)(u64 titleId, ECContentInfo* infos, u32* count);
    static constexpr s32 EC_ERROR_ALREADY_INITIALIZED = -4039;
    static constexpr u16 ContentTypeDownloaded = 0x4000;
    static constexpr u32 ContentFlagsInstalled = 0x3;

    FileManager_QAN_WII();
    ~FileManager_QAN_WII() override;

    // Until the shop library is given, enumeration answers false.
    void setShopLibrary(ECInitFunction init, ECGetContentInfosFunction getContentInfos, u64 shopTitleId);

    // Appends 'dlc/<index>' for every installed downloaded content and
    // records its name. False when the shop library fails (roots and names
    // found before the failure stay).
    bool enumerateDownloadContents(vector<Path>& roots) override;
    // The content index and the path inside the package of a downloaded
    // content file; false for other paths and for packages never enumerated.
    bool prepareDownloadContentFile(const Path& path, String8& contentPath, u32* contentIndex) override;

    u32 getPackageCount() const;

private:
    // Enumeration adds while loader threads route paths: the map is locked.
    mutable OSMutex m_aocLock;
    map<String8, u16> m_aocPath;
    ECInitFunction m_ecInit = nullptr;
    ECGetContentInfosFunction m_ecGetContentInfos = nullptr;
    u64 m_shopTitleId = 0;
};

} // namespace QAN
