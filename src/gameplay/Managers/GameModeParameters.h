#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"

namespace QAN
{

class CSerializerObject;
class ObjectFactory;

// The settings a scene brings for one game mode; game modes derive their
// own, created by class CRC through the "gameModeParameters" factory.
class GameModeParameters : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(GameModeParameters, IRTTIObject)
    QAN_DECLARE_CREATION()

public:
    GameModeParameters() = default;
    ~GameModeParameters() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // The base writes no field of its own.
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);

    // The factory scene configs read parameters with: the game interface's
    // once published, else one that knows only this class.
    static void setFactory(ObjectFactory* factory);
    static ObjectFactory* getFactory();

    u32 m_gameMode = 0xFFFFFFFFu;
};

} // namespace QAN
