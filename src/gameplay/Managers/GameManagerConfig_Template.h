#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "engine/TemplateManager/TemplateObj.h"

namespace QAN
{

class PlayerIDInfo;

// The game's configuration as the generic game layer reads it, the template
// behind the alias "gameconfig". The game's own configuration derives from
// it and writes its fields after these.
class GameManagerConfig_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(GameManagerConfig_Template, TemplateObj)

public:
    static constexpr u32 DefaultMaxLocalPlayers = 5;
    static constexpr u32 DefaultMaxOnlinePlayers = 10;

    GameManagerConfig_Template() = default;
    // Owns its identities unless they were placed in its load block.
    ~GameManagerConfig_Template() override;
    GameManagerConfig_Template(const GameManagerConfig_Template&) = delete;
    GameManagerConfig_Template& operator=(const GameManagerConfig_Template&) = delete;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;

    vector<Path> m_maps;
    vector<Path> m_menuPath;
    Path m_gameTextFilePath;
    Path m_loadingScreenAct;
    vector<PlayerIDInfo*> m_playersIDInfo;
    Path m_cameraShakeConfig;
    f32 m_cutSceneDefaultUnskippableDurationFirstTime = 2.0f;
    u32 m_maxLocalPlayers = DefaultMaxLocalPlayers;
    u32 m_maxOnlinePlayers = DefaultMaxOnlinePlayers;
    u32 m_maxBonusCollectibles = 50;

private:
    void releaseIdentities();
};

} // namespace QAN
