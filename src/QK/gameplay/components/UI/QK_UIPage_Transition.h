#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

// The page the module manager's transition screen shows between two menus:
// once its "ENTER_FORWARD" transition has played, the page covers the
// screen and tells the module manager so, which lets the requester go on.
// Until pages play tapes that transition has no length: the page covers the
// screen in the first frame it is shown (its scenes are shown as soon as a
// zero-length enter starts, while a longer one would wait to be started by a
// page update that only runs once they are shown).
class QK_UIPage_Transition : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Transition, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    // How long the page takes to cover the screen.
    static constexpr f32 COVER_SECONDS = 0.0f;

    QK_UIPage_Transition();

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEnterBegin() override;
    // The end of the enter transition reports the transition over; any other
    // stop only goes to the screen.
    void onStop(const void* player) override;
};

class QK_UIPage_Transition_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Transition_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Transition::GetClassCRCStatic(); }
};

} // namespace QAN
