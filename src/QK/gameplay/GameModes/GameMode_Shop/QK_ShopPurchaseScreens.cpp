/*
 * Runs the purchase part of the shop: a product's details, the confirmation and the download. Each
 * screen is a menu page whose makePageState() creates the state that does the work; events and
 * callbacks mostly set flags, and process() acts on them and asks for a move by connection name.
 * The states share the selected product, which they read from the shop manager, and the module's
 * direct access flag. The confirmation checks points, blocks and inodes before it lets the player
 * on, while the download state itself starts the purchase and follows it to its end, a cancel or
 * an error.
 */
#include "QK/gameplay/GameModes/GameMode_Shop/QK_ShopPurchaseScreens.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Pause.h"
#include "QK/gameplay/GameModes/GameMode_Shop/QK_GameModule_Shop.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Keyboard.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Details.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Downloading.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/trc/TRCMessage_Base.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

namespace QAN
{

// The shop screens' shared helpers (QK_ShopScreens.cpp).
namespace QK_ShopScreensImpl
{
// The parameters must stay the same as in the definitions; a mismatch shows up only when the
// program is linked.
bool canTakeConnection(QK_GameScreen* screen, const char* name);
String8 lastShopError(const QK_ConnectionManager_Wii& connection);
TRCMessage_Base* raise(ErrorContext context, bool gameplay, TRCManagerAdapter::CloseListener onClose, void* state);
void removeMessage(TRCMessage_Base* box);
} // namespace QK_ShopScreensImpl

namespace QK_ShopPurchaseScreensImpl
{
// The null entry ends each list, so new names go before it. The names are those that the shop
// module's connection table uses for the same node.
const char* const s_detailsConnections[] = {"mainmodule", "loading", "buyconfirmation", nullptr};
const char* const s_confirmationConnections[] = {"confirmation_yes", "confirmation_no", "parentalControl", nullptr};
const char* const s_downloadingConnections[] = {"download_done", nullptr};


// Read anew at each use instead of being kept by a state. Null without a shop manager or without a
// selection, so callers test it.
QK_ShopProduct* selectedProduct()
{
    QK_ShopManager* shop = QK_ShopManager::get();
    return shop ? shop->m_currentSelectedProduct : nullptr;
}

// Called on the ways out of the download, before "download_done" leads back to Loading, so that
// the list from before the purchase is not kept.
void resetProductList()
{
    if (QK_ShopManager* shop = QK_ShopManager::get())
        shop->resetProductList();
}
} // namespace QK_ShopPurchaseScreensImpl

using namespace QK_ShopScreensImpl;
using namespace QK_ShopPurchaseScreensImpl;

QAN_IMPLEMENT_CREATION(QK_GS_Shop_Details, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_Shop_BuyConfirmation, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_Shop_Downloading, mId_GameplayMisc)

QK_GSS_Shop_BuyConfirmation* QK_GSS_Shop_BuyConfirmation::s_PopupReturnToShopCoverflow = nullptr;
// -1 is a value progressOf() does not return, so the first reading counts as a change even when it
// is 0. Both values are static and outlive a state, which is why init() resets them.
int QK_GSS_Shop_Downloading::oldProgress = -1;
int QK_GSS_Shop_Downloading::progress = 0;

// ---------------------------------------------------------------- screens

QK_GS_Shop_Details::QK_GS_Shop_Details()
    : QK_GS_MenuPage("Shop_Details", "shop_details", "UI_Shop_Details", s_detailsConnections, 0)
{
}

QK_GSState* QK_GS_Shop_Details::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_Shop_Details();
}

QK_GS_Shop_BuyConfirmation::QK_GS_Shop_BuyConfirmation()
    : QK_GS_MenuPage("Shop_BuyConfirmation", "shop_buyconfirmation", "UI_Shop_BuyConfirmation",
                     s_confirmationConnections, 0)
{
}

QK_GSState* QK_GS_Shop_BuyConfirmation::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_Shop_BuyConfirmation();
}

QK_GS_Shop_Downloading::QK_GS_Shop_Downloading()
    : QK_GS_MenuPage("Shop_Downloading", "shop_downloading", "UI_Shop_Downloading", s_downloadingConnections, 0)
{
}

QK_GSState* QK_GS_Shop_Downloading::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_Shop_Downloading();
}

// ---------------------------------------------------------------- details

EGSState_ReturnValue QK_GSS_Shop_Details::init()
{
    // A click left from an earlier visit would send the player straight on to the confirmation.
    m_purchaseClicked = 0;
    return QK_GSS_UpdatePage::init();
}

