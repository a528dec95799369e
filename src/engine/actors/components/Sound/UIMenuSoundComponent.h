#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class SoundComponent;

// The sound of one menu action on one selection: a name among the sibling
// sound component's sounds.
struct UIMenuActionSound
{
    QAN_DECLARE_SERIALIZE()

    StringID m_action;
    StringID m_selection;
    StringID m_sound;
};

// A menu page's action sounds.
struct UIMenuPageSoundConfig
{
    QAN_DECLARE_SERIALIZE()

    StringID m_menuPageId;
    vector<UIMenuActionSound> m_actionSoundList;

    // The first entry of that action and selection, or null.
    const UIMenuActionSound* findActionSound(const StringID& action, const StringID& selection) const;
};

// Sits beside a menu actor's sound component and keeps the per-page tables
// that say which of its sounds goes with which menu action. The menu widgets
// play those sounds by name; this component only offers the tables.
class UIMenuSoundComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIMenuSoundComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    UIMenuSoundComponent() = default;
    ~UIMenuSoundComponent() override = default;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    void onActorLoaded(HotReloadType hotReload) override;

    // The page's table from the template, or null.
    const UIMenuPageSoundConfig* findPageConfig(const StringID& page) const;
    // The sound name of an action on a page's selection; invalid when the
    // tables have none.
    StringID getActionSound(const StringID& page, const StringID& action, const StringID& selection) const;

    SoundComponent* m_soundComponent = nullptr;
    bool m_registeredToUIManager = false;
};

class UIMenuSoundComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIMenuSoundComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    UIMenuSoundComponent_Template() = default;
    ~UIMenuSoundComponent_Template() override = default;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return UIMenuSoundComponent::GetClassCRCStatic(); }

    vector<UIMenuPageSoundConfig> m_pageConfigList;
};

} // namespace QAN
