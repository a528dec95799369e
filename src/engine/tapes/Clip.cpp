#include "engine/tapes/Clip.h"

#include "core/Blob.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"
#include "core/strings/String8.h"
#include "engine/tapes/ActionClips.h"
#include "engine/tapes/PropertyClips.h"
#include "engine/tapes/TapeClips.h"

#include <atomic>

namespace QAN
{

namespace ClipIdGenerator
{
// One generator for the process; clips may be built on loading threads.
std::atomic<u32> s_value{Clip::ClipIdSeed};
} // namespace ClipIdGenerator

u32 Clip::GenerateClipId()
{
    u32 current = ClipIdGenerator::s_value.load(std::memory_order_relaxed);
    Seeder next(current);
    u32 value = next.GetU32();
    while (!ClipIdGenerator::s_value.compare_exchange_weak(current, value, std::memory_order_relaxed))
    {
        next = Seeder(current);
        value = next.GetU32();
    }
    return value;
}

void Clip::resetClipIdGenerator()
{
    ClipIdGenerator::s_value.store(ClipIdSeed, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- Clip

QAN_IMPLEMENT_CLIP(Clip)

Clip::Clip() : m_id(GenerateClipId()) {}

void Clip::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_id);
    QAN_SERIALIZE_MEMBER(m_trackId);
    QAN_SERIALIZE_MEMBER(m_isActive);
    QAN_SERIALIZE_MEMBER(m_startTime);
    QAN_SERIALIZE_MEMBER(m_duration);
}

void Clip::serializeToBlob(Blob* blob) const
{
    blob->addUInt32(blob->getSize(), m_id);
    blob->addUInt32(blob->getSize(), m_trackId);
    blob->addInt32(blob->getSize(), m_startTime);
    blob->addInt32(blob->getSize(), m_duration);
    blob->addBool(blob->getSize(), m_isActive);
}

bool Clip::fillFromBlob(Blob* blob)
{
    m_id = blob->extractUint32(0);
    m_trackId = blob->extractUint32(0);
    m_startTime = blob->extractInt32(0);
    m_duration = blob->extractInt32(0);
    m_isActive = blob->extractBool(0) ? 1 : 0;
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- ClipWithActor

QAN_IMPLEMENT_CLIP(ClipWithActor)

ClipWithActor::~ClipWithActor() = default;

void ClipWithActor::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Clip);
    QAN_SERIALIZE_CONTAINER(m_actorObjectPaths);
}

void ClipWithActor::serializeToBlob(Blob* blob) const
{
    Clip::serializeToBlob(blob);
    blob->addInt32(blob->getSize(), s32(m_actorObjectPaths.size()));
    String8 text;
    for (const ObjectPath& path : m_actorObjectPaths)
    {
        path.toString(text);
        blob->addString8(blob->getSize(), text);
    }
}

bool ClipWithActor::fillFromBlob(Blob* blob)
{
    m_actorObjectPaths.clear();
    u32 count = 0;
    if (!Clip::fillFromBlob(blob) || !ClipBlob::takeCount(*blob, ClipBlob::MinStringBytes, count))
        return false;
    m_actorObjectPaths.resize(count);
    String8 text;
    for (u32 i = 0; i < count && !blob->hasFailed(); ++i)
    {
        text = String8();
        blob->extractString8(text, 0);
        m_actorObjectPaths[i].fromString(text);
    }
    return !blob->hasFailed();
}

// ---------------------------------------------------------------- blob helpers

void ClipBlob::markFailed(Blob& blob)
{
    // A take past the end is refused, consumes nothing and sets the blob's
    // sticky failure.
    blob.extract(blob.getBytesLeft(), 1);
}

bool ClipBlob::takeCount(Blob& blob, u32 minBytes, u32& count)
{
    count = 0;
    const s32 value = blob.extractInt32(0);
    if (blob.hasFailed())
        return false;
    // Counts are checked against what is left before anything is allocated.
    if (value < 0 || u64(u32(value)) * minBytes > blob.getBytesLeft())
    {
        markFailed(blob);
        return false;
    }
    count = u32(value);
    return true;
}

// ---------------------------------------------------------------- factories

namespace ClipFactoryTable
{
template <typename T>
IClip* make()
{
    return new (MemoryId::mId_Serialization) T();
}

// By clip type, 1 to 23.
IClip* (*const s_byType[])() = {
    nullptr,
    &make<AlphaClip>,
    &make<AnimationClip>,
    &make<ColorClip>,
    &make<FXClip>,
    &make<GameplayEventClip>,
    &make<MaterialGraphicDiffuseAlphaClip>,
    &make<MaterialGraphicDiffuseColorClip>,
    &make<MaterialGraphicEnableLayerClip>,
    &make<MaterialGraphicUVAnimRotationClip>,
    &make<MaterialGraphicUVRotationClip>,
    &make<MaterialGraphicUVScaleClip>,
    &make<MaterialGraphicUVScrollClip>,
    &make<MaterialGraphicUVTranslationClip>,
    &make<PivotClip>,
    &make<ProportionClip>,
    &make<RotationClip>,
    &make<SizeClip>,
    &make<SoundSetClip>,
    &make<SpawnActorClip>,
    &make<TapeLauncherClip>,
    &make<TapeReferenceClip>,
    &make<TextClip>,
    &make<TranslationClip>,
};
static_assert(sizeof(s_byType) / sizeof(s_byType[0]) == u32(ClipType::ClipType_COUNT));
} // namespace ClipFactoryTable

IClip* ClipFactory::createFromBlob(Blob* blob)
{
    const s32 type = blob->extractInt32(0);
    if (blob->hasFailed())
        return nullptr;
    if (type <= s32(ClipType::Invalid) || type >= s32(ClipType::ClipType_COUNT))
    {
        // The rest of the blob cannot be located without the clip's class.
        ClipBlob::markFailed(*blob);
        return nullptr;
    }
    return ClipFactoryTable::s_byType[type]();
}

void registerTapeClips(ObjectFactory& factory)
{
    factory.RegisterObject<AlphaClip>();
    factory.RegisterObject<AnimationClip>();
    factory.RegisterObject<ColorClip>();
    factory.RegisterObject<FXClip>();
    factory.RegisterObject<GameplayEventClip>();
    factory.RegisterObject<MaterialGraphicDiffuseAlphaClip>();
    factory.RegisterObject<MaterialGraphicDiffuseColorClip>();
    factory.RegisterObject<MaterialGraphicEnableLayerClip>();
    factory.RegisterObject<MaterialGraphicUVAnimRotationClip>();
    factory.RegisterObject<MaterialGraphicUVRotationClip>();
    factory.RegisterObject<MaterialGraphicUVScaleClip>();
    factory.RegisterObject<MaterialGraphicUVScrollClip>();
    factory.RegisterObject<MaterialGraphicUVTranslationClip>();
    factory.RegisterObject<PivotClip>();
    factory.RegisterObject<RotationClip>();
    factory.RegisterObject<ScaleClip>();
    factory.RegisterObject<ProportionClip>();
    factory.RegisterObject<SizeClip>();
    factory.RegisterObject<SoundSetClip>();
    factory.RegisterObject<SpawnActorClip>();
    factory.RegisterObject<TapeLauncherClip>();
    factory.RegisterObject<TapeReferenceClip>();
    factory.RegisterObject<TextClip>();
    factory.RegisterObject<TranslationClip>();
}

} // namespace QAN
