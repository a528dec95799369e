/*
 * Builds the flow graph of the boot: one screen node for each notice or logo, chained by one-way
 * "next" connections and ending in a node that hands over to the main menu. setupNodesFlow does
 * the wiring; its helpers obtain each screen from the object factories and wrap it in a flow node.
 * The rating notice is optional, and without it the microphone notice leads straight to the logo
 * clip. init and terminate frame the module's life by adding and removing its listener for UI
 * events.
 */
#include "QK/gameplay/GameModes/GameMode_Boot/QK_GameModule_BootSequence.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Boot/QK_BootScreens.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "core/memory/Memory.h"
#include "core/serializer/ObjectFactory.h"

#include <cstring>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_BootSequence, mId_Serialization)

namespace QK_GameModule_BootSequenceImpl
{

// Screens come from the game's screen factory, so that a game may replace
// one; the class itself otherwise.
template <typename T>
QK_GameScreen* makeScreen()
{
    // The first factory named "gameScreen" that can create the class wins; one that returns null
    // is passed over and the search goes on.
    for (ObjectFactory* factory : ObjectFactory::getFactoryList())
        if (factory && std::strcmp(factory->getName().cStr(), "gameScreen") == 0)
            if (QK_GameScreen* screen = factory->CreateObject<QK_GameScreen>(T::GetClassCRCStatic()))
                return screen;
    return new (MemoryId::mId_GameplayMisc) T();
}

template <typename T>
QK_GM_FlowNode* screenNode(const char* name, QK_GameModule* owner)
{
    return new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen(name, owner, makeScreen<T>());
}

} // namespace QK_GameModule_BootSequenceImpl

// False too while there is no song database or it has no scene configuration yet, so the answer
// depends on when it is asked.
bool QK_GameModule_BootSequence::isRatingNoticeWanted()
{
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    const QK_SongDatabaseSceneConfig* config = songs ? songs->getSceneconfig() : nullptr;
    return config && !config->m_ratingUiScene.isEmpty();
}

void QK_GameModule_BootSequence::init()
{
    QK_GameModule::init();
    // The base class is set up first and, in terminate, torn down last, so the listener is
    // registered only in between.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->registerEvent(QK_UIEventBase::GetClassCRCStatic(), this);
}

void QK_GameModule_BootSequence::terminate()
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->unregisterEvent(QK_UIEventBase::GetClassCRCStatic(), this);
    QK_GameModule::terminate();
}

void QK_GameModule_BootSequence::setupNodesFlow()
{
    using namespace QK_GameModule_BootSequenceImpl;
    initFlowNodes(ENode_Count);
    // Asked once and kept, so that the node and the connections below agree on whether the rating
    // notice exists.
    const bool rating = isRatingNoticeWanted();
    setFlowNode(ENode_StaticLogo, screenNode<QK_GS_StaticLogo>("StaticLogo", this));
    setFlowNode(ENode_MicUse, screenNode<QK_GS_MicUseMessage>("MicUse", this));
    if (rating)
        setFlowNode(ENode_Rating, screenNode<QK_GS_RatingMessage>("Rating", this));
    setFlowNode(ENode_Woxlogo, screenNode<QK_GS_Woxlogo>("Woxlogo", this));
    setFlowNode(ENode_LoadingScreen, screenNode<QK_GS_BootLoadingScreen>("LoadingScreen", this));
    setFlowNode(ENode_Quit, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeModule("BootSequence_Quit", this,
                                                                                  EGameModule_MainMenu, 0, 1));
    connectFlowNodes(ENode_StaticLogo, ENode_MicUse, EGMFlowConnection_OneWay, "next", "previous");
    if (rating)
    {
        connectFlowNodes(ENode_MicUse, ENode_Rating, EGMFlowConnection_OneWay, "next", "previous");
        connectFlowNodes(ENode_Rating, ENode_Woxlogo, EGMFlowConnection_OneWay, "next", "previous");
    }
    else
        connectFlowNodes(ENode_MicUse, ENode_Woxlogo, EGMFlowConnection_OneWay, "next", "previous");
    connectFlowNodes(ENode_Woxlogo, ENode_LoadingScreen, EGMFlowConnection_OneWay, "next", "previous");
    connectFlowNodes(ENode_LoadingScreen, ENode_Quit, EGMFlowConnection_OneWay, "next", "previous");
    // Only the logo is active at start; the other nodes are reached through the connections.
    getStartupConfig(0).addActiveNodeAtstart(ENode_StaticLogo);
    applyStartupConfig(0);
}

} // namespace QAN
