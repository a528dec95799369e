/*
 * Holds the flow while a registered page is not ready, asking again on each call of process. A
 * screen that is no page screen, or has no pages, does not hold it.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ForceElementsReady.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "engine/actors/Actor.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_ForceElementsReady::process(f32 /*dt*/)
{
    const QK_GS_Page* screen = dynamic_cast<const QK_GS_Page*>(m_gameScreen);
    if (!screen)
        return EGSState_ReturnSuccess;
    // A copy: a page may register or leave while it is asked.
    const map<StringID, Actor*> pages = screen->getRelatedPages();
    for (auto it = pages.begin(); it != pages.end(); ++it)
        if (QK_UIPage* page = it->second ? it->second->GetComponent<QK_UIPage>() : nullptr)
            if (!page->checkIsReady(m_scope == WaitElementsOnlyInRegistered ? 1 : 0))
                return EGSState_ReturnRunning;
    return EGSState_ReturnSuccess;
}

} // namespace QAN
