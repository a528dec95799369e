#pragma once

#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// A song's description on its actor: registers the song with the song
// database once the actor is loaded (and hands itself to the map's scene
// configuration), and unregisters it when the actor goes.
class QK_SongDescComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_SongDescComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;

    const QK_SongDescTemplate* getTemplate() const
    {
        return static_cast<const QK_SongDescTemplate*>(ActorComponent::getTemplate());
    }
    void registerToDatabase();
    void unregisterFromDatabase();
    bool isRegistered() const { return m_registered != 0; }

    int m_registered = 0;
};

} // namespace QAN
