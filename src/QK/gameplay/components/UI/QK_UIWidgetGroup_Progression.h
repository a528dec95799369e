#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/container/set.h"

namespace QAN
{

// The results page's widget of the player's overall progression: stars
// owned, songs played, songs and avatars unlocked, each over its total. It
// hears the progression announcements on the module manager, queues their
// kinds (each once) and shows them one per animation, stars first, between
// "ENABLE" and "DISABLE"; each kind's count is written just before its
// label plays.
class QK_UIWidgetGroup_Progression : public QK_UIWidgetGroup
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroup_Progression, QK_UIWidgetGroup)
    QAN_DECLARE_CREATION()

public:
    QK_UIWidgetGroup_Progression() = default;
    ~QK_UIWidgetGroup_Progression() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onEvent(Event* event) override;
    void onElementsReady() override;

    // The eight count texts from the statistics' progression, computed first
    // when it never was.
    void initializeTextbox();
    // A missing element or text box is skipped.
    void setTextboxTxt(const String8& flag, const String8& text);
    // No tape case, or none of its tapes plays.
    bool allAnimStopped() const;
    bool noMoreProgression() const { return m_newProgression.empty(); }
    bool isShown() const { return m_isEnabled != 0; }

    int m_isEnabled = 0;
    set<u32> m_newProgression;

private:
    // One step of the display, once the elements are ready and no tape plays.
    void showNext();
};

class QK_UIWidgetGroup_Progression_Template : public QK_UIWidgetGroup_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroup_Progression_Template, QK_UIWidgetGroup_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroup_Progression::GetClassCRCStatic(); }
};

} // namespace QAN