// The click is only noted here; process() makes the move once the connection can be taken. A
// product that is not a DLC leaves the flag down, and the base class gets the event either way.
void QK_GSS_Shop_Details::processEvent(Event* event)
{
    if (const auto* ui = DynamicCast<QK_UIEventBase>(event); ui && ui->m_Tag == StringID("BuyProduct"))
        if (const QK_ShopProduct* product = selectedProduct(); product && product->m_isDlc)
            m_purchaseClicked = 1;
    QK_GSS_UpdatePage::processEvent(event);
}

EGSState_ReturnValue QK_GSS_Shop_Details::process(f32 dt)
{
    // While a click is waiting, the back button is not checked, so the two moves cannot compete.
    if (m_purchaseClicked)
    {
        // Runs again on each pass while the click waits, so the page must bear repeated calls.
        if (auto* page = DynamicCast<QK_UIPage_Shop_Details>(m_pageComponent))
            page->releaseTheHTTPAssets();
        // The flag stays up until the connection can be taken, so an early click is tried again on
        // the next pass and not lost.
        if (canTakeConnection(m_gameScreen, "buyconfirmation"))
        {
            m_purchaseClicked = 0;
            processConnection(String8("buyconfirmation"), false);
        }
    }
    else
        checkForBackButtonActivation();
    return QK_GSS_UpdatePage::process(dt);
}

// Without a direct access the base class handles going back. Otherwise the player returns to the
// part of the main menu the shop was opened from, not to the shop's carousel.
bool QK_GSS_Shop_Details::processBackConnection()
{
    QK_GameModule_Shop* module = QK_GameModule_Shop::get();
    if (!module || module->m_directAccesState == Shop_DirectNone)
        return QK_GSS_UpdatePage::processBackConnection();
    if (!m_gameScreen || !m_pageGameScreen || !m_gameScreen->connectionExists("mainModule"))
        return false;
    // Reports the request as handled although nothing has moved yet. The direct access flag is
    // kept, so a later press can still leave the right way.
    if (!m_gameScreen->isConnectionReady("mainModule", 0))
        return true;
    // The configuration is set before the move is requested, and the flag it depends on is cleared
    // only afterwards. Coming from the pre-lobby (1) gives configuration 6, from the song carousel
    // (2) configuration 1.
    QK_GSS_Pause::setMainMenuStartupConfig(module->m_directAccesState == Shop_DirectToDlcDetailsFromPrelobby
                                                   ? QK_GameModule_Shop::MAIN_CONFIG_PRELOBBY
                                                   : QK_GameModule_Shop::MAIN_CONFIG_COVERFLOW);
    m_pageGameScreen->setConnectionToProcess(String8("mainModule"));
    module->m_directAccesState = Shop_DirectNone;
    m_inputReturnValue = EGSState_ReturnSuccess;
    m_connectionValidated = true;
    return true;
}

// ---------------------------------------------------------------- confirmation

EGSState_ReturnValue QK_GSS_Shop_BuyConfirmation::init()
{
    // Makes the checks run again on each visit, since another product may be selected by then.
    m_bPopupOnScreen = false;
    m_checkFailed = false;
    // The pointer is static, so an answer from an earlier visit would otherwise send this one back
    // too.
    s_PopupReturnToShopCoverflow = nullptr;
    return QK_GSS_UpdatePage::init();
}

// The order decides which shortage is told when several apply: points, then blocks, then inodes. A
// remainder of exactly 0 passes. With 10 inodes free and 12 needed the rest is -2, which gives
// SHO_RVLEC_MESSAGE_0006.
ErrorContext QK_GSS_Shop_BuyConfirmation::firstFailingCheck(const Figures& figures, s64 freeInodes,
                                                             s64 neededInodes)
{
    if (figures.pointsAfter < 0)
        return ErrorContext(SHO_RVLEC_MESSAGE_0004);
    if (figures.blocksAfter < 0)
        return ErrorContext(SHO_RVLEC_MESSAGE_0005);
    if (freeInodes - neededInodes < 0)
        return ErrorContext(SHO_RVLEC_MESSAGE_0006);
    // Stands for "nothing failed"; runChecks() compares against it.
    return GenericContexte;
}

