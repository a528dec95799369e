/*
 * Keeps the shop connection going with a state machine that Update advances each frame. An Entry
 * state starts a job, mostly through one of four reusable workers, and the matching Do state polls
 * it until it ends. Connecting leads to the product list and then to the ready state, from which a
 * pack can be measured or bought; a purchase is followed by a refresh of contents and list. A
 * failure leads to a timed wait and a new connection. The getters read the shop front directly by
 * pack index, outside the state machine.
 */
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "core/memory/Memory.h"
#include "engine/localisation/LocalisationManager.h"
#include "online/WiiNetworkManager.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "online/shop/Wii/SHO.h"
#include "online/shop/Wii/SHO_Errors.h"
#include "online/shop/Wii/SHO_Interface.h"

namespace QAN
{

namespace
{

using Worker = QK_ConnectionManager_Wii::Worker;

// A worker's answer by its state: finished, cancelled, failed, never started
// (not working), or still running.
template <typename Result>
Result resultOf(const Worker& worker, Result success, Result cancelled, Result error, Result idle, Result running)
{
    switch (worker.m_CurrentState)
    {
    case Worker::State_Finish: return success;
    case Worker::State_Cancelled: return cancelled;
    case Worker::State_Error: return error;
    case Worker::State_Idle: return idle;
    // Covers both State_Start and State_Running, so a worker that has just been started already
    // counts as running.
    default: return running;
    }
}

} // namespace

// Advances the worker by one step, then reports where it stands. Cancelled and failed both become
// Result_Failure; a worker whose callers must tell them apart needs its own answer, as
// QK_ProductListObtainer and QK_DownloadHandler have.
QK_ConnectionManager_Wii::Worker::Result QK_ConnectionManager_Wii::Worker::Run()
{
    update();
    return resultOf(*this, Result_Success, Result_Failure, Result_Failure, Result_NotWorking, Result_StillRunning);
}

// Connects the shop front: done once it reports connected.
class QK_ShopConnecter final : public Worker
{
public:
    // One update starts the front and later ones poll it, so success takes at least two calls. 1
    // is connected, a negative answer a failure, and anything else keeps the worker running.
    void update() override
    {
        if (m_CurrentState == State_Start)
        {
            SHO_StoreInit();
            m_CurrentState = State_Running;
        }
        else if (m_CurrentState == State_Running)
        {
            const s32 connected = SHO_IsConnected();
            if (connected == 1)
                m_CurrentState = State_Finish;
            else if (connected < 0)
                m_CurrentState = State_Error;
        }
    }
    s32 m_lastErrorCode = 3;
    s32 m_isSilent = 1;
};

// Waits for the front's background filling of the product list.
class QK_ProductListObtainer final : public Worker
{
public:
    enum Result : u32
    {
        Result_Failure = 0,
        Result_Success = 1,
        Result_StillRunning = 2,
        Result_Cancelled = 3,
        Result_NotWorking = 4,
    };
    // Hides Worker::Run rather than overriding it, since the result type differs. It must be
    // called through this class; through a Worker the plain version would run and report a
    // cancelled listing as a failure.
    Result Run()
    {
        update();
        return resultOf(*this, Result_Success, Result_Cancelled, Result_Failure, Result_NotWorking,
                        Result_StillRunning);
    }
    void update() override
    {
        // Nothing is requested here, as the list is filled without this worker; it only begins to
        // watch.
        if (m_CurrentState == State_Start)
            m_CurrentState = State_Running;
        else if (m_CurrentState == State_Running)
        {
            const s32 listed = SHO_ProductListEnd();
            // 3 is a full list, 999 a cancelled one, 0 and 1 mean keep waiting, and any other
            // answer is an error.
            if (listed == 3)
                m_CurrentState = State_Finish;
            else if (listed == 999)
                m_CurrentState = State_Cancelled;
            else if (listed != 0 && listed != 1)
                m_CurrentState = State_Error;
        }
    }
};

// Buys one pack: cart, purchase, then its end and release.
class QK_DownloadHandler final : public Worker
{
public:
    // Ignored unless the worker is idle, so a second call cannot swap the pack under a running
    // purchase. The manager therefore calls reset before each launch.
    void LaunchDownload(s32 pack)
    {
        if (m_CurrentState != State_Idle)
            return;
        m_ContentID = pack;
        start();
    }
    void update() override
    {
        if (m_CurrentState == State_Start)
        {
            m_cancelled = false;
            const bool added = SHO_CartAddPack(m_ContentID);
            // The purchase is begun only when the cart accepted the pack. If either step is
            // refused the worker ends as State_Cancelled, which Run reports as Result_Failure.
            m_CurrentState = (added && SHO_PurchaseBegin() == 1) ? State_Running : State_Cancelled;
        }
        else if (m_CurrentState == State_Running)
        {
            // 0 and 4 mean the purchase is still going on. Every other answer is final and leads
            // to the single release below.
            const s32 end = SHO_PurchaseEnd();
            if (end == 0 || end == 4)
                return;
            // 3 is a purchase the player or the shop cancelled: the chain
            // still ends normally (contents refreshed), but it bought nothing.
            m_cancelled = end == 3;
            // An answer of 1 finishes with m_cancelled false and is recorded as Download_Bought; 3
            // finishes with m_cancelled true and becomes Download_Cancelled; any other, such as 2,
            // ends as State_Cancelled and becomes Download_Failed.
            m_CurrentState = (end == 1 || end == 3) ? State_Finish : State_Cancelled;
            SHO_PurchaseRelease();
        }
    }
    // -1 stands for no pack, because 0 is a valid pack index.
    s32 m_ContentID = -1;
    // Tells the two kinds of State_Finish apart. It says nothing about a failed purchase, which
    // also leaves it false.
    bool m_cancelled = false;
};

// Reads the product list again after a purchase.
class QK_ShopRefresher final : public Worker
{
public:
    void update() override
    {
        if (m_CurrentState == State_Start)
        {
            SHO_RefreshProductListBegin();
            m_CurrentState = State_Running;
        }
        else if (m_CurrentState == State_Running)
        {
            const s32 refreshed = SHO_RefreshProductListEnd();
            // Unlike in QK_ProductListObtainer, only 1 means still running here; 0 counts as an
            // error.
            if (refreshed == 3)
                m_CurrentState = State_Finish;
            else if (refreshed != 1)
                m_CurrentState = State_Error;
        }
    }
};

QK_ConnectionManager_Wii* QK_ConnectionManager_Wii::s_instance = nullptr;

// Repeated calls keep the existing manager; after destroy a new one is made, back in its initial
// state.
void QK_ConnectionManager_Wii::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_ConnectionManager_Wii();
}

