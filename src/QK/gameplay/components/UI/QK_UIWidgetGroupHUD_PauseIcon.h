#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD.h"
#include "core/Types.h"
#include "core/container/vector.h"

namespace QAN
{

// The pause symbol of the song HUD: "IN" shows it, "OUT" hides it; every
// activation starts hidden.
class QK_UIWidgetGroupHUD_PauseIcon : public QK_UIWidgetGroupHUD
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_PauseIcon, QK_UIWidgetGroupHUD)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onBecomeActive() override;
    void showPauseIcon(s32 show);

    // The symbol was last asked in (1) or out (0).
    s32 m_shown = 0;
};

class QK_UIWidgetGroupHUD_PauseIcon_Template : public QK_UIWidgetGroupHUD_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_PauseIcon_Template, QK_UIWidgetGroupHUD_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupHUD_PauseIcon::GetClassCRCStatic(); }
};

// A pulse that beats with the music for as long as the HUD group is active:
// its "HUD_Beat" tape runs on the music's beats.
class QK_BeatPulseComponent : public QK_UIWidgetGroupHUD
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_BeatPulseComponent, QK_UIWidgetGroupHUD)
    QAN_DECLARE_CREATION()

public:
    ~QK_BeatPulseComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;

    vector<f32> m_pictoPulse;
    s32 m_lastPulse = 0;
    f32 m_lastPictoPulse = 0.0f;
};

class QK_BeatPulseComponent_Template : public QK_UIWidgetGroupHUD_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_BeatPulseComponent_Template, QK_UIWidgetGroupHUD_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_BeatPulseComponent::GetClassCRCStatic(); }
};

class QK_EventGoldClip_Begin;
class TapeCase_Component;

// The announcement and the burst of a gold move. The timeline tells it when
// a gold block begins; it turns the block's start into an absolute beat of
// the gameplay music, snapped to a half beat, and plays "GOLDASPIRATION" two
// seconds of music before a full gold move and "GOLDEXPLODE" just before
// every gold move, on its actor's tape case.
class QK_GoldMoveComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GoldMoveComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    // Seconds of music before the move.
    static constexpr f32 ASPIRATION_LEAD = 2.0f;
    static constexpr f32 EXPLODE_LEAD = 0.04f;

    ~QK_GoldMoveComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    void Update(f32 dt) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onEvent(Event* event) override;

    // Whole beat below up to a quarter past it, the half beat up to three
    // quarters, else the next whole beat.
    static f32 snapToHalfBeat(f32 beat);
    // The seconds of music of an absolute gameplay beat; negative when no
    // music plays there.
    static f32 beatToSeconds(f32 beat);

    // The labels asked, oldest first, at most 16 (with or without a tape
    // case to play them): the run digest and the checks read them.
    const vector<const char*>& getLabelHistory() const { return m_labelHistory; }

    vector<f32> m_goldAspiList;
    vector<f32> m_goldExplodeList;

private:
    void schedule(const QK_EventGoldClip_Begin& event);
    // Consumes the head of `list` when its time minus `lead` has passed
    // (dropping one whose time cannot be computed); true when it played.
    bool consume(vector<f32>& list, f32 now, f32 lead, const char* label);
    void listen(bool on);
    TapeCase_Component* tapeCase() const;

    void play(const char* label);

    vector<const char*> m_labelHistory;
    bool m_listening = false;
};

class QK_GoldMoveComponent_Template : public QK_UIWidgetGroupHUD_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GoldMoveComponent_Template, QK_UIWidgetGroupHUD_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_GoldMoveComponent::GetClassCRCStatic(); }
};

} // namespace QAN
