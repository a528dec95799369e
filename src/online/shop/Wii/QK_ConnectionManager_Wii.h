#pragma once

#include <functional>
#include <string>

#include "core/Types.h"
#include "core/strings/String8.h"
#include "core/container/vector.h"

namespace QAN
{

struct QK_ShopProduct;
class QK_ShopConnecter;
class QK_ProductListObtainer;
class QK_DownloadHandler;
class QK_ShopRefresher;

// The game's single connection to the song shop: once a frame it connects,
// obtains the product list, measures a pack on request, buys and downloads a
// pack on request and, after any failure, waits and reconnects silently.
// It is the only caller of the shop front's flat functions and the only
// driver of the front's background step.
class QK_ConnectionManager_Wii
{
public:
    enum State : u32
    {
        State_Initialized = 0,
        State_Ready_Do = 1,
        State_ConnectToShop_Entry = 2,
        State_ConnectToShop_Do = 3,
        State_ObtainProductsList_Entry = 4,
        State_ObtainProductsList_Do = 5,
        State_ObtainPackDetails_Entry = 6,
        State_ObtainPackDetails_Do = 7,
        State_DownloadContent_Entry = 8,
        State_DownloadContent_Do = 9,
        State_UpdateShop_Entry = 10,
        State_UpdateShop_Do = 11,
        State_Error_PendingReconnect_Entry = 12,
        State_Error_PendingReconnect_Do = 13,
    };
    enum ShopErrorReportingLevel : u32
    {
        Report_NoError = 0,
        Report_OnlyShop = 1,
        Report_ShopAndNetwork = 2,
    };
    // What the screens are told.
    enum ShopConnectionState : u32
    {
        SHOP_CONNECTION_STATE_WAITING = 0,
        SHOP_CONNECTION_STATE_CONNECTING = 1,
        SHOP_CONNECTION_STATE_CONNECTED = 2,
        SHOP_CONNECTION_STATE_WORKING = 3,
        SHOP_CONNECTION_STATE_ERROR_SIGNIN_FAILED = 4,
        SHOP_CONNECTION_STATE_ERROR_USER_NOT_SIGNED_IN = 5,
        SHOP_CONNECTION_STATE_ERROR_USER_OFFLINE = 6,
        SHOP_CONNECTION_STATE_ERROR_PERMISSION = 7,
        SHOP_CONNECTION_STATE_ERROR_WOX_SERVER_DOWN = 8,
        SHOP_CONNECTION_STATE_ERROR_UNKNOWN = 9,
    };
    // How the last purchase ended. A purchase the shop ended as cancelled is
    // not a bought song, though the contents are refreshed all the same (a
    // part of it may have landed).
    enum DownloadOutcome : u32
    {
        Download_None = 0,
        Download_Bought = 1,
        Download_Cancelled = 2,
        Download_Failed = 3,
    };
    // Seconds between a failure and the silent reconnection.
    static constexpr f32 kReconnectWait = 120.0f;

    // One step of the connection; each answers by its state.
    class Worker
    {
    public:
        enum WorkerState : u32
        {
            State_Idle = 0,
            State_Start = 1,
            State_Running = 2,
            State_Finish = 3,
            State_Cancelled = 4,
            State_Error = 5,
        };
        // What the manager reads after a step: a worker never started is
        // "not working", a cancelled or failed one a failure.
        enum Result : u32
        {
            Result_Failure = 0,
            Result_Success = 1,
            Result_StillRunning = 2,
            Result_NotWorking = 3,
        };
        virtual ~Worker() = default;
        void reset() { m_CurrentState = State_Idle; }
        void start() { m_CurrentState = State_Start; }
        virtual void update() = 0;
        // One step, then the answer by the state reached.
        Result Run();
        WorkerState m_CurrentState = State_Idle;
    };

    static void create();
    static void destroy();
    static QK_ConnectionManager_Wii* getptr() { return s_instance; }

    QK_ConnectionManager_Wii();
    virtual ~QK_ConnectionManager_Wii();
    QK_ConnectionManager_Wii(const QK_ConnectionManager_Wii&) = delete;
    QK_ConnectionManager_Wii& operator=(const QK_ConnectionManager_Wii&) = delete;

    // Nothing happens while paused; otherwise the shop front's background
    // step, then one step of the state table.
    virtual void Update(f32 dt);
    // A connection the player did not ask for, from the first state or while
    // waiting to reconnect.
    virtual void ConnectSilently();
    // A connection the player asked for: errors are reported.
    virtual void ConnectForce();
    // Reads the product list again.
    void RefreshShop();
    // Requests are taken only while connected and idle; otherwise false.
    bool GetPackDetails(s32 pack);
    bool LaunchDownload(s32 pack);
    void CancelDownload();
    bool IsConnected() const;
    ShopConnectionState GetConnectionState() const;
    // Never while the shop holds the shared HTTP connection.
    virtual bool CanBePaused() const;
    // Pausing is allowed only between requests (states 0, 1 and 13).
    virtual void ChangeState(State state);
    State getState() const { return m_CurrentState; }
    DownloadOutcome getLastDownloadOutcome() const { return m_lastDownload; }

