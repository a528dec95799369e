/*
 * Runs the shop as a chain of asynchronous tasks, one at a time. A request starts a library
 * operation and StartTask records it; UpdateTask polls it, and once it has ended FinishUpTask
 * clears it and starts the step that follows, if there is one. Buying thus runs from purchase to
 * title download to contents, with a banner transfer in between when the SD card is the storage.
 * Failures go to the shared ErrorManager, while storage choice, balance and title information live
 * in g_wiiShopData. The space checks need the requirement chain to have run first for the same
 * song.
 */
#include "online/shop/Wii/WiiShopEngine.h"

#include "core/Log.h"
#include "core/file/WII/DLCFile.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "online/shop/Wii/DLC_Storage.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "platform/cnt/cntsd.h"

#include <cstdio>
#include <initializer_list>
#include <thread>
#include <utility>

namespace QAN
{

// Lives as long as the program, not the engine: a new engine resets only lastDLCindexPurchased
// here, and Init sets the storage back to NAND.
WiiShopSharedData g_wiiShopData;

namespace
{

bool isOneOf(s32 value, std::initializer_list<s32> set)
{
    for (const s32 v : set)
        if (v == value)
            return true;
    return false;
}

// The region of the data title by the last letter of its game code, with
// the game's own title id and the region's title identification number.
struct RegionIds
{
    char letter;
    const char* tin;
};
// SetParameters looks up the last letter of the data title's game code here; a letter without a
// row makes it fail.
constexpr RegionIds kRegions[] = {{'E', "1000051401"}, {'P', "1000051402"}, {'J', "1000051403"}};

} // namespace

WiiShopEngine::WiiShopEngine()
{
    m_dataTitleId = DLCFile::getShopTitleId();
    g_wiiShopData.lastDLCindexPurchased = -1;
    DLC_ExtInit();
    // Created before the requirement, the reader and the catalogue's setting, which all take a
    // plain pointer to it and do not own it.
    _error = std::make_unique<ErrorManager>();
    _error->setContents(&m_catalog);
    _requirement = std::make_unique<Requirement>(m_dataTitleId, _error.get());
    m_catalogReader = std::make_unique<CatalogManager>();
    m_catalogReader->SetErrorManager(_error.get());
    m_catalog.SetErrorManager(_error.get());
    m_catalog.m_titleID = m_dataTitleId;
}

WiiShopEngine::~WiiShopEngine()
{
    // A task left running must not write into this engine once it is gone.
    if (_task != TASK_NONE && _opId > 0)
    {
        ec::EC_CancelOperation(_opId);
        // Cancelling only asks. The library was handed pointers into the catalogue, the reader and
        // the requirement, so the engine's memory must stay until the operation has really ended.
        // A transfer has id -1 and does not come through here.
        while (ec::EC_GetProgress(_opId, nullptr) == ec::EC_ERROR_NOT_DONE)
            std::this_thread::yield();
    }
    if (_task != TASK_NONE)
        NHTTP::ReleaseControl(NHTTP::eSHOP);
    SetParentalCode("", false);
}

void WiiShopEngine::tellStoreInit(bool after)
{
    if (!m_saveAdapter)
        return;
    if (after)
        m_saveAdapter->onAfterOnlineStoreInit();
    else
        m_saveAdapter->onBeforeOnlineStoreInit();
}

// Called once a step has been accepted. An id of -1 stands for a transfer by the DLC storage,
// which UpdateTask polls in another way than library operations.
void WiiShopEngine::StartTask(s32 opId, WiiShopTask task)
{
    _opId = opId;
    _task = task;
    NHTTP::TakeControl(NHTTP::eSHOP, nullptr);
}

bool WiiShopEngine::Init()
{
    g_wiiShopData.storage = NAND;
    const s32 started = DLC_ECInit();
    // A library that is already initialised is as good as a fresh one, so opening the shop again
    // is no error.
    if (started != 0 && started != ec::EC_ERROR_ALREADY)
    {
        _error->Set(started);
        return false;
    }
    if (!bIsSyncOK())
        return false;
    // Each "before" call needs its "after": it follows at once if the connection is refused,
    // otherwise from UpdateTask when the task succeeds, fails or is cancelled.
    tellStoreInit(false);
    const s32 op = ec::EC_Connect();
    if (op < 0)
    {
        tellStoreInit(true);
        _error->Set(op);
        return false;
    }
    StartTask(op, TASK_INIT);
    return true;
}

bool WiiShopEngine::bIsSyncOK()
{
    const s32 answer = ec::EC_GetIsSyncNeeded();
    // Any answer but 0 stops the start, positive ones included, and is recorded as the error.
    if (answer != 0)
    {
        _error->Set(answer);
        return false;
    }
    return true;
}

bool WiiShopEngine::SetParameters()
{
    const char letter = static_cast<char>(m_dataTitleId & 0xFF);
    const RegionIds* region = nullptr;
    for (const RegionIds& r : kRegions)
        if (r.letter == letter)
            region = &r;
    if (!region)
    {
        // No region sells songs for this title: nothing the player can mend.
        _error->Set(ec::EC_ERROR_INVALID, ec::EC_GetCustomerSupportCode(ec::EC_ERROR_INVALID), SHO_C_BugInternalError);
        return false;
    }
    // The game's own title: the data title's game code with its first letter in upper case.
    const u32 gameCode = static_cast<u32>(m_dataTitleId) - 0x20000000u;
    // Sixteen hex digits and the terminating zero. The subtraction above works on the top byte of
    // the code, where ASCII lower and upper case are 0x20 apart: 0x72 'r' becomes 0x52 'R'.
    char appId[17];
    std::snprintf(appId, sizeof(appId), "%016llx", static_cast<unsigned long long>((u64(0x00010000u) << 32) | gameCode));
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"AppId", appId}, {"TIN", region->tin}})
    {
        const s32 result = ec::EC_SetParameter(name, value);
        if (result != 0)
        {
            _error->Set(result);
            return false;
        }
    }
    return true;
}

