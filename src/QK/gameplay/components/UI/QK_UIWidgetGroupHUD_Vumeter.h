#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD.h"
#include "core/Types.h"

namespace QAN
{

// The rating of each sung phrase of the karaoke layer: the karaoke scorer
// grades a phrase, this group plays its label.
class QK_UIWidgetGroupHUD_LyricsScoreFeedback : public QK_UIWidgetGroupHUD
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_LyricsScoreFeedback, QK_UIWidgetGroupHUD)
    QAN_DECLARE_CREATION()

public:
    ~QK_UIWidgetGroupHUD_LyricsScoreFeedback() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;

    // The label of a phrase's rating; null for a bad one or any other value.
    static const char* scoreLabel(s32 level);

    // The last phrase's rating level, 0 before any.
    s32 m_lastScoreLevel = 0;

private:
    void stopFeedbacks();
    void listen(bool on);
    bool m_listening = false;
};

class QK_UIWidgetGroupHUD_LyricsScoreFeedback_Template : public QK_UIWidgetGroupHUD_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_LyricsScoreFeedback_Template, QK_UIWidgetGroupHUD_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupHUD_LyricsScoreFeedback::GetClassCRCStatic(); }
};

// The singer's volume meter, shown only while a microphone is active: the
// voice's loudness (0 to 1) sets how far into its custom-clock tape
// "set_volume.tape" the meter stands.
class QK_UIWidgetGroupHUD_Vumeter : public QK_UIWidgetGroupHUD
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_Vumeter, QK_UIWidgetGroupHUD)
    QAN_DECLARE_CREATION()

public:
    ~QK_UIWidgetGroupHUD_Vumeter() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;
    void Update(f32 dt) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    // The elements' "INIT" hides the meter: a meter shown before its
    // elements were linked shows again.
    void onElementsReady() override;

    // The meter is in its shown state.
    s32 m_micIsActive = 1;
    // The last loudness set on the meter's tape.
    f32 m_volumeShown = 0.0f;

private:
    void show(bool on);
    void playShown();
    void listen(bool on);
    bool m_listening = false;
};

class QK_UIWidgetGroupHUD_Vumeter_Template : public QK_UIWidgetGroupHUD_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_Vumeter_Template, QK_UIWidgetGroupHUD_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupHUD_Vumeter::GetClassCRCStatic(); }
};

} // namespace QAN
