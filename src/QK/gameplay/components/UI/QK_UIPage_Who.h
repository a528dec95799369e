#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

// The questions of a dancer card's creation or edit: the player's gender
// and age bracket. Only the answers the dancer-card module reads are here
// so far; the questions themselves are still to come.
class QK_UIPage_Who : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Who, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // No answer yet.
    void resetData();

    String8 m_gender;
    String8 m_ageBracket;
};

class QK_UIPage_Who_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Who_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Who::GetClassCRCStatic(); }
};

} // namespace QAN