    // Product data by pack position, for the screens.
    s32 GetNbDlcMapOnServer() const;
    // A pack the shop offers this console.
    bool PackIsEligible(s32 pack) const;
    bool IsAlreadyBought(s32 pack) const;
    // -1 when not connected, 0 for a song already bought.
    s32 GetPrice(s32 pack) const;
    QK_ShopProduct GetQKProduct(s32 pack) const;
    // Appends the product of every pack of the list, in list order.
    void GetQKProductList(vector<QK_ShopProduct>& list) const;
    // The pack's title and its description: empty texts while not connected.
    std::string GetProductPackTitle(s32 pack) const;
    std::string GetDetail(s32 pack) const;
    std::string GetArtistName(s32 pack) const;
    std::string GetSongName(s32 pack) const;
    std::string GetMapName(s32 pack) const;
    // The previews' addresses, already trimmed and kept only when secure and
    // of an allowed host where the catalogue is read; empty otherwise.
    std::string GetCoverPreviewURL(s32 pack) const;
    std::string GetVideoPreviewURL(s32 pack) const;
    std::string GetAvatarPreviewURL(s32 pack) const;
    // The console shows prices through the localised texts: no text here.
    std::string GetPriceAsString(s32 pack) const;
    s32 GetUserBalance() const;
    // The shop's text of its last error, in the game's language.
    std::string GetLastErrorMessage() const;
    u32 GetFreeBlocksNAND() const;
    u32 GetFreeInodesNAND() const;
    // What the pack needs on internal memory, once measured.
    u32 GetContentSize(s32 pack) const;
    u32 GetContentInodes(s32 pack) const;
    // The purchase task's state (the shop front's PurchaseState).
    s32 GetShopState() const;
    // The pack's measuring, begun and polled outside the state table.
    s32 PackListBeginDL(s32 pack);
    s32 PackListEndDL(s32 pack);
    // The wait before a reconnection; once it has run below 0, a silent
    // reconnection is asked and the answer is true.
    void SetRetryTimeout(f32 seconds) { m_timeLeftTillTimeout = seconds; }
    bool CheckRetryTimeout(const char* text);
    // The running download: its size and what of it arrived.
    u32 GetUpdateTotalSize() const;
    u32 GetUpdateDownloadedSize() const;
    // The purchase's task: 10 buying the title, 11 downloading the title,
    // 12 downloading content, 13 none, 15 and 16 transferring.
    static constexpr s32 ShopTask_DownloadingTitle = 11;
    static constexpr s32 ShopTask_DownloadingContent = 12;

    // The shop library's parameter call; "PCPW" takes the parental code.
    // None on a host without a shop.
    using ShopParameterSetter = s32 (*)(const char* name, const char* value, void* context);
    void setShopLibrary(ShopParameterSetter setter, void* context);
    // Hands a parental code to the shop before a purchase: 3 once the shop
    // library took it, otherwise a refusal (minus a reason: -1 without a
    // shop library, or the library's own refusal). The code is passed on,
    // never kept nor logged.
    s32 SetParentalCode(const char* code);

    // What the game around supplies: after a purchase, enumerate the
    // downloaded contents again and refresh the console's list of them; and
    // whether a pack (position + 1) is on the console.
    std::function<void()> m_refreshContents;
    std::function<bool(s32)> m_isOnConsole;

    // The game's view of a song's shop description: its game mode (6 for
    // none), the mode's sub-flags and its difficulty.
    static void RemapOnlineDLCInfoToGameplayInfo(s32 type, s32 flags, s32 difficulty, s32& mode, u32& subFlags,
                                                 s32& difficultyOut);

    State m_CurrentState = State_Initialized;
    State m_LastStateBeforeError = State_Initialized;
    s32 m_lastErrorCode = 0;
    s32 m_isSilent = 1;
    s32 m_ContentID = -1;
    s32 m_productDetailsAvailable = 0;
    s32 m_productDetailsRequestSuccess = 0;
    f32 m_timeLeftTillTimeout = 0.0f;
    s32 m_isPauseAllowed = 1;
    s32 m_paused = 0;
    ShopErrorReportingLevel m_ErrorReportingLevel = Report_NoError;
    ShopParameterSetter m_shopSetter = nullptr;
    void* m_shopContext = nullptr;

private:
    QK_ShopConnecter* m_ShopConnecter = nullptr;
    QK_ProductListObtainer* m_ProductListObtainer = nullptr;
    QK_DownloadHandler* m_DownloadHandler = nullptr;
    QK_ShopRefresher* m_ShopRefresher = nullptr;
    DownloadOutcome m_lastDownload = Download_None;

    static QK_ConnectionManager_Wii* s_instance;
};

} // namespace QAN
