/*
 * Builds the shop's loading page and product carousel and runs their per-frame logic. The loading
 * state polls the connection manager until it has a result, then takes the connection named in
 * m_connectionToProcessWhenReady once the minimum time is over and that screen is ready. In the
 * carousel, a downloadable product requests its details and process() moves on when they arrive,
 * while a mojo product opens a message whose close callback buys it. The pages share the module's
 * m_hasToRetryConnection: the offline cover sets it, and the loading state reads it and clears it
 * in terminate(). Message callbacks get their state as a raw pointer, so it must outlive its open
 * messages.
 */
#include "QK/gameplay/GameModes/GameMode_Shop/QK_ShopScreens.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventShopProductSelected.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeMusic.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Pause.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeRichPresence.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_PrepareCoverflow.h"
#include "QK/gameplay/GameModes/GameMode_Shop/QK_GameModule_Shop.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "QK/gameplay/Managers/QK_SongGameModeLocale.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Shop.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "engine/localisation/LocalisationManager.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/trc/TRCMessage_Base.h"
#include "online/WiiNetworkManager.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

namespace QAN
{

namespace QK_ShopScreensImpl
{
// The trailing nullptr ends the list. The loading state asks for "shop_coverflow",
// "shop_dlcdetails" and "main_coverflow" by name, so a name changed here must change there too, or
// canTakeConnection() keeps failing and the page stays.
const char* const s_loadingConnections[] = {"shop_coverflow", "shop_dlcdetails", "main_coverflow", "parentalControl",
                                            nullptr};
const char* const s_homeConnections[] = {"dlcdetails", "coverflow", "shop_loading", nullptr};

const char* const s_mainCoverflow = "main_coverflow";
const char* const s_coverflow = "coverflow";
// Text of a downloadable song already on the console.
constexpr u32 ALREADY_DOWNLOADED_TEXT = 9794;

using Connection = QK_ConnectionManager_Wii;

// Existence is tested before readiness, and a null screen counts as not ready, so callers can pass
// m_gameScreen unchecked.
bool canTakeConnection(QK_GameScreen* screen, const char* name)
{
    return screen && screen->connectionExists(name) && screen->isConnectionReady(name, 0);
}

String8 localisedText(LocalisationId id)
{
    const LocalisationManager* texts = LocalisationManager::getptr();
    return texts ? texts->getText(id, nullptr) : String8();
}

// The shop's last error, for the error message's text.
String8 lastShopError(const QK_ConnectionManager_Wii& connection)
{
    String8 text;
    text.setTextFormat("%d", connection.m_lastErrorCode);
    return text;
}

// Returns null when there is no message manager or no message could be made, so each caller needs
// a way on without a box. The callback is optional: the waiting message passes none, because
// process() removes it. When there is one, state is registered with it and comes back as its last
// argument.
TRCMessage_Base* raise(ErrorContext context, bool gameplay, TRCManagerAdapter::CloseListener onClose, void* state)
{
    TRCManagerAdapter* messages = TRCManagerAdapter::getptr();
    if (!messages)
        return nullptr;
    TRCMessage_Base* box = gameplay ? messages->addGameplayMessage(context, 1) : messages->addMessage(context, 1);
    if (box && onClose)
        box->setOnCloseCallback(onClose, state);
    return box;
}

// Accepts null, which onErrorClosed() relies on when showError() calls it without a box.
void removeMessage(TRCMessage_Base* box)
{
    if (TRCManagerAdapter* messages = TRCManagerAdapter::getptr(); messages && box)
        messages->removeGameplayMessage(box, 1);
}
} // namespace QK_ShopScreensImpl

using namespace QK_ShopScreensImpl;

QAN_IMPLEMENT_CREATION(QK_GS_Shop_Loading, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_Shop_Home, mId_GameplayMisc)

// ---------------------------------------------------------------- screens

QK_GS_Shop_Loading::QK_GS_Shop_Loading()
    : QK_GS_MenuPage("Shop_Loading", "shop_loading", "UI_Shop_Loading", s_loadingConnections, 0)
{
}

QK_GSState* QK_GS_Shop_Loading::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_Shop_Loading();
}

