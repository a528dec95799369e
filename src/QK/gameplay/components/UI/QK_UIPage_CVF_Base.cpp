#include "QK/gameplay/components/UI/QK_UIPage_CVF_Base.h"

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_CVF_Base, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_CVF_Base)

void QK_UIPage_CVF_Base::onButtonCursorIn(const Actor* button, u32 /*player*/)
{
    for (const Actor* known : m_buttonsOver)
        if (known == button)
            return;
    m_buttonsOver.push_back(button);
}

void QK_UIPage_CVF_Base::onButtonCursorOut(const Actor* button, u32 /*player*/)
{
    for (u32 i = 0; i < m_buttonsOver.size(); ++i)
        if (m_buttonsOver[i] == button)
        {
            m_buttonsOver.erase(m_buttonsOver.begin() + i);
            return;
        }
}

bool QK_UIPage_CVF_Base::checkButtonsOverStillValid()
{
    // The list is walked on a copy: dropping an entry changes it.
    const vector<const Actor*> over = m_buttonsOver;
    for (const Actor* button : over)
    {
        const QK_UIWidgetGroupMenu* widget = button ? button->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
        const QK_UIWidgetState* state = widget ? widget->getCurrentState() : nullptr;
        if (state && (state->m_ID != ST_Focused && state->m_ID != ST_Highlighted && state->m_ID != ST_Selected))
            onButtonCursorOut(button, 0);
    }
    return m_buttonsOver.size() >= 3;
}

} // namespace QAN
