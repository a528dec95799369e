#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapData.h"
#include "core/boundingvolume/AABB.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class AnimMeshVertexComponent;
class QK_UIWidgetGroup;
class AnimMeshVertex;

// The online dance floor's world map: one baked-mesh instance per point of
// the day's theme, laid on a flat map bent into a disc, scrolled sideways
// with wrap-around, blinking by activity and, during the happy hour,
// crossed by wave bands. The picto component and the navigation place
// their pictos through the same map-to-scene transform.
class QK_GVX_WorldMapComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GVX_WorldMapComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    enum OffsetIndex
    {
        InternalOffset = 0,
        ExternalOffset = 1,
        OffsetCount = 2,
    };
    // The friendly-name ids of the point animations in the mesh data.
    // The map a floor widget works on: the element flagged "WorldMap" of
    // `widget` once its elements are ready, or without a widget the club's
    // own map; null while there is none yet.
    static QK_GVX_WorldMapComponent* findFor(const QK_UIWidgetGroup* widget);

    static constexpr u32 AnimAppearId = 0x680257DFu;
    static constexpr u32 AnimIdleId = 0x55B04BCAu;
    static constexpr u32 AnimHappyHourId = 0x7D2C40F7u;
    static constexpr u32 AnimWaveId = 0x0A3E2A65u;

    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onEvent(Event* event) override;

    void setAutoScroll(int on);
    int getAutoScroll() const { return m_autoScroll; }
    void setInPause(int inPause);
    f32 getOffset(OffsetIndex i) const;
    f32 getOffset() const { return getOffset(ExternalOffset); }
    void setOffset(OffsetIndex i, f32 value);
    void setOffset(f32 value) { setOffset(ExternalOffset, value); }
    void applyOffsetToCoord(OffsetIndex i, Vec3d& out, const Vec3d& in, int wrap) const;
    void applyOffsetToCoord(Vec3d& out, const Vec3d& in) const { applyOffsetToCoord(ExternalOffset, out, in, 0); }
    void mapCoordToSceneCoord(OffsetIndex i, Vec3d& out, Vec3d& scale, const Vec3d& in, int applyOffset) const;
    void mapCoordToSceneCoord(Vec3d& out, Vec3d& scale, const Vec3d& in) const
    {
        mapCoordToSceneCoord(ExternalOffset, out, scale, in, 1);
    }
    // Bit 0: inside a band at `time`; bit 1: some band's inside state
    // differs between `previousTime` and `time`.
    u32 isInWave(const Vec3d& mapPos, f32 time, f32 previousTime) const;
    // Today's theme from the system adapter's date.
    u32 computeCurrentTheme() const;

    u32 getThemesCount() const;
    const QK_GVX_WorldMapTheme* getCurrentTheme() const;
    f32 getMapRadius() const;
    u32 getCurrentThemeIndex() const { return m_currentTheme; }
    const QK_GVX_WorldMapData* getWorldMapData() const;
    const vector<u32>& getExtraList() const { return m_extraList; }
    // Tests and tools drive the map without an actor's mesh component.
    void setAMVComponent(AnimMeshVertexComponent* amv) { m_AMVComponent = amv; }

    AnimMeshVertexComponent* m_AMVComponent = nullptr;
    int m_onDisplay = 1;
    vector<u32> m_extraList;
    AABB m_aabb;
    f32 m_time = 0.0f;
    bool m_positionsUpdate = false;
    f32 m_scrollOffset[OffsetCount] = {0.0f, 0.0f};
    int m_autoScroll = 1;
    int m_inPause = 0;
    u32 m_currentTheme = 0;

private:
    void resetPoints(const QK_GVX_WorldMapTheme& theme);
    void placePoints(const QK_GVX_WorldMapTheme& theme);
    void animatePoints(const QK_GVX_WorldMapTheme& theme, bool happy, f32 previous, const u32 anims[4]);
    void colourPoints(const QK_GVX_WorldMapTheme& theme, bool happy, f32 dt, f32 previous, u32 waveAnim);
    void copyEdges(const QK_GVX_WorldMapTheme& theme);
    // The spherized place of an already offset point.
    void placeInstance(u32 instance, const Vec3d& offsetPos);
};

class QK_GVX_WorldMapComponent_Template : public ActorComponent_Template, public QK_GVX_WorldMapData
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GVX_WorldMapComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_cookedSize = s_cookedTemplateSize;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_GVX_WorldMapComponent::GetClassCRCStatic(); }
};

} // namespace QAN
