#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverContainer.h"

#include "QK/gameplay/components/UI/QK_UIPage_CVF_Base.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverContainer, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverContainer)

void QK_UIWidgetGroupMenu_CoverContainer::onChildOver(Actor* child)
{
    if (!child || child == m_childOver)
        return;
    if (Actor* previous = m_childOver)
    {
        if (QK_UIWidgetGroupMenu* widget = previous->GetComponent<QK_UIWidgetGroupMenu>())
            widget->returnToEnabled();
        Actor* pageActor = getParentPage();
        if (QK_UIPage_CVF_Base* page = pageActor ? pageActor->GetComponent<QK_UIPage_CVF_Base>() : nullptr)
            page->onButtonCursorOut(previous, 0);
    }
    m_childOver = child;
}

} // namespace QAN
