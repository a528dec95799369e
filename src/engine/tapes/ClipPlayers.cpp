/*
 * Expands one macro per concrete player class, giving each its CreateNewObject and an update with
 * an empty body. Players made this way have no clip and come from the serialization memory
 * category, whereas a clip's createPlayer passes itself to the player and allocates from the
 * sequence category.
 */
#include "engine/tapes/ClipPlayers.h"

#include "core/memory/Memory.h"

namespace QAN
{

// A player made by CreateNewObject has no clip; the clip players are made by
// their clips.
#define QAN_IMPLEMENT_CLIP_PLAYER(ClassName)                                   \
    IRTTIObject* ClassName::CreateNewObject() const                           \
    {                                                                         \
        return new (MemoryId::mId_Serialization) ClassName();                 \
    }                                                                         \
    void ClassName::update(f64) {}

// Each class declared with QAN_DECLARE_CLIP_PLAYER needs its definitions, or the program does not
// link. FXBaseClipPlayer and MaterialGraphicClipPlayer are not listed because they declare neither
// function and stay abstract.
QAN_IMPLEMENT_CLIP_PLAYER(AlphaClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(AnimationClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(ColorClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(FXClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(GameplayEventClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(MaterialGraphicDiffuseAlphaClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(MaterialGraphicDiffuseColorClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(MaterialGraphicEnableLayerClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(MaterialGraphicUVAnimRotationClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(MaterialGraphicUVRotationClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(MaterialGraphicUVScaleClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(MaterialGraphicUVScrollClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(MaterialGraphicUVTranslationClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(PivotClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(RotationClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(SizeClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(ScaleClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(ProportionClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(SoundSetClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(SpawnActorClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(TapeLauncherClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(TapeReferenceClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(TextClipPlayer)
QAN_IMPLEMENT_CLIP_PLAYER(TranslationClipPlayer)

} // namespace QAN