void QK_ConnectionManager_Wii::destroy()
{
    QK_ConnectionManager_Wii* manager = s_instance;
    // Cleared before the deletion, so s_instance never points at a manager that is being
    // destroyed.
    s_instance = nullptr;
    deleteCategory(manager);
}

// The manager owns the four workers for its whole life; they are reset and reused for each job,
// not made anew.
QK_ConnectionManager_Wii::QK_ConnectionManager_Wii()
    : m_ShopConnecter(new (MemoryId::mId_OnlineShop) QK_ShopConnecter()),
      m_ProductListObtainer(new (MemoryId::mId_OnlineShop) QK_ProductListObtainer()),
      m_DownloadHandler(new (MemoryId::mId_OnlineShop) QK_DownloadHandler()),
      m_ShopRefresher(new (MemoryId::mId_OnlineShop) QK_ShopRefresher())
{
}

QK_ConnectionManager_Wii::~QK_ConnectionManager_Wii()
{
    deleteCategory(m_ShopConnecter);
    deleteCategory(m_ProductListObtainer);
    deleteCategory(m_DownloadHandler);
    deleteCategory(m_ShopRefresher);
}

void QK_ConnectionManager_Wii::Update(f32 dt)
{
    // A pause stops everything below, including the shop front's own frame and the reconnect
    // countdown, which goes on from where it stood.
    if (m_paused)
        return;
    // The front is not run until a connection has been asked for. It gets its frame before the
    // switch, so the polls below see what it did in this same frame.
    if (m_CurrentState != State_Initialized)
        SHO::GetInstance()->OneFrame();
    switch (m_CurrentState)
    {
    case State_Initialized:
    case State_Ready_Do:
        break;
    case State_ConnectToShop_Entry:
        m_ShopConnecter->reset();
        m_ShopConnecter->start();
        ChangeState(State_ConnectToShop_Do);
        break;
    case State_ConnectToShop_Do:
    {
        const QK_ShopConnecter::Result result = m_ShopConnecter->Run();
        if (result == QK_ShopConnecter::Result_Success)
            ChangeState(State_ObtainProductsList_Entry);
        else if (result != QK_ShopConnecter::Result_StillRunning)
            ChangeState(State_Error_PendingReconnect_Entry);
        break;
    }
    case State_ObtainProductsList_Entry:
        m_ProductListObtainer->reset();
        m_ProductListObtainer->start();
        ChangeState(State_ObtainProductsList_Do);
        break;
    case State_ObtainProductsList_Do:
    {
        const QK_ProductListObtainer::Result result = m_ProductListObtainer->Run();
        if (result == QK_ProductListObtainer::Result_Success)
            ChangeState(State_Ready_Do);
        else if (result != QK_ProductListObtainer::Result_StillRunning)
            ChangeState(State_Error_PendingReconnect_Entry);
        break;
    }
    case State_ObtainPackDetails_Entry:
        SHO_ProductPackListBegin(m_ContentID);
        // Lowered for each request so that a caller does not take the previous pack's result for
        // this one.
        m_productDetailsAvailable = 0;
        ChangeState(State_ObtainPackDetails_Do);
        break;
    case State_ObtainPackDetails_Do:
    {
        // 1 means the measuring goes on, 3 that it succeeded; any other answer is a failure.
        const s32 measured = SHO_ProductPackListEnd(m_ContentID);
        if (measured == 1)
            break;
        // Raised on failure too: it only says that an answer has come. Callers must read
        // m_productDetailsRequestSuccess before using the sizes.
        m_productDetailsAvailable = 1;
        m_productDetailsRequestSuccess = measured == 3 ? 1 : 0;
        ChangeState(measured == 3 ? State_Ready_Do : State_Error_PendingReconnect_Entry);
        break;
    }
    case State_DownloadContent_Entry:
        // The reset has to come first, because LaunchDownload does nothing on a worker that is not
        // idle, such as one left finished by the last purchase.
        m_DownloadHandler->reset();
        m_DownloadHandler->LaunchDownload(m_ContentID);
        ChangeState(State_DownloadContent_Do);
        break;
    case State_DownloadContent_Do:
    {
        const QK_DownloadHandler::Result result = m_DownloadHandler->Run();
        if (result == QK_DownloadHandler::Result_Success)
        {
            // Recorded before the refresh starts, so the outcome of the purchase stays readable
            // even if the refresh then fails and the manager goes to the reconnect wait.
            m_lastDownload = m_DownloadHandler->m_cancelled ? Download_Cancelled : Download_Bought;
            ChangeState(State_UpdateShop_Entry);
        }
        else if (result != QK_DownloadHandler::Result_StillRunning)
        {
            m_lastDownload = Download_Failed;
            ChangeState(State_Error_PendingReconnect_Entry);
        }
        break;
    }
    case State_UpdateShop_Entry:
        // Runs after a cancelled purchase as well as a completed one. The hook is optional.
        if (m_refreshContents)
            m_refreshContents();
        m_ShopRefresher->reset();
        m_ShopRefresher->start();
        ChangeState(State_UpdateShop_Do);
        break;
    case State_UpdateShop_Do:
    {
        const QK_ShopRefresher::Result result = m_ShopRefresher->Run();
        if (result == QK_ShopRefresher::Result_Success)
            ChangeState(State_Ready_Do);
        else if (result != QK_ShopRefresher::Result_StillRunning)
            ChangeState(State_Error_PendingReconnect_Entry);
        break;
    }
    case State_Error_PendingReconnect_Entry:
    {
        // A failed measuring or download while the network runs may be the
        // network's fault: start it over before the wait.
        const State failed = m_LastStateBeforeError;
        // The range relies on the order of the State enumerators: the measuring and download
        // states must stay next to each other, with no unrelated state between them. Failures of
        // connecting, listing or refreshing leave the network alone.
        if (failed >= State_ObtainPackDetails_Entry && failed <= State_DownloadContent_Do)
        {
            WiiNetworkManager* network = WiiNetworkManager::Instance();
            if (network && network->IsRunning())
                network->ForceReinit();
        }
        SetRetryTimeout(kReconnectWait);
        ChangeState(State_Error_PendingReconnect_Do);
        break;
    }
    case State_Error_PendingReconnect_Do:
        // With 0.02 left and a dt of 0.016, this frame leaves 0.004 and waits; the next reaches
        // -0.012 and CheckRetryTimeout starts the connection again.
        m_timeLeftTillTimeout -= dt;
        CheckRetryTimeout(nullptr);
        break;
    }
}

