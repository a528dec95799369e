#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/AdaptersInterfaces/InputTypes.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class Actor;
class Event;
class QK_GS_Page;
class QK_UIWidgetGroupMenu;
class Vec3d;

// How far a page takes the input from the others: the highest level among
// the active pages takes it alone.
enum EPageInputLevel : u32
{
    PageInputLevel_Default = 0,
    PageInputLevel_Pause = 1,
    PageInputLevel_Keyboard = 2,
    PageInputLevel_Popup = 3,
};

// The component that makes an actor a menu page: it registers with the
// screen that hosts it, plays its enter and exit transitions, says when it
// is ready and takes the players' menu input. This form carries the
// transitions as timed spans; widgets, tapes and focus come with the pages
// that need them.
class QK_UIPage : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    enum ETransition : u32
    {
        Transition_Enter = 0,
        Transition_Exit = 1,
        Transition_Max = 2,
    };
    enum EFlowConfig : u32
    {
        FlowConfig_Forward = 0,
        FlowConfig_Backward = 1,
    };

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // The page tells its screen it is here ("PageRegister") once loaded, so
    // the screen finds it before it shows the page's scenes, and that it
    // goes ("PageUnregister") when destroyed, through the module manager.
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    // A playing transition advances; at its end the page hears `onStop`.
    void Update(f32 dt) override;
    void onEvent(Event* /*event*/) override {}

    void setGSPage(QK_GS_Page* screen) { m_gsPage = screen; }
    QK_GS_Page* getGSPage() const { return m_gsPage; }

    // A transition of `duration` seconds (negative: the page has none).
    void setTransition(ETransition transition, f32 duration);
    bool hasTransition(ETransition transition) const;
    f32 getTransitionDuration(ETransition transition) const;
    f32 getTransitionPlaybackTime(ETransition transition) const;
    // The identity the page's stop notice carries for that transition.
    const void* getTransitionPlayer(ETransition transition) const;
    // Starts the transition (Transition_Max plays none); the label names
    // the tape of a page that has tapes.
    void playPageAnim(const StringID& label, ETransition transition, int flag);

    virtual void onEnterBegin() { playPageAnim(StringID(), Transition_Enter, 0); }
    virtual void onEnterEnd() {}
    virtual void onExitBegin() { playPageAnim(StringID(), Transition_Exit, 0); }
    virtual void onExitEnd() {}
    virtual void onPauseSwitch(int /*paused*/) {}
    // A transition of the page ended: "PageAnimationStopped" goes to the
    // screen with the transition's player.
    virtual void onStop(const void* player);
    virtual bool isReady() const { return m_ready; }
    // Ready once its elements are; this page has none of its own.
    virtual bool checkIsReady(int /*onlyRegistered*/)
    {
        m_ready = true;
        return m_ready;
    }
    virtual void activateBackButton(int on) { m_backButtonActive = on; }

    EPageInputLevel getInputLevel() const { return m_inputLevel; }
    void setInputLevel(EPageInputLevel level) { m_inputLevel = level; }
    virtual void dispatchInput(QK_PlayerId player, const StringID& action, PadType padType);
    virtual void dispatchCursorPosition(u32 /*player*/, const Vec3d& /*position*/) {}
    virtual void onConnectPlayer(QK_PlayerId /*player*/, int /*connected*/) {}

    // The menu widgets that found this page above them.
    virtual void registerWidget(QK_UIWidgetGroupMenu* widget);
    virtual void unregisterWidget(QK_UIWidgetGroupMenu* widget);
    const vector<QK_UIWidgetGroupMenu*>& getWidgets() const { return m_widgets; }
    // A player validated the widget.
    virtual void OnButtonClick(const Actor* /*button*/, u32 /*player*/) {}
    // A widget gained its first player's pointer or D-pad focus; it lost
    // the last one.
    virtual void onButtonCursorIn(const Actor* /*button*/, u32 /*player*/) {}
    virtual void onButtonCursorOut(const Actor* /*button*/, u32 /*player*/) {}

    EPageInputLevel m_inputLevel = PageInputLevel_Default;
    EFlowConfig m_flowConfig = FlowConfig_Forward;
    int m_blockInputs = 0;
    int m_backButtonActive = 0;

private:
    void sendUIEvent(const StringID& tag, const void* player);

    QK_GS_Page* m_gsPage = nullptr;
    vector<QK_UIWidgetGroupMenu*> m_widgets;
    bool m_ready = false;
    f32 m_transitionDuration[Transition_Max] = {-1.0f, -1.0f};
    f32 m_transitionTime[Transition_Max] = {};
    bool m_transitionPlaying[Transition_Max] = {};
};

class QK_UIPage_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage::GetClassCRCStatic(); }
};

} // namespace QAN
