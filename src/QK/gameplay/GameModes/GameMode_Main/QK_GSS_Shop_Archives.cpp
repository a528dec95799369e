/*
 * Lists the archived songs of the internal memory or the SD card and hands the chosen one to the
 * action screen. After init(), process() pauses the shop, asks for a new catalogue, waits for the
 * SD manager and then for the content enumeration, and fills the list before going idle. The
 * chosen entry, its storage and the error flags are static, so they outlive this state and the
 * action screen can read or change them. A single input flag on the page is shared by the busy
 * message, the error message and the choice of a song, so the order in which they set and clear it
 * matters.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Shop_Archives.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Managers/QK_SongGameModeLocale.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives.h"
#include "core/Log.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/resources/DlcManager.h"
#include "engine/trc/TRCMessage_Base.h"
#include "online/shop/QK_SDManager.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

namespace QAN
{

QK_CachedCatalogEntry QK_GSS_Shop_Archives::s_seletedItem;
eArchivePageLocation QK_GSS_Shop_Archives::s_location = eNAND;
int QK_GSS_Shop_Archives::s_bShowSDErrors = 1;
int QK_GSS_Shop_Archives::s_bSkipErrorsOnEnterPage = 1;

namespace QK_GSS_Shop_ArchivesImpl
{

constexpr u32 s_menuBackAction = 0x93ACE78Cu;

// The SD tab's texts.
constexpr u32 s_noCardText = 7320;
constexpr u32 s_outdatedTMDText = 7125;
constexpr u32 s_corruptCardText = 7127;
constexpr u32 s_invalidCardText = 7332;
constexpr u32 s_corruptedTMDText = 7322;

TRCManagerAdapter* messages() { return TRCManagerAdapter::getptr(); }

} // namespace QK_GSS_Shop_ArchivesImpl

QK_ArchivesSDFacts QK_ArchivesSDFacts::of(const QK_SDManager& sd)
{
    QK_ArchivesSDFacts facts;
    facts.inserted = sd.IsSDInserted();
    facts.readOnly = sd.IsSDReadOnly();
    facts.invalid = sd.IsSDInvalid();
    facts.outdatedTMD = sd.HasOutdatedTMD();
    facts.corrupt = sd.IsSDCorrupt();
    facts.corruptedTMD = sd.HasCorruptedTMD();
    return facts;
}

// The test order differs from errorMessage(): a card that is both corrupt and invalid gets the
// corrupt text 7127 on the tab, while the message raised is the one for an invalid card. Being
// read-only is no fault in either, since such a card can still be listed.
u32 QK_ArchivesSDFacts::tabStatusText() const
{
    using namespace QK_GSS_Shop_ArchivesImpl;
    if (!inserted)
        return s_noCardText;
    if (outdatedTMD)
        return s_outdatedTMDText;
    if (corrupt)
        return s_corruptCardText;
    if (invalid)
        return s_invalidCardText;
    if (corruptedTMD)
        return s_corruptedTMDText;
    return 0;
}

// Without the card check, an absent card does not by itself raise a message, which suits a player
// looking at the internal memory.
ErrorContext QK_ArchivesSDFacts::errorMessage(bool withCardCheck) const
{
    if (withCardCheck && !inserted)
        return SHO_ArchiveRemovedSDCard;
    if (invalid)
        return SHO_RVLCNTSD_MESSAGE_0013;
    if (outdatedTMD)
        return SHO_RVLCNTSD_MESSAGE_0011_Custom;
    if (corrupt)
        return SHO_RVLCNTSD_MESSAGE_0010_Custom;
    if (corruptedTMD)
        return SHO_RVLCNTSD_MESSAGE_0003;
    return GenericContexte;
}

QK_GSS_Shop_Archives::~QK_GSS_Shop_Archives()
{
    dropKept(m_pBusyMessage);
    dropKept(m_pErrorMessage);
}

bool QK_GSS_Shop_Archives::closeKept(TRCMessage_Base* box, TRCMessage_Base*& held)
{
    // The answer is read before the box is removed, because the box must not be used afterwards.
    // From there on its pointer is merely compared.
    const bool right = box && box->getAnswer() == Answer_RightButton;
    if (TRCManagerAdapter* trc = QK_GSS_Shop_ArchivesImpl::messages())
        trc->removeGameplayMessage(box, 1);
    if (held == box)
        held = nullptr;
    return right;
}

void QK_GSS_Shop_Archives::dropKept(TRCMessage_Base*& held)
{
    if (held)
    {
        // The callback is cleared first so that removing the box cannot call back into a state
        // object that is being destroyed. Holding null is fine, so a second call does nothing.
        held->setOnCloseCallback(nullptr, nullptr);
        if (TRCManagerAdapter* trc = QK_GSS_Shop_ArchivesImpl::messages())
            trc->removeGameplayMessage(held, 1);
    }
    held = nullptr;
}

bool QK_GSS_Shop_Archives::GetSelectedSongInfo(QK_CachedCatalogEntry& entry)
{
    // A product id of 0 means that no song is chosen.
    if (s_seletedItem.m_pid == 0)
        return false;
    entry = s_seletedItem;
    return true;
}

String8 QK_GSS_Shop_Archives::GetSongGameMode(const QK_CachedCatalogEntry& entry)
{
    const LocalisationId id =
            getSongGameModeLocale(entry.m_songGameMode, entry.m_songGameModeSubFlags, entry.m_songDifficulty);
    return id == LocalisationId::Invalid ? String8() : QK_UIPage_Shop_Archives::localisedText(id.value);
}

// With 3 pages, -1 gives 2, 3 gives 0 and 1 stays 1. Negative values need their own branch because
// -1 % 3 is -1 in C++.
int QK_GSS_Shop_Archives::wrapPage(int pageIdx, int pageCount)
{
    // An empty storage has no page to wrap round: it shows page 0.
    if (pageCount <= 0)
        return 0;
    if (pageIdx < 0)
        return pageCount - 1;
    return pageIdx % pageCount;
}

QK_UIPage_Shop_Archives* QK_GSS_Shop_Archives::page() const
{
    return DynamicCast<QK_UIPage_Shop_Archives>(m_pageComponent);
}

// The flag is not counted: the last call wins, so an unblock also lifts a block set for another
// reason.
void QK_GSS_Shop_Archives::blockInput(bool block)
{
    if (m_pageComponent)
        m_pageComponent->m_blockInputs = block ? 1 : 0;
}

EGSState_ReturnValue QK_GSS_Shop_Archives::init()
{
    const EGSState_ReturnValue result = QK_GSS_UpdatePage::init();
    QK_SDManager* sd = QK_SDManager::getptr();
    // A card that was already there when the player came in is no news.
    if (s_bSkipErrorsOnEnterPage)
    {
        // The result of the query is dropped on purpose: asking now keeps an old card change from
        // being reported as new later.
        s_bShowSDErrors = 0;
        if (sd)
            sd->HasChangedSinceLastQuery();
        s_bSkipErrorsOnEnterPage = 0;
    }
    m_state = ePauseShop;
    showBusyMessage();
    m_pageIdx = 0;
    s_seletedItem.reset();
    return result;
}

// May be called again while the message is up: the box is kept and the input block is renewed.
// init() and updateCatalog() both rely on this.
void QK_GSS_Shop_Archives::showBusyMessage()
{
    TRCManagerAdapter* trc = QK_GSS_Shop_ArchivesImpl::messages();
    if (!m_pBusyMessage && trc)
        m_pBusyMessage = trc->addMessage(SHO_ArchiveWaitNoButton, 1);
    blockInput(true);
}

void QK_GSS_Shop_Archives::removeBusyMessage()
{
    dropKept(m_pBusyMessage);
    blockInput(false);
}

EGSState_ReturnValue QK_GSS_Shop_Archives::process(f32 dt)
{
    if (!page())
        return QK_GSS_UpdatePage::process(dt);
    QK_SDManager* sd = QK_SDManager::getptr();
    switch (m_state)
    {
    case eIdle:
        // An inserted card reloads the whole catalogue with errors allowed. A removed card sends
        // the SD list back to the internal memory with a message, while the internal memory list
        // is just rebuilt, which refreshes the SD status beside it.
        if (sd && sd->HasChangedSinceLastQuery())
        {
            if (sd->IsSDInserted())
            {
                s_bShowSDErrors = 1;
                updateCatalog(m_location);
            }
            else if (m_location == eSD)
                presentSDError(true);
            else
                setLocation(eNAND, true);
        }
        break;
    case ePauseShop:
    {
        QK_ConnectionManager_Wii* shop = QK_ConnectionManager_Wii::getptr();
        // The wait lasts until the shop can be paused, tried again on each frame. Without a
        // connection manager there is nothing to pause and loading goes on at once.
        if (!shop || shop->CanBePaused())
        {
            if (shop)
                shop->m_paused = 1;
            updateCatalog(eNAND);
        }
        break;
    }
    case eBusySDManager:
        // The SD manager has to finish before the content enumeration is looked at. A manager that
        // does not exist counts as finished, here and in the next state.
        if (!sd || sd->IsReady())
            m_state = eBusyDLCManager;
        break;
    case eBusyDLCManager:
    {
        const DlcManager* contents = DlcManager::getptr();
        if (!contents || !contents->isEnumerating())
        {
            setLocation(m_location, true);
            // The busy message goes before any error is raised: it unblocks input, which would
            // otherwise cancel the block set for the error message.
            removeBusyMessage();
            // The missing card is reported just for the SD list; on the internal memory, the other
            // card errors can still be raised.
            if (s_bShowSDErrors || m_location == eSD || (sd && sd->HasChangedSinceLastQuery()))
                presentSDError(m_location == eSD);
            m_state = eIdle;
        }
        break;
    }
    case eLeaving:
        break;
    }
    return QK_GSS_UpdatePage::process(dt);
}

void QK_GSS_Shop_Archives::updateCatalog(eArchivePageLocation location)
{
    // The static copy must follow the member, because the action screen takes the direction of a
    // move from s_location.
    s_location = m_location = location;
    // The old list and selection go before the reload starts, so no entry of the former catalogue
    // can be chosen. setLocation() fills the list again once both waits are over.
    m_items.clear();
    m_pageIdx = 0;
    s_seletedItem.reset();
    if (QK_UIPage_Shop_Archives* list = page())
    {
        list->setLocation(location);
        list->clearData();
        list->setLocationInfo(-1, -1, 0);
    }
    showBusyMessage();
    if (QK_SDManager* sd = QK_SDManager::getptr())
        sd->UpdateCatalog();
    m_state = eBusySDManager;
}

void QK_GSS_Shop_Archives::setLocation(eArchivePageLocation location, bool force)
{
    // Pressing the tab already shown keeps the songs, the page number and the selection; `force`
    // is for when the contents behind the same tab may have changed.
    if (!force && location == m_location)
    {
        if (QK_UIPage_Shop_Archives* list = page())
            list->setLocation(location);
        return;
    }
    s_location = m_location = location;
    m_items.clear();
    if (QK_SDManager* sd = QK_SDManager::getptr())
    {
        if (location == eNAND)
            sd->GetQKProductListOnNAND(&m_items);
        else
            sd->GetQKProductListOnSD(&m_items);
    }
    m_pageIdx = 0;
    s_seletedItem.reset();
    updatePage();
}

void QK_GSS_Shop_Archives::updatePage()
{
    QK_UIPage_Shop_Archives* list = page();
    if (!list)
        return;
    // The left and right tags step m_pageIdx past either end, and it is brought into range here
    // before the page uses it.
    m_pageIdx = wrapPage(m_pageIdx, QK_UIPage_Shop_Archives::getPagesNum(int(m_items.size())));
    list->setLocation(m_location);
    list->setData(m_items, m_pageIdx, m_location);
    const QK_SDManager* sd = QK_SDManager::getptr();
    if (!sd)
        return;
    const u32 status = QK_ArchivesSDFacts::of(*sd).tabStatusText();
    // The free blocks of the card are given just when its status is 0; otherwise -1 goes in their
    // place along with the status text.
    list->setLocationInfo(sd->GetFreeBlocksNAND(), status == 0 ? sd->GetFreeBlocksSD() : -1, status);
    QAN_LOG_INFO("archives: %s, %u songs, page %d, SD status %u", m_location == eNAND ? "internal memory" : "SD card",
                 u32(m_items.size()), m_pageIdx, status);
}

void QK_GSS_Shop_Archives::presentSDError(bool withCardCheck)
{
    // The request to show errors is used up even when there is none to show.
    s_bShowSDErrors = 0;
    const QK_SDManager* sd = QK_SDManager::getptr();
    const ErrorContext error = sd ? QK_ArchivesSDFacts::of(*sd).errorMessage(withCardCheck) : GenericContexte;
    if (error == GenericContexte)
        return;
    showErrorMessage(error);
    // A card with an error cannot stay listed, so the list returns to the internal memory whether
    // or not the message could be shown.
    setLocation(eNAND, true);
}

void QK_GSS_Shop_Archives::showErrorMessage(ErrorContext message)
{
    TRCManagerAdapter* trc = QK_GSS_Shop_ArchivesImpl::messages();
    // One error box at a time: a second error is dropped while the first is open, so
    // m_pErrorMessage keeps pointing to the box whose callback holds this object.
    if (!trc || m_pErrorMessage)
        return;
    m_pErrorMessage = trc->addMessage(message, 1, nullptr, nullptr, &QK_GSS_Shop_Archives::onCloseSDError, this);
    // Input waits for the message only when there is one to close.
    if (m_pErrorMessage)
        blockInput(true);
}

void QK_GSS_Shop_Archives::onCloseSDError(const StringID& /*item*/, TRCMessage_Base* box, void* state)
{
    auto* self = static_cast<QK_GSS_Shop_Archives*>(state);
    if (!self)
        return;
    closeKept(box, self->m_pErrorMessage);
    self->blockInput(false);
}