// Fires only below zero, so a remainder of exactly zero waits one more frame. The new attempt is
// marked silent, even if the one that failed was forced.
bool QK_ConnectionManager_Wii::CheckRetryTimeout(const char* /*text*/)
{
    if (m_timeLeftTillTimeout >= 0.0f)
        return false;
    m_isSilent = 1;
    ChangeState(State_ConnectToShop_Entry);
    return true;
}

// Starts connecting only from the initial state or an error, where it cuts the reconnect wait
// short. In any other state it just marks the manager silent and lets the current work go on.
void QK_ConnectionManager_Wii::ConnectSilently()
{
    m_isSilent = 1;
    if (m_CurrentState == State_Initialized || m_CurrentState == State_Error_PendingReconnect_Entry ||
        m_CurrentState == State_Error_PendingReconnect_Do)
        ChangeState(State_ConnectToShop_Entry);
}

void QK_ConnectionManager_Wii::ConnectForce()
{
    m_isSilent = 0;
    m_ErrorReportingLevel = Report_ShopAndNetwork;
    // Leaves the states from State_Ready_Do to State_ObtainProductsList_Do alone, as these are
    // connected or on their way there. The test compares enumerator values, so a state added
    // between those two would also be skipped.
    if (m_CurrentState < State_Ready_Do || m_CurrentState > State_ObtainProductsList_Do)
        ChangeState(State_ConnectToShop_Entry);
}

