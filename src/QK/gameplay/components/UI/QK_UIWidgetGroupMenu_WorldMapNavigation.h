#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapNavigationData.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/container/vector.h"
#include "core/math/vec3d.h"

namespace QAN
{

class QK_GVX_PlayerPictoComponent;
class QK_GVX_WorldMapComponent;
class QK_UIWidgetGroup;

// The menu widget through which a player scrolls the dance floor's world map
// and moves from picto to picto: pointer drags become a horizontal map
// offset with inertia, a speed limit and a rubber band at the ends; released,
// the map coasts and snaps so that one picto ends centred, which becomes the
// selected one; left and right step to the neighbouring picto. It writes the
// world map's external offset, which places the pictos.
class QK_UIWidgetGroupMenu_WorldMapNavigation : public QK_UIWidgetGroupMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_WorldMapNavigation, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    // The map kinds whose picto lists bound the scrolling.
    static constexpr u32 WORLDMAP_RECAPSESSION = 1;
    static constexpr u32 WORLDMAP_RECAPWORLD = 2;
    static constexpr u32 WORLDMAP_FRIENDS = 3;
    static constexpr u32 WORLDMAP_PAUSE = 4;
    static constexpr s32 NO_PICTO = -1;

    // What the navigation needs of one listed picto, in list order (by x).
    struct NavigationPicto
    {
        f32 m_x = 0.0f; // map x, before the offset
        int m_readyToInteract = 1;
        int m_isLocal = 0;
        // Its dancer-card video request is done or not needed.
        int m_videoSettled = 1;
    };

    // The cooked tuning, after the menu widget's template fields.
    using Tuning = QK_GVX_WorldMapNavigationTuning;

    void Update(f32 dt) override;
    void onFinalizeLoad() override;
    void receiveInput(unsigned int player, const StringID& action, PadType pad) override;

    // The tuning of the widget's template, or the defaults without one.
    const Tuning& tuning() const;

    // One frame of the motion at `now` (seconds of the system clock), with
    // the map and the pictos bound; `Update` calls it.
    void updateMotion(f32 dt, f64 now);
    void dragAndDropStart(u32 player, bool touch, const Vec3d& position, f64 now);
    void dragAndDropUpdate(u32 player, bool touch, const Vec3d& position);
    void dragAndDropEnd(u32 player, bool touch);
    void selectNextPicto(f32 direction);
    // The recap lists stand the pictos in the ranking's fixed slots rather
    // than along the map: left and right step through the ranking (list
    // order; from no selection, right takes the first and left the last)
    // and nothing moves. The map's motion is left alone on these lists.
    bool isRankingList() const
    {
        return m_worldMapType == WORLDMAP_RECAPSESSION || m_worldMapType == WORLDMAP_RECAPWORLD;
    }
    void stepRanking(f32 direction);
    void blendToSpeed(f32 target, f32 dt);
    bool boundDragAndDrop(f32& min, f32& max) const;

    // The pictos: the one nearest to x among those ready, the neighbour one
    // step away on the direction's side (0 counts as right), x after the
    // map's offset.
    s32 getNearestPlayerPicto(f32 x) const;
    s32 getNextPlayerPicto(s32 from, f32 direction) const;
    f32 pictoOffsetX(s32 index) const;
    // Makes the local picto current (the last one if several); false
    // without one.
    bool setLocalPlayerPictoAsCurrent();
    bool isCurrentPictoLocal() const
    {
        return m_currentPicto != NO_PICTO && m_pictos[u32(m_currentPicto)].m_isLocal != 0;
    }

    // The picto layer and the map widget from the widget's links; the map
    // from that widget's element flagged "WorldMap", or the club's.
    void bindLinks();
    void bindWorldMap();
    // The pictos and the selection as the picto layer has them, before a
    // frame's motion or a step.
    void pullPictos();
    // A selection the motion or a step changed goes to the picto layer.
    void pushCurrentPicto();

    QK_UIWidgetGroup* m_WorldMapWidget = nullptr;
    QK_GVX_WorldMapComponent* m_WorldMapComponent = nullptr;
    QK_GVX_PlayerPictoComponent* m_PlayerPictoComponent = nullptr;
    vector<NavigationPicto> m_pictos;
    // The selection as last read from the picto layer.
    s32 m_pulledPicto = NO_PICTO;
    u32 m_worldMapType = 0;
    s32 m_currentPicto = NO_PICTO;
    // A dancer card is open, and whether one should be, from this frame.
    int m_dancerCardOpen = 0;
    int m_dancerCardWanted = 0;

    int m_drag = 0;
    int m_dragTouchscreen = 0;
    u32 m_dragPlayer = 0;
    f64 m_dragStartTime = 0.0;
    f32 m_dragSourceOffset = 0.0f;
    Vec3d m_dragSourcePos = Vec3d(0.0f, 0.0f, 0.0f);
    Vec3d m_dragTargetPos = Vec3d(0.0f, 0.0f, 0.0f);
    Vec3d m_dragLastPos = Vec3d(0.0f, 0.0f, 0.0f);
    int m_dragHasMoved = 0;
    f32 m_dragLastOffset = 0.0f;
    f64 m_dragLastAccelTime = 0.0;
    f32 m_offsetSpeed = 0.0f;
};

class QK_UIWidgetGroupMenu_WorldMapNavigation_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_WorldMapNavigation_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_WorldMapNavigation::GetClassCRCStatic(); }

    QK_UIWidgetGroupMenu_WorldMapNavigation::Tuning m_tuning;
};

} // namespace QAN
