#pragma once

#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseTemplate.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// Gives the catalogue scene's configuration its path patterns when the
// actor holding them is loaded.
class QK_SongDatabaseComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_SongDatabaseComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onActorLoaded(HotReloadType hotReload) override;
    // The configuration forgets this component, so nothing reads it gone.
    void onStartDestroy() override;

    const QK_SongDatabaseTemplate* getTemplate() const
    {
        return static_cast<const QK_SongDatabaseTemplate*>(ActorComponent::getTemplate());
    }
};

} // namespace QAN
