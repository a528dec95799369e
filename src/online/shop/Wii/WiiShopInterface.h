/*
 * Declares a facade that owns the engine and answers the front from three places: its own state
 * and flags, the engine's current task, and the engine's error, catalogue and requirement objects.
 * Calls that begin a chain return at once with whether it started; the outcome shows later through
 * Update(), the state and the error reason. The init and populated flags outlast a single chain,
 * while the task predicates change as a chain moves from task to task.
 */
#pragma once

// The shop front's one way into the shop engine: it starts the engine's
// chains, polls them once a frame, keeps a four-valued state the front
// reads, and hands out the catalogue's items field by field. Created on
// first use; main thread only.

#include "core/Types.h"
#include "online/shop/Wii/WiiShopEngine.h"

#include <memory>
#include <string>

namespace QAN
{

class WiiShopInterface
{
public:
    // Starts offline and returns there through Reinit(). Idle means the last chain ended without
    // being stopped, though an error reason may still be recorded.
    enum WiiShopState : s32
    {
        STATE_OFFLINE = 0,
        STATE_BUSY = 1,
        STATE_IDLE = 2,
        STATE_ERROR = 3,
    };

    static WiiShopInterface* CreateInstance();
    static WiiShopInterface* GetInstance();
    // Host, tests: the next GetInstance starts afresh.
    static void DestroyInstance();

    WiiShopInterface();

    bool Init();
    bool GetContentSets();
    bool GetRequirement(s32 index);
    bool PurchaseContent(s32 index);
    bool ReDownloadContent(s32 index);
    // True in the frame in which a chain ended.
    bool Update();
    bool Cancel();
    void Reinit();
    s32 SetParentalCode(const char* code) { return _engine->SetParentalCode(code, true); }
    void RegisterPurchasingCallback(WiiShopEngine::PurchasingCallback cb) { _engine->RegisterPurchasingCallback(cb); }
    // Goes straight to the error manager and leaves _state alone, so Update() keeps polling.
    void SetCustomerErrorCode(s32 code) { _error->Set(0, code); }
    // Clears the recorded reason only: in STATE_ERROR, HasError() stays true afterwards.
    void ClearErrorCode() { _error->Clear(); }

    bool HasError() const;
    // Narrower than HasError(), which also answers true for a recorded reason while the state is
    // idle or busy.
    bool HasFatalError() const { return _state == STATE_ERROR; }
    ErrorReason errorReason() const { return _error->errorReason(); }
    static bool bIsErrorNeedConnectionReset(s32 reason);
    static bool bIsErrorPrerequisiteForShop(s32 reason);

    bool bIsInit() const { return _isInit; }
    bool bIsPopulated() const { return _isPopulated; }
    // Read and clear.
    bool bIsJustTMDUpdated();
    bool IsIdle() const { return _state == STATE_IDLE; }
    bool IsConnected() const;
    bool IsCancelling() const { return _engine->IsCancelling(); }
    WiiShopState GetState() const { return _state; }

    // These follow the engine's current task, so one purchase can make several of them true in
    // turn, but no two at once.
    bool IsPurchasingTitle() const { return _engine->GetTask() == TASK_PURCHASEDATATITLE; }
    bool IsDownloadingTitle() const { return _engine->GetTask() == TASK_DOWNLOADTITLE; }
    bool IsDownloadingContent() const { return _engine->GetTask() == TASK_DOWNLOADCONTENTS; }
    bool IsTransferingBanner() const { return _engine->GetTask() == TASK_TRANSFERTBANNER; }
    bool IsTransferingContent() const { return _engine->GetTask() == TASK_TRANSFERTCONTENT; }
    bool IsOnAPurchasingProcedure() const;

    u32 GetUpdateTotalSize() const { return _engine->GetTaskTotalSize(); }
    u32 GetUpdateDownloadedSize() const { return _engine->GetTaskDownloadedSize(); }
    s32 GetUserWiiPoints() const;
    u32 GetFreeBlocks() { return _requirement->GetFreeBlock(); }
    u32 GetFreeInodes() { return _requirement->GetFreeInode(); }
    u32 GetNeededFSBlockSize(s32 index);
    u32 GetNeededUserInodes(s32 index);

    u32 GetCatalogSize() const { return _catalog->Count(); }
    s32 GetContentId(s32 index) const { return _catalog->GetContentId(index); }
    std::string GetContentIdStr(s32 index) const;

    // Items by catalogue index; an index past the catalogue reads "" or 0.
    std::string GetTitle(s32 index) const;
    std::string GetArtistName(s32 index) const;
    std::string GetLongDesc(s32 index) const;
    std::string GetCategory(s32) const { return std::string(); }
    u32 GetPopularity(s32 index) const;
    u32 GetFeatured(s32 index) const;
    u32 GetNews(s32 index) const;
    u32 GetDifficulty(s32 index) const;
    s32 GetPriceVal(s32 index) const;
    // A fixed text whatever the index; the number is in GetPriceVal().
    std::string GetPrice(s32) const { return "UNUSED"; }
    std::string GetReleaseDate(s32 index) const;
    std::string GetThumbnail(s32 index) const;
    std::string GetPreviewURL(s32 index) const;
    std::string GetAvatarPreviewURL(s32 index) const;
    u32 GetAvatarCount(s32 index) const;
    bool isOutdated(s32 index) const;
    u32 GetSongType(s32 index) const;
    u32 GetHighlightPosition(s32 index) const;
    u32 GetSongFlags(s32 index) const;
    u32 GetBadge(s32 index) const;
    std::string GetMapName(s32 index) const;

    WiiShopEngine& engine() { return *_engine; }

private:
    bool started(bool answer);

    bool _isInit = false;
    // Set when a chain ends on TASK_GETCONTENTSETS or TASK_DOWNLOADTITLE_IN_CNTSD; Reinit() leaves
    // it as it was.
    bool _isPopulated = false;
    bool _isJustTMDUpdated = false;
    WiiShopState _state = STATE_OFFLINE;
    std::unique_ptr<WiiShopEngine> _engine;
    // Borrowed from _engine, which holds the objects. The constructor fills these three pointers
    // once, so replacing the engine would mean taking them again.
    ErrorManager* _error = nullptr;
    Catalog* _catalog = nullptr;
    Requirement* _requirement = nullptr;

    static std::unique_ptr<WiiShopInterface> s_instance;
};

} // namespace QAN
