#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/object/IRTTIObject.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"

namespace QAN
{

class ObjectFactory;

// One identity a player can take: per game screen, the actors to spawn for
// it, and the actors of every screen not listed.
class PlayerIDInfo : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(PlayerIDInfo, IRTTIObject)

public:
    struct ActorInfo
    {
        QAN_DECLARE_SERIALIZE()

        u32 getGameMode(u32 index) const { return m_gameModes[index]; }

        Path m_file;
        bbool m_isAlwaysActive = 0;
        bbool m_isPlayable = 0;
        vector<u32> m_gameModes;
        bbool m_isDynamicallyLoaded = 0;
        u32 m_mainGameMode = 0xFFFFFFFFu;
    };

    struct GameScreenInfo
    {
        QAN_DECLARE_SERIALIZE()

        const ActorInfo& getActorInfo(u32 index) const { return m_actors[index]; }

        StringID m_gameScreen;
        vector<ActorInfo> m_actors;
    };

    PlayerIDInfo() = default;
    ~PlayerIDInfo() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);
    QAN_DECLARE_CREATION()

    // The entry of that screen, else the default one; never null.
    const GameScreenInfo* getGameScreenInfo(const StringID& gameScreen) const;

    // The factory identities are read with: the one the game interface
    // publishes ("playerIdInfo"), else one that knows only this class.
    static void setFactory(ObjectFactory* factory);
    static ObjectFactory* getFactory();

    String8 m_id;
    vector<GameScreenInfo> m_gameScreens;
    GameScreenInfo m_defaultGameScreenInfo;
};

} // namespace QAN
