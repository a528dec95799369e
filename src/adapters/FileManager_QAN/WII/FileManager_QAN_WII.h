#pragma once

#include "adapters/FileManager_QAN/FileManager_QAN.h"
#include "core/Types.h"
#include "core/file/WII/DownloadContentRouter.h"

namespace QAN
{

struct ShopContentLibrary;

// The console's file manager: adds the downloaded contents of the shop.
// Packages are named by the decimal text of their content index ("dlc/5");
// the router remembers each enumerated package, and the disc layer asks it
// (through the hook installed here) whether a path belongs to one.
class FileManager_QAN_WII : public FileManager_QAN
{
public:
    // Installs the downloaded-content hook of the disc layer.
    FileManager_QAN_WII();
    // Removes it.
    ~FileManager_QAN_WII() override;

    // The host's shop library by default; asked for the shop title's
    // contents.
    void setShopLibrary(const ShopContentLibrary& library) { m_aocPath.setShopLibrary(library); }

    // Appends 'dlc/<index>' for every usable downloaded content and records
    // its package. False when the shop library fails (roots and packages
    // found before the failure stay).
    bool enumerateDownloadContents(vector<Path>& roots) override;
    // The content index and the path inside the package of a downloaded
    // content file; false for other paths and for packages never enumerated.
    bool prepareDownloadContentFile(const Path& path, String8& contentPath, u32* contentIndex) override;

    u32 getPackageCount() { return m_aocPath.getPackageCount(); }

private:
    static bool prepareHook(const Path& path, String8& contentPath, u32* contentIndex);

    DownloadContentRouter m_aocPath;
};

} // namespace QAN
