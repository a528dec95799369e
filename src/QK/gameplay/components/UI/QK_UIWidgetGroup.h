#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/object/ObjectRef.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/Bind.h"
#include "engine/display/View.h"
#include "core/strings/LocalisationId.h"

namespace QAN
{

class Actor;
class ArchiveMemory;
class TapeCase_Component;
class UITextBox;
struct SpawnActorInfo;

// The game-mode context in which the HUD manager shows a HUD group.
enum EGroupContextType : s32
{
    UIWIDGETGROUP_TYPE_NONE = -1,
    UIWIDGETGROUP_TYPE_CLASSIC = 0,
    UIWIDGETGROUP_TYPE_BATTLE = 1,
    UIWIDGETGROUP_TYPE_SWEAT = 2,
    UIWIDGETGROUP_TYPE_PARTYMASTER = 3,
    UIWIDGETGROUP_TYPE_MUSICMOTION = 4,
    UIWIDGETGROUP_TYPE_GVX = 5,
};

// One element of a widget: the actor file spawned for it, the flag the game
// addresses it by and what it binds to.
struct QK_UIWidgetElementDesc
{
    QAN_DECLARE_SERIALIZE()
    static const char* getObjName() { return "QK_UIWidgetElementDesc"; }

    Path m_elementPath;
    // Empty: the path's base name without extension.
    String8 m_elementName;
    String8 m_flag;
    // -1 binds to the group actor, k to the k-th spawned element.
    s32 m_parentIndex = -1;
    Bind::PropInherit m_bindMode = Bind::PropInherit_UseChild;
};

// One element spawned from a description, waiting to be linked.
struct QK_UIWidgetElementSpawnInfo
{
    Actor* m_UIElementActor = nullptr;
    // The actor's handle: a refused asynchronous spawn is deleted.
    ObjectRef m_ref;
    String8 m_flag;
    s32 m_parentIndex = -1;
    Bind::PropInherit m_bindMode = Bind::PropInherit_UseChild;
};

// An element the game can address by its flag; equal when the actors are.
struct QK_UIElementRegistered
{
    Actor* m_element = nullptr;
    ObjectRef m_ref;
    String8 m_elementFlag;
    bool operator==(const QK_UIElementRegistered& other) const { return m_element == other.m_element; }
};

// A widget assembled from element actors: at load one actor is spawned per
// description, off screen; once all are loaded each is bound to the group
// actor or to an earlier element, given the group's text, and the group
// plays its "INIT" tape. From then on the game reaches the elements by flag:
// texts, text boxes and the group's UI tape labels.
class QK_UIWidgetGroup : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroup, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    static const Vec3d QK_UI_farAway;
    // Descriptions beyond this count are refused at load: no widget comes
    // near it, and a hostile count must not spawn without end.
    static constexpr u32 s_maxElements = 256;

    QK_UIWidgetGroup();
    ~QK_UIWidgetGroup() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    void Update(f32 dt) override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    void onBecomeActive() override;
    void onEvent(Event* /*event*/) override {}

    virtual void linkElement(const QK_UIWidgetElementSpawnInfo& record);
    virtual void playUITapeLabel(const String8& label, bool onBrick);
    virtual void stopUITapeLabel(const String8& label);
    virtual bool isPlayingUITapeLabel(const String8& label) const;
    virtual void setEnable(bool enable) { m_enabled = enable; }
    virtual void setAbsolutePosition(const Vec2d& pos, bool setInitial);
    virtual void onPostUpdate() {}
    virtual bool checkElementsToLink() { return !m_spawnedElements.empty(); }
    // The prepared archive of the cover widget factory, or null.
    virtual ArchiveMemory* getElementArchive(const Path& path);
    // False for a description that spawns nothing.
    virtual bool setupElement(SpawnActorInfo& info, const QK_UIWidgetElementDesc& desc);
    virtual void onElementsReady();
    virtual void setActorResolver();

    bool areElementsReady() const { return m_allElementsReady; }
    // With `forceLoad`, an element not ready and not loading asynchronously
    // has its resources requested here.
    bool checkElementsReady(bool forceLoad);
    bool areElementsLoaded() const;
    // Null past the end.
    const QK_UIWidgetElementDesc* getElementDesc(u32 index) const;

    // ---- elements by flag (first match in registration order)
    Actor* getElementByFlag(const String8& flag) const;
    void getElementsByFlag(const String8& flag, vector<Actor*>& out) const;
    UITextBox* GetUITextBox(const String8& flag) const;
    void GetUITextBoxes(const String8& flag, vector<UITextBox*>& out) const;
    void updateLabel(const String8& flag, const String8& text);
    void updateLabel(const String8& flag, const int& value);
    void clearLabel(const String8& flag);
    void updateLocalisedLabel(const String8& flag, const LocalisationId& id);
    void updateLocalisedLabel(const String8& flag, const LocalisationId& id, const String8& name, const String8& value);
    void updateLocalisedLabel(const String8& flag, const LocalisationId& id, const String8& name, const int& value);
    void updateLocalisedLabelVariable(const String8& flag, const String8& name, const String8& value);

    // ---- view and position
    void showWidget(View::MaskIds mask);
    void propagateParentDisplayView();
    Vec2d getAbsolutePosition() const;

    bool isEnabled() const { return m_enabled; }
    TapeCase_Component* getTapeCase() const { return m_tapeCase; }
    // The UI tape labels asked of the group, oldest first, at most
    // LABEL_HISTORY of them (with or without a tape case to play them); the
    // run digest and the checks of the menus read them.
    static constexpr u32 LABEL_HISTORY = 16;
    const vector<String8>& getLabelHistory() const { return m_labelHistory; }
    void clearLabelHistory() { m_labelHistory.clear(); }

    // The friendly name of an element: its name (or the path's base name
    // without extension), "@", the group's user-friendly id in decimal.
    static String8 elementFriendlyName(const QK_UIWidgetElementDesc& desc, u32 groupId);

    vector<QK_UIElementRegistered> m_registeredElements;
    vector<QK_UIWidgetElementSpawnInfo> m_spawnedElements;
    TapeCase_Component* m_tapeCase = nullptr;
    String8 m_text;
    LocalisationId m_locId;
    vector<QK_UIWidgetElementDesc> m_elementsList;
    bool m_enabled = true;
    bool m_allElementsReady = false;

private:
    void registerElement(Actor* actor, const String8& flag);
    void noteLabel(const String8& label);

    vector<String8> m_labelHistory;
};

class QK_UIWidgetGroup_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroup_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroup::GetClassCRCStatic(); }

    EGroupContextType m_modeType = UIWIDGETGROUP_TYPE_NONE;
};

} // namespace QAN