// Unlike the other two connect calls it tests no state: even a ready manager goes through
// connecting and listing again.
void QK_ConnectionManager_Wii::RefreshShop()
{
    m_isSilent = 1;
    ChangeState(State_ConnectToShop_Entry);
}

// Accepted only in the ready state; false means nothing was started and the caller has to ask
// again. m_ContentID is shared with LaunchDownload, and this test keeps one request from changing
// the other's pack.
bool QK_ConnectionManager_Wii::GetPackDetails(s32 pack)
{
    if (m_CurrentState != State_Ready_Do)
        return false;
    m_ContentID = pack;
    ChangeState(State_ObtainPackDetails_Entry);
    return true;
}

bool QK_ConnectionManager_Wii::LaunchDownload(s32 pack)
{
    if (m_CurrentState != State_Ready_Do)
        return false;
    m_ContentID = pack;
    // Cleared so that a caller waiting for this purchase does not read the outcome of an earlier
    // one.
    m_lastDownload = Download_None;
    ChangeState(State_DownloadContent_Entry);
    return true;
}

// Does not touch the manager's state: State_DownloadContent_Do goes on polling until
// SHO_PurchaseEnd gives a final answer, and m_lastDownload is set there.
void QK_ConnectionManager_Wii::CancelDownload()
{
    SHO_PurchaseCancel();
    SHO_ClearLastErrorCode();
}

