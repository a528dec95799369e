#pragma once

#include "core/strings/StringID.h"
#include "engine/tapes/ClipPlayerWithActor.h"

namespace QAN
{

class FXControllerComponent;

// What an effect clip tells the effect controllers.
struct FXBaseClipParams
{
};

enum FxEnable : s32
{
    FxEnable_On = 0,
    FxEnable_Off = 1,
    FxEnable_Default = 2,
};

struct FxClipParams_Enable : FXBaseClipParams
{
    FxEnable enable = FxEnable_On;
    StringID effect;
};

// Base of the players that drive the targets' effect controllers.
class FXBaseClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_CLIP_PLAYER_CLASS(FXBaseClipPlayer, ClipPlayerWithActor)

public:
    virtual void applyValue(FXControllerComponent&, FXBaseClipParams*) {}
    // applyValue on the effect controller of every target that has one.
    void forEachFx(FXBaseClipParams* params);
};

} // namespace QAN
