#include "gameplay/Components/Misc/BezierBranchFxComponent.h"

#include "core/memory/Memory.h"

#include <new>
#include "core/serializer/CSerializerObject.h"
#include "core/strings/String8.h"

namespace QAN
{

static_assert(BezierBranchFxComponent::GetClassCRCStatic() == 0x00251BACu);
static_assert(BezierBranchFxComponent_Template::GetClassCRCStatic() == 0xD2C2C0CBu);

BezierBranchFxComponent::~BezierBranchFxComponent() = default;
QAN_IMPLEMENT_SERIALIZE(BezierBranchFxComponent)
QAN_IMPLEMENT_CREATION(BezierBranchFxComponent, mId_Serialization)

void BezierBranchFxComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BezierBranchComponent);
}

String8 BezierBranchFxComponent::getListenerName() const
{
    return String8("BezierBranchFxComponent");
}

BezierBranchFxComponent_Template::~BezierBranchFxComponent_Template() = default;
QAN_IMPLEMENT_SERIALIZE(BezierBranchFxComponent_Template)
QAN_IMPLEMENT_CREATION(BezierBranchFxComponent_Template, mId_Serialization)

void BezierBranchFxComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BezierBranchComponent_Template);
    QAN_SERIALIZE_MEMBER(m_fxStart);
    QAN_SERIALIZE_MEMBER(m_fxLoop);
    QAN_SERIALIZE_MEMBER(m_fxStop);
    QAN_SERIALIZE_MEMBER(m_fxDefault);
}

BezierBranchComponent* BezierBranchFxComponent_Template::createInstance() const
{
    return new (MemoryId::mId_System) BezierBranchFxComponent();
}

} // namespace QAN
