/*
 * Answers with neutral values for a modifier that overrides nothing (volume and pitch 1, pan 0,
 * default filter parameters) and holds the single slot through which setFactory publishes a
 * factory for getFactory to hand out.
 */
#include "engine/sound/SoundModifier.h"

#include "AuloEngine/Routing/FilterParams.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"

namespace QAN
{

void PublishedFactory::withdraw(ObjectFactory* factory)
{
    ObjectFactory* expected = factory;
    // Compares and clears in one atomic step, so a factory published in the meantime by someone
    // else stays in place.
    m_published.compare_exchange_strong(expected, nullptr);
}

namespace SoundModifierImpl
{
PublishedFactory& published()
{
    // Built on the first call, so it is ready whatever the order of static initialisation.
    static PublishedFactory s_factory("SoundModifier");
    return s_factory;
}
} // namespace SoundModifierImpl

SoundModifier::~SoundModifier() = default;

void SoundModifier::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void SoundModifier::SerializeImpl(CSerializerObject*, u32) {}

f32 SoundModifier::getVolume(const SoundInstance*)
{
    return 1.0f;
}

f32 SoundModifier::getPitch(const SoundInstance*)
{
    return 1.0f;
}

f32 SoundModifier::getPan(const SoundInstance*)
{
    return 0.0f;
}

aulo::FilterParams SoundModifier::getFilterParams(const SoundInstance*)
{
    return aulo::FilterParams();
}

ObjectFactory& SoundModifier::getFactory()
{
    return SoundModifierImpl::published().get();
}

void SoundModifier::setFactory(ObjectFactory* factory)
{
    SoundModifierImpl::published().set(factory);
}

} // namespace QAN
