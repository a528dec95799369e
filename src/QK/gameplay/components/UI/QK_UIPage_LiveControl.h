#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

// The remote's live-control page. The game's pause stays off while the page
// animates in or out (every request to disable it is balanced by one to
// enable it), and its dance-clip button follows whether a clip may be
// recorded.
class QK_UIPage_LiveControl : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_LiveControl, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;
    void onEnterBegin() override;
    void onEnterEnd() override;
    void onExitBegin() override;
    void onExitEnd() override;

    // Every "goAutodance" button of the page; a highlighted one first goes
    // back to its enabled look so it is not left lit while disabled.
    void setAutodanceButtonEnable(int enable);
    int getAutodanceButtonEnable() const { return m_autodanceButtonEnable; }

private:
    int m_autodanceButtonEnable = 1;
};

class QK_UIPage_LiveControl_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_LiveControl_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_LiveControl::GetClassCRCStatic(); }
};

} // namespace QAN
