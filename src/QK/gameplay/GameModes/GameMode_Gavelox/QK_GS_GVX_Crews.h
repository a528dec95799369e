#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class QK_UIWidgetGroupMenu_WorldMapNavigation;

// The map of all the floor's players: the club turns to its world-map view
// while it is shown, a tip explains the map until the player knows it, and
// back first returns the selection to the player's own picto. The page's
// buttons choose the way out.
class QK_GS_GVX_Crews : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Crews, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    // The friendly name of the tip widget, known by its string id only.
    static constexpr u32 HELP_TEXT_ID = 0xEEFCD079u;

    QK_GS_GVX_Crews() : QK_GS_GVX_SingleGSS("GVX_WorldMap") {}
    String8 getRelatedPageFriendlyName() const override { return String8("gvx_worldmap_page"); }
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_processInit() override;
    EGSState_ReturnValue gss_process(f32 dt) override;
    EGSState_ReturnValue gss_processTerminate() override;
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;

    // Shows the tip while the player does not know the map; otherwise
    // forgets it.
    void enterTip(bool needed);
    // Back, accepted, with a picto selected.
    void onBack();

    int m_askToJoinSession = 0;
    int m_askToLeaveCrews = 0;
    int m_leavingCrews = 0;
    int m_hideWorldMap = 1;
    int m_backButtonDisplayed = 0;
    f64 m_pictoDelay = 0.0;
    u32 m_counter = 0;
    f64 m_counterTime = 0.0;
    QK_UIWidgetGroupMenu_WorldMapNavigation* m_worldMapComponent = nullptr;
    ActorRef m_helpText;
};

} // namespace QAN
