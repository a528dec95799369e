#pragma once

#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class UIComponent_Template;

// State flags of a UI component: one of the four display states, what kind
// of item it is, why it is locked, and how it shows.
enum UIState : u32
{
    UI_STATE_None = 0x0,
    UI_STATE_Hidden = 0x1,
    UI_STATE_Showed = 0x2,
    UI_STATE_Item = 0x4,
    UI_STATE_Menu = 0x8,
    UI_State_SmartItem = 0x10,
    UI_State_ModelItem = 0x20,
    UI_STATE_ListElement = 0x40,
    UI_STATE_LockedByDefault = 0x80,
    UI_STATE_LockedByParent = 0x100,
    UI_STATE_LockedByOnline = 0x200,
    UI_STATE_DownByDefault = 0x400,
    UI_STATE_Hiding = 0x800,
    UI_STATE_Showing = 0x1000,
    UI_STATE_OnlineWaiting = 0x2000,
    UI_STATE_IsMasked = 0x4000,
    UI_STATE_IsSelected = 0x8000,
    UI_STATE_IsValidate = 0x10000,
    UI_STATE_IsBack = 0x20000,
    UI_STATE_IsLocked = 0x40000,
    UI_STATE_IsDown = 0x80000,
    UI_STATE_LockedMask = 0x380,
    UI_STATE_DisplayMask = 0x1803,
    UI_STATE_OnlineMask = 0x2200,
    UI_STATE_CanNotBeValidate = 0x3B0,
    UI_STATE_CanNotBeSelected = 0x2A0,
};

// The screens a UI actor is drawn on: the view mask bits of the main view
// and of the remote's view.
enum UIDisplayMask : u32
{
    UI_DisplayMask_None = 0,
    UI_DisplayMask_Main = 1,
    UI_DisplayMask_Remote = 2,
    UI_DisplayMask_MainAndRemote = 3,
};

enum UITransitionMode : u32
{
    UI_TRANSITION_FarToClose = 0,
    UI_TRANSITION_LeftToRight = 1,
    UI_TRANSITION_Tween = 2,
};

// Base of the generic UI components. A piece of UI is an actor of a 2D scene;
// its UI hierarchy is the actors' bind hierarchy. The actor's first UI
// component (its master) decides every frame whether the actor is shown,
// runs it through hidden, showing, shown and hiding (with a spring, shrink,
// slide or fade transition), picks the screens it is drawn on, adapts a
// placement authored for another resolution, and answers the lookups menus
// are built on. Other UI components of the same actor only keep their data.
class UIComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    UIComponent();
    ~UIComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return false; }
    bool needsDraw2D() const override { return false; }
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad() override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onEvent(Event* event) override;

    // ---- overridable operations of the UI kinds
    virtual void setIsDisplay(int display);
    virtual void setIsMasked(int masked);
    virtual void setText(const String8& text);
    virtual void setArgs(u32 count, ...);
    // Per-frame step while showing; true while the show still runs.
    virtual bool onIsShowing(f32 dt);
    virtual void onShowingEnd();
    virtual void onIsShowed(f32 dt);
    virtual void onHiddingBegin();
    // Per-frame step while hiding; true while the hide still runs.
    virtual bool onIsHidding(f32 dt);

    // ---- state flags
    bool hasUIState(u32 flags) const { return (m_UIState & flags) == flags; }
    bool matchUIState(u32 required, u32 excluded) const
    {
        return (m_UIState & required) == required && (m_UIState & excluded) == 0;
    }
    void setUIState(u32 flags, int set)
    {
        if (set)
            addUIState(flags);
        else
            removeUIState(flags);
    }
    void addUIState(u32 flags) { m_UIState |= flags; }
    void removeUIState(u32 flags) { m_UIState &= ~flags; }
    // The one display state of the four that is set.
    u32 getDisplayState() const { return m_UIState & UI_STATE_DisplayMask; }

    // ---- display
    bool getIsDisplay() const;
    void setUIDisplayMaskDefault(UIDisplayMask mask, int recursive);
    void setUIDisplayMaskActive(UIDisplayMask mask, int recursive);
    UIDisplayMask getUIDisplayMask() const;
    void checkDisplayState(f32 dt);
    void checkComponentState(int force);

    // ---- hierarchy and lookups
    static UIComponent* getUIComponent(ObjectRef ref);
    ObjectRef getParentObject() const;
    UIComponent* getParentComponent() const { return getUIComponent(getParentObject()); }
    template <typename T>
    T* getParentComponent() const;
    const vector<ObjectRef>& getChildObjectsList() const;
    UIComponent* getChildComponent(StringID id) const;
    template <typename T>
    T* getChildComponent(StringID id) const;
    StringID getFriendlyID() const;
    UIComponent* getChildComponentFromPosition(const Vec2d& pos, u32 required, u32 excluded) const;
    UIComponent* getChildComponentToDirection(UIComponent* from, const Vec2d& dir, u32 required, u32 excluded) const;
    UIComponent* cloneChild(UIComponent* model);

    // ---- placement
    Vec2d getAbsolutePosition() const;
    void setAbsolutePosition(const Vec2d& pos, int setInitial);
    void setAbsoluteDepth(int depth);
    int getAbsoluteDepth() const;
    // Kept in reference-resolution units.
    void setBaseScale(const Vec2d& scale);
    Vec2d getBaseScale() const;

    // ---- show and hide transition
    void setIsInTransition(int hiding);
    bool updateTransition(f32 dt);
    bool isTransitionReady() const;

    const UIComponent_Template* getUITemplate() const;

    int m_isMasterComponent = 1;
    int m_wantDisplay = 1;
    Vec2d m_screenSpace;
    Vec2d m_currentScreenSpace;
    u32 m_UIState = UI_STATE_Hidden;
    int m_needReactive = 0;
    UIDisplayMask m_displayMaskDefault = UI_DisplayMask_MainAndRemote;
    UIDisplayMask m_displayMaskActive = UI_DisplayMask_None;
    UITransitionMode m_transitionMode = UI_TRANSITION_FarToClose;
    int m_useTransition = 0;
    int m_isTransitionReady = 0;
    f32 m_transitionTime = 0.0f;
    f32 m_fadeCursor = 1.0f;
    Vec2d m_SpringVelocity = Vec2d(0.0f, 0.0f);
    Vec2d m_SpringLength = Vec2d(1.0f, 1.0f);
    Vec2d m_baseScale = Vec2d(1.0f, 1.0f);

protected:
    // Clears the four display states and sets `state`.
    void setDisplayState(u32 state);
    void updateState(int want, f32 dt);
    // Writes the mask as the view mask of the actor's world-update element.
    void applyViewMask(UIDisplayMask mask);
};

template <typename T>
T* UIComponent::getParentComponent() const
{
    const ActorRef parent(getParentObject());
    const Actor* actor = parent.getActor();
    return actor ? actor->template GetComponent<T>() : nullptr;
}

template <typename T>
T* UIComponent::getChildComponent(StringID id) const
{
    for (ObjectRef ref : getChildObjectsList())
    {
        const Actor* child = ActorRef(ref).getActor();
        if (child && child->getUserFriendlyID() == id)
            if (T* found = child->template GetComponent<T>())
                return found;
    }
    return nullptr;
}

} // namespace QAN
