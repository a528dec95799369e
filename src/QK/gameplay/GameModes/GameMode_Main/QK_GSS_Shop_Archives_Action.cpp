/*
 * Carries out a move or a delete on the song chosen in the archives list. Both take the song and
 * its storage from the list's static members, so the list must have set them before this screen
 * opens. A move first gathers facts from the SD manager and runs them through an ordered table of
 * checks, which yields the first obstacle or none. process() watches for the card being pulled
 * out, and when a card has returned it waits for a new catalogue before trying the move again.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Shop_Archives_Action.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "core/Log.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/resources/DlcManager.h"
#include "engine/trc/TRCMessage_Base.h"
#include "online/shop/QK_SDManager.h"

namespace QAN
{

QK_ArchivesMoveFacts QK_ArchivesMoveFacts::of(QK_SDManager& sd, bool toSD, bool noSDState, s32 song)
{
    QK_ArchivesMoveFacts facts;
    facts.sd = QK_ArchivesSDFacts::of(sd);
    facts.toSD = toSD;
    facts.noSDState = noSDState;
    facts.songCorrupted = sd.IsDLCCorrupted(song);
    facts.songOnSD = sd.IsDLConSD(song);
    facts.songOnNAND = sd.IsDLConNAND(song);
    facts.songFSBlocks = sd.GetDLCFSBlocks(song);
    facts.songInodes = u32(sd.GetDLCInodes(song));
    facts.sdFreeFSBlocks = sd.GetFreeFSBlocksSD();
    facts.nandFreeFSBlocks = sd.GetFreeFSBlocksNAND();
    facts.nandFreeInodes = u32(sd.GetFreeInodesNAND());
    return facts;
}

// Returns the first row that stops the move, numbered from 1, or 0 when the move may go on. Moving
// a song of 300 file system blocks to a healthy card with 200 free, where it is not yet present,
// passes rows 1 to 9 and stops at row 10 with the space message. If the song were already on the
// card, row 9 would win and the space would not be mentioned.
QK_ArchivesMoveCheck QK_ArchivesMoveCheck::first(const QK_ArchivesMoveFacts& f)
{
    const bool fromSD = !f.toSD;
    // Space is compared in file system blocks; this figure, rounded up to user blocks, is for the
    // message text.
    const s32 blocks = QK_SDManager::toUserBlocksUp(f.songFSBlocks);
    struct Row
    {
        bool stops;
        ErrorContext message;
        bool back;
        s32 dlcBlocks;
    };
    // The order is part of the logic, as the first true row wins. move() tests for row 2 by its
    // number, so a row added above it means changing that test too. Rows with `back` set return to
    // the list when their message closes, and the overwrite rows leave the player on this screen.
    // Free space exactly equal to the need passes.
    const Row rows[] = {
            {!f.sd.inserted, SHO_ArchiveRemovedSDCard, true, -1},
            {f.noSDState, GenericContexte, false, -1},
            {f.sd.readOnly, SHO_ArchiveSDCardReadonly, true, -1},
            {f.toSD && f.sd.invalid, SHO_RVLCNTSD_MESSAGE_0013, true, -1},
            {f.sd.outdatedTMD, SHO_RVLCNTSD_MESSAGE_0011_Custom, true, -1},
            {f.toSD && f.sd.corrupt, SHO_RVLCNTSD_MESSAGE_0010, true, -1},
            {f.sd.corruptedTMD, SHO_RVLCNTSD_MESSAGE_0003, true, -1},
            {f.songCorrupted, SHO_RVLCNTSD_MESSAGE_0003, true, -1},
            {f.toSD && f.songOnSD, SHO_OverwriteNAND2SD, false, -1},
            {f.toSD && f.sdFreeFSBlocks < f.songFSBlocks, SHO_ArchiveNotEnoughSpaceOnSD, true, blocks},
            {fromSD && f.nandFreeFSBlocks < f.songFSBlocks, SHO_ArchiveNotEnoughSpaceOnNAND, true, blocks},
            {fromSD && f.nandFreeInodes < f.songInodes, SHO_RVLCNTSD_MESSAGE_0006, true, -1},
            {fromSD && f.songOnNAND, SHO_OverwriteSD2NAND, false, -1},
    };
    QK_ArchivesMoveCheck check;
    for (int n = 0; n < int(sizeof(rows) / sizeof(rows[0])); ++n)
        if (rows[n].stops)
        {
            check.number = n + 1;
            check.message = rows[n].message;
            check.back = rows[n].back;
            check.dlcBlocks = rows[n].dlcBlocks;
            return check;
        }
    return check;
}

namespace QK_GSS_Shop_Archives_ActionImpl
{

TRCManagerAdapter* messages() { return TRCManagerAdapter::getptr(); }

} // namespace QK_GSS_Shop_Archives_ActionImpl

QK_GSS_Shop_Archives_Action::~QK_GSS_Shop_Archives_Action()
{
    QK_GSS_Shop_Archives::dropKept(m_pWaitMsg);
    QK_GSS_Shop_Archives::dropKept(m_pMessage);
}

void QK_GSS_Shop_Archives_Action::showBackMessage(ErrorContext message, s32 dlcBlocks)
{
    TRCManagerAdapter* trc = QK_GSS_Shop_Archives_ActionImpl::messages();
    TRCMessage_Base* box =
            trc ? trc->addMessage(message, 1, nullptr, nullptr, &QK_GSS_Shop_Archives_Action::onCloseBack, this)
                : nullptr;
    if (!box)
    {
        // A message that cannot show cannot be closed: go back at once.
        goBack();
        return;
    }
    // A count of -1 marks a message without a block figure.
    if (dlcBlocks >= 0)
        box->insertTextValue(String8("DLC_BLOCKS"), dlcBlocks);
    m_pMessage = box;
}

void QK_GSS_Shop_Archives_Action::onCloseBack(const StringID& /*item*/, TRCMessage_Base* box, void* state)
{
    auto* self = static_cast<QK_GSS_Shop_Archives_Action*>(state);
    if (!self)
        return;
    QK_GSS_Shop_Archives::closeKept(box, self->m_pMessage);
    self->goBack();
}