// Reads the connecting worker, not the manager's state. It therefore stays true while listing,
// measuring or buying, and also during a reconnect wait after one of these failed, until the next
// connection attempt resets the worker.
bool QK_ConnectionManager_Wii::IsConnected() const
{
    return m_ShopConnecter->m_CurrentState == Worker::State_Finish;
}

QK_ConnectionManager_Wii::ShopConnectionState QK_ConnectionManager_Wii::GetConnectionState() const
{
    switch (m_CurrentState)
    {
    case State_Initialized:
        return SHOP_CONNECTION_STATE_WAITING;
    case State_Ready_Do:
        return SHOP_CONNECTION_STATE_CONNECTED;
    case State_ConnectToShop_Entry:
    case State_ConnectToShop_Do:
    case State_ObtainProductsList_Entry:
    case State_ObtainProductsList_Do:
        return SHOP_CONNECTION_STATE_CONNECTING;
    // Only the wait itself reads as an error. State_Error_PendingReconnect_Entry falls to the
    // default and answers WORKING until the next Update has handled it.
    case State_Error_PendingReconnect_Do:
        return SHOP_CONNECTION_STATE_ERROR_UNKNOWN;
    default:
        return SHOP_CONNECTION_STATE_WORKING;
    }
}

// Both conditions count: the manager may be in a state that allows a pause while the shop still
// holds the HTTP connection.
bool QK_ConnectionManager_Wii::CanBePaused() const
{
    if (NHTTP::IsInControl(NHTTP::eSHOP))
        return false;
    return m_isPauseAllowed != 0;
}

void QK_ConnectionManager_Wii::ChangeState(State state)
{
    // The bounds are enumerator values, so inserting or reordering states changes which of them
    // refuse a pause.
    m_isPauseAllowed = (state >= 2 && state <= 12) ? 0 : 1;
    // Must come before the assignment below, which overwrites the state that failed.
    // State_Error_PendingReconnect_Entry reads it to decide whether to restart the network.
    if (state == State_Error_PendingReconnect_Entry)
        m_LastStateBeforeError = m_CurrentState;
    m_CurrentState = state;
}

s32 QK_ConnectionManager_Wii::GetNbDlcMapOnServer() const
{
    return SHO_ProductListResultNbGet();
}

bool QK_ConnectionManager_Wii::PackIsEligible(s32 pack) const
{
    return SHO_ProductPackEligibility(pack) != 0;
}

// Without a connection the answer is false without asking the front, so false can also mean not
// known.
bool QK_ConnectionManager_Wii::IsAlreadyBought(s32 pack) const
{
    return IsConnected() && SHO_IsPackAlreadyPurchased(SHO_ProductPackIDGet(pack).c_str());
}

// -1 means no connection and 0 a pack already bought; otherwise it is the front's price. Callers
// must not take -1 for an amount.
s32 QK_ConnectionManager_Wii::GetPrice(s32 pack) const
{
    if (!IsConnected())
        return -1;
    return IsAlreadyBought(pack) ? 0 : SHO_ProductPackPriceGet(pack);
}