// Forgets the error, the task and the songs. The storage choice and the purchase and cancel flags
// keep their values.
void WiiShopEngine::Reinit()
{
    _error->Clear();
    _opId = 0;
    _task = TASK_NONE;
    m_catalog.Clear();
}

bool WiiShopEngine::GetContentSets(u32 offset)
{
    const s32 op = m_catalogReader->StartReading(m_dataTitleId, m_catalog, m_languageIndex, offset);
    // StartReading has recorded the refusal already, so nothing is set here; ListTitleContents
    // relies on its catalogue call in the same way.
    if (op < 0)
        return false;
    StartTask(op, TASK_GETCONTENTSETS);
    return true;
}

bool WiiShopEngine::ListTitleContents()
{
    const s32 op = m_catalog.GetServerContentInfosAsync();
    if (op < 0)
        return false;
    StartTask(op, TASK_LISTTITLECONTENTS);
    return true;
}

// First link of a chain: FinishUpTask goes on from the title to the banner and then to the
// contents of the song marked here, so the index has to be set before the first request.
bool WiiShopEngine::GetRequirement(s32 index)
{
    m_catalog.SetProcessingDLC(index);
    return GetTitleRequirement();
}

bool WiiShopEngine::GetTitleRequirement()
{
    const s32 op = _requirement->StartGetTitleRequirement();
    if (op < 0)
    {
        _error->Set(op);
        return false;
    }
    StartTask(op, TASK_GETTITLEREQUIREMENT);
    return true;
}

bool WiiShopEngine::GetBannerRequirement()
{
    const s32 op = _requirement->GetBannerRequirement();
    if (op < 0)
    {
        _error->Set(op);
        return false;
    }
    StartTask(op, TASK_GETBANNERREQUIREMENT);
    return true;
}