void QK_GSS_Shop_Archives_Action::removeWaitMessage() { QK_GSS_Shop_Archives::dropKept(m_pWaitMsg); }

void QK_GSS_Shop_Archives_Action::move()
{
    QK_SDManager* sd = QK_SDManager::getptr();
    if (!sd)
        return;
    // The song moves away from the storage it was listed in, so a song from the internal memory
    // goes to the card.
    const bool toSD = QK_GSS_Shop_Archives::s_location == eNAND;
    const s32 song = s32(QK_GSS_Shop_Archives::GetDLCSelectedID());
    const QK_ArchivesMoveCheck check = QK_ArchivesMoveCheck::first(QK_ArchivesMoveFacts::of(*sd, toSD,
                                                                                            m_state == eNoSD, song));
    // Row 2 is reached when a card is inserted but the state still says eNoSD. process() calls
    // move() again once the catalogue has been read.
    if (check.number == 2)
    {
        // The card came back since it was pulled: read it before moving.
        m_state = eCheckSD;
        sd->UpdateCatalog();
        if (TRCManagerAdapter* trc = QK_GSS_Shop_Archives_ActionImpl::messages(); trc && !m_pWaitMsg)
            m_pWaitMsg = trc->addMessage(SHO_ArchiveWaitNoButton, 1);
        return;
    }
    if (check.number != 0)
    {
        QAN_LOG_INFO("archives: move of content %d %s stopped by check %d", song, toSD ? "to the card" : "from the card",
                     check.number);
        if (check.back)
            showBackMessage(check.message, check.dlcBlocks);
        else if (TRCManagerAdapter* trc = QK_GSS_Shop_Archives_ActionImpl::messages())
            trc->addMessage(check.message);
        // The player has just been told the reason, so the list must not raise it again on return:
        // its error flag is cleared and the pending card change is used up by the query.
        QK_GSS_Shop_Archives::ShowSDErrors(0);
        sd->HasChangedSinceLastQuery();
        return;
    }
    QAN_LOG_INFO("archives: content %d moves %s", song, toSD ? "to the card" : "from the card");
    if (toSD)
        sd->MoveToSD(song);
    else
        sd->MoveFromSD(song);
    processConnection(String8("present_status"), false);
}

