#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"

namespace QAN
{

class QK_PictoComponent;

// The HUD group that announces the coming moves: for each picto clip event
// of the song timeline it starts that clip's pictogram, which slides towards
// the group's position and reaches it on its move's beat. The group places
// itself by the current song's number of coaches, so that the pictogram lane
// sits over the right coach layout.
class QK_PictoTimeline : public QK_UIWidgetGroupHUD
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_PictoTimeline, QK_UIWidgetGroupHUD)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 LAYOUT_COUNT = 6;
    // The five-coach layout is not in the cooked data.
    static constexpr u32 UNCOOKED_LAYOUT = 4;

    ~QK_PictoTimeline() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    // Listens to the timeline's picto events until onStartDestroy, active
    // or not.
    void onActorLoaded(HotReloadType hotReload) override;
    void onStartDestroy() override;
    void onBecomeInactive() override;
    void onEvent(Event* event) override;

    // Where pictograms arrive: the group's current position.
    Vec3d getStopBound() const;
    // Where they enter: the stop bound plus the layout's starting offset.
    Vec3d getStartBound() const;
    // The layout of a coach count: the count minus one, kept to the cooked
    // layouts (a five-coach song uses the six-coach one); 0 without a song.
    static u32 layoutFor(int nbCoach);
    // The current song's layout, 0 without a song descriptor.
    static u32 currentLayout();

    const vector<QK_PictoComponent*>& getPictoList() const { return m_pictoList; }

    vector<QK_PictoComponent*> m_pictoList;
    Vec3d m_relativeStartingPosition[LAYOUT_COUNT] = {};
    Vec3d m_shiftingPosition[LAYOUT_COUNT] = {};
    int m_pictoTrackOffset = 8;
    Vec2d m_pictoScale = Vec2d(0.0f, 0.0f);

private:
    bool m_listening = false;
};

class QK_PictoTimeline_Template : public QK_UIWidgetGroupHUD_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_PictoTimeline_Template, QK_UIWidgetGroupHUD_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_PictoTimeline::GetClassCRCStatic(); }
};

} // namespace QAN
