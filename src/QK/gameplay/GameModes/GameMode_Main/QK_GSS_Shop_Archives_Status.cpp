/*
 * Shows the running move of a song to or from the SD card and keeps the player on the page until
 * it has ended. The state is eBusy from init on; process polls the card manager on each call and
 * leaves eBusy when the card is gone or the manager is ready again, and both input handlers decide
 * by that same state. Texts and percentages take two steps: show stores them, and applyShown
 * writes them once the page reports itself ready. Back during the move opens a question whose
 * answer returns through onCloseCancel.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Shop_Archives_Status.h"

#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Shop_Archives.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives_Status.h"
#include "core/Log.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/resources/DlcManager.h"
#include "engine/trc/TRCMessage_Base.h"
#include "online/shop/QK_SDManager.h"

#include <cstdio>

namespace QAN
{

namespace QK_GSS_Shop_Archives_StatusImpl
{

constexpr u32 s_menuBackAction = 0x93ACE78Cu;
constexpr u32 s_menuValidAction = 0x0B12DD20u;

TRCManagerAdapter* messages() { return TRCManagerAdapter::getptr(); }

String8 text(u32 id) { return QK_UIPage_Shop_Archives::localisedText(id); }

} // namespace QK_GSS_Shop_Archives_StatusImpl

// The cancel question holds this state as its callback argument, so it is dropped before the state
// is gone.
QK_GSS_Shop_Archives_Status::~QK_GSS_Shop_Archives_Status() { removeCancelMessage(); }

QK_UIPage_Shop_Archives_Status* QK_GSS_Shop_Archives_Status::page() const
{
    return DynamicCast<QK_UIPage_Shop_Archives_Status>(m_pageComponent);
}

// Truncates rather than rounds: 0.5 gives 50 and 0.999 gives 99, so 100 is not shown early. A
// value of 1.3 is held at 100, and the negated comparison also turns a NaN into 0.
int QK_GSS_Shop_Archives_Status::progressPercent(f32 progress)
{
    // Before the total is known the manager says -1; nothing is moved yet.
    if (!(progress > 0.0f))
        return 0;
    const int percent = int(progress * 100.0f);
    return percent > 100 ? 100 : percent;
}

EGSState_ReturnValue QK_GSS_Shop_Archives_Status::init()
{
    const EGSState_ReturnValue result = QK_GSS_UpdatePage::init();
    if (QK_UIPage_Shop_Archives_Status* status = page())
        status->startStopProgress(1);
    show(QK_GSS_Shop_Archives::s_location == eNAND ? s_movingFromNANDText : s_movingFromSDText, String8("0%"), 0, 0);
    // -1 lies outside what progressPercent returns, so the first progress poll counts as a change
    // and is shown.
    m_lastProgress = -1;
    m_state = eBusy;
    return result;
}

void QK_GSS_Shop_Archives_Status::show(u32 statusText, const String8& progressText, int percent, int backEnabled)
{
    // Each call replaces the whole set; if the page is not ready in between, the last call is the
    // one that gets written.
    m_shownStatus = statusText;
    m_shownProgress = progressText;
    m_shownPercent = percent;
    m_shownBack = backEnabled;
    m_shownDirty = true;
    applyShown();
}

void QK_GSS_Shop_Archives_Status::applyShown()
{
    QK_UIPage_Shop_Archives_Status* status = page();
    // The dirty flag survives this return, and process calls again on each pass until the page can
    // take the values.
    if (!m_shownDirty || !status || !status->isShowReady())
        return;
    QK_CachedCatalogEntry entry;
    const bool chosen = QK_GSS_Shop_Archives::GetSelectedSongInfo(entry);
    status->setInfoTxt(chosen ? &entry : nullptr);
    status->setStatus(QK_GSS_Shop_Archives_StatusImpl::text(m_shownStatus));
    status->setProgress(m_shownProgress, m_shownPercent);
    status->enableBack(m_shownBack);
    m_shownDirty = false;
}

void QK_GSS_Shop_Archives_Status::removeCancelMessage() { QK_GSS_Shop_Archives::dropKept(m_pCancelMessage); }

// The bar goes to 100 and back is enabled because the move is over, not because it worked; the
// status text tells the difference. The caller sets m_state.
void QK_GSS_Shop_Archives_Status::showNotMoved()
{
    show(QK_GSS_Shop_Archives::s_location == eNAND ? s_cancelledFromNANDText : s_cancelledFromSDText,
         QK_GSS_Shop_Archives_StatusImpl::text(s_fullProgressText), 100, 1);
}

EGSState_ReturnValue QK_GSS_Shop_Archives_Status::process(f32 dt)
{
    using namespace QK_GSS_Shop_Archives_StatusImpl;
    QK_SDManager* sd = QK_SDManager::getptr();
    QK_UIPage_Shop_Archives_Status* status = page();
    if (status && sd && m_state == eBusy)
    {
        // The card is tested before readiness, so a pulled card ends as not moved even if the
        // manager reports ready in the same pass.
        if (!sd->IsSDInserted())
        {
            // The question goes first: its answer would concern a move that has ended.
            removeCancelMessage();
            sd->CancelTransfer();
            showNotMoved();
            m_state = eNoSD;
            QAN_LOG_INFO("archives: the card was removed during the move");
        }
        else if (sd->IsReady())
        {
            // The contents are enumerated again after a failed move as well as after a finished
            // one.
            if (DlcManager* contents = DlcManager::getptr())
                contents->startEnumeration();
            removeCancelMessage();
            // A move that failed left the song where it was: it is never
            // shown as done.
            if (sd->getResult() == QK_SDManager::Result_Failed)
                showNotMoved();
            else
                show(s_doneText, text(s_fullProgressText), 100, 1);
            QAN_LOG_INFO("archives: the move ended, %s",
                         sd->getResult() == QK_SDManager::Result_Failed ? "failed" : "done");
            m_state = eIdle;
        }
        else
        {
            const int percent = progressPercent(sd->getProgress());
            if (percent != m_lastProgress)
            {
                char shown[16];
                std::snprintf(shown, sizeof(shown), "%d%%", percent);
                // Passing m_shownStatus back keeps the direction text chosen in init while the
                // figure changes.
                show(m_shownStatus, String8(shown), percent, 0);
                m_lastProgress = percent;
                QAN_LOG_VERBOSE("archives: move at %d%%", percent);
            }
        }
    }
    applyShown();
    return QK_GSS_UpdatePage::process(dt);
}

void QK_GSS_Shop_Archives_Status::askCancel()
{
    TRCManagerAdapter* trc = QK_GSS_Shop_Archives_StatusImpl::messages();
    if (!trc)
        return;
    // Pressing back again replaces the open question instead of stacking a second one.
    removeCancelMessage();
    m_pCancelMessage = trc->addMessage(SHO_ArchiveConfirmCancel, 1, nullptr, nullptr,
                                       &QK_GSS_Shop_Archives_Status::onCloseCancel, this);
}

void QK_GSS_Shop_Archives_Status::onCloseCancel(const StringID& /*item*/, TRCMessage_Base* box, void* state)
{
    auto* self = static_cast<QK_GSS_Shop_Archives_Status*>(state);
    if (!self)
        return;
    const bool confirmed = QK_GSS_Shop_Archives::closeKept(box, self->m_pCancelMessage);
    // A move that ended while the question showed is not cancelled.
    if (confirmed && self->m_state == eBusy)
    {
        if (QK_SDManager* sd = QK_SDManager::getptr())
            sd->CancelTransfer();
        QAN_LOG_INFO("archives: the player cancelled the move");
        self->goBack();
    }
}