void QK_GSS_Shop_Archives_Action::askDelete()
{
    TRCManagerAdapter* trc = QK_GSS_Shop_Archives_ActionImpl::messages();
    // With a message already open, a second press on delete is ignored; otherwise the pointer to
    // the first box would be lost.
    if (!trc || m_pMessage)
        return;
    const ErrorContext confirm = QK_GSS_Shop_Archives::s_location == eNAND ? SHO_ArchiveConfirmDeleteNAND
                                                                           : SHO_ArchiveConfirmDeleteSD;
    m_pMessage = trc->addMessage(confirm, 1, nullptr, nullptr, &QK_GSS_Shop_Archives_Action::onCloseDelete, this);
}

void QK_GSS_Shop_Archives_Action::onCloseDelete(const StringID& /*item*/, TRCMessage_Base* box, void* state)
{
    auto* self = static_cast<QK_GSS_Shop_Archives_Action*>(state);
    if (!self)
        return;
    // The right button confirms. Any other answer deletes nothing, and both ways end by going
    // back.
    const bool confirmed = QK_GSS_Shop_Archives::closeKept(box, self->m_pMessage);
    QK_SDManager* sd = QK_SDManager::getptr();
    const s32 song = s32(QK_GSS_Shop_Archives::GetDLCSelectedID());
    if (confirmed && sd)
    {
        if (QK_GSS_Shop_Archives::s_location == eNAND)
        {
            sd->DeleteFromNAND(song);
            // The deleted song's files must leave the game's mounted contents.
            if (DlcManager* contents = DlcManager::getptr())
                contents->startEnumeration();
        }
        else
            sd->DeleteFromSD(song);
        QAN_LOG_INFO("archives: content %d deleted from the %s", song,
                     QK_GSS_Shop_Archives::s_location == eNAND ? "internal memory" : "card");
    }
    self->goBack();
}

void QK_GSS_Shop_Archives_Action::processEvent(Event* event)
{
    if (const auto* ui = DynamicCast<QK_UIEventBase>(event))
    {
        if (ui->m_Tag == StringID("delete"))
            askDelete();
        else if (ui->m_Tag == StringID("move") && m_state != eCheckSD)
            move();
    }
    QK_GSS_UpdatePage::processEvent(event);
}

EGSState_ReturnValue QK_GSS_Shop_Archives_Action::process(f32 dt)
{
    QK_SDManager* sd = QK_SDManager::getptr();
    if (m_pageComponent && sd)
    {
        // Going to eNoSD makes this run once per removal. For a song in the internal memory
        // nothing is shown, and the state is remembered for a later move.
        if (m_state == eIdle && !sd->IsSDInserted())
        {
            if (QK_GSS_Shop_Archives::s_location == eSD)
            {
                if (TRCManagerAdapter* trc = QK_GSS_Shop_Archives_ActionImpl::messages())
                    trc->killCurrentMessage();
                // The open box is dropped before showBackMessage() stores a new one in m_pMessage;
                // otherwise its callback would still hold this object with no pointer left to
                // remove it by.
                QK_GSS_Shop_Archives::dropKept(m_pMessage);
                showBackMessage(SHO_ArchiveRemovedSDCard, -1);
            }
            m_state = eNoSD;
        }
        else if (m_state == eCheckSD)
        {
            // Readiness is tested before the card: if the card is gone by then, the repeated
            // move() stops at row 1 and says so.
            if (sd->IsReady())
            {
                removeWaitMessage();
                // With the state no longer eNoSD, row 2 lets the repeated move() through instead
                // of asking for another read.
                m_state = eIdle;
                move();
            }
            else if (!sd->IsSDInserted())
            {
                removeWaitMessage();
                m_state = eNoSD;
                showBackMessage(SHO_ArchiveRemovedSDCard, -1);
            }
        }
    }
    return QK_GSS_UpdatePage::process(dt);
}

} // namespace QAN
