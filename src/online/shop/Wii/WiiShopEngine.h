#pragma once

// The song shop's engine over the console's shop library: each library
// operation that runs on its own is one task, polled once a frame by the
// shop facade (UpdateTask) and followed by the task its end calls for
// (FinishUpTask). A purchase is a chain of tasks that runs by itself:
// purchase, title download, then the song's contents (through the SD card
// when the player keeps songs there). Every failure is recorded in the
// engine's error manager as one reason for the player. Main thread only.

#include "core/Types.h"
#include "online/shop/Wii/Requirement.h"
#include "online/shop/Wii/SHO_Errors.h"
#include "online/shop/Wii/ShopCatalog.h"
#include "platform/ec/ec.h"

#include <memory>
#include <string>

namespace QAN
{

class Adapter_Savegame;

enum WiiShopTask : s32
{
    TASK_NONE = 0,
    TASK_INIT = 1,
    TASK_GETCONTENTSETS = 2,
    TASK_LISTTITLECONTENTS = 3,
    TASK_GETTITLEREQUIREMENT = 4,
    TASK_GETBANNERREQUIREMENT = 5,
    TASK_GETCONTENTREQUIREMENT = 6,
    TASK_PURCHASEDATATITLE = 7,
    TASK_DOWNLOADTITLE = 8,
    TASK_DOWNLOADTITLE_IN_CNTSD = 9,
    TASK_DOWNLOADCONTENTS = 10,
    TASK_DOWNLOADBANNER = 11,
    TASK_DELETETITLE = 12,
    TASK_DELETECONTENT = 13,
    TASK_TRANSFERTBANNER = 14,
    TASK_TRANSFERTCONTENT = 15,
    TASK_CANCEL_START = 16,
    TASK_CANCEL_DOWNLOADTITLE = 17,
    TASK_UPDATETITLE = 18,
    TASK_GETUPDATEREQUIREMENT = 19,
    TASK_UPDATEONLYTITLE = 20,
    TASK_UPDATEBANNER = 21,
    TASK_UPDATECONTENT = 22,
};

enum StorageMode : s32
{
    SDCard = 0,
    NAND = 1,
};

// Shared by the engine, the facade and the shop front.
struct WiiShopSharedData
{
    ec::ECTitleInfo titleInfo;
    s32 WiiPointsBalance = 0;
    StorageMode storage = NAND;
    s32 lastDLCindexPurchased = -1;
};
extern WiiShopSharedData g_wiiShopData;

class WiiShopEngine
{
public:
    // Pseudo-indexes beside catalogue indexes: the whole data title, its banner.
    static constexpr s32 INDEX_TITLE = 600;
    static constexpr s32 INDEX_BANNER = 601;
    // Customer code the shop gives when it sells nothing for the title.
    static constexpr s32 CUSTOMER_NO_CONTENTS = 206710;

    using PurchasingCallback = void (*)();

    WiiShopEngine();
    ~WiiShopEngine();
    WiiShopEngine(const WiiShopEngine&) = delete;
    WiiShopEngine& operator=(const WiiShopEngine&) = delete;

    // Told before and after the library connects (the save layer holds its
    // writes meanwhile); none on a host without saves.
    void setSaveAdapter(Adapter_Savegame* adapter) { m_saveAdapter = adapter; }
    // The shop front's message row, which picks the catalogue's descriptions.
    void setLanguageIndex(u32 languageIndex) { m_languageIndex = languageIndex; }

    bool Init();
    bool bIsSyncOK();
    bool SetParameters();
    void Reinit();
    bool GetContentSets(u32 offset);
    bool ListTitleContents();
    bool GetRequirement(s32 index);
    bool GetTitleRequirement();
    bool GetBannerRequirement();
    bool GetContentRequirement(s32 index);
    bool GetTitleInfo();
    bool GetContentInfos();
    bool PurchaseContent(s32 index);
    bool ReDownloadContent(s32 index);
    bool DownloadTitle(bool toSD);
    bool DownloadContent();
    bool TransfertContent(s32 index);
    bool CheckRequirement();
    // The code goes to the library and nowhere else.
    s32 SetParentalCode(const char* code, bool report);
    void UpdateWiiPointsBalance();
    bool CancelTask();
    u32 GetTaskTotalSize() const;
    u32 GetTaskDownloadedSize() const;
    Requirement& GetRequirementManager() { return *_requirement; }
    bool IsCancelling() const { return _isCancelling; }
    void RegisterPurchasingCallback(PurchasingCallback cb) { _cb = cb; }

    bool UpdateTask();
    bool FinishUpTask();

    WiiShopTask GetTask() const { return _task; }
    s32 GetOperationId() const { return _opId; }
    ErrorManager& GetErrorManager() { return *_error; }
    Catalog& GetCatalog() { return m_catalog; }
    u64 GetDataTitleId() const { return m_dataTitleId; }
    bool IsInAPurchaseProcess() const { return _isInAPurchaseProcess; }
    bool IsInATransfertAfterPurchaseProcess() const { return _isInATransfertAfterPurchaseProcess; }
    bool TMDNeedsToBeUpdated() const { return _TMDNeedsToBeUpdated; }

private:
    void StartTask(s32 opId, WiiShopTask task);
    bool ProcedePurchaseContent(s32 index);
    bool StartPurchaseContent();
    bool PrepareDownload(s32 index, bool toSD);
    bool NandCheckForDataTitle(u32 blocks, u32 inodes);
    void tellStoreInit(bool after);
    // The song's content indexes (none for an index past the catalogue).
    const CatalogItem* processingItem() const { return m_catalog.item(m_catalog.GetProcessingIndex()); }

    s32 _opId = 0;
    WiiShopTask _task = TASK_NONE;
    ec::ECProgress _progress;
    PurchasingCallback _cb = nullptr;
    u32 _downloadingTitleTry = 0;
    bool _isInAPurchaseProcess = false;
    bool _isInATransfertAfterPurchaseProcess = false;
    bool _TMDNeedsToBeUpdated = false;
    bool _isCancelling = false;
    bool _bCheckRequirementForPack = true;
    std::unique_ptr<ErrorManager> _error;
    Catalog m_catalog;
    std::unique_ptr<Requirement> _requirement;
    std::unique_ptr<CatalogManager> m_catalogReader;
    u64 m_dataTitleId = 0;
    Adapter_Savegame* m_saveAdapter = nullptr;
    u32 m_languageIndex = SHO_Row_English;
};

} // namespace QAN