QK_ShopProduct QK_ConnectionManager_Wii::GetQKProduct(s32 pack) const
{
    QK_ShopProduct product;
    product.m_isDlc = 1;
    product.m_index = pack;
    product.m_isPurchased = IsAlreadyBought(pack) ? 1 : 0;
    // Content 0 is the title's base content, so the song of pack 0 is content 1. Without the hook
    // every pack reads as not on the console.
    product.m_isDownloaded = (m_isOnConsole && m_isOnConsole(pack + 1)) ? 1 : 0;
    product.m_title = String8(SHO_ProductPackTitleGet(pack).c_str());
    product.m_price = GetPrice(pack);
    // Song details come from content 0 of the pack, its first one.
    product.m_artist = String8(SHO_ProductContentAuthorGet(pack, 0).c_str());
    product.m_songName = String8(SHO_ProductContentTitleGet(pack, 0).c_str());
    product.m_id = String8(SHO_ProductPackIDGet(pack).c_str());
    product.m_highlightValue = static_cast<s32>(SHO_ProductContentHighlighPositionGet(pack));
    product.m_description = String8(SHO_ProductPackDescGet(pack).c_str());
    product.m_videoURL = String8(SHO_ProductContentVideoPreviewURLGet(pack).c_str());
    product.m_avatarsURL = String8(SHO_ProductContentAvatarPreviewURLGet(pack).c_str());
    product.m_coverURL = String8(SHO_ProductContentCoverPreviewURLGet(pack).c_str());
    product.m_avatarsNumber = SHO_ProductContentAvatarCountGet(pack);
    product.m_inSeasonPass = 0;
    product.m_productState = static_cast<s32>(SHO_ProductContentBadgeGet(pack));
    product.m_mapName = String8(SHO_ProductContentMapNameGet(pack).c_str());
    // Only the low byte of the song flags is passed on: 0x0104 arrives as 0x04.
    RemapOnlineDLCInfoToGameplayInfo(static_cast<s32>(SHO_ProductContentSongTypeGet(pack, 0)),
                                     static_cast<s32>(SHO_ProductContentSongFlagsGet(pack) & 0xFF),
                                     static_cast<s32>(SHO_ProductContentDifficultyGet(pack, 0)),
                                     product.m_songGameMode, product.m_songGameModeSubFlags, product.m_difficulty);
    product.initPriceStr();
    return product;
}

// Appends without clearing, so a caller that fills the same list twice gets each pack twice. In an
// empty list the position equals the pack index.
void QK_ConnectionManager_Wii::GetQKProductList(vector<QK_ShopProduct>& list) const
{
    const s32 packs = GetNbDlcMapOnServer();
    for (s32 pack = 0; pack < packs; ++pack)
        list.push_back(GetQKProduct(pack));
}

// Empty without a connection, like GetDetail; the artist, song, map and URL getters below ask the
// front in any state.
std::string QK_ConnectionManager_Wii::GetProductPackTitle(s32 pack) const
{
    return IsConnected() ? SHO_ProductPackTitleGet(pack) : std::string();
}

std::string QK_ConnectionManager_Wii::GetDetail(s32 pack) const
{
    return IsConnected() ? SHO_ProductPackDescGet(pack) : std::string();
}

std::string QK_ConnectionManager_Wii::GetArtistName(s32 pack) const { return SHO_ProductContentAuthorGet(pack, 0); }
std::string QK_ConnectionManager_Wii::GetSongName(s32 pack) const { return SHO_ProductContentTitleGet(pack, 0); }
std::string QK_ConnectionManager_Wii::GetMapName(s32 pack) const { return SHO_ProductContentMapNameGet(pack); }

std::string QK_ConnectionManager_Wii::GetCoverPreviewURL(s32 pack) const
{
    return SHO_ProductContentCoverPreviewURLGet(pack);
}

std::string QK_ConnectionManager_Wii::GetVideoPreviewURL(s32 pack) const
{
    return SHO_ProductContentVideoPreviewURLGet(pack);
}

std::string QK_ConnectionManager_Wii::GetAvatarPreviewURL(s32 pack) const
{
    return SHO_ProductContentAvatarPreviewURLGet(pack);
}