void QK_GSS_Shop_Archives_Status::processEvent(Event* event)
{
    const auto* validated = DynamicCast<QK_UIEventWidgetValidated>(event);
    if (validated && validated->m_isBack)
    {
        // Back is consumed here in each case. If the manager is already ready while the state is
        // still eBusy, nothing is asked, as the next process ends the move.
        const QK_SDManager* sd = QK_SDManager::getptr();
        if (m_state == eBusy && sd && !sd->IsReady())
            askCancel();
        else if (m_state != eBusy)
            goBack();
        return;
    }
    QK_GSS_UpdatePage::processEvent(event);
}

void QK_GSS_Shop_Archives_Status::receiveInput(const QK_PlayerId& /*player*/, PadType /*padType*/, f32 /*value*/,
                                               const StringID& action)
{
    using namespace QK_GSS_Shop_Archives_StatusImpl;
    // Once the move has ended, valid and back both leave; while it runs, back asks and valid does
    // nothing.
    const u32 id = action.getId();
    if (m_state != eBusy && (id == s_menuValidAction || id == s_menuBackAction))
        goBack();
    else if (m_state == eBusy && id == s_menuBackAction)
        askCancel();
}

EGSState_ReturnValue QK_GSS_Shop_Archives_Status::terminate()
{
    if (QK_UIPage_Shop_Archives_Status* status = page())
        status->startStopProgress(0);
    return QK_GSS_UpdatePage::terminate();
}

} // namespace QAN
