/*
 * Turns the clip type number at the front of a blob into a new clip of the matching class, and
 * registers the clip classes with the object factory. The blob route indexes a table by ClipType,
 * so the table order and the enum values have to agree. createFromBlob consumes only the type and
 * returns a clip holding its defaults; the caller still has to run fillFromBlob on it to take the
 * fields that follow.
 */
#include "engine/tapes/ClipFactory.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/tapes/AllClips.h"
#include "engine/tapes/ClipBlob.h"

namespace QAN
{

namespace ClipFactoryTable
{
// One instance per clip class, all with the same signature, so that a plain function pointer table
// can stand in for a switch.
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
// Catches a missing or extra entry when a clip type is added, but not two entries in the wrong
// order.
static_assert(sizeof(s_byType) / sizeof(s_byType[0]) == u32(ClipType::ClipType_COUNT));
} // namespace ClipFactoryTable

IClip* ClipFactory::createFromBlob(Blob* blob)
{
    const s32 type = blob->extractInt32(0);
    if (blob->hasFailed())
        return nullptr;
    // Slot 0 holds a null pointer, so 0 is refused together with negative values and 24 upwards.
    // Type 17 passes and makes a SizeClip.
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
    // ScaleClip is registered here but has no slot in the table above: its getType gives
    // ClipType::Size, and slot 17 makes a SizeClip.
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
