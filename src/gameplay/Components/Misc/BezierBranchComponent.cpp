/*
 * Gives the branch add-on bases their shared behaviour and hands out the factories that readers
 * build add-ons with. Each factory getter returns the pointer last stored by its setter, or a
 * fallback list built on first use when that pointer is null. The cursor and length getters read
 * through the owning branch at each call, so a component keeps no copy that could go stale. Both
 * bases serialize as a group with no fields of their own.
 */
#include "gameplay/Components/Misc/BezierBranchComponent.h"

#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"
#include "core/strings/String8.h"
#include "gameplay/Components/Misc/BezierBranch.h"
#include "gameplay/Components/Misc/BezierBranchFxComponent.h"

#include <atomic>

namespace QAN
{

// Pins the class CRC at compile time: a change to it stops the build instead of quietly breaking
// matches by CRC, such as the one in BezierBranch::getComponent.
static_assert(BezierBranchComponent::GetClassCRCStatic() == 0x039C0602u);
static_assert(BezierBranchComponent_Template::GetClassCRCStatic() == 0x6266AB7Bu);

namespace BezierBranchComponentImpl
{
// Not owned here: whoever publishes a factory must store null before destroying it, or getFactory
// would hand out a dangling pointer.
std::atomic<ObjectFactory*> s_components{nullptr};
std::atomic<ObjectFactory*> s_templates{nullptr};

// What a reader uses without a game interface: the kinds this layer builds.
ObjectFactory& builtInComponents()
{
    // C++ runs this initialiser once, even with concurrent first calls, so registration is
    // complete before a caller receives the reference.
    static ObjectFactory* s_factory = [] {
        static ObjectFactory factory("BezierBranchCoreComponent", ObjectFactory::Unlisted{});
        factory.RegisterObject<BezierBranchFxComponent>();
        return &factory;
    }();
    return *s_factory;
}

ObjectFactory& builtInTemplates()
{
    static ObjectFactory* s_factory = [] {
        static ObjectFactory factory("BezierBranchCoreComponentTemplate", ObjectFactory::Unlisted{});
        factory.RegisterObject<BezierBranchFxComponent_Template>();
        return &factory;
    }();
    return *s_factory;
}
} // namespace BezierBranchComponentImpl

BezierBranchComponent::~BezierBranchComponent() = default;

void BezierBranchComponent::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void BezierBranchComponent::SerializeImpl(CSerializerObject* /*serializer*/, u32 /*flags*/) {}

String8 BezierBranchComponent::getListenerName() const
{
    return String8("BezierBranchComponent");
}

Actor* BezierBranchComponent::getOwnerActor() const
{
    return m_branch ? m_branch->getActor() : nullptr;
}

// Without a branch both cursors read 0, so their difference shows no growth.
f32 BezierBranchComponent::getLengthCursor() const
{
    return m_branch ? m_branch->getLengthCursor() : 0.0f;
}

f32 BezierBranchComponent::getPrevLengthCursor() const
{
    return m_branch ? m_branch->getPrevLengthCursor() : 0.0f;
}

f32 BezierBranchComponent::getTotalInitialLength() const
{
    return m_branch ? m_branch->getTotalInitialLength() : 0.0f;
}

void BezierBranchComponent::setFactory(ObjectFactory* factory)
{
    BezierBranchComponentImpl::s_components.store(factory, std::memory_order_release);
}

ObjectFactory* BezierBranchComponent::getFactory()
{
    // The acquire load pairs with the release store in setFactory: a thread that sees the pointer
    // also sees the factory as it was filled before publication.
    ObjectFactory* published = BezierBranchComponentImpl::s_components.load(std::memory_order_acquire);
    return published ? published : &BezierBranchComponentImpl::builtInComponents();
}

BezierBranchComponent_Template::~BezierBranchComponent_Template() = default;

void BezierBranchComponent_Template::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void BezierBranchComponent_Template::SerializeImpl(CSerializerObject* /*serializer*/, u32 /*flags*/) {}

void BezierBranchComponent_Template::setFactory(ObjectFactory* factory)
{
    BezierBranchComponentImpl::s_templates.store(factory, std::memory_order_release);
}

ObjectFactory* BezierBranchComponent_Template::getFactory()
{
    ObjectFactory* published = BezierBranchComponentImpl::s_templates.load(std::memory_order_acquire);
    return published ? published : &BezierBranchComponentImpl::builtInTemplates();
}

} // namespace QAN
