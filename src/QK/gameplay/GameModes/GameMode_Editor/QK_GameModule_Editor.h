#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

namespace QAN
{

class QK_MapSceneConfig;
class QK_ScenesBatch;

// The module that runs one map on request, without menus: the start screen
// loads each requested map into the module's batch, the map-type screen
// reads its configuration, the default screen runs it, and a later request
// restarts the whole module.
class QK_GameModule_Editor : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Editor, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ENode : u32
    {
        ENode_Start = 0,
        ENode_MapType = 1,
        ENode_CheckResetModule = 2,
        ENode_Default = 3,
        ENode_HUD = 4,
        ENode_Count = 5,
    };

    QK_GameModule_Editor();
    ~QK_GameModule_Editor() override;

    void init() override;
    void setupNodesFlow() override;
    String8 getListenerName() const override { return String8("QK_GameModule_Editor"); }

    QK_ScenesBatch* m_sceneBatch = nullptr;
    // The loaded map's configuration when it is a map's; not owned.
    QK_MapSceneConfig* m_sceneConfig = nullptr;
};

} // namespace QAN
