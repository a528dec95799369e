#pragma once

#include "core/file/Path.h"
#include "core/object/ObjectRef.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/actors/ActorComponent.h"
#include "engine/tapes/ITapeContainerComponent.h"
#include "engine/tapes/TapeActorResolvers.h"

namespace QAN
{

class Tape;
class TapePlayer;

class MasterTape_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MasterTape_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~MasterTape_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override;

    Path m_tapePath;
};

// One tape, loaded with the actor and started by itself on the gameplay
// conductor clock whatever clock its file names. The clock is this
// component's player's alone: the shared tape keeps its own, so other owners
// of the same file play it on theirs.
class MasterTape : public ActorComponent, public ITapeContainerComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MasterTape, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    MasterTape() = default;
    // Gives back what a missed clear left loaded.
    ~MasterTape() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return false; }
    void onActorLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    void onActorClearComponents() override;

    ITapeActorResolver* getTapeActorResolver() override { return &m_resolver; }
    TapePlayer* getTapePlayer(const Tape* tape) override { return tape == m_tape ? m_tapePlayer : nullptr; }
    void getTapes(vector<const Tape*>& out) const override { out.push_back(m_tape); }
    void getTapePlayers(vector<TapePlayer*>& out) const override { out.push_back(m_tapePlayer); }

    FriendlyNameTapeActorResolver m_resolver;
    const Tape* m_tape = nullptr;
    TapePlayer* m_tapePlayer = nullptr;
    ObjectRef m_sceneUID;

private:
    const Path& tapePath() const;
    void release();

    ObjectRef m_ownerRef;
    bool m_registered = false;
};

} // namespace QAN
