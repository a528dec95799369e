#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"
#include "engine/tapes/ClipWithActor.h"

namespace QAN
{

enum class TapeLauncherAction : s32
{
    TapeLauncherAction_Play = 0,
    TapeLauncherAction_Stop = 1,
};

// Plays or stops, by label, a tape of each target actor's tape rack.
class TapeLauncherClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(TapeLauncherClip, ClipWithActor, 68)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    TapeLauncherAction m_action = TapeLauncherAction::TapeLauncherAction_Play;
    String8 m_tapeLabel;
};

} // namespace QAN
