/*
 * Reads, checks and creates the cooked settings of a render box, and ties its two materials to the
 * owner's resources. SerializeImpl reads the fields in a fixed order and rejects unusable lengths
 * and distances, so the component that createComponent makes can count on finite numbers.
 * onTemplateLoaded and onTemplateDelete form a pair around the materials' use. Rotations are
 * stored as authored and brought into range by getRotate when they are asked for.
 */
#include "gameplay/Components/UI/RenderBoxComponent_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor_Template.h"

#include <cmath>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(RenderSingleAnimData)
QAN_IMPLEMENT_SERIALIZE(RenderBoxComponent_Template)
QAN_IMPLEMENT_CREATION(RenderBoxComponent_Template, mId_Serialization)

void RenderSingleAnimData::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    SingleAnimData::SerializeImpl(serializer, flags);
    QAN_SERIALIZE_MEMBER(m_xMin);
    QAN_SERIALIZE_MEMBER(m_yMin);
}

RenderBoxComponent_Template::RenderBoxComponent_Template() = default;
RenderBoxComponent_Template::~RenderBoxComponent_Template() = default;

namespace RenderBoxTemplateImpl
{
bool finiteSize(f32 v) { return std::isfinite(v) && v >= 0.0f; }
} // namespace RenderBoxTemplateImpl

// The order of these calls is the layout of the data: moving, adding or dropping one shifts each
// value read after it.
void RenderBoxComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent_Template);
    QAN_SERIALIZE_CONTAINER(m_amvList);
    QAN_SERIALIZE_OBJECT(m_backMaterial);
    QAN_SERIALIZE_OBJECT(m_frontMaterial);
    QAN_SERIALIZE_MEMBER(m_is2D);
    QAN_SERIALIZE_MEMBER(m_addBordersOnSetSize);
    QAN_SERIALIZE_MEMBER(m_useAnimMeshVertex);
    QAN_SERIALIZE_MEMBER(m_leftWidth);
    QAN_SERIALIZE_MEMBER(m_rightWidth);
    QAN_SERIALIZE_MEMBER(m_topHeight);
    QAN_SERIALIZE_MEMBER(m_bottomHeight);
    for (u32& index : m_atlasIndex)
        QAN_SERIALIZE_MEMBER(index);
    // No range check follows for the angles, because getPartRotate reduces them at each use.
    for (s32& rotate : m_atlasRotate)
        QAN_SERIALIZE_MEMBER(rotate);
    QAN_SERIALIZE_MEMBER(m_backTopMiddleCornerAtlasTile);
    QAN_SERIALIZE_MEMBER(m_backMiddleLeftCornerAtlasTile);
    QAN_SERIALIZE_MEMBER(m_backMiddleRightCornerAtlasTile);
    QAN_SERIALIZE_MEMBER(m_backBottomMiddleCornerAtlasTile);
    QAN_SERIALIZE_MEMBER(m_xUVToDistance);
    QAN_SERIALIZE_MEMBER(m_yUVToDistance);
    QAN_SERIALIZE_MEMBER(m_zOffset);
    QAN_SERIALIZE_MEMBER(m_shadowOffset);
    QAN_SERIALIZE_MEMBER(m_shadowAlpha);
    QAN_SERIALIZE_MEMBER(m_shadowUseFrontTexture);
    QAN_SERIALIZE_MEMBER(m_invertShadowOffset);
    // The checks concern freshly read values, so writing skips them, and after a read error the
    // members may be only partly filled.
    if (!serializer->isReading() || serializer->hasError())
        return;
    using RenderBoxTemplateImpl::finiteSize;
    // Borders are lengths; a negative or non-numeric one would fold the
    // grid over itself.
    if (!finiteSize(m_leftWidth) || !finiteSize(m_rightWidth) || !finiteSize(m_topHeight) ||
        !finiteSize(m_bottomHeight))
        serializer->rejectValue("render box border not a length");
    else if (!std::isfinite(m_xUVToDistance) || !std::isfinite(m_yUVToDistance) || !std::isfinite(m_zOffset))
        serializer->rejectValue("render box distance not a number");
}

ActorComponent* RenderBoxComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) RenderBoxComponent();
}

// A negative angle is lifted by enough whole multiples of 3600, itself ten full turns, to become
// positive before the remainder is taken, since % keeps the sign in C++. So -90 becomes 3510 and
// gives 270, while 450 goes straight to 90.
s32 RenderBoxComponent_Template::getRotate(s32 angle)
{
    // In 64 bits: a hostile angle near the bottom of the range must not
    // overflow while it is brought up.
    s64 a = angle;
    if (a < 0)
        a += (-a / 3600 + 1) * 3600;
    return s32(a % 360);
}

// The base class loads first and its result alone is returned. Without an owner the materials are
// handed a null container.
bool RenderBoxComponent_Template::onTemplateLoaded(int hotReload)
{
    const bool loaded = GraphicComponent_Template::onTemplateLoaded(hotReload);
    const Actor_Template* owner = getActorTemplate();
    ResourceContainer* container = owner ? owner->getResourceContainer() : nullptr;
    m_backMaterial.onLoaded(container);
    m_frontMaterial.onLoaded(container);
    return loaded;
}

// Runs in the reverse order of loading: the materials let go of the container before the base
// class is torn down.
void RenderBoxComponent_Template::onTemplateDelete(int hotReload)
{
    const Actor_Template* owner = getActorTemplate();
    ResourceContainer* container = owner ? owner->getResourceContainer() : nullptr;
    m_backMaterial.onUnLoaded(container);
    m_frontMaterial.onUnLoaded(container);
    GraphicComponent_Template::onTemplateDelete(hotReload);
}

} // namespace QAN