void QK_GS_Shop_Loading::addEnterStates()
{
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeMusic(QK_GSS_ChangeMusic::MenuMusic_Shop));
}

QK_GS_Shop_Home::QK_GS_Shop_Home() : QK_GS_MenuPage("Shop_Home", "shop_home", "UI_Shop_Home", s_homeConnections, 0) {}

QK_GSState* QK_GS_Shop_Home::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_Shop_Home();
}

// The coverflow prepared here is undone by the state that addUnprepareStates() adds; keep the two
// in step.
void QK_GS_Shop_Home::addPrepareStates()
{
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_PrepareCoverflow());
}

void QK_GS_Shop_Home::addEnterStates()
{
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeRichPresence(ERichPresence_BrowsingStore));
}

void QK_GS_Shop_Home::addUnprepareStates()
{
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_UnprepareCoverflow());
}

// ---------------------------------------------------------------- loading

EGSState_ReturnValue QK_GSS_Shop_Loading::init()
{
    // The pause is lifted before process() starts to poll the manager's state.
    if (QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr(); connection && connection->m_paused)
        connection->m_paused = 0;
    // The main menu is requested on entry because back is swallowed until that screen is ready.
    if (m_gameScreen)
        m_gameScreen->prepareConnection(s_mainCoverflow);
    // Cleared at each entry, since a result left from an earlier visit would stop process() from
    // reading the connection state.
    m_hasShopConnectionResult = 0;
    m_hasTriggeredForceConnect = 0;
    m_goToCoverflow = 0;
    m_goToParentalControl = 0;
    m_connectionToProcessWhenReady = String8("shop_coverflow");
    // A direct access state sends the player to the product's details and leaves the product list
    // alone; an ordinary visit resets the list and goes to the carousel.
    const QK_GameModule_Shop* module = QK_GameModule_Shop::get();
    if (module && module->m_directAccesState != Shop_DirectNone)
        m_connectionToProcessWhenReady = String8("shop_dlcdetails");
    else if (QK_ShopManager* shop = QK_ShopManager::get())
        shop->resetProductList();
    m_loadingTimer = MIN_LOADING;
    return QK_GSS_UpdatePage::init();
}

// The timer starts at 1.5 and counts down: with frames of 0.5 s it reads 1.0, 0.5, then 0.0, and
// the third frame passes because zero is accepted.
bool QK_GSS_Shop_Loading::isReady() const
{
    return m_loadingTimer <= 0.0f && canTakeConnection(m_gameScreen, m_connectionToProcessWhenReady.cStr());
}

EGSState_ReturnValue QK_GSS_Shop_Loading::process(f32 dt)
{
    m_loadingTimer -= dt;
    QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
    QK_GameModule_Shop* module = QK_GameModule_Shop::get();
    const int retry = module ? module->m_hasToRetryConnection : 0;
    const WiiNetworkManager* network = WiiNetworkManager::Instance();
    const bool networkRunning = network && network->IsRunning();
    // The shop still says connected although the network is not running. Unless a retry was asked
    // for, this frame skips the state table and the pending move below. A network error triggers a
    // refresh, with reporting lowered so that an unknown error that follows leads to the carousel
    // without a message.
    if (connection && !networkRunning && !retry &&
        connection->GetConnectionState() == Connection::SHOP_CONNECTION_STATE_CONNECTED)
    {
        if (network && network->HasError())
        {
            connection->RefreshShop();
            connection->m_ErrorReportingLevel = Connection::Report_NoError;
        }
        return QK_GSS_UpdatePage::process(dt);
    }
    // The retry flag stays set until terminate(), so this latch is what keeps ConnectForce() from
    // being called again on each frame.
    if (connection && retry && !m_hasTriggeredForceConnect)
    {
        m_hasTriggeredForceConnect = 1;
        connection->ConnectForce();
    }
    // Without a connection manager the state is read as an unknown error, which ends in the
    // default case and leads to the carousel silently.
    if (!m_hasShopConnectionResult)
        processConnectionState(connection ? u32(connection->GetConnectionState())
                                          : u32(Connection::SHOP_CONNECTION_STATE_ERROR_UNKNOWN));
    // Second half of the failure path: the flags come from the state table or from a closed
    // message, possibly before the minimum time is over, so they wait here for isReady(). They are
    // cleared first so that the move is requested once.
    if (m_hasShopConnectionResult && (m_goToCoverflow || m_goToParentalControl) && isReady())
    {
        m_goToCoverflow = 0;
        m_goToParentalControl = 0;
        processConnection(m_connectionToProcessWhenReady, false);
    }
    return QK_GSS_UpdatePage::process(dt);
}