bool WiiShopEngine::GetContentRequirement(s32 index)
{
    const CatalogItem* item = m_catalog.item(index);
    if (!item || item->nIndexes == 0)
    {
        _error->Set(0, 0, SHO_C_BugInternalError);
        return false;
    }
    if (m_catalog.GetContentId(index) > 0)
        DLC_ExtCleanContents(item->indexes[0]);
    // Every content of the song is measured: all of them are downloaded.
    const s32 op = ec::EC_GetContentsResourceRequirement(m_dataTitleId, item->indexes, item->nIndexes, 17,
                                                         &_requirement->contentsReq);
    if (op < 0)
    {
        _error->Set(op);
        return false;
    }
    // Switches on the space comparisons in CheckRequirement, which skips them while this is false.
    // They need the figures this operation delivers.
    _bCheckRequirementForPack = true;
    StartTask(op, TASK_GETCONTENTREQUIREMENT);
    return true;
}

bool WiiShopEngine::GetTitleInfo()
{
    const s32 result = ec::EC_GetTitleInfo(m_dataTitleId, &g_wiiShopData.titleInfo);
    // Only these three codes are failures. A title that is not on the console gives another code
    // and passes, since that is normal before the first download.
    if (isOneOf(result, {ec::EC_ERROR_NOMEM, ec::EC_ERROR_INVALID, ec::EC_ERROR_NAND}))
    {
        _error->Set(result);
        return false;
    }
    return true;
}

bool WiiShopEngine::GetContentInfos()
{
    const s32 counted = m_catalog.GetLocalContentInfosNum();
    if (counted < 0)
    {
        if (!isOneOf(counted, {ec::EC_ERROR_NO_TMD, ec::EC_ERROR_NO_TITLE}))
            return false;
        // The data title is not on the console: fetched once through the SD
        // path, never again before a title download has finished.
        if (_downloadingTitleTry != 0)
            return true;
        const bool started = DownloadTitle(true);
        // DownloadTitle can return true without having started a task, hence the test. The other
        // task name makes FinishUpTask only read the records again instead of going on to download
        // a song.
        if (_task == TASK_DOWNLOADTITLE)
            _task = TASK_DOWNLOADTITLE_IN_CNTSD;
        return started;
    }
    const s32 read = m_catalog.GetLocalContentInfos();
    // The records cannot be read yet, which is no error: the flag makes the end of the next
    // content requirement read them again.
    if (isOneOf(read, {ec::EC_ERROR_NO_TMD, ec::EC_ERROR_NO_TITLE}))
        _TMDNeedsToBeUpdated = true;
    else if (isOneOf(read, {ec::EC_ERROR_NAND, ec::EC_ERROR_CONTENT_LOCAL, ec::EC_ERROR_NOMEM, ec::EC_ERROR_INVALID}))
    {
        _error->Set(read, ec::EC_GetCustomerSupportCode(read), SHO_C_BugInternalError);
        return false;
    }
    return true;
}

bool WiiShopEngine::PurchaseContent(s32 index)
{
    m_catalog.SetProcessingDLC(index);
    return ProcedePurchaseContent(index);
}

bool WiiShopEngine::ReDownloadContent(s32 index)
{
    m_catalog.SetProcessingDLC(index);
    // Returns true although nothing was started; a caller has to look at the task or the recorded
    // error to tell the cases apart.
    if (!CheckRequirement())
        return true;
    return DownloadTitle(false);
}

bool WiiShopEngine::DownloadTitle(bool toSD)
{
    PrepareDownload(INDEX_TITLE, toSD);
    const s32 op = ec::EC_DownloadTitle(m_dataTitleId, 0);
    // Counted even when the library refuses, so that GetContentInfos does not ask for the title
    // over and over.
    ++_downloadingTitleTry;
    // The shop does not know the title: accepted as an end without a task, not recorded as an
    // error.
    if (op == ec::EC_ERROR_NO_TITLE)
        return true;
    if (op < 0)
    {
        _error->Set(op);
        return false;
    }
    StartTask(op, TASK_DOWNLOADTITLE);
    return true;
}

