#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/actors/ActorComponent.h"
#include "engine/blendTree/InputCriterias.h"
#include "engine/blendTree/MusicTree/MusicTree_Template.h"
#include "engine/sound/music/MusicPart_Template.h"

namespace QAN
{

class MusicDescriptor;
class MusicComponent_Template;

// Puts an actor's interactive music into the sound system: at the end of
// its load it makes sure the music manager holds a descriptor built from its
// template's tree for that tree's metronome. The descriptor is the sound
// system's, not the component's: it stays registered when the component
// goes and is replaced when another tree takes the metronome.
class MusicComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return false; }
    bool needsDraw2D() const override { return false; }
    // Music keeps playing when its actor leaves the screen.
    void onSceneActive() override;
    void onSceneInactive() override;
    // A data-changed reload throws the descriptor away so the next final
    // load builds it from the new data.
    void onActorLoaded(HotReloadType hotReload) override;
    // Replaces a descriptor built from another tree; keeps one built from
    // this component's own.
    void onFinalizeLoad() override;
    // Builds the marker map once, for the component that made the descriptor.
    void onResourceLoaded() override;
    void validate(int& isValid) override { isValid = 1; }

    // 1 while the component made the descriptor and its markers are still to be built.
    int m_initializeMusicDescriptor = 0;

private:
    const MusicComponent_Template* getMusicTemplate() const;
    // The registered descriptor of this component's metronome, or null.
    MusicDescriptor* findDescriptor() const;
    static void dropDescriptor(MusicDescriptor* descriptor);
};

class MusicComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // The part set, the tree, then the inputs.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void setLoadedInPlace() override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return MusicComponent::GetClassCRCStatic(); }
    // The tree links its transitions to its nodes by name; a name without a
    // node makes the template unusable.
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    vector<InputDesc> m_inputList;
    MusicPartSet_Template m_musicPartSet;
    MusicTree_Template m_musicTree;
};

} // namespace QAN