// Called once per frame until m_hasShopConnectionResult is set. A case that returns without
// setting it is simply tried again on the next frame; a case that opens a message must set it, or
// a new message would open on each frame.
void QK_GSS_Shop_Loading::processConnectionState(u32 state)
{
    QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
    const QK_GameModule_Shop* module = QK_GameModule_Shop::get();
    const bool retry = module && module->m_hasToRetryConnection;
    switch (state)
    {
    case Connection::SHOP_CONNECTION_STATE_WAITING:
        if (connection)
            connection->ConnectSilently();
        return;
    case Connection::SHOP_CONNECTION_STATE_CONNECTING:
    case Connection::SHOP_CONNECTION_STATE_WORKING: return;
    case Connection::SHOP_CONNECTION_STATE_CONNECTED:
        // The result is held back until the move can really be made, so a connected shop is polled
        // again while the timer runs or the target screen loads.
        if (!isReady())
            return;
        m_hasShopConnectionResult = 1;
        if (QK_ShopManager* shop = QK_ShopManager::get())
            shop->updateUlcProductsHighlightPosition();
        processConnection(m_connectionToProcessWhenReady, false);
        return;
    case Connection::SHOP_CONNECTION_STATE_ERROR_SIGNIN_FAILED:
    case Connection::SHOP_CONNECTION_STATE_ERROR_USER_OFFLINE:
    case Connection::SHOP_CONNECTION_STATE_ERROR_PERMISSION:
    case Connection::SHOP_CONNECTION_STATE_ERROR_USER_NOT_SIGNED_IN:
        // With a retry the player asked to connect and is told why it failed: a permission error
        // gives the parental control message, a user not signed in gets the gameplay message, and
        // the other two share the connection required one. Without a retry the page moves on
        // silently as soon as it is ready.
        if (retry)
        {
            m_hasShopConnectionResult = 1;
            if (state == Connection::SHOP_CONNECTION_STATE_ERROR_USER_NOT_SIGNED_IN)
                showError(ErrorContext(Gam_ShopErr_PlatformNotSignedSrv), true);
            else
                showError(state == Connection::SHOP_CONNECTION_STATE_ERROR_PERMISSION ? Net_ParentalControlRestriction
                                                                                      : Net_PlatformConnectionRequired,
                          false);
        }
        else if (isReady())
        {
            m_hasShopConnectionResult = 1;
            processConnection(m_connectionToProcessWhenReady, false);
        }
        return;
    // No isReady() test is needed here: m_goToCoverflow, set now or when the message closes, is
    // acted on by process() once the page is ready.
    case Connection::SHOP_CONNECTION_STATE_ERROR_WOX_SERVER_DOWN:
        m_hasShopConnectionResult = 1;
        if (retry)
            showError(Net_WoxServerConnectionError, false);
        else
            m_goToCoverflow = 1;
        return;
    default:
    {
        // An unknown error: reported only at the level the manager asks for.
        const WiiNetworkManager* network = WiiNetworkManager::Instance();
        // For example, Report_OnlyShop with the network stopped stays silent, while
        // Report_ShopAndNetwork shows the message whether the network runs or not.
        const bool networkRunning = network && network->IsRunning();
        const bool report = connection && (connection->m_ErrorReportingLevel == Connection::Report_ShopAndNetwork ||
                                           (connection->m_ErrorReportingLevel == Connection::Report_OnlyShop &&
                                            networkRunning));
        if (report)
        {
            // Lowered as soon as it is used, so the same request for a report does not produce a
            // second message.
            connection->m_ErrorReportingLevel = Connection::Report_NoError;
            showError(ErrorContext(SHO_EnterErrorOneButton), false);
        }
        else
            m_goToCoverflow = 1;
        if (QK_ShopManager* shop = QK_ShopManager::get())
            shop->resetProductList();
        // The product list has just been reset, so a direct visit to a product's details is turned
        // into a visit to the carousel.
        m_connectionToProcessWhenReady = String8("shop_coverflow");
        m_hasShopConnectionResult = 1;
        return;
    }
    }
}