// Returns true when the purchase must be refused. A missing product gives false here, but
// confirmPurchase() tests for it again and goes nowhere.
bool QK_GSS_Shop_BuyConfirmation::runChecks()
{
    const QK_ShopProduct* product = selectedProduct();
    if (!product)
        return false;
    const QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
    // The figures the page shows, so that what it shows and what is refused agree.
    const Figures figures = QK_UIPage_Shop_BuyConfirmation::figuresFor(*product);
    // The casts to s64 make the later subtraction signed, so that a shortage comes out below zero
    // instead of wrapping round.
    const s64 freeInodes = connection ? s64(connection->GetFreeInodesNAND()) : 0;
    const s64 neededInodes = connection ? s64(connection->GetContentInodes(product->m_index)) : 0;
    const ErrorContext failed = firstFailingCheck(figures, freeInodes, neededInodes);
    if (failed == GenericContexte)
        return false;
    // The state is passed along so that onCheckClosed() gets it back. The refusal stands even if
    // no message could be raised, and only the blocks message needs a figure filled in.
    if (TRCMessage_Base* box = raise(failed, false, &QK_GSS_Shop_BuyConfirmation::onCheckClosed, this))
        if (failed == ErrorContext(SHO_RVLEC_MESSAGE_0005))
            box->insertTextValue(String8("DLC_BLOCKS"), s32(figures.blocksCost));
    return true;
}

// Notes which state is to leave; process() makes the move. Any answer but the left button just
// closes the message and leaves the page open with its refusal in force. The answer is read before
// the box is removed.
void QK_GSS_Shop_BuyConfirmation::onCheckClosed(const StringID& /*item*/, TRCMessage_Base* box, void* state)
{
    if (box && box->getAnswer() == Answer_LeftButton)
        s_PopupReturnToShopCoverflow = static_cast<QK_GSS_Shop_BuyConfirmation*>(state);
    removeMessage(box);
}

EGSState_ReturnValue QK_GSS_Shop_BuyConfirmation::process(f32 dt)
{
    // Despite its name, the flag means that the checks have run, whether or not a message came up.
    // It keeps them to the first pass of a visit.
    if (!m_bPopupOnScreen)
    {
        m_bPopupOnScreen = true;
        m_checkFailed = runChecks();
    }
    // Comparing with this limits the move to the state whose message was answered. The pointer
    // stays set until the next init(), so the request is repeated until the page is left.
    if (s_PopupReturnToShopCoverflow == this)
        processConnection(String8("confirmation_no"), false);
    return QK_GSS_UpdatePage::process(dt);
}

void QK_GSS_Shop_BuyConfirmation::confirmPurchase()
{
    const QK_ShopProduct* product = selectedProduct();
    if (!product)
        return;
    SystemAdapter* system = SystemAdapter::getptr();
    // A missing system adapter counts as a shop that is not enabled.
    if (skipsParentalCode(system && system->isShopEnabled(), product->m_isPurchased != 0))
    {
        processConnection(String8("confirmation_yes"), false);
        return;
    }
    // The keyboard has to be set up for the shop before the move to it; if that fails, the player
    // stays on the confirmation.
    if (QK_GS_Keyboard::setupParentalKeyboard(ParentalCtrlDest_Shop))
        processConnection(String8("parentalControl"), false);
}

void QK_GSS_Shop_BuyConfirmation::processEvent(Event* event)
{
    const auto* ui = DynamicCast<QK_UIEventBase>(event);
    const auto* validated = DynamicCast<QK_UIEventWidgetValidated>(event);
    // A confirmation can come as the tag "yes" or as a widget that names its connection. Both
    // forms are kept from the base class and go through the same checks.
    const bool confirms = (ui && ui->m_Tag == StringID("yes")) ||
                          (validated && validated->m_connectionToActivate == String8("confirmation_yes"));
    if (!confirms)
    {
        QK_GSS_UpdatePage::processEvent(event);
        return;
    }
    // Never on to the download past the checks: a confirmation without a
    // product, or after a shortage was told, goes nowhere; nor does the
    // plain connection bypass the parental code.
    if (m_checkFailed)
    {
        QAN_LOG_INFO("shop confirmation: refused, the console is short of points or storage");
        return;
    }
    confirmPurchase();
}

// ---------------------------------------------------------------- download

void QK_GSS_Shop_Downloading::reset()
{
    // Leaves m_isStarted alone, so init() clears that flag itself.
    oldProgress = -1;
    progress = 0;
    m_isFinished = 0;
}