bool WiiShopEngine::DownloadContent()
{
    // Works on the song marked as being processed, because it runs as a later step of a purchase,
    // where no index is passed along.
    const CatalogItem* item = processingItem();
    if (!item || item->nIndexes == 0)
    {
        _error->Set(0, 0, SHO_C_BugInternalError);
        return false;
    }
    PrepareDownload(m_catalog.GetProcessingIndex(), false);
    const s32 op = ec::EC_DownloadContents(item->titleId, item->indexes, item->nIndexes);
    if (op < 0)
    {
        _error->Set(op);
        return false;
    }
    StartTask(op, TASK_DOWNLOADCONTENTS);
    return true;
}

bool WiiShopEngine::TransfertContent(s32 index)
{
    // The banner is content 0; a song is represented by its first content. The function returns
    // true in each case, so a failure shows only in the recorded error.
    u32 content = 0;
    if (index != INDEX_BANNER)
    {
        const CatalogItem* item = m_catalog.item(index);
        if (!item || item->nIndexes == 0)
        {
            _error->Set(0, 0, SHO_C_BugInternalError);
            return true;
        }
        content = item->indexes[0];
    }
    const s32 result = DLC_ExtExternalize(content, 0);
    if (result == DLC_OK)
        StartTask(-1, index == INDEX_BANNER ? TASK_TRANSFERTBANNER : TASK_TRANSFERTCONTENT);
    else if (result == DLC_ERR_NOCARD && _isInAPurchaseProcess)
        _error->Set(0, 0, SHO_C_SDCard_RemovedSDDuringMove);
    else
        _error->SetDLC(result, nullptr, -1);
    return true;
}

bool WiiShopEngine::NandCheckForDataTitle(u32 blocks, u32 inodes)
{
    if (g_wiiShopData.storage == SDCard)
        return true;
    u32 answer = 0;
    // Both bits have to be clear and the call itself has to succeed: an answer of 0x4 refuses, an
    // answer of 0x1 passes.
    return DLC_CNTSDNANDCheck(blocks, inodes, &answer) == 0 && (answer & (0x4 | 0x8)) == 0;
}

