/*
 * Shows one textured quad on an actor and steps it through the entries of a texture atlas.
 * onActorLoaded sets up the atlas object and places the quad; Update first waits for the entry
 * count, then on later calls places the quad again and advances the index. batchPrimitives draws
 * the current entry with the corners that updatePosition left, so the placing has to come before
 * both the drawing and the box.
 */
#include "engine/actors/components/AtlasAnimationComponent.h"

#include "core/math/FloatToUnsigned.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"

#include <cmath>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_CREATION(AtlasAnimationComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(AtlasAnimationComponent)

AtlasAnimationComponent::~AtlasAnimationComponent()
{
    m_atlasObject.clear();
}

void AtlasAnimationComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent);
}

const AtlasAnimationComponent_Template* AtlasAnimationComponent::getAtlasTemplate() const
{
    return DynamicCast<AtlasAnimationComponent_Template>(m_template);
}

void AtlasAnimationComponent::onActorLoaded(HotReloadType hotReload)
{
    GraphicComponent::onActorLoaded(hotReload);
    const AtlasAnimationComponent_Template* t = getAtlasTemplate();
    // Without a template a default material is used, so the atlas object is initialized either
    // way.
    m_atlasObject.initialize(t ? static_cast<const GFX_MATERIAL&>(t->m_material) : GFX_MATERIAL(), 1);
    updatePosition();
    updateAABB();
}

void AtlasAnimationComponent::Update(f32 dt)
{
    GraphicComponent::Update(dt);
    if (m_numIndices == 0)
    {
        // -1 while the texture is missing or loading: the count stays
        // unknown and nothing moves.
        const int count = m_atlasObject.getNumIndices();
        // The update that learns the count does not advance; the animation starts with the next
        // one.
        if (count > 0)
            m_numIndices = u32(count);
    }
    else
    {
        updatePosition();
        // A dt of 0 still lets the quad follow the actor but leaves the animation alone, as
        // updateAnimation divides by dt.
        if (dt != 0.0f)
            updateAnimation(dt);
    }
    updateAABB();
}

void AtlasAnimationComponent::updatePosition()
{
    if (!m_actor)
        return;
    const AtlasAnimationComponent_Template* t = getAtlasTemplate();
    const Vec2d scale = m_actor->getScale();
    const f32 hw = 0.5f * (t ? t->m_width : 1.0f) * scale.m_x;
    const f32 hh = 0.5f * (t ? t->m_height : 1.0f) * scale.m_y;
    const Vec2d posOffset = t ? t->m_posOffset : Vec2d(0.0f, 0.0f);
    const Vec2d off(posOffset.m_x * scale.m_x, posOffset.m_y * scale.m_y);
    // The corners run from upper left to lower left, lower right and upper right, with y up. The
    // offset is part of them, so it is rotated and mirrored along with the quad.
    const Vec2d c[4] = {Vec2d(-hw + off.m_x, hh + off.m_y), Vec2d(-hw + off.m_x, -hh + off.m_y),
                        Vec2d(hw + off.m_x, -hh + off.m_y), Vec2d(hw + off.m_x, hh + off.m_y)};
    const f32 a = m_actor->getAngle() + (t ? t->m_angleOffset : 0.0f);
    Vec2d x(std::cos(a), std::sin(a));
    const Vec2d y(-std::sin(a), std::cos(a));
    // Flipping turns the rotated x axis round, which mirrors the quad about the actor's own y
    // axis. Unrotated at (10, 5) with size 2 by 1, unit scale and no offset, m_p1 is (9, 5.5), and
    // (11, 5.5) when flipped.
    if (m_actor->getIsFlipped())
        x = Vec2d(-x.m_x, -x.m_y);
    const Vec2d pos = m_actor->get2DPos();
    Vec2d* out[4] = {&m_p1, &m_p2, &m_p3, &m_p4};
    for (u32 i = 0; i < 4; ++i)
        *out[i] = Vec2d(pos.m_x + x.m_x * c[i].m_x + y.m_x * c[i].m_y, pos.m_y + x.m_y * c[i].m_x + y.m_y * c[i].m_y);
}

void AtlasAnimationComponent::updateAnimation(f32 dt)
{
    if (m_numIndices == 0 || dt == 0.0f)
        return;
    const AtlasAnimationComponent_Template* t = getAtlasTemplate();
    // The timer is measured in units of the current dt, so the rate means entries per update. At
    // dt 0.25 and rate 2.5 it reaches 0.625, which gives 2 steps and leaves 0.125; the next update
    // reaches 0.75 and gives 3.
    m_timer += dt * (t ? t->m_playRate : 1.0f);
    // A negative or huge rate must not make an undefined conversion.
    const u32 n = f32ToU32Saturate(m_timer / dt);
    if (n > 0)
    {
        const f32 rest = m_timer - f32(n) * dt;
        // A remainder that is negative or as large as the time just used up is dropped, so it
        // cannot pile up in the timer.
        m_timer = (rest > 0.0f && rest < f32(n) * dt) ? rest : 0.0f;
    }
    // The sum is made in 64 bits so that a huge step cannot wrap before the modulo. With 8
    // entries, index 6 and 3 steps give 9 % 8 = 1.
    m_currentIndex = u32((u64(m_currentIndex) + n) % m_numIndices);
}

void AtlasAnimationComponent::updateAABB()
{
    if (!m_actor)
        return;
    // Starts from a corner, not from the origin, so the box holds just the quad.
    AABB box(m_p1);
    box.grow(m_p2);
    box.grow(m_p3);
    box.grow(m_p4);
    m_actor->growAABB(box);
}

void AtlasAnimationComponent::batchPrimitives(const vector<View*>& views)
{
    if (!m_actor)
        return;
    // Taken afresh for each draw, so the alpha is not multiplied in twice.
    m_atlasObject.m_primitiveParam = m_primitiveParam;
    m_atlasObject.m_primitiveParam.m_colorFactor.m_a *= m_alpha;
    m_atlasObject.addQuad(int(m_currentIndex), m_p1, m_p2, m_p3, m_p4, 0.0f, 0xFFFFFFFFu);
    m_atlasObject.draw(views, m_actor->getDepth(), m_actor->getRef());
}

QAN_IMPLEMENT_CREATION(AtlasAnimationComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(AtlasAnimationComponent_Template)

void AtlasAnimationComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent_Template);
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_TemplateOnly))
    {
        QAN_SERIALIZE_MEMBER(m_material.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE]);
        serializer->closeCondition();
    }
    QAN_SERIALIZE_OBJECT(m_material);
    // Play rate before the size, as the cooked form has it.
    QAN_SERIALIZE_MEMBER(m_playRate);
    QAN_SERIALIZE_MEMBER(m_width);
    QAN_SERIALIZE_MEMBER(m_height);
}

ActorComponent* AtlasAnimationComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) AtlasAnimationComponent();
}

bool AtlasAnimationComponent_Template::onTemplateLoaded(int hotReload)
{
    const bool ok = GraphicComponent_Template::onTemplateLoaded(hotReload);
    const Actor_Template* owner = getActorTemplate();
    m_material.onLoaded(owner ? owner->getResourceContainer() : nullptr);
    return ok;
}

void AtlasAnimationComponent_Template::onTemplateDelete(int hotReload)
{
    const Actor_Template* owner = getActorTemplate();
    // Unloaded before the base cleans up, the reverse of onTemplateLoaded.
    m_material.onUnLoaded(owner ? owner->getResourceContainer() : nullptr);
    GraphicComponent_Template::onTemplateDelete(hotReload);
}

} // namespace QAN