void QK_GSS_Shop_Loading::showError(ErrorContext context, bool gameplay)
{
    TRCMessage_Base* box = raise(context, gameplay, &QK_GSS_Shop_Loading::onErrorClosed, this);
    const QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
    if (box && connection && context == ErrorContext(SHO_EnterErrorOneButton))
        box->insertTextValue(String8("SHOP_ERROR_MSG"), lastShopError(*connection));
    // A message that cannot show must not hold the page: it leads on at once.
    if (!box)
        onErrorClosed(StringID(), nullptr, this);
}

// Runs as the close callback, and directly from showError() with a null box. It only raises a
// flag; process() makes the move, so closing a message early does not shorten the minimum stay.
void QK_GSS_Shop_Loading::onErrorClosed(const StringID& /*item*/, TRCMessage_Base* box, void* state)
{
    removeMessage(box);
    auto* self = static_cast<QK_GSS_Shop_Loading*>(state);
    if (!self)
        return;
    // A missing game manager is treated as online interaction being allowed.
    const QK_GameManager* game = QK_GameManager::getptr();
    if (game && !game->isOnlineInteractionEnabled())
        self->m_goToParentalControl = 1;
    else
        self->m_goToCoverflow = 1;
}

EGSState_ReturnValue QK_GSS_Shop_Loading::terminate()
{
    // Left set after the visit so that no further forced connection starts; init() clears it for
    // the next one. The module's retry flag is dropped as well, so one press on the offline cover
    // serves one loading.
    m_hasTriggeredForceConnect = 1;
    if (QK_GameModule_Shop* module = QK_GameModule_Shop::get())
        module->m_hasToRetryConnection = 0;
    return QK_GSS_UpdatePage::terminate();
}

// Handles just the back widget aimed at "previous"; other events stop here and do not reach the
// base class. A press made before the main menu is ready is dropped, not remembered.
void QK_GSS_Shop_Loading::processEvent(Event* event)
{
    const auto* validated = DynamicCast<QK_UIEventWidgetValidated>(event);
    if (!validated || !validated->m_isBack || validated->m_connectionToActivate != String8("previous"))
        return;
    if (canTakeConnection(m_gameScreen, s_mainCoverflow))
        processConnection(String8(s_mainCoverflow), true);
}