// Decides whether the marked song may be stored. The card path looks at the card's state before
// any space is compared, so that a missing or locked card is not reported as a full one.
bool WiiShopEngine::CheckRequirement()
{
    Requirement& req = *_requirement;
    const s32 index = m_catalog.GetProcessingIndex();
    const CatalogItem* item = processingItem();
    DLC_ExtCleanCache();
    if (g_wiiShopData.storage == SDCard)
    {
        DLC_SetContext(DLC_CTX_DOWNLOAD_2SD);
        if (const s32 valid = DLC_SDValid())
        {
            _error->SetDLC(valid, nullptr, index);
            return false;
        }
        if (DLC_SDIsWriteProtected())
        {
            _error->Set(0, 0, SHO_C_SDCard_WriteProtected);
            return false;
        }
        req.GetRequirementDetails(0);
        // Looked at only for a song with a single content; one with two or three goes straight on
        // to the space checks.
        if (item && item->nIndexes == 1)
        {
            const u32 content = item->indexes[0];
            if (!DLC_ExtValidContent(0) && !DLC_ExtValidContent(1) && !DLC_ExtValidContent(content) &&
                DLC_ExtExistContent(content) && !DLC_ExtIsOutofDate(content))
            {
                _error->Set(0, 0, SHO_C_SDCard_AlreadyPresentOnSDCard);
                return false;
            }
        }
        if (_bCheckRequirementForPack)
        {
            const s32 backup = cnt::sd::backupBlocksFromCnt(req.SDuseBlock);
            const s32 available = DLC_CNTSDCardGetAvailableBlocks();
            // Negative values are error codes. They have to be caught before the casts to u32
            // below, which would make them look like huge block counts.
            for (const s32 value : {backup, available})
                if (value < 0)
                {
                    _error->SetDLC(DLC_ConvertErrorCode(value, 0), nullptr, index);
                    return false;
                }
            if (static_cast<u32>(available) / 8 < Requirement::userBlocks(static_cast<u32>(backup)))
            {
                _error->Set(0, 0, SHO_C_SDCard_NoEnoughtSpace);
                _error->AddArg(Requirement::userBlocks(req.SDuseBlock));
                return false;
            }
        }
    }
    else
    {
        req.GetRequirementDetails(index);
        if (_bCheckRequirementForPack)
        {
            if (req.freeBlock / 8 < Requirement::userBlocks(req.useBlock))
            {
                _error->Set(0, 0, SHO_C_CondStorageMediaFullSpaceForDLC);
                _error->AddArg(Requirement::userBlocks(req.useBlock));
                return false;
            }
            if (req.useInode > req.freeInode)
            {
                _error->Set(0, 0, SHO_C_CondStorageMediaFullInodesForDLC);
                _error->AddArg(Requirement::userBlocks(req.useInode));
                return false;
            }
        }
    }
    if (_bCheckRequirementForPack)
    {
        req.isSpace = NandCheckForDataTitle(g_wiiShopData.storage == SDCard ? req.SDuseBlock : req.useBlock,
                                            req.useInode);
        if (!req.isSpace)
            return false;
    }
    // Reached only when all checks have passed. After a refusal the flag stays set, so the next
    // try compares the space again.
    _bCheckRequirementForPack = false;
    return true;
}

bool WiiShopEngine::ProcedePurchaseContent(s32 index)
{
    m_catalog.SetProcessingDLC(index);
    const CatalogItem* item = processingItem();
    if (!item)
    {
        _error->Set(0, 0, SHO_C_BugInternalError);
        return false;
    }
    // A balance equal to the price is enough: 500 points buy a song of 500, 499 do not.
    if (g_wiiShopData.WiiPointsBalance < item->price)
    {
        _error->Set(0, 0, SHO_C_InsufficientWiiPoints);
        return false;
    }
    if (!CheckRequirement())
        return false;
    // The second look at the space shows the same figures as the first.
    const Requirement& req = *_requirement;
    const bool sd = g_wiiShopData.storage == SDCard;
    // Compared for the card as well, with a message of its own, because the title passes through
    // the console's memory in both cases.
    if (req.freeBlock < req.useBlock)
    {
        _error->Set(0, 0, sd ? SHO_C_SDCard_NoEnoughtSpaceOnNand : SHO_C_CondStorageMediaFullSpaceForDLC);
        _error->AddArg(Requirement::userBlocks(req.useBlock));
        return false;
    }
    if (req.freeInode < req.useInode)
    {
        _error->Set(0, 0, sd ? SHO_C_SDCard_NoEnoughtInodesOnNand : SHO_C_CondStorageMediaFullInodesForDLC);
        _error->AddArg(sd ? req.useInode : Requirement::userBlocks(req.useInode));
        return false;
    }
    // Set only after the last check, so a refused purchase does not leave it behind. It changes
    // how a missing card and a cancelled title download are handled.
    _isInAPurchaseProcess = true;
    return StartPurchaseContent();
}

bool WiiShopEngine::StartPurchaseContent()
{
    const CatalogItem* item = processingItem();
    if (!item)
        return false;
    PrepareDownload(m_catalog.GetProcessingIndex(), false);
    // Sends the price read from the catalogue along with the item id, the same price the balance
    // was checked against.
    const s32 op = ec::EC_PurchaseDataTitle(item->titleId, item->itemId, item->price);
    if (op < 0)
    {
        _error->Set(op);
        return false;
    }
    StartTask(op, TASK_PURCHASEDATATITLE);
    return true;
}

