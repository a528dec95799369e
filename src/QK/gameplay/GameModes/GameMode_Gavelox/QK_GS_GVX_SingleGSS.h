#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

namespace QAN
{

class Actor;
class ActorRef;
class QK_UIWidgetGroup;

// The common base of the dance floor's page screens: one fixed set of
// chains for all of them, each with a state that hands the work to one hook
// of the screen. A screen overrides only the hooks it needs; scene loading,
// waiting for the page's elements, entering and leaving the page and moving
// the screen on are the stock states placed around the hooks.
class QK_GS_GVX_SingleGSS : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_SingleGSS, QK_GS_Page)

public:
    // The name is not copied: screens pass string literals.
    explicit QK_GS_GVX_SingleGSS(const char* sceneName, int delaySceneLoading = 0)
        : m_sceneName(sceneName), m_delaySceneLoading(delaySceneLoading)
    {
    }

    void setupStateChains() override;
    // Only while the screen is active, whatever the page allows.
    bool canReceiveInput() const override;

    // Prepare: every frame until it stops running.
    virtual EGSState_ReturnValue gss_prepare() { return EGSState_ReturnSuccess; }
    virtual EGSState_ReturnValue gss_beforeEnter(f32 /*dt*/) { return EGSState_ReturnSuccess; }
    virtual EGSState_ReturnValue gss_processInit() { return EGSState_ReturnSuccess; }
    // The main loop: the screen stays in it until the flow moves it on, or
    // until this answers success.
    virtual EGSState_ReturnValue gss_process(f32 /*dt*/) { return EGSState_ReturnRunning; }
    virtual EGSState_ReturnValue gss_processTerminate() { return EGSState_ReturnSuccess; }
    virtual EGSState_ReturnValue gss_beforeLeave(f32 /*dt*/) { return EGSState_ReturnSuccess; }
    virtual EGSState_ReturnValue gss_afterLeave(f32 /*dt*/) { return EGSState_ReturnSuccess; }
    virtual EGSState_ReturnValue gss_unprepare() { return EGSState_ReturnSuccess; }
    // Any of the hook states whose chain is stopped.
    virtual EGSState_ReturnValue gss_cancel() { return EGSState_ReturnSuccess; }

    // The actor bound to the screen's page under that name (alone or
    // before the "@" of a spawned copy), or null.
    Actor* findPageChild(const char* name) const { return findPageChild(getRelatedPage(), name); }
    static Actor* findPageChild(const Actor* page, const char* name);
    // The widget group of a referenced actor, or null.
    static QK_UIWidgetGroup* widgetOf(const ActorRef& ref);

    const char* m_sceneName;
    int m_delaySceneLoading;
};

// The forwarding states, each calling its hook on the screen of its chain.
class QK_GSS_GVX_SingleGSS_Base : public QK_GSState
{
public:
    EGSState_ReturnValue cancel() override;

protected:
    QK_GS_GVX_SingleGSS* screen() const;
};

#define QK_DECLARE_GVX_SINGLE_STATE(ClassName)                                     \
    class ClassName : public QK_GSS_GVX_SingleGSS_Base                             \
    {                                                                              \
    public:                                                                        \
        String8 getName() const override { return String8(#ClassName); }          \
        EGSState_ReturnValue process(f32 dt) override;                             \
    };
QK_DECLARE_GVX_SINGLE_STATE(QK_GSS_GVX_SingleGSS_prepare)
QK_DECLARE_GVX_SINGLE_STATE(QK_GSS_GVX_SingleGSS_beforeEnter)
QK_DECLARE_GVX_SINGLE_STATE(QK_GSS_GVX_SingleGSS_beforeLeave)
QK_DECLARE_GVX_SINGLE_STATE(QK_GSS_GVX_SingleGSS_afterLeave)
QK_DECLARE_GVX_SINGLE_STATE(QK_GSS_GVX_SingleGSS_unprepare)
#undef QK_DECLARE_GVX_SINGLE_STATE

class QK_GSS_GVX_SingleGSS_process : public QK_GSS_GVX_SingleGSS_Base
{
public:
    String8 getName() const override { return String8("QK_GSS_GVX_SingleGSS_process"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
};

} // namespace QAN