// Returns false when the state has no way back to offer, and true when the press is used up, even
// if nothing moved.
bool QK_GSS_Shop_Loading::processBackConnection()
{
    QK_GameModule_Shop* module = QK_GameModule_Shop::get();
    if (!module || !m_gameScreen || !m_pageGameScreen || !m_gameScreen->connectionExists(s_mainCoverflow))
        return false;
    // Swallowed while the main menu still loads behind.
    if (!m_gameScreen->isConnectionReady(s_mainCoverflow, 0))
        return true;
    // The direct access state chooses the main menu's startup configuration, so it must be read
    // before it is reset below.
    QK_GSS_Pause::setMainMenuStartupConfig(module->m_directAccesState == Shop_DirectToDlcDetailsFromPrelobby
                                                         ? QK_GameModule_Shop::MAIN_CONFIG_PRELOBBY
                                                         : QK_GameModule_Shop::MAIN_CONFIG_COVERFLOW);
    m_pageGameScreen->setConnectionToProcess(String8(s_mainCoverflow));
    module->m_directAccesState = Shop_DirectNone;
    m_inputReturnValue = EGSState_ReturnSuccess;
    m_connectionValidated = true;
    return true;
}

// ---------------------------------------------------------------- home

EGSState_ReturnValue QK_GSS_Shop_Home::init()
{
    // The state lives as long as the module: each visit may open messages.
    m_canDisplayPopup = 1;
    m_detailsRequested = 0;
    m_waitMessage = nullptr;
    return QK_GSS_UpdatePage::init();
}

// Null when the page component is missing or of another type, so callers test the result.
QK_UIPage_CVF_Shop* QK_GSS_Shop_Home::carousel() const
{
    return DynamicCast<QK_UIPage_CVF_Shop>(m_pageComponent);
}

void QK_GSS_Shop_Home::blockInput(int on)
{
    if (m_pageComponent)
        m_pageComponent->m_blockInputs = on;
}

// A release date takes precedence: for a dated product neither price nor mojo is looked at.
// GenericContexte tells the caller to open no message.
ErrorContext QK_GSS_Shop_Home::mojoMessageFor(const QK_ShopProduct& product, bool atReleaseDate, u32 mojo)
{
    const bool battle = product.m_songGameMode == SongGameMode_Battle;
    if (!product.m_releaseDate.isEmpty())
    {
        if (atReleaseDate)
            return ErrorContext(Gam_FreeMashup);
        const String8 month = product.getReleaseMonth();
        const char* text = month.cStr();
        // The length is tested first so that both characters can be read. "13" and "00" pass the
        // character test and are refused by the range test below.
        if (month.getLen() != 2 || text[0] < '0' || text[0] > '1' || text[1] < '0' || text[1] > '9')
            return GenericContexte;
        const s32 number = (text[0] - '0') * 10 + (text[1] - '0');
        if (number < 1 || number > 12)
            return GenericContexte;
        // Relies on the twelve month messages having consecutive values: month "03" gives number
        // 3, hence the first message plus 2.
        return ErrorContext(s32(Gam_Shop_MashUpNotReleased01) + number - 1);
    }
    // Having exactly the price is enough: with a price of 500, 500 mojo offers the purchase and
    // 499 does not. A negative price ends in the failed message.
    if (product.m_price >= 0 && mojo >= u32(product.m_price))
        return ErrorContext(battle ? Gam_Shop_ULCBuyBattle : Gam_Shop_ULCBuy);
    return ErrorContext(battle ? Gam_Shop_ULCFailedBattle : Gam_Shop_ULCFailed);
}

