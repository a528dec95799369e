#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"

namespace QAN
{

// A cover holding child buttons (the main menu's home buttons). This form
// keeps which child has the focus; the cover's own look and D-pad moves come
// with the covers.
class QK_UIWidgetGroupMenu_CoverContainer : public QK_UIWidgetGroupMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverContainer, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // The previous child returns to enabled and is reported out to the
    // carousel page; nothing for null or the child already over.
    virtual void onChildOver(Actor* child);

    Actor* m_childOver = nullptr;
};

} // namespace QAN