EGSState_ReturnValue QK_GSS_Shop_Downloading::init()
{
    reset();
    m_isStarted = 0;
    m_isDownloadStarted = 0;
    m_goBack = 0;
    m_popupStarted = 0;
    m_fTimerCancelBtn = 0.0f;
    // Ends the direct access: after a download, going back from the details follows the base
    // class's way and no longer jumps to the main menu.
    if (QK_GameModule_Shop* module = QK_GameModule_Shop::get())
        module->m_directAccesState = Shop_DirectNone;
    return QK_GSS_UpdatePage::init();
}

int QK_GSS_Shop_Downloading::progressOf(s32 taskState, u32 totalSize, u32 downloadedSize)
{
    // Avoids a division by zero while the size is not known.
    if (totalSize == 0)
        return 0;
    // Bytes count only during the content task; in another task the result is 0. The cast cuts off
    // the fraction: 300 of 1200 gives 25, and 1199 of 1200 gives 99, so 100 is not reached before
    // the last byte.
    const u32 downloaded = taskState == QK_ConnectionManager_Wii::ShopTask_DownloadingContent ? downloadedSize : 0u;
    return int(100.0 * f64(downloaded) / f64(totalSize));
}

// Takes one snapshot of the connection for step() to decide on.
QK_GSS_Shop_Downloading::Readings QK_GSS_Shop_Downloading::readConnection()
{
    using Connection = QK_ConnectionManager_Wii;
    Readings readings;
    const Connection* connection = Connection::getptr();
    if (!connection)
    {
        // A missing manager is reported as an error state, not as default readings.
        readings.connectionState = Connection::SHOP_CONNECTION_STATE_ERROR_UNKNOWN;
        return readings;
    }
    readings.connectionState = connection->GetConnectionState();
    readings.ready = connection->getState() == Connection::State_Ready_Do;
    readings.outcome = connection->getLastDownloadOutcome();
    // The task and sizes are read only while the connection is busy and free of errors. Otherwise
    // they keep their defaults, and step() returns before it uses them.
    if (!readings.ready && readings.connectionState < Connection::SHOP_CONNECTION_STATE_ERROR_USER_NOT_SIGNED_IN)
    {
        readings.taskState = connection->GetShopState();
        readings.totalSize = connection->GetUpdateTotalSize();
        readings.downloadedSize = connection->GetUpdateDownloadedSize();
    }
    return readings;
}

EGSState_ReturnValue QK_GSS_Shop_Downloading::process(f32 dt)
{
    // Without the expected page component the download is not stepped, but the base class still
    // runs.
    if (auto* page = DynamicCast<QK_UIPage_Shop_Downloading>(m_pageComponent))
        step(readConnection(), *page, dt);
    return QK_GSS_UpdatePage::process(dt);
}

