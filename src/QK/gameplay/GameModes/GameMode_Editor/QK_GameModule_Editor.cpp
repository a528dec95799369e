#include "QK/gameplay/GameModes/GameMode_Editor/QK_GameModule_Editor.h"

#include "QK/gameplay/GameModes/GameMode_Editor/QK_GS_Editor_CheckResetModule.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GS_Editor_Default.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GS_Editor_MapType.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GS_Editor_Start.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/ObjectFactory.h"

#include <cstring>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_Editor, mId_Serialization)

namespace QK_GameModule_EditorImpl
{

ObjectFactory* screenFactory()
{
    for (ObjectFactory* factory : ObjectFactory::getFactoryList())
        if (factory && std::strcmp(factory->getName().cStr(), "gameScreen") == 0)
            return factory;
    return nullptr;
}

// A new screen of that class from the game's screen factory; the editor's
// own screens are made directly where no factory knows them (a module
// built outside the game interface).
template <typename T>
QK_GameScreen* makeScreen()
{
    ObjectFactory* factory = screenFactory();
    QK_GameScreen* screen = factory ? factory->CreateObject<QK_GameScreen>(T::GetClassCRCStatic()) : nullptr;
    return screen ? screen : new (MemoryId::mId_GameplayMisc) T();
}

} // namespace QK_GameModule_EditorImpl

QK_GameModule_Editor::QK_GameModule_Editor()
{
    m_sceneBatch = new (MemoryId::mId_GameplayMisc) QK_ScenesBatch(View::MASKID_ALL, 0);
    m_sceneBatch->m_name = "Editor_Scene";
}

QK_GameModule_Editor::~QK_GameModule_Editor()
{
    // The screens go first: the default screen holds the batch without
    // owning it.
    clearFlowNodes();
    if (m_sceneBatch)
        deleteCategory(m_sceneBatch);
    m_sceneBatch = nullptr;
}

void QK_GameModule_Editor::init()
{
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->setCurrentGameplayModule(EGameModule_GP_Classic);
    QK_GameModule::init();
}

void QK_GameModule_Editor::setupNodesFlow()
{
    using namespace QK_GameModule_EditorImpl;
    initFlowNodes(ENode_Count);
    struct NodeDef
    {
        ENode slot;
        const char* name;
        QK_GameScreen* screen;
    };
    const NodeDef nodes[] = {
        {ENode_Start, "Editor_Start", makeScreen<QK_GS_Editor_Start>()},
        {ENode_MapType, "Editor_MapType", makeScreen<QK_GS_Editor_MapType>()},
        {ENode_CheckResetModule, "Editor_CheckResetModule", makeScreen<QK_GS_Editor_CheckResetModule>()},
        {ENode_Default, "Editor_Default", makeScreen<QK_GS_Editor_Default>()},
    };
    for (const NodeDef& node : nodes)
        setFlowNode(node.slot, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen(node.name, this, node.screen));
    // The HUD screen is the game's shared class: until it exists the slot
    // stays empty and the default screen's "hud" connection has no target.
    ObjectFactory* factory = screenFactory();
    if (QK_GameScreen* hud = factory ? factory->CreateObject<QK_GameScreen>(classCRC("QK_GS_HUD")) : nullptr)
        setFlowNode(ENode_HUD, new (MemoryId::mId_UI) QK_GM_FlowNodeScreen("Editor_HUD", this, hud));
    connectFlowNodes(ENode_Start, ENode_MapType, EGMFlowConnection_OneWay, "mapType", "previous");
    connectFlowNodes(ENode_Start, ENode_CheckResetModule, EGMFlowConnection_OneWay, "check", "previous");
    connectFlowNodes(ENode_MapType, ENode_Default, EGMFlowConnection_OneWay, "defaultmap", "previous");
    connectFlowNodes(ENode_Default, ENode_HUD, EGMFlowConnection_OneWay, "hud", "previous");
    getStartupConfig(0).addActiveNodeAtstart(ENode_Start);
    applyStartupConfig(0);
}

} // namespace QAN
