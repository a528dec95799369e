#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

namespace QAN
{

class QK_EventRegistrationReply;
class View;
class QK_UIWidgetGroup;
class QK_UIWidgetGroupMenu_PartyMasterRemote;

// The party master's own screen, drawn on the remote view: four choice
// panels, each showing one coming alternative's preview and title, and a
// timer. Panels and timer announce themselves through their registration
// components ("PartyMaster" with "Position_00" to "Position_03", and
// "PM_Timer"); the screen is ready once all five have.
class QK_GS_PartyMaster_Remote : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_PartyMaster_Remote, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 WIDGET_COUNT = 4;
    static const StringID s_pmWidgetTag;
    static const StringID s_pmTimerTag;

    ~QK_GS_PartyMaster_Remote() override;
    String8 getRelatedPageFriendlyName() const override { return String8("ui_menu_pag_party_master"); }
    void createSceneBatches() override;
    void setupStateChains() override;
    void processEvent(Event* event) override;

    void askForComponentsRegistration();
    void eventRegistrationReplyCB(const QK_EventRegistrationReply* reply);
    void eventUnregistrationCB(const QK_EventRegistrationReply* reply);
    bool isRemoteReady() const;
    // Null until the widget's elements are ready.
    QK_UIWidgetGroupMenu_PartyMasterRemote* getWidgetPartyMaster(u32 index) const;
    QK_UIWidgetGroup* getWidgetTimer() const;

    void timer_Init();
    void timer_Show(bool show);
    void timer_start();

    QK_UIWidgetGroupMenu_PartyMasterRemote* m_wdgGroupMenuPM[WIDGET_COUNT] = {};
    QK_UIWidgetGroup* m_timer = nullptr;
    int m_timerVisible = 0;

private:
    void assignWidgetGroupComponents(QK_UIWidgetGroupMenu_PartyMasterRemote* widget, u32 index);
    void unassignWidgetGroupComponents(QK_UIWidgetGroupMenu_PartyMasterRemote* widget, u32 index);
    // The timer's actor, kept to drop the reference when that actor leaves,
    // whatever widget it carries.
    const Actor* m_timerActor = nullptr;
    // The remote's screen this page is drawn on: a view of type Remote on
    // the remote mask, made with the scenes batch and gone with the screen.
    View* m_remoteView = nullptr;
};

} // namespace QAN
