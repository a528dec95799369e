#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"

namespace QAN
{

// The on-screen counter of the mojo wallet. The loaded counter registers
// with the module manager, which forwards the menus' requests to it. Shown,
// it starts from the wallet's amount at the last song start and can count
// up one point every quarter second to the wallet's amount, show what was
// gained, play the spending, not-enough and bonus animations and close
// itself a second after counting.
class QK_UIWidgetGroupMenu_Mojo : public QK_UIWidgetGroup
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Mojo, QK_UIWidgetGroup)
    QAN_DECLARE_CREATION()

public:
    enum eMojoAnim : s32
    {
        MojoAnim_GainOn = 0,
        MojoAnim_GainOff = 1,
        MojoAnim_Lose = 2,
        MojoAnim_NotEnough = 3,
        MojoAnim_Bonus = 4,
        MojoAnim_Count = 5,
    };

    static const char* const MOJO_LABEL_TXT_FLAG;
    static const char* const MOJO_LABEL_BONUS_FLAG;
    // Seconds between two counted points, and before closing by itself.
    static constexpr f32 s_countStep = 0.25f;
    static constexpr f32 s_autoCloseWait = 1.0f;

    QK_UIWidgetGroupMenu_Mojo() = default;
    ~QK_UIWidgetGroupMenu_Mojo() override = default;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;

    // The UI tape label an animation plays; empty for other values.
    static const char* getAnimLabel(eMojoAnim anim);

    // Showing while hidden starts from the wallet's amount at the last song
    // start; hiding asks for the close, done once the raise and bonus
    // animations ended. Other combinations do nothing.
    virtual void show(int show, int autoClose);
    // The shown amount becomes the wallet's, the gain over the shown amount
    // going to the bonus label.
    virtual void setCurrentMojoAmount();
    // Counting up to the wallet's amount starts.
    virtual void increaseMojoValue();
    // The spending animation, then the new amount at once.
    virtual void decreaseMojoValue();
    virtual void playMojoAnim(eMojoAnim anim);
    virtual bool animIsPlaying(eMojoAnim anim) const;
    // The shown amount is the wallet's.
    virtual bool isMojoOver() const;

    void setInitialMojoAmount();
    void addOneMojo();
    void stopDisplay();

    int m_startAnim = 0;
    f32 m_timerAnim = 0.0f;
    f32 m_timerWait = 0.0f;
    int m_currentMojoAmount = 0;
    int m_stopDisplay = 0;
    int m_autoClose = 0;
    int m_displayed = 0;
};

class QK_UIWidgetGroupMenu_Mojo_Template : public QK_UIWidgetGroup_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Mojo_Template, QK_UIWidgetGroup_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_Mojo::GetClassCRCStatic(); }
};

} // namespace QAN