bool WiiShopEngine::PrepareDownload(s32 index, bool toSD)
{
    // The narrower space check applies only when NAND is the storage and the caller does not ask
    // for the card path; `toSD` can force that path while the storage is still NAND.
    if (g_wiiShopData.storage == NAND && !toSD)
    {
        ec::EC_SetParameter("SPACE_CHECK_POLICY", "SPACE_CHECK_USER_ONLY");
        return true;
    }
    ec::EC_SetParameter("SPACE_CHECK_POLICY", "SPACE_CHECK_ENTIRE_FS");
    if (index == INDEX_TITLE || index == INDEX_BANNER)
    {
        if (!g_wiiShopData.titleInfo.isOnDevice)
            DLC_ExtPrepareContents(m_dataTitleId, 0);
        return true;
    }
    const CatalogItem* item = m_catalog.item(index);
    if (!item)
        return false;
    for (u32 k = 0; k < item->nIndexes; ++k)
    {
        const s32 result = DLC_ExtPrepareContents(item->titleId, item->indexes[k]);
        // Both 0 and 1 count as prepared; any other result stops at that content and leaves the
        // following ones unprepared.
        if (result != 0 && result != 1)
            return false;
    }
    return true;
}

s32 WiiShopEngine::SetParentalCode(const char* code, bool report)
{
    // The recorded error is cleared whatever `report` says; `report` only decides whether a
    // refusal of the new code is recorded. A null code is sent as an empty one, which is how the
    // code is taken back after use.
    _error->Clear();
    const s32 result = ec::EC_SetParameter("PCPW", code ? code : "");
    if (report && result != 0)
        _error->Set(result);
    return result;
}

void WiiShopEngine::UpdateWiiPointsBalance()
{
    const s32 result = ec::EC_GetCachedBalance(&g_wiiShopData.WiiPointsBalance);
    if (result != 0)
    {
        _error->Set(result);
        // With no known balance the points count as 0, so ProcedePurchaseContent refuses any song
        // with a price above 0 instead of trusting an old figure.
        g_wiiShopData.WiiPointsBalance = 0;
    }
}

bool WiiShopEngine::CancelTask()
{
    if (_task == TASK_NONE)
        return false;
    // A transfer stops at once, so its task is dropped here. A library operation is only asked to
    // stop and keeps its task until UpdateTask sees it end.
    if (_task == TASK_TRANSFERTBANNER || _task == TASK_TRANSFERTCONTENT)
    {
        _isInATransfertAfterPurchaseProcess = false;
        DLC_ExtCancelTransfer(true);
        _task = TASK_NONE;
        return true;
    }
    if (ec::EC_CancelOperation(_opId) == ec::EC_ERROR_NOT_CANCELLABLE)
        return false;
    _isCancelling = true;
    return true;
}

// The figures come from the latest progress query in UpdateTask, and FinishUpTask sets them back
// to 0.
u32 WiiShopEngine::GetTaskTotalSize() const { return _task != TASK_NONE ? _progress.totalSize : 0; }

u32 WiiShopEngine::GetTaskDownloadedSize() const { return _task != TASK_NONE ? _progress.downloadedSize : 0; }

