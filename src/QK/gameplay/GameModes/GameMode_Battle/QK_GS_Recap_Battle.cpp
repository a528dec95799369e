/*
 * Puts the recap chains that QK_GS_Recap supplies onto this page's single scene batch, after the
 * base page chains, so the page adds no state of its own.
 */
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GS_Recap_Battle.h"

#include "QK/gameplay/GameModes/GameMode_Recap/QK_GS_Recap.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Recap_Battle, mId_GameplayMisc)

void QK_GS_Recap_Battle::createSceneBatches()
{
    createSceneBatch<QK_ScenesBatch>("Recap_Battle", View::MASKID_ALL, 0);
}

void QK_GS_Recap_Battle::setupStateChains()
{
    QK_GS_Page::setupStateChains();
    QK_GS_Recap::addRecapPageChains(*this, getSceneBatchAt(0), "recap_battle");
}

} // namespace QAN
