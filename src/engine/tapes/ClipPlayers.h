/*
 * Declares the player classes that the clips create, built from two macros that supply class
 * identity, constructors and, for concrete classes, the overrides. The class tree carries the
 * meaning: players deriving from ClipPlayerWithActor inherit the cached actor references and
 * updateActorArray, while those deriving straight from ClipPlayer have neither. Intermediate bases
 * use the shorter macro and cannot be instantiated, because update is still pure virtual in them.
 */
#pragma once

#include "engine/tapes/ClipPlayer.h"

namespace QAN
{

// The player classes of the clip classes, with their class identity. Each
// clip's createPlayer makes its player here; what a player does while its
// clip plays (update, entering and leaving the clip, restoring) comes with
// the player's own implementation, so for now update leaves the actors as
// they are.

#define QAN_DECLARE_CLIP_PLAYER_CLASS(ClassName, ParentName)                  \
    QAN_DECLARE_OBJECT_CHILD_RTTI(ClassName, ParentName)                      \
                                                                              \
public:                                                                       \
    ClassName() = default;                                                    \
    explicit ClassName(const IClip* clip) : ParentName(clip) {}               \
    ~ClassName() override = default;

// For classes that can be instantiated: it declares the two overrides on top of the shorter macro,
// so each use needs a matching QAN_IMPLEMENT_CLIP_PLAYER. The expansion ends in a public section,
// so members written after it in a class are public unless marked otherwise.
#define QAN_DECLARE_CLIP_PLAYER(ClassName, ParentName)                        \
    QAN_DECLARE_CLIP_PLAYER_CLASS(ClassName, ParentName)                      \
    IRTTIObject* CreateNewObject() const override;                            \
    void update(f64 localTime) override;

class AlphaClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(AlphaClipPlayer, ClipPlayerWithActor)
};

class AnimationClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(AnimationClipPlayer, ClipPlayerWithActor)
};

class ColorClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(ColorClipPlayer, ClipPlayerWithActor)
};

// Abstract step between the actor players and FXClipPlayer; it uses the shorter macro, so it has
// no update and no CreateNewObject of its own.
class FXBaseClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER_CLASS(FXBaseClipPlayer, ClipPlayerWithActor)
};

class FXClipPlayer : public FXBaseClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(FXClipPlayer, FXBaseClipPlayer)
};

class GameplayEventClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(GameplayEventClipPlayer, ClipPlayerWithActor)
};

// Common abstract base of the material players, matching MaterialGraphicClip on the clip side. A
// DynamicCast to this class tells them from the other actor players.
class MaterialGraphicClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER_CLASS(MaterialGraphicClipPlayer, ClipPlayerWithActor)
};

class MaterialGraphicDiffuseAlphaClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(MaterialGraphicDiffuseAlphaClipPlayer, MaterialGraphicClipPlayer)
};

class MaterialGraphicDiffuseColorClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(MaterialGraphicDiffuseColorClipPlayer, MaterialGraphicClipPlayer)
};

class MaterialGraphicEnableLayerClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(MaterialGraphicEnableLayerClipPlayer, MaterialGraphicClipPlayer)
};

class MaterialGraphicUVAnimRotationClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(MaterialGraphicUVAnimRotationClipPlayer, MaterialGraphicClipPlayer)
};

class MaterialGraphicUVRotationClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(MaterialGraphicUVRotationClipPlayer, MaterialGraphicClipPlayer)
};

class MaterialGraphicUVScaleClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(MaterialGraphicUVScaleClipPlayer, MaterialGraphicClipPlayer)
};

class MaterialGraphicUVScrollClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(MaterialGraphicUVScrollClipPlayer, MaterialGraphicClipPlayer)
};

class MaterialGraphicUVTranslationClipPlayer : public MaterialGraphicClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(MaterialGraphicUVTranslationClipPlayer, MaterialGraphicClipPlayer)
};

class PivotClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(PivotClipPlayer, ClipPlayerWithActor)
};

class RotationClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(RotationClipPlayer, ClipPlayerWithActor)
};

class SizeClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(SizeClipPlayer, ClipPlayerWithActor)
};

// Derives from SizeClipPlayer just as ScaleClip derives from SizeClip, so a cast to SizeClipPlayer
// succeeds for both. Anything added to SizeClipPlayer also reaches this class.
class ScaleClipPlayer : public SizeClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(ScaleClipPlayer, SizeClipPlayer)
};

class ProportionClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(ProportionClipPlayer, ClipPlayerWithActor)
};

class SoundSetClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(SoundSetClipPlayer, ClipPlayerWithActor)
};

// Derives from ClipPlayer directly, so it has no actor reference cache and a cast to
// ClipPlayerWithActor gives null.
class SpawnActorClipPlayer : public ClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(SpawnActorClipPlayer, ClipPlayer)
};

class TapeLauncherClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(TapeLauncherClipPlayer, ClipPlayerWithActor)
};

// Like the spawn player, it stands outside ClipPlayerWithActor and ignores setOwnerTapePlayer,
// whose base version does nothing.
class TapeReferenceClipPlayer : public ClipPlayer
{
    QAN_DECLARE_CLIP_PLAYER(TapeReferenceClipPlayer, ClipPlayer)
};

class TextClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(TextClipPlayer, ClipPlayerWithActor)
};

class TranslationClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER(TranslationClipPlayer, ClipPlayerWithActor)
};

} // namespace QAN