std::string QK_ConnectionManager_Wii::GetPriceAsString(s32 /*pack*/) const { return std::string(); }
s32 QK_ConnectionManager_Wii::GetUserBalance() const { return SHO_UserBalanceGet(); }

std::string QK_ConnectionManager_Wii::GetLastErrorMessage() const
{
    const LocalisationManager* texts = LocalisationManager::getptr();
    // Falls back to English when no localisation manager exists, so an error can be shown even
    // then.
    const QAN_LANGUAGE language = texts ? texts->getCurrentLanguage() : QAN_LANGUAGE_ENGLISH;
    return SHO_GetLocalizedLastErrorMsg(getLanguageIndex(language));
}

u32 QK_ConnectionManager_Wii::GetFreeBlocksNAND() const { return SHO_NANDFreeBlocksGet(); }
u32 QK_ConnectionManager_Wii::GetFreeInodesNAND() const { return SHO_NANDFreeInodesGet(); }
u32 QK_ConnectionManager_Wii::GetContentSize(s32 pack) const { return SHO_ProductPackPackSizeGet(pack); }
u32 QK_ConnectionManager_Wii::GetContentInodes(s32 pack) const { return SHO_ProductPackPackInodesGet(pack); }
u32 QK_ConnectionManager_Wii::GetUpdateTotalSize() const { return SHO_UpdateGetTotalSize(); }
u32 QK_ConnectionManager_Wii::GetUpdateDownloadedSize() const { return SHO_UpdateGetDownloadedSize(); }
s32 QK_ConnectionManager_Wii::GetShopState() const { return SHO_PurchaseTask_StateGet(); }
s32 QK_ConnectionManager_Wii::PackListBeginDL(s32 pack) { return SHO_ProductPackListBegin(pack); }
s32 QK_ConnectionManager_Wii::PackListEndDL(s32 pack) { return SHO_ProductPackListEnd(pack); }

// The context is stored as given and handed back on each setter call, so it must stay valid as
// long as the setter is installed.
void QK_ConnectionManager_Wii::setShopLibrary(ShopParameterSetter setter, void* context)
{
    m_shopSetter = setter;
    m_shopContext = context;
}

// Answers 3 when the library accepted the code and a negative value otherwise, -1 also standing
// for no setter or no code. A library answer of -7 is passed on as it is, while 5 becomes -5, so a
// refusal can never look like the 3 of success.
s32 QK_ConnectionManager_Wii::SetParentalCode(const char* code)
{
    if (!m_shopSetter || !code)
        return -1;
    const s32 result = m_shopSetter("PCPW", code, m_shopContext);
    if (result == 0)
        return 3;
    // A library refusal is a reason; a positive one must not read as done.
    return result < 0 ? result : -result;
}

void QK_ConnectionManager_Wii::RemapOnlineDLCInfoToGameplayInfo(s32 type, s32 flags, s32 difficulty, s32& mode,
                                                                 u32& subFlags, s32& difficultyOut)
{
    difficultyOut = difficulty;
    subFlags = 0;
    // Stays 6 for any type outside 1 to 4, so all three outputs are set whatever the shop sends.
    mode = 6;
    switch (type)
    {
    case 1:
        // The order decides when several bits are set: 0x0C gives mode 1 and 0x0A mode 2, both
        // with subFlags 0. Bit 0x8 counts only when 0x4 and 0x2 are clear, so 0x08 gives mode 0
        // with subFlags 1.
        if (flags & 0x4)
            mode = 1;
        else if (flags & 0x2)
            mode = 2;
        else
        {
            mode = 0;
            if (flags & 0x8)
                subFlags = 1;
        }
        break;
    case 2:
        mode = 3;
        break;
    case 3:
        mode = 4;
        break;
    case 4:
        mode = 5;
        break;
    default:
        break;
    }
}

} // namespace QAN
