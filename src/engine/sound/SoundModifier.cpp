#include "engine/sound/SoundModifier.h"

#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"

#include <atomic>

namespace QAN
{

namespace SoundModifierImpl
{
std::atomic<ObjectFactory*> s_factory{nullptr};

ObjectFactory& emptyFactory()
{
    static ObjectFactory s_empty("SoundModifier");
    return s_empty;
}
} // namespace SoundModifierImpl

SoundModifier::~SoundModifier() = default;

void SoundModifier::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void SoundModifier::SerializeImpl(CSerializerObject*, u32) {}

ObjectFactory& SoundModifier::getFactory()
{
    ObjectFactory* factory = SoundModifierImpl::s_factory.load();
    return factory ? *factory : SoundModifierImpl::emptyFactory();
}

void SoundModifier::setFactory(ObjectFactory* factory)
{
    SoundModifierImpl::s_factory.store(factory);
}

} // namespace QAN
