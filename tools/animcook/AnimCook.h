#pragma once

#include "core/Types.h"

#include <string>
#include <vector>

namespace QAN
{
class AnimManager;
class AnimTrack;
} // namespace QAN

// Animation tracks from a small text description, written by the engine's
// own track serializer, and read back by the engine's own reader.
//
// Source: one statement a line, '#' starts a comment. An <id> is a name
// (hashed as the engine hashes names) or a 0x hex value; a <path> is one word.
//   endFrame <f32>            tags <u32>              flushTime <u64>
//   maxima <angle> <pos> <scale>                      (key quantisation)
//   bounding <minX> <minY> <maxX> <maxY>              scissor (same)
//   skeleton <id> [<path>]    bank <id> [<path>]      (repeat bank)
//   lzo                       keep the position keys LZO1X-compressed
//   pasSize <u32>             the decoded key bytes, when not 16 × keys
//   bone                      a bone whose keys are the ones that follow
//   bone <pasIndex> <pasCount> <zalIndex> <zalCount>  a bone, explicitly
//   pas <frame> <angle> <x> <y> <scaleX> <scaleY> [<easing>]
//                             values, quantised by the maxima (nearest,
//                             clamped); the easing is a curve number
//   pasraw <frame> <angle> <x> <y> <scaleX> <scaleY> <easing>   raw integers
//   zal <frame> <depth> <alpha × 255>
//   bml <frame> [<bank id> <patch id>]...
//   polyline <frame> [<id>]...
//   events <frame>            a frame record; its markers follow:
//   marker fx|animation|gameplay|polyline|partition <name id> <x> <y> <bone>
//          [<action u32> | <polyline id> | <percent f32>]
//   sound <name id> <startRatio> <bone>
//   root <x> <y>
// The dump of a track (describeTrack) cooks back to the same bytes.
namespace QANTools
{

// An animation manager (which holds the track paths and decodes compressed
// keys) while it lives, unless one already exists.
class ScopedAnimManager
{
public:
    ScopedAnimManager();
    ~ScopedAnimManager();
    ScopedAnimManager(const ScopedAnimManager&) = delete;
    ScopedAnimManager& operator=(const ScopedAnimManager&) = delete;

private:
    QAN::AnimManager* m_own = nullptr;
};

// Fills an empty track from the source (an animation manager must exist);
// false with the reason.
bool parseTrack(const std::string& source, QAN::AnimTrack& track, std::string& error);
// The engine's writer; `lzo` compresses the position keys first.
bool writeTrack(QAN::AnimTrack& track, std::vector<u8>& out, std::string& error);
bool cookTrack(const std::string& source, bool lzo, std::vector<u8>& out, std::string& error);
// The engine's reader over the bytes; false when they are damaged.
bool readTrack(const u8* data, u32 size, QAN::AnimTrack& track);
// The source form of a track (compressed keys are decoded for it).
std::string describeTrack(QAN::AnimTrack& track);

// The position keys as the cooked block holds them: big-endian records.
std::vector<u8> bigEndianKeys(const QAN::AnimTrack& track);
// LZO1X-1 of the bytes.
std::vector<u8> lzoCompress(const std::vector<u8>& bytes);

} // namespace QANTools