bool WiiShopEngine::UpdateTask()
{
    if (_task == TASK_NONE)
        return true;
    // Transfers report a fraction: 1 or more is finished, a negative value means stopped, anything
    // between is still running. A finished one keeps its task, so that FinishUpTask can start the
    // next step.
    if (_opId == -1)
    {
        const f32 progress = DLC_ExtTransferProgess();
        if (progress >= 1.0f)
        {
            _error->SetDLC(DLC_ExtGetLastTransferResult(), nullptr, -1);
            return true;
        }
        if (progress < 0.0f)
        {
            const s32 last = DLC_ExtGetLastTransferResult();
            if (last != 0)
            {
                _task = TASK_NONE;
                DLC_ExtCleanCache();
                if (last == DLC_ERR_NOCARD && _isInATransfertAfterPurchaseProcess)
                    _error->Set(0, 0, SHO_C_SDCard_RemovedSDDuringMove);
                else
                    _error->SetDLC(last, nullptr, -1);
            }
            _isInATransfertAfterPurchaseProcess = false;
            return true;
        }
        return false;
    }
    const s32 result = ec::EC_GetProgress(_opId, &_progress);
    if (result == ec::EC_ERROR_NOT_DONE)
        return false;
    if (result >= 0)
    {
        // Runs as soon as the purchase has succeeded, even if a cancel was asked for meanwhile,
        // since the points are spent by then.
        if (_task == TASK_PURCHASEDATATITLE && _cb)
            _cb();
        if (_task == TASK_INIT)
            tellStoreInit(true);
        // The cancel came too late and the operation succeeded. Dropping the task makes
        // FinishUpTask take its default branch, so no further step is started.
        if (_isCancelling)
        {
            _task = TASK_NONE;
            _isInAPurchaseProcess = false;
            _isCancelling = false;
        }
        return true;
    }
    // The operation really stopped. Contents that arrived before the cancel may have changed the
    // console's records, so they are read again after a content download.
    if (result == ec::EC_ERROR_CANCELED)
    {
        if (_task == TASK_INIT)
            tellStoreInit(true);
        else if (_task == TASK_DOWNLOADCONTENTS)
            GetContentInfos();
        else if (_task == TASK_DOWNLOADTITLE)
        {
            if (_isInAPurchaseProcess)
                _TMDNeedsToBeUpdated = true;
            DLC_ExtCleanCache();
        }
        SetParentalCode("", false);
        _task = TASK_NONE;
        _isInAPurchaseProcess = false;
        _isCancelling = false;
        return true;
    }
    // The reason recorded is the one the progress query wrote into _progress; `result` only tells
    // that the operation failed.
    const s32 code = _progress.errCode;
    switch (_task)
    {
    case TASK_INIT:
        tellStoreInit(true);
        if (code >= ec::EC_ERROR_ACCOUNT_LOCKED && code <= ec::EC_ERROR_ACCOUNT_UNKNOWN)
        {
            _error->Set(code);
            _task = TASK_NONE;
            return false;
        }
        break;
    case TASK_DOWNLOADTITLE_IN_CNTSD:
        // Neither code is a failure here: the task is kept, and FinishUpTask reads the records
        // once more. The try counter is no longer 0 by then, so no second download starts.
        if (code == ec::EC_ERROR_NO_TITLE || code == ec::EC_ERROR_NOT_NEEDED)
        {
            _TMDNeedsToBeUpdated = true;
            DLC_ExtCleanCache();
            return true;
        }
        break;
    case TASK_DOWNLOADCONTENTS:
        GetContentInfos();
        DLC_ExtCleanCache();
        break;
    case TASK_DOWNLOADTITLE:
        DLC_ExtCleanCache();
        break;
    case TASK_PURCHASEDATATITLE:
        if (code == ec::EC_ERROR_NO_LICENCE || result == ec::EC_ERROR_NO_LICENCE)
            _TMDNeedsToBeUpdated = true;
        break;
    default:
        break;
    }
    _error->Set(code);
    // Without a task FinishUpTask falls to its default branch, so a failed step does not start the
    // one after it.
    _task = TASK_NONE;
    return true;
}

