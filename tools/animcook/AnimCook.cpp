/*
 * Turns a line-based text description into an AnimTrack, serialises it to bytes, and prints a
 * track back as the same kind of text. Parser writes most statements straight into the track but
 * holds position keys and bones aside until the last line is read, because quantising needs the
 * maxima and a bone's range is known only once its keys have been counted. parseTrack can then
 * replace the finished key array with an LZO block, and writeTrack serialises the result.
 * describeTrack goes the other way, printing raw integers and explicit bone ranges so that cooking
 * its text again does not quantise a second time.
 */
#include "AnimCook.h"
#include "AnimCookText.h"
#include "tools/common/ToolNumbers.h"

#include "core/archive/ArchiveMemory.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation/AnimTrack.h"
#include "engine/animation/Easing.h"

#include <lzo/lzo1x.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace QANTools
{

using namespace QAN;

namespace
{

// A position key as read, waiting for finish(). The raw flag tells which array holds its five
// numbers: rawValues when set, values otherwise. Both use the order angle, x, y, scaleX, scaleY.
struct PendingKey
{
    bool raw = false;
    f32 frame = 0.f;
    f32 values[5] = {};
    s64 rawValues[5] = {};
    u32 easing = 0;
};

// A bone waiting for its range. pasStart and zalStart are the key counts at the time its line was
// read; closeBone() uses them only when the line gave no range of its own.
struct PendingBone
{
    bool explicitRange = false;
    AnimTrackBonesList range;
    u32 pasStart = 0;
    u32 zalStart = 0;
};

// Nearest raw value of value × 32768 / maximum, held to the s16 range.
s16 quantise(f32 value, f32 maximum)
{
    // A track that never sets a maximum would otherwise divide by zero here; its keys become 0
    // instead.
    if (maximum == 0.f)
        return 0;
    // With a maximum of 180, 45 gives 45 × 32768 / 180 = 8192. A value equal to the maximum gives
    // 32768, one past the s16 range, and is stored as 32767, while minus the maximum fits exactly
    // as -32768.
    const double raw = std::nearbyint(double(value) * 32768.0 / double(maximum));
    return s16(raw < -32768.0 ? -32768.0 : raw > 32767.0 ? 32767.0 : raw);
}

// Indexed by event kind: marker() stores the index it finds as the kind, and describeTrack() looks
// the word up by getEvtType(). The order must therefore match the AnimEvt_ values, and a new kind
// also needs the search limit in marker() raised.
const char* const s_markerKinds[] = {"", "fx", "animation", "gameplay", "polyline", "partition"};

// Parses one source into one track. The pending lists, line counter and flags are not reset by
// run(), so each source needs a new Parser. The track and the error string are held by reference
// and must outlive it.
class Parser
{
public:
    Parser(AnimTrack& track, std::string& error) : m_track(track), m_error(error) {}

    bool run(const std::string& source)
    {
        std::istringstream in(source);
        std::string text;
        while (std::getline(in, text))
        {
            ++m_line;
            const size_t hash = text.find('#');
            // The comment is cut off before the line is split, so '#' ends the statement even in
            // the middle of a word; a name or path cannot contain it.
            if (hash != std::string::npos)
                text.resize(hash);
            std::istringstream words(text);
            std::vector<std::string> w;
            for (std::string word; words >> word;)
                w.push_back(word);
            // Blank and comment-only lines give no words and are skipped, but they have already
            // been counted, so the line numbers in errors match the source text.
            if (!w.empty() && !statement(w))
            {
                // Several statements return false without a reason of their own, and this supplies
                // one. The error string is expected to be empty on entry, since text already in it
                // would be reported instead.
                if (m_error.empty())
                    m_error = "bad statement";
                m_error = "line " + std::to_string(m_line) + ": " + m_error;
                return false;
            }
        }
        return finish();
    }

    // Only records the request. parseTrack() reads it after run(), because the keys do not exist
    // as an array until finish() has built it.
    bool m_lzo = false;

private:
    bool fail(const char* why)
    {
        m_error = why;
        return false;
    }

    // Reads count numbers starting at word index from, where index 0 is the keyword. Numbers
    // before a bad one have already been written to out, and extra words are not looked at, so
    // callers check the exact count themselves.
    bool floats(const std::vector<std::string>& w, size_t from, size_t count, f32* out)
    {
        if (w.size() < from + count)
            return fail("too few values");
        for (size_t i = 0; i < count; ++i)
            if (!toF32(w[from + i], out[i]))
                return fail("not a number");
        return true;
    }

    // Here n counts the operands without the keyword. Since most branches change the track as they
    // go, a failed parse leaves it partly filled.
    bool statement(const std::vector<std::string>& w)
    {
        const std::string& key = w[0];
        const size_t n = w.size() - 1;
        f32 f[5] = {};
        if (key == "endFrame")
            return n == 1 && floats(w, 1, 1, &m_track.m_endFrame);
        if (key == "tags")
            return n == 1 && toU32(w[1], m_track.m_tags);
        if (key == "flushTime")
        {
            if (n != 1)
                return false;
            char* end = nullptr;
            // Base 0 accepts decimal, 0x hex and octal with a leading 0. The word must be used up
            // to its end, so "12ms" is refused.
            m_track.m_skeletonFlushTime = std::strtoull(w[1].c_str(), &end, 0);
            return *end == 0;
        }
        // The comma expression stores the three maxima and ends in true, so a maximum of 0 does
        // not make the statement fail.
        if (key == "maxima")
            return n == 3 && floats(w, 1, 3, f)
                   && (m_track.m_bonesMaxAngle = f[0], m_track.m_bonesMaxPos = f[1], m_track.m_bonesMaxScale = f[2], true);
        if (key == "bounding" || key == "scissor")
        {
            if (n != 4 || !floats(w, 1, 4, f))
                return false;
            (key == "bounding" ? m_track.m_bounding : m_track.m_scissor) = AABB(Vec2d(f[0], f[1]), Vec2d(f[2], f[3]));
            return true;
        }
        if (key == "skeleton" || key == "bank")
        {
            StringID id;
            if ((n != 1 && n != 2) || !toId(w[1], id))
                return false;
            // The track keeps just the id. The readable path goes to the animation manager, which
            // is where describeTrack() looks it up again.
            if (n == 2)
                AnimManager::getptr()->setPathStringID(Path(w[2].c_str()), id);
            if (key == "skeleton")
                m_track.m_skeletonPath = id;
            else
                m_track.m_patchBankPathList.push_back(id);
            return true;
        }
        if (key == "lzo")
            return n == 0 && (m_lzo = true);
        // The separate flag lets an explicit size of 0 be told apart from no pasSize line, for
        // which finish() derives the size.
        if (key == "pasSize")
            return n == 1 && toU32(w[1], m_pasSize) && (m_hasPasSize = true);
        if (key == "bone")
            return bone(w);
        if (key == "pas" || key == "pasraw")
            return pas(w, key == "pasraw");
        if (key == "zal")
        {
            AnimTrackBoneZAL zal;
            s64 frame = 0, alpha = 0;
            if (n != 3 || !toS64(w[1], 0, 0xFFFF, frame) || !floats(w, 2, 1, &zal.m_Zorder)
                || !toS64(w[3], -32768, 32767, alpha))
                return fail("zal <frame> <depth> <alpha>");
            zal.m_frame = u16(frame);
            zal.m_Alpha = s16(alpha);
            // Depth keys go straight into the track because they need no maxima. Their position in
            // the list matters: a bone without an explicit range owns those appended between its
            // line and the next bone line.
            m_track.m_trackListZAL.push_back(zal);
            return true;
        }
        if (key == "bml")
        {
            // One frame plus whole pairs makes the operand count odd: 1 is a frame alone, 3 is a
            // frame and one bank and patch pair, and 2 means half a pair is absent.
            if (n < 1 || n % 2 != 1)
                return fail("bml <frame> [<bank> <patch>]...");
            m_track.m_bmlList.push_back(AnimTrackBML());
            AnimTrackBML& bml = m_track.m_bmlList[m_track.m_bmlList.size() - 1];
            if (!floats(w, 1, 1, &bml.m_frame))
                return false;
            for (size_t i = 2; i + 1 <= n; i += 2)
            {
                TemplateRef ref;
                if (!toId(w[i], ref.m_bankName) || !toId(w[i + 1], ref.m_patchName))
                    return false;
                bml.m_templateRefs.push_back(ref);
            }
            return true;
        }
        if (key == "polyline")
        {
            if (n < 1)
                return false;
            m_track.m_polylineList.push_back(AnimTrackPolyline());
            AnimTrackPolyline& polyline = m_track.m_polylineList[m_track.m_polylineList.size() - 1];
            if (!floats(w, 1, 1, &polyline.m_frame))
                return false;
            for (size_t i = 2; i <= n; ++i)
            {
                StringID id;
                if (!toId(w[i], id))
                    return false;
                polyline.m_polylineRefs.push_back(id);
            }
            return true;
        }
        if (key == "events")
        {
            // The record is appended first and its frame read in place. The marker lines that
            // follow attach to the last record in this list.
            m_track.m_eventList.push_back(AnimTrackFrameEvents());
            return n == 1 && floats(w, 1, 1, &m_track.m_eventList[m_track.m_eventList.size() - 1].m_frame);
        }
        if (key == "marker")
            return marker(w);
        if (key == "sound")
        {
            AnimTrackFrameSoundEvents sound;
            if (n != 3 || !toId(w[1], sound.m_name) || !floats(w, 2, 1, &sound.m_startRatio)
                || !toU32(w[3], sound.m_parentBoneIndex))
                return fail("sound <name> <ratio> <bone>");
            m_track.m_soundList.push_back(sound);
            return true;
        }
        if (key == "root")
        {
            if (n != 2 || !floats(w, 1, 2, f))
                return false;
            m_track.m_rootPos.push_back(Vec2d(f[0], f[1]));
            return true;
        }
        return fail("unknown statement");
    }

    bool bone(const std::vector<std::string>& w)
    {
        // The previous bone must be closed before this one takes its starting counts, since its
        // range is measured up to the current ends of both key lists.
        closeBone();
        PendingBone bone;
        if (w.size() == 5)
        {
            s64 v[4] = {};
            for (int i = 0; i < 4; ++i)
                if (!toS64(w[1 + i], 0, 0xFFFF, v[i]))
                    return fail("bone ranges are u16");
            bone.explicitRange = true;
            bone.range = AnimTrackBonesList{u16(v[0]), u16(v[1]), u16(v[2]), u16(v[3])};
        }
        else if (w.size() != 1)
            return fail("bone [<pasIndex> <pasCount> <zalIndex> <zalCount>]");
        bone.pasStart = u32(m_keys.size());
        bone.zalStart = m_track.m_trackListZAL.size();
        m_bones.push_back(bone);
        m_boneOpen = true;
        return true;
    }

    void closeBone()
    {
        if (!m_boneOpen)
            return;
        PendingBone& bone = m_bones.back();
        // If a bone began with 3 position keys pending and there are now 8, its range is index 3,
        // count 5. A bone with no keys of its own gets a count of 0. An explicit range is left as
        // written.
        if (!bone.explicitRange)
            bone.range = AnimTrackBonesList{u16(bone.pasStart), u16(m_keys.size() - bone.pasStart), u16(bone.zalStart),
                                            u16(m_track.m_trackListZAL.size() - bone.zalStart)};
        m_boneOpen = false;
    }

    bool pas(const std::vector<std::string>& w, bool raw)
    {
        PendingKey key;
        key.raw = raw;
        s64 frame = 0;
        // Eight words include the easing. pas may leave it out and keeps 0, while pasraw must give
        // it.
        if (w.size() < 7 || w.size() > 8 || (raw && w.size() != 8) || !toS64(w[1], 0, 0xFFFF, frame))
            return fail("pas <frame> <angle> <x> <y> <scaleX> <scaleY> [<easing>]");
        key.frame = f32(frame);
        for (int i = 0; i < 5; ++i)
        {
            if (raw ? !toS64(w[2 + i], -32768, 32767, key.rawValues[i]) : !toF32(w[2 + i], key.values[i]))
                return fail("not a key value");
        }
        if (w.size() == 8 && !toU32(w[7], key.easing))
            return fail("easing is a u32");
        m_keys.push_back(key);
        return true;
    }

    bool marker(const std::vector<std::string>& w)
    {
        // A marker carries no frame of its own; it takes that of the latest events line, so one
        // must come first.
        if (m_track.m_eventList.size() == 0)
            return fail("marker outside an events record");
        s32 kind = 0;
        for (s32 k = 1; k <= 5; ++k)
            if (w.size() > 1 && w[1] == s_markerKinds[k])
                kind = k;
        // Six words are the keyword, kind, name, x, y and bone. The fx, polyline and partition
        // kinds carry one more, which the casts below store in a field of their own event class.
        const size_t want = kind == AnimEvt_Animation || kind == AnimEvt_Gameplay ? 6 : 7;
        if (kind == 0 || w.size() != want)
            return fail("marker <kind> <name> <x> <y> <bone> [<extra>]");
        AnimMarkerEvent* event = AnimMarkerEvent::createEvent(kind);
        // The event joins the record before its words are read, so it stays reachable through the
        // track when a later word is refused.
        m_track.m_eventList[m_track.m_eventList.size() - 1].m_frameEvents.push_back(event);
        f32 pos[2] = {};
        if (!toId(w[2], event->m_Name) || !floats(w, 3, 2, pos) || !toU32(w[5], event->m_boneParent))
            return false;
        event->m_PosLocal = Vec2d(pos[0], pos[1]);
        if (kind == AnimEvt_FX)
            return toU32(w[6], static_cast<AnimFXEvent*>(event)->m_action);
        if (kind == AnimEvt_Polyline)
            return toId(w[6], static_cast<AnimPolylineEvent*>(event)->m_polylineID);
        if (kind == AnimEvt_Partition)
            return toF32(w[6], static_cast<AnimPartitionEvent*>(event)->m_percent);
        return true;
    }

    bool finish()
    {
        // No further bone line will come to close the last bone, so it is closed here, before the
        // ranges are copied to the track.
        closeBone();
        const u32 count = u32(m_keys.size());
        if (count != 0)
        {
            // This is uninitialised memory for exactly count records, and the loop below assigns
            // each one. With no keys nothing is allocated and the list stays as it was.
            m_track.m_trackListPAS.m_data = static_cast<AnimTrackBonePAS*>(
                    Memory::mallocCategory(count * sizeof(AnimTrackBonePAS), MemoryId::mId_Animation));
            m_track.m_trackListPAS.m_elemCount = m_track.m_trackListPAS.m_capacity = count;
        }
        // One maximum for each of the five key values, x and y sharing one and both scales
        // another. Reading them here lets the maxima line stand anywhere in the source, even after
        // the keys.
        const f32 maxima[5] = {m_track.m_bonesMaxAngle, m_track.m_bonesMaxPos, m_track.m_bonesMaxPos,
                               m_track.m_bonesMaxScale, m_track.m_bonesMaxScale};
        for (u32 i = 0; i < count; ++i)
        {
            const PendingKey& key = m_keys[i];
            s16 v[5];
            for (int j = 0; j < 5; ++j)
                v[j] = key.raw ? s16(key.rawValues[j]) : quantise(key.values[j], maxima[j]);
            m_track.m_trackListPAS.m_data[i] = AnimTrackBonePAS{u16(key.frame), v[0], v[1], v[2], v[3], v[4], key.easing};
        }
        // This is the size of the decoded keys, even if they are compressed later. A given pasSize
        // is stored unchecked, so a track whose size disagrees with its key count can be
        // reproduced.
        m_track.m_trackListPASSize = m_hasPasSize ? m_pasSize : count * AnimTrack::PASRecordBytes;
        for (const PendingBone& bone : m_bones)
            m_track.m_bonesList.push_back(bone.range);
        return true;
    }

    AnimTrack& m_track;
    std::string& m_error;
    u32 m_line = 0;
    std::vector<PendingKey> m_keys;
    std::vector<PendingBone> m_bones;
    bool m_boneOpen = false;
    u32 m_pasSize = 0;
    bool m_hasPasSize = false;
};

} // namespace

ScopedAnimManager::ScopedAnimManager()
{
    if (!AnimManager::getptr())
        m_own = new (MemoryId::mId_Animation) AnimManager();
}

// A manager that existed beforehand was never stored in m_own, so it is left running.
ScopedAnimManager::~ScopedAnimManager()
{
    deleteCategory(m_own);
}

// Writes field by field, so the order of these calls is the record layout and padding in the
// struct does not matter. Each key is copied first, which keeps the archive away from the track's
// own data.
std::vector<u8> bigEndianKeys(const AnimTrack& track)
{
    ArchiveMemory out(false);
    for (u32 i = 0; i < track.m_trackListPAS.m_elemCount; ++i)
    {
        AnimTrackBonePAS key = track.m_trackListPAS.m_data[i];
        out.serialize(key.m_frame);
        out.serialize(key.m_AngleLocal);
        out.serialize(key.m_PosLocalX);
        out.serialize(key.m_PosLocalY);
        out.serialize(key.m_ScaleX);
        out.serialize(key.m_ScaleY);
        out.serialize(key.m_easingType);
    }
    return std::vector<u8>(out.getData(), out.getData() + out.getSize());
}

// The output starts at the worst-case size and is cut to the length LZO reports: 1600 input bytes
// reserve 1600 + 100 + 64 + 3 = 1767. The work buffer is scratch memory that the compressor
// requires, and is dropped afterwards.
std::vector<u8> lzoCompress(const std::vector<u8>& bytes)
{
    lzo_init();
    // LZO1X's worst case grows the input by a sixteenth plus a little.
    std::vector<u8> out(bytes.size() + bytes.size() / 16 + 64 + 3);
    std::vector<u8> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint outSize = out.size();
    lzo1x_1_compress(bytes.data(), bytes.size(), out.data(), &outSize, work.data());
    out.resize(outSize);
    return out;
}

bool parseTrack(const std::string& source, AnimTrack& track, std::string& error)
{
    Parser parser(track, error);
    if (!parser.run(source))
        return false;
    // Without keys the lzo request has no effect, and the track stays uncompressed.
    if (parser.m_lzo && track.m_trackListPAS.m_elemCount != 0)
    {
        // The block is built from the key array, so this must come before that array is freed.
        // m_trackListPASSize keeps the decoded size from finish(), beside the compressed size set
        // below.
        const std::vector<u8> block = lzoCompress(bigEndianKeys(track));
        track.m_compressedTrackListPAS = static_cast<u8*>(Memory::mallocCategory(block.size(), MemoryId::mId_Animation));
        std::memcpy(track.m_compressedTrackListPAS, block.data(), block.size());
        track.m_trackListPASCompressedSize = u32(block.size());
        // A loaded compressed track holds no keys until it is used.
        Memory::free(track.m_trackListPAS.m_data);
        track.m_trackListPAS = AnimTrackPASArray();
    }
    return true;
}

bool writeTrack(AnimTrack& track, std::vector<u8>& out, std::string& error)
{
    ArchiveMemory archive(false);
    // Both the serializer's result and the archive's error state must be good. Until then out is
    // not touched, so a failure leaves the caller's bytes as they were.
    if (!track.serialize(archive, 1) || archive.hasError())
    {
        error = "the track could not be written";
        return false;
    }
    out.assign(archive.getData(), archive.getData() + archive.getSize());
    return true;
}

bool cookTrack(const std::string& source, bool lzo, std::vector<u8>& out, std::string& error)
{
    // Declared before the track so that it is destroyed after it. Parsing needs it for skeleton
    // and bank paths.
    ScopedAnimManager manager;
    AnimTrack track;
    // The flag becomes an ordinary lzo statement, so both ways of asking share one path, and a
    // source that already has the line merely sets the flag again.
    return parseTrack(lzo ? "lzo\n" + source : source, track, error) && writeTrack(track, out, error);
}

bool readTrack(const u8* data, u32 size, AnimTrack& track)
{
    return track.readFromMemory(data, size, 1);
}

// The track is not const because a compressed one is handed to the manager for decoding. Without a
// manager the paths are left out and compressed keys cannot be shown.
std::string describeTrack(AnimTrack& track)
{
    std::ostringstream s;
    const auto pathText = [](const StringID& id) {
        const Path path = AnimManager::getptr() ? AnimManager::getptr()->getPath(id) : Path();
        return path.isEmpty() ? std::string() : " " + std::string(path.toString8().cStr());
    };
    s << "endFrame " << floatText(track.m_endFrame) << "\n";
    s << "tags " << track.m_tags << "\nflushTime " << track.m_skeletonFlushTime << "\n";
    s << "maxima " << floatText(track.m_bonesMaxAngle) << " " << floatText(track.m_bonesMaxPos) << " "
      << floatText(track.m_bonesMaxScale) << "\n";
    for (const AABB* box : {&track.m_bounding, &track.m_scissor})
        s << (box == &track.m_bounding ? "bounding " : "scissor ") << floatText(box->getMin().m_x) << " "
          << floatText(box->getMin().m_y) << " " << floatText(box->getMax().m_x) << " " << floatText(box->getMax().m_y)
          << "\n";
    s << "skeleton " << idText(track.m_skeletonPath) << pathText(track.m_skeletonPath) << "\n";
    for (u32 i = 0; i < track.m_patchBankPathList.size(); ++i)
        s << "bank " << idText(track.m_patchBankPathList[i]) << pathText(track.m_patchBankPathList[i]) << "\n";
    if (track.isCompressed())
    {
        s << "lzo\n";
        if (AnimManager::getptr())
            AnimManager::getptr()->UseTrack(&track);
        // Written as a '#' comment, so the text can still be parsed.
        if (track.getPASKeyCount() == 0)
            s << "# the compressed keys do not decode\n";
    }
    // Must be read after the decoding above. Ten keys with a stored size of 160 print no pasSize
    // line, because the parser derives the same number; any other size has to be stated.
    const u32 count = track.getPASKeyCount();
    if (track.m_trackListPASSize != count * AnimTrack::PASRecordBytes)
        s << "pasSize " << track.m_trackListPASSize << "\n";
    for (u32 i = 0; i < count; ++i)
    {
        const AnimTrackBonePAS& k = track.m_trackListPAS.m_data[i];
        s << "pasraw " << k.m_frame << " " << k.m_AngleLocal << " " << k.m_PosLocalX << " " << k.m_PosLocalY << " "
          << k.m_ScaleX << " " << k.m_ScaleY << " " << k.m_easingType << "\n";
    }
    for (const AnimTrackBoneZAL& z : track.m_trackListZAL)
        s << "zal " << z.m_frame << " " << floatText(z.m_Zorder) << " " << z.m_Alpha << "\n";
    // Ranges are printed explicitly, so the bone lines can follow all the keys, and ranges that
    // overlap or leave gaps survive.
    for (const AnimTrackBonesList& b : track.m_bonesList)
        s << "bone " << b.m_trackPASIndex << " " << b.m_trackPASSize << " " << b.m_trackZALIndex << " "
          << b.m_trackZALSize << "\n";
    for (const AnimTrackBML& bml : track.m_bmlList)
    {
        s << "bml " << floatText(bml.m_frame);
        for (const TemplateRef& ref : bml.m_templateRefs)
            s << " " << idText(ref.m_bankName) << " " << idText(ref.m_patchName);
        s << "\n";
    }
    for (const AnimTrackPolyline& polyline : track.m_polylineList)
    {
        s << "polyline " << floatText(polyline.m_frame);
        for (const StringID& id : polyline.m_polylineRefs)
            s << " " << idText(id);
        s << "\n";
    }
    for (const AnimTrackFrameEvents& frame : track.m_eventList)
    {
        s << "events " << floatText(frame.m_frame) << "\n";
        for (u32 i = 0; i < frame.m_frameEvents.size(); ++i)
        {
            const AnimMarkerEvent* e = frame.m_frameEvents[i];
            // The type is used directly as an index, so the table must cover each kind a track can
            // hold. The extra word is added below for the same three kinds that marker() expects
            // it from.
            s << "marker " << s_markerKinds[e->getEvtType()] << " " << idText(e->m_Name) << " "
              << floatText(e->m_PosLocal.m_x) << " " << floatText(e->m_PosLocal.m_y) << " " << e->m_boneParent;
            if (e->getEvtType() == AnimEvt_FX)
                s << " " << static_cast<const AnimFXEvent*>(e)->m_action;
            else if (e->getEvtType() == AnimEvt_Polyline)
                s << " " << idText(static_cast<const AnimPolylineEvent*>(e)->m_polylineID);
            else if (e->getEvtType() == AnimEvt_Partition)
                s << " " << floatText(static_cast<const AnimPartitionEvent*>(e)->m_percent);
            s << "\n";
        }
    }
    for (const AnimTrackFrameSoundEvents& sound : track.m_soundList)
        s << "sound " << idText(sound.m_name) << " " << floatText(sound.m_startRatio) << " " << sound.m_parentBoneIndex
          << "\n";
    for (const Vec2d& p : track.m_rootPos)
        s << "root " << floatText(p.m_x) << " " << floatText(p.m_y) << "\n";
    return s.str();
}

} // namespace QANTools
