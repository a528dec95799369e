/*
 * Sets up the song selection by filling in the menu page's hooks: states for the Prepare, Enter
 * and Unprepare chains, and QK_GSS_UpdateCoverflow as the page's own state. Choosing and leaving
 * are left to that state, while this class looks after what surrounds it. It asks for the "gvx"
 * connection early and passes events that affect the covers on to the carousel component of the
 * related page.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Coverflow.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_ForceElementsReady.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_OnlineLogIn.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_PrepareCoverflow.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_UpdateCoverflow.h"
#include "QK/gameplay/Events/QK_ShopManagerNotificationEvent.h"
#include "QK/gameplay/Events/QK_TriggerCVFBuildCover.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Main.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"

namespace QAN
{

namespace
{
// The null closes the list, so new names go before it.
const char* const s_CoverflowConnections[] = {"lobbyKorvelDJ", "prelobby", "gvx", "shop", "sweat", "qktvhome", "dancercard", "vorta", "CoverFlowToExtra", "parentalControl", "lobby", "vorta_connect", "vorta_tandc", nullptr};
} // namespace

QAN_IMPLEMENT_CREATION(QK_GS_Coverflow, mId_GameplayMisc)

QK_GS_Coverflow::QK_GS_Coverflow() : QK_GS_MenuPage("Coverflow_Page", "coverflow", "UI_PageCoverflow", s_CoverflowConnections, 1) {}

QK_GSState* QK_GS_Coverflow::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_UpdateCoverflow();
}

void QK_GS_Coverflow::addPrepareStates()
{
    // The order matters: the covers are prepared before the state that deals with their elements
    // being ready.
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_PrepareCoverflow());
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_ForceElementsReady(WaitElementsOnlyInRegistered));
}

void QK_GS_Coverflow::activate(int active)
{
    // Asked for only on activation; switching the screen off goes straight to the base class.
    if (active)
        prepareConnection("gvx");
    QK_GS_MenuPage::activate(active);
}

void QK_GS_Coverflow::addEnterStates()
{
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_OnlineLogIn(0, 0, 0));
}

void QK_GS_Coverflow::processEvent(Event* event)
{
    QK_GS_MenuPage::processEvent(event);
    if (!event)
        return;
    // The class is tested before the cast, so m_notifType is read only from a shop event. Its
    // other notifications do not rebuild the covers.
    const bool dlcReady = event->IsClassCRC(QK_ShopManagerNotificationEvent::GetClassCRCStatic()) &&
                          static_cast<const QK_ShopManagerNotificationEvent*>(event)->m_notifType ==
                                  Notif_DlcReady;
    if (!dlcReady && !event->IsClassCRC(QK_TriggerCVFBuildCover::GetClassCRCStatic()))
        return;
    // The carousel is looked up for each event, not kept; without a page or component the refresh
    // is dropped.
    Actor* page = getRelatedPage();
    if (QK_UIPage_CVF_Main* carousel = page ? page->GetComponent<QK_UIPage_CVF_Main>() : nullptr)
        carousel->refreshCoverflow();
}

void QK_GS_Coverflow::addUnprepareStates()
{
    addStateToChain("Unprepare", new (MemoryId::mId_GameplayMisc) QK_GSS_UnprepareCoverflow());
}

} // namespace QAN
