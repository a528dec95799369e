#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/tapes/TapePlayer.h"

namespace QAN
{

// Lets the tapes of a start map (--map-tape) steer the float inputs of their
// actors, as a song's gameplay would: a gameplay event clip whose text reads
// "input NAME VALUE" sends the input NAME with VALUE to each of its actors
// when it starts, one reading "say TEXT" gives each of them TEXT as a
// dialog instruction to speak, and one reading "swim NAME VX VY RADIUS"
// tells the frieze NAME of their scene that each of them entered its water
// at that speed (units a second) and radius ("leave NAME": they left it), as
// a swimmer tells the water it falls into. Other gameplay events are left to
// their own observers.
class StartMapTapeInputs : public TapePlayerObserver
{
public:
    void onGameplayEventStart(const TapePlayer* player, const GameplayEventClip* clip, Actor* actor) override;

    // Reads "input NAME VALUE"; false for any other text or a value that is
    // not a finite number.
    static bool parse(const String8& text, StringID& name, f32& value);
    // Reads "say TEXT": the text after the one space, never empty.
    static bool parseSay(const String8& text, String8& line);
    // Reads "swim NAME VX VY RADIUS" (entering, finite numbers, radius > 0)
    // or "leave NAME" (leaving: speed and radius left as they are).
    static bool parseSwim(const String8& text, StringID& frieze, bool& entering, Vec2d& speed, f32& radius);

    u32 getSentCount() const { return m_sent; }

private:
    u32 m_sent = 0;
};

} // namespace QAN
