#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"
#include "engine/tapes/ClipWithActor.h"

namespace QAN
{

// What a gameplay event clip tells the observers of its tape. Values outside
// the list are kept as they are: the observers decide what they mean.
enum class GameplayEventType : s32
{
    EnableUserInput = 0,
    DisableUserInput = 1,
    ChangeTextureNow = 2,
    SetLyricsText = 3,
    StartRumble = 4,
    UpdateShopFilter = 5,
    ShowPlayer_2 = 6,
    ShowPlayer_3 = 7,
    ShowPlayer_4 = 8,
    LaunchSound = 9,
    GameplayEventType_COUNT = 10,
};

// An event with a free text parameter, handed to the tape's observers when
// the clip starts and when it ends.
class GameplayEventClip : public ClipWithActor
{
    QAN_DECLARE_CLIP(GameplayEventClip, ClipWithActor, 68)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    GameplayEventType m_eventType = GameplayEventType::EnableUserInput;
    String8 m_customParam;
};

} // namespace QAN
