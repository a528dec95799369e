/*
 * Gives a menu item its visible reactions to being selected, locked and pressed. Each of those
 * overrides first calls the UIItem operation and stops if the flag did not change, so a look is
 * applied once per change. The components it drives are looked up in onActorLoaded, which must run
 * before onFinalizeLoad uses them. Text box, animation and render box are each optional, and a
 * missing one just drops its part of the look.
 */
#include "gameplay/Components/UI/UIItemBasic.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/animLightComponent.h"
#include "gameplay/Components/UI/RenderBoxComponent.h"
#include "gameplay/Components/UI/UIItemBasic_Template.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <cmath>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UIItemBasic)
QAN_IMPLEMENT_CREATION(UIItemBasic, mId_Serialization)

UIItemBasic::UIItemBasic() = default;

UIItemBasic::~UIItemBasic() = default;

void UIItemBasic::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIComponent);
    QAN_SERIALIZE_MEMBER(m_selectTextStyle);
}

const UIItemBasic_Template* UIItemBasic::getItemTemplate() const
{
    return DynamicCast<UIItemBasic_Template>(m_template);
}

UITextBox* UIItemBasic::getTextBox() const
{
    return m_actor ? m_actor->GetComponent<UITextBox>() : nullptr;
}

void UIItemBasic::onActorLoaded(HotReloadType hotReload)
{
    UIComponent::onActorLoaded(hotReload);
    m_animComponent = m_actor ? m_actor->GetComponent<AnimLightComponent>() : nullptr;
    m_boxComponent = m_actor ? m_actor->GetComponent<RenderBoxComponent>() : nullptr;
}

void UIItemBasic::onFinalizeLoad()
{
    UIComponent::onFinalizeLoad();
    // Kept aside because onDown zeroes the box's own offset while the item is pressed; it has to
    // be copied before the loop below can reach onDown.
    if (m_boxComponent)
        m_shadowOffset = m_boxComponent->m_shadowOffset;
    // Each look is applied once from the flags read: the flag is turned over
    // so that its operation sees a change and sets it back with its look.
    const u32 looks[3] = {UI_STATE_IsSelected, UI_STATE_IsDown, UI_STATE_IsLocked};
    for (u32 flag : looks)
    {
        const int was = hasUIState(flag) ? 1 : 0;
        setUIState(flag, !was);
        if (flag == UI_STATE_IsSelected)
            onSelected(was);
        else if (flag == UI_STATE_IsDown)
            onDown(was);
        else
            onLocked(was);
    }
}

void UIItemBasic::setColorFactor(const Color& color)
{
    if (m_animComponent)
        m_animComponent->m_primitiveParam.m_colorFactor = color;
}

void UIItemBasic::setAnim(StringID anim)
{
    if (!m_animComponent || !anim.isValid())
        return;
    m_animComponent->resetSubAnimsToPlay();
    m_animComponent->addSubAnimToPlay(anim, 1.0f, 0);
    m_animComponent->commitSubAnimsToPlay();
}

bool UIItemBasic::onSelected(int selected)
{
    if (!UIItem::onSelected(selected))
        return false;
    const UIItemBasic_Template* t = getItemTemplate();
    if (UITextBox* box = getTextBox())
        box->setStyle(selected ? m_selectTextStyle : 0xFFFFFFFFu);
    // Cursor 0 puts the actor at its base scale, both when a selection starts and when it ends,
    // after which Update no longer advances the pulse.
    setBlinkCursor(0.0f);
    if (m_animComponent && t)
    {
        setAnim(selected ? t->m_animSelected : t->m_animUnselected);
        setColorFactor(selected ? t->m_colorFactorSelected : t->m_colorFactorUnselected);
    }
    return true;
}

bool UIItemBasic::onLocked(int locked)
{
    if (!UIItem::onLocked(locked))
        return false;
    if (UITextBox* box = getTextBox())
        box->setAlpha(locked ? 0.3f : 1.0f);
    return true;
}

bool UIItemBasic::onDown(int down)
{
    if (!UIItem::onDown(down))
        return false;
    // The flag has changed even when there is no shadow to drop onto, so the answer is still true.
    if (!m_boxComponent || !m_boxComponent->getUseShadow() || !m_actor)
        return true;
    const Vec2d scale = m_actor->getScale();
    // The stored offset is unscaled: (4, 4) on an actor at scale (2, 2) moves the pressed item by
    // (8, 8).
    const Vec2d offset(m_shadowOffset.m_x * scale.m_x, m_shadowOffset.m_y * scale.m_y);
    if (down)
    {
        setAbsolutePosition(getAbsolutePosition() + offset, 0);
        m_boxComponent->m_shadowOffset = Vec3d(0.0f, 0.0f, 0.0f);
    }
    else
    {
        setAbsolutePosition(getAbsolutePosition() - offset, 0);
        m_boxComponent->m_shadowOffset = m_shadowOffset;
    }
    return true;
}

void UIItemBasic::Update(f32 dt)
{
    UIComponent::Update(dt);
    if (!hasUIState(UI_STATE_IsSelected))
        return;
    const UIItemBasic_Template* t = getItemTemplate();
    const f32 period = t ? t->m_selectBlinkPeriod : 0.6f;
    // A period of 0 would divide by zero, so the cursor is held at 1, the top of the pulse. With a
    // period of 0.6, a frame of 0.03 seconds adds 0.05.
    setBlinkCursor(period == 0.0f ? 1.0f : m_blinkCursor + dt / period);
}

void UIItemBasic::setBlinkCursor(f32 cursor)
{
    const UIItemBasic_Template* t = getItemTemplate();
    if ((t && t->m_ignoreBlink) || !m_actor)
        return;
    const f32 top = t ? t->m_selectBlinkScale : 1.2f;
    const Vec2d base = getBaseScale();
    // With a base of 1 and a top of 1.2, cursor 0 gives scale 1, cursor 1 gives 1.2 and cursor 2
    // gives 1 again, so a whole pulse lasts two periods. The absolute value keeps k between 0 and
    // 1 however far the cursor grows.
    const f32 k = std::fabs(std::sin(1.5707964f * cursor));
    m_actor->setScale(base + (base * top - base) * k);
    m_blinkCursor = cursor;
}

} // namespace QAN
