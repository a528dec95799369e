#pragma once

#include "engine/tapes/clipplayers/ActingClipPlayer.h"
#include "engine/tapes/clipplayers/FXBaseClipPlayer.h"

namespace QAN
{

// Starts the clip's effect on the targets when the clip starts and stops it
// when it ends (killing the particles when the clip says so); a reinit stops
// it and always kills them.
class FXClipPlayer : public FXBaseClipPlayer
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(FXClipPlayer, FXBaseClipPlayer)

public:
    void update(f64) override {}
    void onEnter() override;
    void onExit() override;
    void reinit() override;
    void applyValue(FXControllerComponent& component, FXBaseClipParams* params) override;

private:
    void send(FxEnable enable);
};

} // namespace QAN