bool WiiShopEngine::FinishUpTask()
{
    NHTTP::ReleaseControl(NHTTP::eSHOP);
    // Remembered before the reset, and the reset comes before the switch: the branches below start
    // new tasks, whose id and name would otherwise be wiped.
    const WiiShopTask ended = _task;
    _opId = 0;
    _task = TASK_NONE;
    _progress.totalSize = 0;
    _progress.downloadedSize = 0;
    const CatalogItem* item = processingItem();
    switch (ended)
    {
    case TASK_INIT:
    {
        const bool set = SetParameters();
        UpdateWiiPointsBalance();
        return set;
    }
    case TASK_GETCONTENTSETS:
        // False means the batch held sets, so another one is asked for; the reading ends with the
        // first empty batch.
        if (!m_catalogReader->UpdateReading())
            return GetContentSets(m_catalog.Count());
        if (m_catalog.Count() == 0)
            return ListTitleContents();
        // Done only after the last batch, because the next offset is the number of items: removing
        // songs earlier would make the shop send some sets again.
        m_catalog.RemoveDVDMaps();
        GetTitleInfo();
        return GetContentInfos();
    case TASK_LISTTITLECONTENTS:
        // Reached only with an empty catalogue, so the player is told that there is nothing to
        // buy, whatever the title's list holds.
        _error->Set(0, CUSTOMER_NO_CONTENTS, SHO_C_NoAocAvailable);
        return true;
    case TASK_GETTITLEREQUIREMENT:
        // A new measurement starts from the console's own memory; the card has to be chosen again
        // afterwards.
        g_wiiShopData.storage = NAND;
        _requirement->NAND_RequirementFlag = 0;
        return GetBannerRequirement();
    case TASK_GETBANNERREQUIREMENT:
        return GetContentRequirement(m_catalog.GetProcessingIndex());
    case TASK_GETCONTENTREQUIREMENT:
    {
        const bool details = _requirement->GetRequirementDetails(m_catalog.GetProcessingIndex());
        if (_TMDNeedsToBeUpdated)
        {
            // The counter goes back to 0 first, so that GetContentInfos may fetch a missing title
            // once more.
            _downloadingTitleTry = 0;
            GetContentInfos();
            _TMDNeedsToBeUpdated = false;
        }
        return details;
    }
    case TASK_PURCHASEDATATITLE:
        // The points have just been spent, so the balance is read again before the downloads
        // start.
        UpdateWiiPointsBalance();
        g_wiiShopData.lastDLCindexPurchased = m_catalog.GetProcessingIndex();
        return DownloadTitle(g_wiiShopData.storage == SDCard);
    case TASK_DOWNLOADTITLE:
        _downloadingTitleTry = 0;
        GetContentInfos();
        // Every content of the song follows, however many it has.
        if (g_wiiShopData.storage == SDCard)
            return TransfertContent(INDEX_BANNER);
        InvalidateContentSize(0);
        if (DownloadContent())
            return true;
        // No content download was started, so the purchase is closed by the same steps as after a
        // finished one: the code is taken back and the purchase flag reset.
        [[fallthrough]];
    case TASK_DOWNLOADCONTENTS:
        SetParentalCode("", false);
        GetTitleInfo();
        GetContentInfos();
        // The stored sizes of the song's contents are out of date after the download, so each one
        // is invalidated.
        if (item && item->nIndexes > 0)
            for (u32 k = 0; k < item->nIndexes; ++k)
                InvalidateContentSize(item->indexes[k]);
        _isInAPurchaseProcess = false;
        _isInATransfertAfterPurchaseProcess = true;
        return true;
    case TASK_DOWNLOADTITLE_IN_CNTSD:
    {
        const bool infos = GetContentInfos();
        DLC_ExtCleanCache();
        return infos;
    }
    case TASK_TRANSFERTBANNER:
        // The banner is on the card now; the song's contents come next.
        return DownloadContent();
    case TASK_TRANSFERTCONTENT:
        DLC_ExtCleanCache();
        // The move to the card is over, so later requests work on the console's memory again.
        g_wiiShopData.storage = NAND;
        _isInATransfertAfterPurchaseProcess = false;
        return true;
    default:
        return true;
    }
}

} // namespace QAN
