#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

// The title page: it only picks its entry animation, the online-account
// title having its own look.
class QK_UIPage_Start : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Start, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEnterBegin() override;

    // The enter animation for the title the game manager asks for.
    static String8 getEnterAnimation();
};

class QK_UIPage_Start_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Start_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Start::GetClassCRCStatic(); }
};

} // namespace QAN
