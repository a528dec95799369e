#pragma once

#include "core/container/vector.h"
#include "engine/actors/ActorRef.h"
#include "gameplay/Components/UI/UIItemBasic.h"
#include "gameplay/Tools/ActorSpawner.h"

namespace QAN
{

class UIControllerComponent_Template;

// A picture of a controller (the item's bone animation) with a label beside
// each of its buttons: one text actor per button action of the template,
// spawned while the item is active and kept on its bone every frame, a unit
// in front of the picture.
class UIControllerComponent : public UIItemBasic
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIControllerComponent, UIItemBasic)
    QAN_DECLARE_CREATION()

public:
    struct SpawnedText
    {
        ActorRef m_actRef;
        // Not yet placed since it was spawned.
        int m_isLoading = 0;
    };

    UIControllerComponent() = default;
    ~UIControllerComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    bool onValidate(int validate, int controllerId) override;

    void SpawnTextActors();
    void DespawnTextActors();
    void UpdateButtonTextPos();

    const UIControllerComponent_Template* getControllerTemplate() const;

    ActorSpawner m_textSpawner;
    vector<SpawnedText> m_spawns;
};

} // namespace QAN
