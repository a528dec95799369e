/*
 * Takes a carousel page through its cover pool and then the carousel itself, and undoes that on
 * request. The states store no progress of their own: they read the page's flags, which are shared
 * by whichever state works on that page.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_PrepareCoverflow.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Base.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QK_UIPage_CVF_Base* QK_GSS_PrepareCoverflow::carouselOf(const QK_GSState& state)
{
    const QK_GS_Page* screen = dynamic_cast<const QK_GS_Page*>(state.m_gameScreen);
    // Each step passes null on, so callers have a single pointer to test.
    const Actor* page = screen ? screen->getRelatedPage() : nullptr;
    return page ? page->GetComponent<QK_UIPage_CVF_Base>() : nullptr;
}

EGSState_ReturnValue QK_GSS_PrepareCoverflow::process(f32 /*dt*/)
{
    QK_UIPage_CVF_Base* page = carouselOf(*this);
    if (!page)
        return EGSState_ReturnFailure;
    // Tested on each call, because process() keeps running while the covers load.
    if (!page->m_triggeredPoolPrepare)
        page->prepareCoverPool();
    if (page->isPoolReady() && !page->m_triggeredPrepare)
    {
        page->prepareCoverflow();
        return EGSState_ReturnSuccess;
    }
    return EGSState_ReturnRunning;
}

EGSState_ReturnValue QK_GSS_PrepareCoverflow::cancel()
{
    // Does not look at m_triggeredPrepare, so a cancel while the pool is still loading reaches the
    // page too.
    if (QK_UIPage_CVF_Base* page = carouselOf(*this))
        page->unprepareCoverflow();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_UnprepareCoverflow::process(f32 /*dt*/)
{
    QK_UIPage_CVF_Base* page = QK_GSS_PrepareCoverflow::carouselOf(*this);
    if (!page)
        return EGSState_ReturnFailure;
    if (page->m_triggeredPrepare)
        page->unprepareCoverflow();
    return EGSState_ReturnSuccess;
}

} // namespace QAN
