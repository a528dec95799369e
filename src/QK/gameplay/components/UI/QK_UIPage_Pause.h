#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

// The pause menu's page: it takes the input from the song's pages and
// enters with the fitness look during a workout song. Its buttons and their
// choices are the page data's; the pause screen reads them.
class QK_UIPage_Pause : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Pause, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    QK_UIPage_Pause();

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEnterBegin() override;

    // The enter animation for the current gameplay module.
    static String8 getEnterAnimation();
};

class QK_UIPage_Pause_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Pause_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Pause::GetClassCRCStatic(); }
};

} // namespace QAN
