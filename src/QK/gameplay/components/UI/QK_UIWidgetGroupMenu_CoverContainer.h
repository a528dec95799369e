#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover.h"

namespace QAN
{

// A cover holding child buttons (the main carousel's home covers). The
// children are the group's registered elements, in registration order; they
// take pointers only while the container is highlighted, and the D-pad moves
// up and down among them before the page's own grid.
class QK_UIWidgetGroupMenu_CoverContainer : public QK_UIWidgetGroupMenu_Cover
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverContainer, QK_UIWidgetGroupMenu_Cover)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void setEnable(bool enable) override;
    void onElementsReady() override;
    void changeState(EWidgetStateID id) override;
    void updateBonusMojoState() override;
    // The previous child returns to enabled and is reported out to the
    // carousel page; nothing for null or the child already over.
    virtual void onChildOver(Actor* child);
    // True when the focus moved to the next (previous) child; false without
    // a child over, or on the last (first) one.
    virtual bool DPadGoDown();
    virtual bool DPadGoUp();
    virtual void updateChildrenState();
    // Index of the child over among the children, -1 when absent.
    s32 getChildPosition() const;

    Actor* m_childOver = nullptr;

private:
    bool moveChild(s32 step);
};

class QK_UIWidgetGroupMenu_CoverContainer_Template : public QK_UIWidgetGroupMenu_Cover_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverContainer_Template, QK_UIWidgetGroupMenu_Cover_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_CoverContainer::GetClassCRCStatic(); }
};

} // namespace QAN