// The cases are tested in a fixed order: leaving, error, connection ready, waiting for the
// download to begin, progress. Each returns, so a later case can rely on the earlier ones not
// applying.
void QK_GSS_Shop_Downloading::step(const Readings& readings, QK_UIPage_Shop_Downloading& page, f32 dt)
{
    using Connection = QK_ConnectionManager_Wii;
    // The grid is rebuilt once the cancel button's entry has played.
    if (m_fTimerCancelBtn > 0.0f)
    {
        m_fTimerCancelBtn -= dt;
        if (m_fTimerCancelBtn <= 0.0f)
        {
            m_fTimerCancelBtn = 0.0f;
            page.initNavigationGrid();
        }
    }
    // Set when the error message is closed or could not be shown; the move itself is made here, in
    // the state's own pass.
    if (m_goBack)
    {
        m_goBack = 0;
        m_popupStarted = 0;
        resetProductList();
        processConnection(String8("download_done"), false);
        return;
    }
    // Relies on the enum's order: this state and those after it count as errors.
    if (readings.connectionState >= Connection::SHOP_CONNECTION_STATE_ERROR_USER_NOT_SIGNED_IN)
    {
        // Raises one message per error; while it is open, later passes just return.
        if (!m_popupStarted)
        {
            m_popupStarted = 1;
            Connection* connection = Connection::getptr();
            if (connection)
                connection->m_ErrorReportingLevel = Connection::Report_NoError;
            TRCMessage_Base* box = raise(ErrorContext(SHO_EnterErrorOneButton), false,
                                         &QK_GSS_Shop_Downloading::onErrorClosed, this);
            if (box && connection)
                box->insertTextValue(String8("SHOP_ERROR_MSG"), lastShopError(*connection));
            // A message that cannot show must not hold the page.
            if (!box)
                m_goBack = 1;
        }
        return;
    }
    // Ready occurs both before the purchase begins and after it has ended, and m_isStarted tells
    // the two apart. A normal run goes ready, buyDLC(), busy with progress, then ready again with
    // an outcome.
    if (readings.ready)
    {
        // Tested before the purchase is started below, so that on the starting pass an outcome
        // left from an earlier download is not taken for this one's.
        if (m_isStarted && !m_isFinished)
        {
            // A purchase that ended between two frames ends here: bought is
            // done even if no frame saw 100 %, cancelled by the shop leaves.
            if (readings.outcome == Connection::Download_Bought)
                m_isFinished = 1;
            else if (readings.outcome == Connection::Download_Cancelled)
            {
                resetProductList();
                processConnection(String8("download_done"), false);
                return;
            }
        }
        if (m_isFinished)
            page.setDownloadDone();
        if (!m_isStarted)
        {
            QK_ShopManager* shop = QK_ShopManager::get();
            // Set whether or not the purchase starts, so that it is requested once per visit.
            m_isStarted = 1;
            if (!shop || !shop->buyDLC(shop->m_currentSelectedProduct, false))
                QAN_LOG_WARNING("shop download: the purchase could not start");
        }
        return;
    }
    // Cancel and back are enabled once a title or content download is seen; until then no progress
    // is shown.
    if (!m_isDownloadStarted)
    {
        if (readings.taskState == Connection::ShopTask_DownloadingTitle ||
            readings.taskState == Connection::ShopTask_DownloadingContent)
        {
            m_isDownloadStarted = 1;
            page.enableCancelButton();
            page.enableBack(1);
        }
        return;
    }
    if (m_isFinished || readings.totalSize == 0)
        return;
    progress = progressOf(readings.taskState, readings.totalSize, readings.downloadedSize);
    // The page is updated only when the whole percentage changes. A first reading of 0 differs
    // from -1, so it is shown and starts the cancel button's timer; a second 0 does nothing.
    if (progress != oldProgress)
    {
        if (oldProgress == -1)
            m_fTimerCancelBtn = CANCEL_BUTTON_DELAY;
        oldProgress = progress;
        page.updateDownloadProgress(progress);
    }
    // The page is not told yet: setDownloadDone() waits until the connection is ready again.
    if (progress >= 100)
        m_isFinished = 1;
}

void QK_GSS_Shop_Downloading::onErrorClosed(const StringID& /*item*/, TRCMessage_Base* box, void* state)
{
    removeMessage(box);
    // Only flags the return; step() resets the product list and leaves on its next pass.
    if (auto* self = static_cast<QK_GSS_Shop_Downloading*>(state))
        self->m_goBack = 1;
}

bool QK_GSS_Shop_Downloading::processBackConnection()
{
    // A move is already under way, so a second press must not cancel or reset again.
    if (m_connectionValidated)
        return true;
    // Has to come before reset(), which clears m_isFinished: a finished purchase would then look
    // like a running one and be cancelled.
    if (m_isStarted && !m_isFinished)
        if (QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr())
            connection->CancelDownload();
    reset();
    resetProductList();
    QK_GSS_UpdatePage::processConnection(String8("download_done"), false);
    return true;
}

void QK_GSS_Shop_Downloading::processEvent(Event* event)
{
    const auto* ui = DynamicCast<QK_UIEventBase>(event);
    const auto* validated = DynamicCast<QK_UIEventWidgetValidated>(event);
    // The cancel button and a back widget take the same way out, and the base class does not see
    // either event.
    if ((ui && ui->m_Tag == StringID("cancel")) || (validated && validated->m_isBack))
    {
        processBackConnection();
        return;
    }
    QK_GSS_UpdatePage::processEvent(event);
}

void QK_GSS_Shop_Downloading::receiveInput(const QK_PlayerId& /*player*/, PadType /*padType*/, f32 /*value*/,
                                           const StringID& action)
{
    // The confirm action closes the page only after the download has finished; before that it is
    // ignored.
    if (action.getId() == MENU_VALID_ACTION && m_isFinished)
        processBackConnection();
}

EGSState_ReturnValue QK_GSS_Shop_Downloading::terminate()
{
    // The static progress values are not touched here; the next init() resets them.
    m_isStarted = 0;
    m_isDownloadStarted = 0;
    m_isFinished = 0;
    return QK_GSS_UpdatePage::terminate();
}

} // namespace QAN