void QK_GSS_Shop_Home::processEvent(Event* event)
{
    const auto* selected = DynamicCast<QK_UIEventShopProductSelected>(event);
    if (!selected)
    {
        // The flag is set before the event goes on to the base class, so it is in place if that
        // handling leads to the loading page.
        if (const auto* ui = DynamicCast<QK_UIEventBase>(event); ui && ui->m_Tag == StringID("OfflineCover"))
            if (QK_GameModule_Shop* module = QK_GameModule_Shop::get())
                module->m_hasToRetryConnection = 1;
        QK_GSS_UpdatePage::processEvent(event);
        return;
    }
    QK_ShopManager* shop = QK_ShopManager::get();
    // The event only tells the kind of product; the product itself is the shop manager's current
    // selection. Nothing opens once the page has begun to leave, as m_canDisplayPopup is then 0.
    QK_ShopProduct* product = shop ? shop->m_currentSelectedProduct : nullptr;
    if (!product || !m_canDisplayPopup)
        return;
    if (selected->m_isDlc)
    {
        if (product->m_isDownloaded && product->m_isPurchased)
        {
            // Reuses the shop error message with its text replaced. Input is blocked only if the
            // box exists, because onInfoClosed() is what releases it.
            if (TRCMessage_Base* box = raise(ErrorContext(SHO_EnterErrorOneButton), false,
                                             &QK_GSS_Shop_Home::onInfoClosed, this))
            {
                box->insertTextValue(String8("SHOP_ERROR_MSG"), localisedText(LocalisationId(ALREADY_DOWNLOADED_TEXT)));
                blockInput(1);
            }
            return;
        }
        // One request at a time: a second choice is ignored until process() has handled the
        // answer.
        if (m_detailsRequested)
            return;
        QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
        if (connection && connection->GetPackDetails(product->m_index))
        {
            m_detailsRequested = 1;
            SystemAdapter* system = SystemAdapter::getptr();
            // Holds the time of the request, not a countdown; process() subtracts it from the
            // current time.
            m_shopWaitingPopupTimer = system ? system->getTime() : 0.0;
            m_waitMessage = raise(ErrorContext(SHO_ArchiveWaitNoButton), false, nullptr, nullptr);
            blockInput(1);
        }
        return;
    }
    const QK_MojoManager* wallet = QK_MojoManager::getptr();
    // Without a wallet the player is taken to have 0 mojo.
    const ErrorContext context = mojoMessageFor(*product, shop->isProductAtReleaseDate(product),
                                                wallet ? wallet->getCurrentMojoAmount() : 0u);
    if (context == GenericContexte)
        return;
    TRCMessage_Base* box = raise(context, true, &QK_GSS_Shop_Home::onMojoMessageClosed, this);
    if (!box)
        return;
    // Stored only once the box exists, because onMojoMessageClosed() is what uses and clears it.
    m_pendingProduct = product;
    box->insertTextValue(String8("SALEDMAPMODE"),
                         localisedText(getSongGameModeLocale(SongGameMode(product->m_songGameMode),
                                                             product->m_songGameModeSubFlags, product->m_difficulty)));
    box->insertTextValue(String8("SALEDMAPNAME"), product->m_songName);
    box->insertTextValue(String8("SALEDMAPARTIST"), product->m_artist);
    // The price is filled in for undated products only, the same ones whose message
    // mojoMessageFor() chose by price.
    if (product->m_releaseDate.isEmpty())
        box->insertTextValue(String8("OBJECTPRICE"), product->m_price);
}

void QK_GSS_Shop_Home::onInfoClosed(const StringID& /*item*/, TRCMessage_Base* box, void* state)
{
    removeMessage(box);
    if (auto* self = static_cast<QK_GSS_Shop_Home*>(state))
        self->blockInput(0);
}

// Shared by all the mojo messages, so the context decides whether the right button means buy: on a
// "not yet released" or "short of mojo" message it buys nothing. The box is read before it is
// removed at the end, and the pending product is forgotten whatever the answer.
void QK_GSS_Shop_Home::onMojoMessageClosed(const StringID& /*item*/, TRCMessage_Base* box, void* state)
{
    auto* self = static_cast<QK_GSS_Shop_Home*>(state);
    const ErrorContext context = box ? box->m_ErrorContext : GenericContexte;
    const bool buy = context == ErrorContext(Gam_FreeMashup) || context == ErrorContext(Gam_Shop_ULCBuy) ||
                     context == ErrorContext(Gam_Shop_ULCBuyBattle);
    if (self && box && buy && box->getAnswer() == Answer_RightButton && self->m_pendingProduct)
    {
        QK_ShopManager* shop = QK_ShopManager::get();
        // The lists are rebuilt only after a purchase that succeeded.
        if (shop && shop->buyULC(self->m_pendingProduct))
            if (QK_UIPage_CVF_Shop* page = self->carousel())
                page->refreshProductsLists();
    }
    if (self)
        self->m_pendingProduct = nullptr;
    removeMessage(box);
}

