/*
 * Requests and releases one widget's flag through QK_GameModule_Gameplay_GVX. load() passes the
 * held asset along with the new country, and notify() ignores notices for other assets, so a late
 * one cannot mark the current flag loaded.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_FlagClient.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"

namespace QAN
{

void QK_GVX_FlagClient::load(int country)
{
    m_asset = QK_GameModule_Gameplay_GVX::loadFlagAsset(u32(country), m_asset, m_client);
    m_loaded = 0;
}

void QK_GVX_FlagClient::unload()
{
    if (m_asset)
        QK_GameModule_Gameplay_GVX::unloadFlagAsset(m_asset, m_client);
    m_asset = nullptr;
    m_loaded = 0;
}

void QK_GVX_FlagClient::notify(const QK_MenuAsset* asset)
{
    if (asset && asset == m_asset)
        m_loaded = QK_GameModule_Gameplay_GVX::notifyFlagAssetLoaded(asset, m_widget, m_elementFlag) ? 1 : 0;
}

} // namespace QAN
