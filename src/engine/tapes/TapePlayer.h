#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

namespace QAN
{

class ClipPlayer;
class Tape;

// Plays one tape: owns one clip player per clip of the tape. Built and taken
// apart by the tape (Tape::createPlayer, Tape::releasePlayer); this part
// holds the construction and wiring the tape uses.
class TapePlayer
{
public:
    explicit TapePlayer(const Tape* tape) : m_tape(tape) {}
    // The clip players are given back to their clips by Tape::releasePlayer
    // before the player is deleted.
    ~TapePlayer() = default;
    TapePlayer(const TapePlayer&) = delete;
    TapePlayer& operator=(const TapePlayer&) = delete;

    // Appends the clip player and hands it this tape player.
    void registerClipPlayer(ClipPlayer* clipPlayer);
    // Prefix under which the clip players look up the actors this tape spawns.
    void setActorNamespace(const String8& space) { m_actorNamespace = space; }
    const String8& getActorNamespace() const { return m_actorNamespace; }

    const Tape* getTape() const { return m_tape; }
    u32 getClipPlayerCount() const { return m_clipPlayers.size(); }
    ClipPlayer* getClipPlayer(u32 index) const { return m_clipPlayers[index]; }

    const Tape* m_tape;
    vector<ClipPlayer*> m_clipPlayers;
    String8 m_actorNamespace;
};

} // namespace QAN