// Goes back through the loading page, with the product list reset, instead of staying on the
// carousel.
void QK_GSS_Shop_Home::onDetailsErrorClosed(const StringID& /*item*/, TRCMessage_Base* box, void* state)
{
    removeMessage(box);
    auto* self = static_cast<QK_GSS_Shop_Home*>(state);
    if (QK_ShopManager* shop = QK_ShopManager::get())
        shop->resetProductList();
    if (self)
        self->processConnection(String8("shop_loading"), false);
}

EGSState_ReturnValue QK_GSS_Shop_Home::process(f32 dt)
{
    QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
    const SystemAdapter* system = SystemAdapter::getptr();
    const f64 now = system ? const_cast<SystemAdapter*>(system)->getTime() : 0.0;
    // Keeps the waiting message up for at least DETAILS_DELAY: asked at 10.0 s and answered at
    // 11.2 s, the page moves on at 13.0 s; answered at 15.0 s, it moves on in that frame.
    if (m_detailsRequested && connection && connection->m_productDetailsAvailable &&
        now - m_shopWaitingPopupTimer >= DETAILS_DELAY)
    {
        m_detailsRequested = 0;
        removeMessage(m_waitMessage);
        m_waitMessage = nullptr;
        if (connection->m_productDetailsRequestSuccess)
            processConnection(String8("dlcdetails"), false);
        else
        {
            connection->m_ErrorReportingLevel = Connection::Report_NoError;
            TRCMessage_Base* box = raise(ErrorContext(SHO_EnterErrorOneButton), false,
                                         &QK_GSS_Shop_Home::onDetailsErrorClosed, this);
            // With a box, closing it leads to the loading page. Without one no callback will come,
            // so input is given back here.
            if (box)
                box->insertTextValue(String8("SHOP_ERROR_MSG"), lastShopError(*connection));
            else
                blockInput(0);
        }
    }
    checkForBackButtonActivation();
    return QK_GSS_UpdatePage::process(dt);
}

// Leaving for the main carousel or the loading page asks the shop's carousel to reset on its next
// entry; going to "dlcdetails" does not. Messages stay off until init() allows them again.
void QK_GSS_Shop_Home::processConnection(const String8& name, bool isBack)
{
    m_canDisplayPopup = 0;
    if (name == String8(s_coverflow) || name == String8("shop_loading"))
        if (QK_UIPage_CVF_Shop* page = carousel())
            page->m_resetOnEnter = 1;
    QK_GSS_UpdatePage::processConnection(name, isBack);
}

bool QK_GSS_Shop_Home::processBackConnection()
{
    m_canDisplayPopup = 0;
    if (!m_gameScreen || !m_pageGameScreen || !m_gameScreen->connectionExists(s_coverflow))
        return false;
    if (!m_gameScreen->isConnectionReady(s_coverflow, 0))
        return true;
    QK_GSS_Pause::setMainMenuStartupConfig(QK_GameModule_Shop::MAIN_CONFIG_COVERFLOW);
    m_pageGameScreen->setConnectionToProcess(String8(s_coverflow));
    // Set here as well because this path hands the connection to the page's screen directly and
    // does not go through processConnection().
    if (QK_UIPage_CVF_Shop* page = carousel())
        page->m_resetOnEnter = 1;
    m_inputReturnValue = EGSState_ReturnSuccess;
    m_connectionValidated = true;
    return true;
}

// Same readiness test as in processBackConnection(), which swallows the press while this is false.
bool QK_GSS_Shop_Home::isBackReady() const
{
    return m_gameScreen && m_gameScreen->isConnectionReady(s_coverflow, 0);
}

} // namespace QAN