void QK_GSS_Shop_Archives::chooseItem(int index)
{
    // The index counts within the shown page: with five songs a page, index 3 on page 2 is
    // position 13. The next test drops negative indexes and the empty slots of a last page that is
    // not full.
    const size_t position = size_t(m_pageIdx) * QK_UIPage_Shop_Archives::ITEMS_PER_PAGE + size_t(index);
    if (index < 0 || position >= m_items.size())
        return;
    const QK_SDManager* sd = QK_SDManager::getptr();
    if (m_location == eSD && sd && sd->IsSDReadOnly())
    {
        showErrorMessage(SHO_ArchiveSDCardReadonly);
        return;
    }
    // The entry is stored before the connection is processed, since the action screen finds its
    // song through this static.
    s_seletedItem = m_items[position];
    processConnection(String8("choose_action"), false);
    blockInput(true);
    m_state = eLeaving;
}

void QK_GSS_Shop_Archives::processEvent(Event* event)
{
    const bool busy = m_state == eBusySDManager || m_state == eBusyDLCManager;
    if (const auto* ui = DynamicCast<QK_UIEventBase>(event); ui && !busy && m_state != eLeaving)
    {
        const StringID& tag = ui->m_Tag;
        if (tag == StringID("sd"))
        {
            setLocation(eSD, false);
            presentSDError(true);
        }
        else if (tag == StringID("nand"))
            setLocation(eNAND, false);
        else if (tag == StringID("left") || tag == StringID("right"))
        {
            // The index may become -1 or the page count for a moment; updatePage() wraps it.
            m_pageIdx += tag == StringID("left") ? -1 : 1;
            updatePage();
        }
        else if (tag == StringID("back"))
            leave();
        else
            chooseItem(QK_UIPage_Shop_Archives::getItemIndex(tag));
        return;
    }
    // Leaving by a back widget resumes the shop like every other way out.
    if (const auto* validated = DynamicCast<QK_UIEventWidgetValidated>(event); validated && validated->m_isBack)
    {
        // A back request during loading or after leaving has begun is swallowed, and does not
        // reach the base either.
        if (!busy && m_state != eLeaving)
            leave();
        return;
    }
    QK_GSS_UpdatePage::processEvent(event);
}

void QK_GSS_Shop_Archives::receiveInput(const QK_PlayerId& /*player*/, PadType /*padType*/, f32 /*value*/,
                                        const StringID& action)
{
    // The page's block flag also stops the back action, so a busy or error message has to go
    // before the player can leave this way.
    if (!m_pageComponent || m_pageComponent->m_blockInputs || m_state == eLeaving)
        return;
    if (action.getId() != QK_GSS_Shop_ArchivesImpl::s_menuBackAction)
        return;
    removeBusyMessage();
    leave();
}

void QK_GSS_Shop_Archives::leave()
{
    if (QK_ConnectionManager_Wii* shop = QK_ConnectionManager_Wii::getptr())
    {
        shop->m_paused = 0;
        QK_SDManager* sd = QK_SDManager::getptr();
        // The shop is resumed first, and refreshed if its title metadata was taken from the card.
        if (sd && sd->IsTMDfromSD())
            shop->RefreshShop();
    }
    goBack();
    // The next entry then counts as a first visit and passes over card errors. chooseItem() does
    // not set this, so coming back from the action screen can still show them.
    s_bSkipErrorsOnEnterPage = 1;
    m_state = eLeaving;
}

} // namespace QAN
