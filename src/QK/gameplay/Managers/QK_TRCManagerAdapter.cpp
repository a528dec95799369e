#include "QK/gameplay/Managers/QK_TRCManagerAdapter.h"

#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

int QK_TRCManagerAdapter::isGamePaused() const
{
    const GameManager* game = GameManager::s_instance;
    return game && game->m_isInPause ? 1 : 0;
}

int QK_TRCManagerAdapter::isStartedLoad(u32 index)
{
    const XMLConfig* config = Singletons::get()->m_Config;
    if (config && !config->m_enableSave)
        return 1;
    Adapter_Savegame* adapter = Singletons::get()->m_Adapter_Savegame;
    if (!adapter)
        return 0;
    String8 name;
    QK_SaveManager::getSaveFileName(name, -1);
    return adapter->startLoad(0, index, name, 0, 0) == Adapter_Savegame::Error_Ok ? 1 : 0;
}

StringID QK_TRCManagerAdapter::getButtonIDFromButtonType(ButtonType type) const
{
    switch (type)
    {
    case OneButton:
    case TwoButtons_Left: return StringID(s_buttonLeftId);
    case TwoButtons_Right: return StringID(s_buttonRightId);
    case ThreeButtons_Mid: return StringID(s_buttonMidId);
    default: return StringID::Invalid;
    }
}

} // namespace QAN
