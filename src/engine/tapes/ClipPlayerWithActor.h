#pragma once

#include "core/Types.h"
#include "engine/tapes/ClipPlayer.h"

namespace QAN
{

// Base of the players that act on the actors their clip names.
class ClipPlayerWithActor : public ClipPlayer
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ClipPlayerWithActor, ClipPlayer)

public:
    ClipPlayerWithActor() = default;
    explicit ClipPlayerWithActor(const IClip* clip) : ClipPlayer(clip) {}
    ~ClipPlayerWithActor() override = default;

    void setOwnerTapePlayer(TapePlayer* player) override { m_ownerTapePlayer = player; }
    TapePlayer* getOwnerTapePlayer() const { return m_ownerTapePlayer; }

    TapePlayer* m_ownerTapePlayer = nullptr;
};

} // namespace QAN
