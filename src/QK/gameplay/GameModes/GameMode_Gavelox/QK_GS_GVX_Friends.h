#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"

namespace QAN
{

class QK_UIWidgetGroupMenu_WorldMapNavigation;

// The map of the player's friends: the club turns to its friends view while
// it is shown; the page's buttons choose the way out.
class QK_GS_GVX_Friends : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Friends, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    QK_GS_GVX_Friends() : QK_GS_GVX_SingleGSS("GVX_Friends") {}
    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_Friends"); }
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_processInit() override;
    EGSState_ReturnValue gss_process(f32 dt) override;
    EGSState_ReturnValue gss_processTerminate() override;
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;

    int m_askToDance = 0;
    int m_askToLeaveFriends = 0;
    int m_leavingFriends = 0;
    int m_hideWorldMap = 1;
    int m_backButtonDisplayed = 0;
    int m_popupDisplayed = 0;
    QK_UIWidgetGroupMenu_WorldMapNavigation* m_worldMapComponent = nullptr;
};

// The page's navigation widget, or null.
QK_UIWidgetGroupMenu_WorldMapNavigation* findWorldMapNavigation(const Actor* page);

} // namespace QAN
