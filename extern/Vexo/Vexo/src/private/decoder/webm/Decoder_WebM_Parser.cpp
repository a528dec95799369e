/*
 * Walks a WebM clip with libwebm and hands out the compressed frames of its video and audio track.
 * The reader supplies bytes from the cache, the walker's callbacks store what they meet in the
 * parser's own fields, and m_mode tells those callbacks which walk is running: headers, cues,
 * playback or seek. Init runs the header and cue walks and leaves a playback walk waiting at the
 * first cluster. From there AdvanceToNextFrame pulls in one block at a time and selects a frame,
 * AcquireFrame locks its bytes in the cache and DiscardFrame lets them go. A seek replaces the
 * walk with a new one at a cue's cluster.
 */
#include "private/decoder/webm/Decoder_WebM_Parser.h"

#include "private/system/Error.h"
#include "vexo/InStream.h"

#include <webm/callback.h>
#include <webm/reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vexo
{

namespace
{
// Bounds of what a clip may state: VP8's largest picture side, a frame rate
// and a duration no real clip exceeds. Beyond them the numbers are absent
// (rate, duration) or the clip is refused (picture size).
constexpr long kMaxPictureSide = 16383;
constexpr double kMaxFrameRate = 1000.0;
constexpr double kMaxDurationSeconds = 1.0e6;
constexpr double kMinDurationSeconds = 1.0e-6;

// A frame number from a time in seconds, saturated to the 32-bit frame
// counters; NaN counts as frame 0.
long FrameFromSeconds(double seconds, double frameRate)
{
    const double frame = seconds * frameRate;
    // NaN is the one value that differs from itself. It has to be caught before the cast below,
    // which is undefined for NaN and for values out of range.
    if (!(frame == frame))
        return 0;
    if (frame >= 2147483647.0)
        return 2147483647L;
    if (frame <= -2147483648.0)
        return -2147483647L - 1;
    // The fraction is cut off: 2.5 seconds at 25 frames per second is 62.5, which gives frame 62.
    return static_cast<long>(frame);
}

// A read of the stream failed (the cache gave up).
constexpr webm::Status::Code kWebmReadFailed = static_cast<webm::Status::Code>(-5);

// Replaces the whole of the target, its frame list included. The two must be different objects,
// because the target's list is cleared before the source's is read.
void ParserCopyBlock(Decoder_WebM_Parser::BlockInfo& to, const Decoder_WebM_Parser::BlockInfo& from)
{
    to.m_trackNumber = from.m_trackNumber;
    to.m_timeNs = from.m_timeNs;
    to.m_pos = from.m_pos;
    to.m_size = from.m_size;
    to.m_frames.Clear();
    for (uint32_t i = 0; i < from.m_frames.Size(); ++i)
        to.m_frames.PushBack(from.m_frames[i]);
}
} // namespace

// Feeds the callback parser from the read cache. While walking blocks it
// never waits: bytes that are not cached answer "would block" and ask the
// cache to load them. Headers, cues and seeks read through the cache's
// bounded waiting read.
class Decoder_WebM_ParserReader final : public webm::Reader
{
public:
    explicit Decoder_WebM_ParserReader(MkvReader& reader)
        : m_reader(reader)
    {
    }

    // Returns as many bytes as it can from m_pos: kOkCompleted for the full request, kOkPartial
    // for less, and kEndOfFile once the position has reached the stream's size. The position moves
    // only by what was delivered, so a failed or blocked read can be repeated.
    webm::Status Read(std::size_t numToRead, std::uint8_t* buffer, std::uint64_t* numRead) override
    {
        *numRead = 0;
        const long long size = m_reader.GetSize();
        if (m_pos >= size)
            return webm::Status(webm::Status::kEndOfFile);
        long long n = static_cast<long long>(numToRead);
        if (n > size - m_pos)
            n = size - m_pos;
        if (!m_blocking)
        {
            // Measures the cached run starting at m_pos by halving the probe until it fits, then
            // going on from there. With 1000 bytes wanted and 300 cached, the probes 1000 and 500
            // fail and 250 fits; later rounds add 46, 2 and 2, and the byte at 300 ends the
            // search.
            long long cached = 0;
            while (cached < n && m_reader.IsDataAvailableInCache(m_pos + cached, 1))
            {
                long long step = n - cached;
                while (step > 1 && !m_reader.IsDataAvailableInCache(m_pos + cached, step))
                    step /= 2;
                cached += step;
            }
            if (cached == 0)
            {
                // Not an error: the parser keeps its place, and the next Feed asks for the same
                // bytes again once the cache has had time to load them.
                m_reader.Prefetch(m_pos);
                return webm::Status(webm::Status::kWouldBlock);
            }
            n = cached;
        }
        if (m_reader.Read(m_pos, static_cast<long>(n), buffer) != 0)
            return webm::Status(kWebmReadFailed);
        m_pos += n;
        *numRead = static_cast<std::uint64_t>(n);
        return webm::Status(n == static_cast<long long>(numToRead) ? webm::Status::kOkCompleted
                                                                   : webm::Status::kOkPartial);
    }

    // Moves the position without touching the cache, so passing over a frame or an unwanted
    // element neither loads nor waits for its bytes.
    webm::Status Skip(std::uint64_t numToSkip, std::uint64_t* numSkipped) override
    {
        *numSkipped = 0;
        const long long size = m_reader.GetSize();
        if (m_pos >= size)
            return webm::Status(webm::Status::kEndOfFile);
        const unsigned long long left = static_cast<unsigned long long>(size - m_pos);
        const unsigned long long n = numToSkip < left ? numToSkip : left;
        m_pos += static_cast<long long>(n);
        *numSkipped = n;
        return webm::Status(n == numToSkip ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }

    std::uint64_t Position() const override { return static_cast<std::uint64_t>(m_pos); }

    // Both fields are set from outside before a walk starts. The position must be that of an
    // element's first byte, since the parser fed from here reads an element header first.
    long long m_pos = 0;
    bool m_blocking = true;

private:
    MkvReader& m_reader;
};

// Records what the headers, the cues and the blocks say.
class Decoder_WebM_ParserWalker final : public webm::Callback
{
public:
    explicit Decoder_WebM_ParserWalker(Decoder_WebM_Parser& parser)
        : m_parser(parser)
    {
    }

    // Runs for an element before its body is read, which makes it the place to refuse bad sizes
    // and to end the cue walk. kElementOverflow counts as a parsing error, so whoever called Feed
    // treats the clip as damaged.
    webm::Status OnElementBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        *action = webm::Action::kRead;
        if (!CheckBounds(metadata))
        {
            m_overflow = true;
            return webm::Status(webm::Status::kElementOverflow);
        }
        if (m_parser.m_mode == Decoder_WebM_Parser::WalkMode::Cues)
        {
            // Only the Cues element the seek head points at is read; any
            // other element there, or the next top-level one, ends the walk.
            if (!m_cuesSeen)
            {
                // The seek head gives positions relative to the start of the segment's data: with
                // data starting at 48 and a stated 5000, the Cues element has to stand at 5048.
                if (metadata.id != webm::Id::kCues ||
                    static_cast<long long>(metadata.position) != m_parser.m_segmentDataStart + m_parser.m_cuesPos)
                    return Stop();
                m_cuesSeen = true;
            }
            else if (metadata.id == webm::Id::kCues || IsTopLevel(metadata.id))
                return Stop();
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnEbml(const webm::ElementMetadata&, const webm::Ebml&) override
    {
        m_parser.m_hasEbml = true;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSegmentBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        *action = webm::Action::kRead;
        // The first segment decides the base for the seek head and cue positions; a later one
        // leaves it alone. A segment at 36 with a 12-byte header gives 48. The value stays at -1
        // if no segment is met, which ParseHeaders reports as a failure.
        if (m_parser.m_segmentDataStart < 0 && metadata.header_size != webm::kUnknownHeaderSize)
            m_parser.m_segmentDataStart = static_cast<long long>(metadata.position + metadata.header_size);
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSeek(const webm::ElementMetadata&, const webm::Seek& seek) override
    {
        m_parser.m_hasSeekHead = true;
        // The first entry for the cues wins, and an entry without a position is passed over,
        // leaving m_cuesPos negative to mean that none is known.
        if (m_parser.m_cuesPos < 0 && seek.id.value() == webm::Id::kCues && seek.position.is_present())
            m_parser.m_cuesPos = static_cast<long long>(seek.position.value());
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override
    {
        m_parser.m_hasInfo = true;
        // The scale is the number of nanoseconds in a tick. A stated zero would put every block
        // and cue at time 0, so it is replaced by 1000000, one millisecond.
        m_parser.m_timecodeScale = info.timecode_scale.value() ? info.timecode_scale.value() : 1000000;
        m_parser.m_durationTicks = info.duration.is_present() ? info.duration.value() : 0.0;
        m_parser.m_title.Clear();
        if (info.title.is_present())
        {
            for (char c : info.title.value())
                m_parser.m_title.PushBack(c);
            // The terminator lets InitInfos hand out the characters as a C string. A clip without
            // a title keeps the list empty, which becomes a null title there.
            m_parser.m_title.PushBack('\0');
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& entry) override
    {
        m_parser.m_hasTracks = true;
        // When a clip has several tracks of a type, the last entry overwrites the earlier ones, so
        // number, format and private data all come from the same track.
        const long number = static_cast<long>(entry.track_number.value());
        Decoder_WebM_Parser::Infos& infos = m_parser.m_infos;
        if (entry.track_type.value() == webm::TrackType::kVideo)
        {
            m_parser.m_headerVideoTrack = number;
            const webm::Video& video = entry.video.value();
            infos.m_video.m_frameRate = video.frame_rate.is_present() ? video.frame_rate.value() : 0.0;
            // Written as a negated range so that NaN, which fails both comparisons, also ends up
            // at 25. The rate must be positive because seeking turns times into frame numbers with
            // it.
            if (!(infos.m_video.m_frameRate > 0.0 && infos.m_video.m_frameRate <= kMaxFrameRate))
                infos.m_video.m_frameRate = 25.0;
            // Kept in range here; a size VP8 cannot have is refused at Open.
            infos.m_video.m_width = static_cast<long>(std::min<std::uint64_t>(video.pixel_width.value(), 0x7FFFFFFF));
            infos.m_video.m_height = static_cast<long>(std::min<std::uint64_t>(video.pixel_height.value(), 0x7FFFFFFF));
        }
        else if (entry.track_type.value() == webm::TrackType::kAudio)
        {
            m_parser.m_headerAudioTrack = number;
            const webm::Audio& audio = entry.audio.value();
            infos.m_audio.m_samplingRate = audio.sampling_frequency.value();
            infos.m_audio.m_channels = static_cast<long>(audio.channels.value());
            // Cleared first, so a second audio entry replaces the private data instead of being
            // appended to it.
            m_parser.m_audioPrivate.Clear();
            for (std::uint8_t byte : entry.codec_private.value())
                m_parser.m_audioPrivate.PushBack(byte);
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnCuePoint(const webm::ElementMetadata&, const webm::CuePoint& point) override
    {
        Decoder_WebM_Parser::CueEntry entry;
        // Ticks times scale gives nanoseconds: 2000 ticks of 1000000 are 2000000000, or two
        // seconds.
        entry.m_timeNs = static_cast<long long>(point.time.value() * m_parser.m_timecodeScale);
        for (const auto& position : point.cue_track_positions)
        {
            // Matching by track needs the video track's number, so the track entries have to come
            // before the cues. A cue without a position for that track is still stored, keeping
            // the list complete, and FindCue takes only entries whose position is not negative.
            if (static_cast<long>(position.value().track.value()) == m_parser.m_headerVideoTrack &&
                position.value().cluster_position.is_present())
            {
                entry.m_clusterPos = static_cast<long long>(position.value().cluster_position.value());
                break;
            }
        }
        m_parser.m_cues.PushBack(entry);
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnClusterBegin(const webm::ElementMetadata& metadata, const webm::Cluster& cluster,
                                webm::Action* action) override
    {
        *action = webm::Action::kRead;
        // The header walk ends at the first cluster and remembers where it starts, so that the
        // playback walk can begin there. Cues placed ahead of it have been collected by then.
        if (m_parser.m_mode == Decoder_WebM_Parser::WalkMode::Headers)
        {
            m_parser.m_firstClusterPos = static_cast<long long>(metadata.position);
            return Stop();
        }
        m_parser.m_clusterTimecode = static_cast<long long>(cluster.timecode.value());
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata& metadata, const webm::SimpleBlock& block,
                                    webm::Action* action) override
    {
        return BlockBegin(metadata, block, action);
    }
    webm::Status OnBlockBegin(const webm::ElementMetadata& metadata, const webm::Block& block,
                              webm::Action* action) override
    {
        return BlockBegin(metadata, block, action);
    }

    webm::Status OnFrame(const webm::FrameMetadata& metadata, webm::Reader* reader,
                         std::uint64_t* bytesRemaining) override
    {
        // The frame is recorded only on the first call for it, while none of its bytes have been
        // passed over. If the parser calls again to finish a partial skip, the count is lower and
        // the frame is not listed twice. A laced block adds several frames to the same list.
        if (m_parser.m_nextOpen && *bytesRemaining == metadata.size)
        {
            Decoder_WebM_Parser::FrameRef frame;
            frame.m_pos = static_cast<long long>(metadata.position);
            frame.m_size = static_cast<long long>(metadata.size);
            m_parser.m_nextBlock.m_frames.PushBack(frame);
        }
        // The frame's bytes are read later, in place, when it is acquired.
        while (*bytesRemaining > 0)
        {
            std::uint64_t skipped = 0;
            // A skip may cover less than was asked, so it is repeated until nothing remains. The
            // count is written back through bytesRemaining, which lets an interrupted frame be
            // resumed.
            const webm::Status status = reader->Skip(*bytesRemaining, &skipped);
            *bytesRemaining -= skipped;
            if (status.code != webm::Status::kOkCompleted && status.code != webm::Status::kOkPartial)
                return status;
            if (skipped == 0)
                return webm::Status(webm::Status::kEndOfFile);
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSimpleBlockEnd(const webm::ElementMetadata&, const webm::SimpleBlock&) override
    {
        return BlockEnd();
    }
    webm::Status OnBlockEnd(const webm::ElementMetadata&, const webm::Block&) override { return BlockEnd(); }

    // Stops the parser at a callback; the same callback would run again if
    // the parser were fed again.
    webm::Status Stop()
    {
        // kWouldBlock alone could also mean missing data. The flag lets ParseHeaders tell a walk
        // that reached its goal from one that ran short.
        m_stopped = true;
        return webm::Status(webm::Status::kWouldBlock);
    }

    // Forgets the open elements: the next one fed starts a new walk.
    void ResetBounds() { m_openCount = 0; }

    bool m_stopped = false;
    bool m_cuesSeen = false;
    bool m_overflow = false;

private:
    // Libwebm asserts (and so ends the program) on shapes a damaged clip can
    // have: an element that claims more bytes than its parent holds, or an
    // unknown size where it allows none. Every element is checked here,
    // before the library reads it: it must end inside the file and inside
    // every element that contains it; only a segment or a cluster may leave
    // its size unknown or run past the end of a clip cut short.
    struct OpenElement
    {
        unsigned long long m_start;
        unsigned long long m_end; // ~0: unknown
    };
    static constexpr int kMaxDepth = 16;

    // Keeps a stack of open elements, each with its start and end, and returns false for one that
    // does not fit. For a file of 10000 bytes, an element at 9990 with a 3-byte header and 20
    // bytes of data ends at 10013 and is refused, whereas a cluster with those numbers is
    // accepted.
    bool CheckBounds(const webm::ElementMetadata& metadata)
    {
        const unsigned long long unknown = ~0ull;
        const unsigned long long start = metadata.position;
        // The elements this one lies after are closed; the same element
        // offered again (after a stop) replaces itself.
        while (m_openCount > 0 && (m_open[m_openCount - 1].m_end <= start || m_open[m_openCount - 1].m_start == start))
            --m_openCount;
        const bool container = metadata.id == webm::Id::kSegment || metadata.id == webm::Id::kCluster;
        const unsigned long long fileSize = static_cast<unsigned long long>(m_parser.m_reader.GetSize());
        unsigned long long end = unknown;
        if (metadata.size == webm::kUnknownElementSize || metadata.header_size == webm::kUnknownHeaderSize)
        {
            if (!container)
                return false;
        }
        else
        {
            // Each term is compared with the file size before they are added, so the 64-bit sum
            // cannot wrap round to a small end. If one is too large, the end stays unknown, which
            // also exceeds the file size below.
            if (start <= fileSize && metadata.size <= fileSize && metadata.header_size <= fileSize)
                end = start + metadata.header_size + metadata.size;
            if (end > fileSize && !container)
                return false;
        }
        if (m_openCount > 0)
        {
            const OpenElement& parent = m_open[m_openCount - 1];
            // Inside a parent that ends at 500, a child ending at 520 or without a known end is
            // refused. An unknown parent end sets no limit, and the file size checked above still
            // holds.
            if (parent.m_end != unknown && (end == unknown || end > parent.m_end) && !container)
                return false;
        }
        if (m_openCount == kMaxDepth)
            return false;
        m_open[m_openCount++] = OpenElement{start, end};
        return true;
    }

    OpenElement m_open[kMaxDepth] = {};
    int m_openCount = 0;

    static bool IsTopLevel(webm::Id id)
    {
        return id == webm::Id::kCluster || id == webm::Id::kTags || id == webm::Id::kChapters || id == webm::Id::kSeekHead || id == webm::Id::kInfo ||
               id == webm::Id::kTracks || id == webm::Id::kSegment;
    }

    webm::Status BlockBegin(const webm::ElementMetadata& metadata, const webm::Block& block, webm::Action* action)
    {
        *action = webm::Action::kRead;
        // One block at a time: the walk pauses before a block while the
        // previous one has not been taken.
        if (m_parser.m_nextReady)
            return Stop();
        const long long start = static_cast<long long>(metadata.position);
        const long long size = static_cast<long long>(metadata.header_size + metadata.size);
        // The whole block must lie inside the file, because its frames are later locked by
        // position and size without another check here.
        if (metadata.size == webm::kUnknownElementSize || start + size > m_parser.m_reader.GetSize())
        {
            m_overflow = true;
            return webm::Status(webm::Status::kElementOverflow);
        }
        // Block times are signed offsets from the cluster's: cluster 5000 and block 40 make 5040
        // ticks, or 5.04 seconds at the scale of 1000000. The cluster's own time must have been
        // stored first by OnClusterBegin.
        const long long timeNs =
            (m_parser.m_clusterTimecode + block.timecode) * static_cast<long long>(m_parser.m_timecodeScale);
        // In a seek the first video block at or after the target is wanted, and blocks skipped on
        // the way are not required to be cached, because the reader waits for what it needs.
        if (m_parser.m_mode == Decoder_WebM_Parser::WalkMode::Seek)
        {
            // Blocks before the cue's key frame are passed over.
            if (static_cast<long>(block.track_number) != m_parser.m_tracks[Decoder_WebM_Parser::TT_Video].m_trackNumber ||
                timeNs < m_parser.m_seekTargetNs)
            {
                *action = webm::Action::kSkip;
                return webm::Status(webm::Status::kOkCompleted);
            }
        }
        else if (!m_parser.m_reader.IsDataAvailableInCache(start, size))
        {
            // The block is not opened until all of it is cached, so a block handed on has its
            // frame bytes at hand. The same callback runs again at the next Feed and repeats the
            // test.
            m_parser.m_reader.Prefetch(start);
            return webm::Status(webm::Status::kWouldBlock);
        }
        Decoder_WebM_Parser::BlockInfo& next = m_parser.m_nextBlock;
        next.m_trackNumber = static_cast<long>(block.track_number);
        next.m_timeNs = timeNs;
        next.m_pos = start;
        next.m_size = size;
        next.m_frames.Clear();
        // Marks the block as being filled. OnFrame adds frames while this is set, and BlockEnd
        // turns it into m_nextReady once the list is complete.
        m_parser.m_nextOpen = true;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status BlockEnd()
    {
        // Publishes the block only if BlockBegin opened it, so the end of a passed-over block
        // cannot make an old m_nextBlock look new.
        if (m_parser.m_nextOpen)
        {
            m_parser.m_nextOpen = false;
            m_parser.m_nextReady = true;
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    Decoder_WebM_Parser& m_parser;
};

Decoder_WebM_Parser::Decoder_WebM_Parser() = default;

Decoder_WebM_Parser::~Decoder_WebM_Parser() { Shutdown(); }

bool Decoder_WebM_Parser::Init(InStream* in, const CodecConfig& config)
{
    if (m_reader.Init(in, config) != 0)
        return false;
    return InitParserState();
}

void Decoder_WebM_Parser::Shutdown()
{
    // The parser state goes first, since the walk reader holds a reference to m_reader.
    ShutdownParserState();
    m_reader.Shutdown();
}

bool Decoder_WebM_Parser::InitParserState()
{
    if (m_state.m_initialised)
    {
        VEXO_REPORT_ERROR(
            "Decoder_WebM_Parser::InitParserState() called on already initialized parser. Call Shutdown() before!");
        return false;
    }
    m_walkReader = VEXO_NEW(Decoder_WebM_ParserReader, MemoryAllocID::Decoder_MKVP, m_reader);
    m_walker = VEXO_NEW(Decoder_WebM_ParserWalker, MemoryAllocID::Decoder_MKVP, *this);
    // If just one of the two allocations succeeded, the shutdown releases it again.
    if (!m_walkReader || !m_walker)
    {
        ShutdownParserState();
        return false;
    }
    // Set ahead of the steps below because InitInfos and LoadCues assert it. Any failure clears it
    // again through ShutdownParserState.
    m_state.m_initialised = true;
    // The order matters: the headers supply the segment start, tracks and seek head, InitInfos
    // checks them and sets the track numbers, LoadCues may run a walk of its own, and the last
    // step leaves the playback walk in place. With no cluster found, the position is -1 and the
    // walk starts at the end of the stream.
    if (!ParseHeaders() || !InitInfos() || !LoadCues() || !RestartWalkAt(m_firstClusterPos))
    {
        ShutdownParserState();
        return false;
    }
    return true;
}

void Decoder_WebM_Parser::ShutdownParserState()
{
    // Returns every field to its starting value, so that InitParserState can run again on the same
    // object and also clean up after a partial start.
    VEXO_DELETE(m_walkParser);
    VEXO_DELETE(m_walker);
    VEXO_DELETE(m_walkReader);
    m_walkParser = nullptr;
    m_walker = nullptr;
    m_walkReader = nullptr;
    // This drops the registered consumers too, so InitVideo and InitAudio have to be called again
    // after a new Init.
    for (Track& track : m_tracks)
        track = Track();
    m_state.m_initialised = false;
    m_state.m_hasCurrentBlock = false;
    m_state.m_currentBlock.m_frames.Clear();
    m_state.m_frameInBlock = 0;
    m_state.m_currentFrame.m_type = TT_Unknown;
    m_state.m_error = false;
    m_state.m_eof = false;
    m_infos = Infos();
    m_mode = WalkMode::Headers;
    m_walkFailed = false;
    m_walkEnded = false;
    m_nextReady = false;
    m_nextOpen = false;
    m_nextBlock.m_frames.Clear();
    m_segmentDataStart = -1;
    m_firstClusterPos = -1;
    m_cuesPos = -1;
    m_hasSeekHead = m_hasInfo = m_hasEbml = m_hasTracks = false;
    m_timecodeScale = 1000000;
    m_durationTicks = 0.0;
    m_title.Clear();
    m_audioPrivate.Clear();
    m_cues.Clear();
    m_headerVideoTrack = m_headerAudioTrack = -1;
}

bool Decoder_WebM_Parser::ParseHeaders()
{
    webm::WebmParser parser;
    m_mode = WalkMode::Headers;
    m_walkReader->m_pos = 0;
    m_walkReader->m_blocking = true;
    m_walker->m_stopped = false;
    m_walker->ResetBounds();
    // Feeds until the walker stops at the first cluster, the document ends or something fails. The
    // local parser is thrown away afterwards; playback starts with a fresh one.
    const webm::Status status = parser.Feed(m_walker, m_walkReader);
    if (!m_hasEbml)
    {
        VEXO_REPORT_ERROR("WebM parse error: %s", "Failed to parse webm header.");
        // A failed read says nothing about the format, so the second message is kept for data that
        // could be read but held no EBML header.
        if (status.code != kWebmReadFailed)
            VEXO_REPORT_ERROR("WebM parse error: %s", "Not a webm file / Not a valid file.");
        return false;
    }
    if (m_segmentDataStart < 0)
    {
        VEXO_REPORT_ERROR("WebM parse error: %s", "Failed reading the first webm segment.");
        return false;
    }
    // A stop at a cluster is the usual end of this walk. A document parsed to its end without a
    // cluster also counts, but one that breaks off in the middle does not.
    const bool complete = m_walker->m_stopped || status.completed_ok();
    if (status.is_parsing_error())
    {
        VEXO_REPORT_ERROR("WebM parse error: %s", "Failed parsing the segment headers.");
        return false;
    }
    if (!complete)
    {
        VEXO_REPORT_ERROR("WebM parse error: %s", "Failed parsing the segment headers. Only partially read.");
        return false;
    }
    return true;
}

bool Decoder_WebM_Parser::InitInfos()
{
    VEXO_ASSERT(m_state.m_initialised, "Calling InitInfos() on a non-initialized parser state!");
    if (!m_hasInfo)
    {
        VEXO_REPORT_ERROR("WebM parse error: %s",
                          "Can't generate caches without segment information. Possible failure in segment header "
                          "parsing.");
        return false;
    }
    // A duration that is not a number, not positive or absurd is absent.
    double seconds = m_durationTicks * static_cast<double>(m_timecodeScale) / 1e9;
    // NaN fails both comparisons and so becomes 0 as well. As an example of the formula above,
    // 60000 ticks at a scale of 1000000 come to 60 seconds.
    if (!(seconds >= kMinDurationSeconds && seconds <= kMaxDurationSeconds))
        seconds = 0.0;
    m_infos.m_segment.m_duration = static_cast<float>(seconds);
    long long total = 0;
    m_reader.Length(&total, nullptr);
    // A clip without a duration has no meaningful rate; a rate the counter
    // cannot hold is stored as none.
    const double rate = seconds > 0.0 ? 8.0 * static_cast<double>(total) / seconds : 0.0;
    // 7500000 bytes over 60 seconds give 1000000 bits per second. The range test comes before the
    // cast, which is undefined for a value the target type cannot hold.
    m_infos.m_segment.m_bitRate = rate >= 0.0 && rate <= 4294967295.0 ? static_cast<unsigned long>(rate) : 0;
    // Points into m_title, so it is valid until ShutdownParserState clears that list.
    m_infos.m_segment.m_title = m_title.Empty() ? nullptr : &m_title[0];
    if (!m_hasTracks)
    {
        VEXO_REPORT_ERROR("WebM parse error: %s",
                          "Can't generate caches without track information. Possible failure in segment header "
                          "parsing.");
        return false;
    }
    // The size matters only when there is a video track; a clip with audio alone leaves it unset
    // and is not refused for that.
    if (m_headerVideoTrack != -1 &&
        (m_infos.m_video.m_width <= 0 || m_infos.m_video.m_height <= 0 || m_infos.m_video.m_width > kMaxPictureSide ||
         m_infos.m_video.m_height > kMaxPictureSide))
    {
        VEXO_REPORT_ERROR("WebM parse error: a picture of %ld x %ld is not a VP8 picture", m_infos.m_video.m_width,
                          m_infos.m_video.m_height);
        return false;
    }
    m_tracks[TT_Video].m_trackNumber = m_headerVideoTrack;
    m_tracks[TT_Audio].m_trackNumber = m_headerAudioTrack;
    return true;
}

bool Decoder_WebM_Parser::LoadCues()
{
    VEXO_ASSERT(m_state.m_initialised, "Calling InitInfos() on a non-initialized parser state!");
    // Cues that stood before the first cluster were gathered by the header walk, and then no
    // second walk is needed.
    if (m_cues.Empty())
    {
        // A clip with no seek head fails here, while a seek head that lists no cues just leads to
        // the message at the end: the clip plays without seeking.
        if (!m_hasSeekHead)
        {
            VEXO_REPORT_ERROR("WebM parse error: %s", "No seek head element.");
            return false;
        }
        if (m_cuesPos >= 0)
        {
            webm::WebmParser parser;
            // Tells the new parser that it starts in the middle of a document, at an element, and
            // should not expect the EBML header.
            parser.DidSeek();
            m_mode = WalkMode::Cues;
            m_walker->m_stopped = false;
            m_walker->m_cuesSeen = false;
            m_walker->ResetBounds();
            m_walkReader->m_pos = m_segmentDataStart + m_cuesPos;
            m_walkReader->m_blocking = true;
            const webm::Status status = parser.Feed(m_walker, m_walkReader);
            // The walker's own stop arrives as kWouldBlock and is the normal end of this walk, so
            // only parsing errors and failed reads are treated as failures. Whether any cue was
            // found is tested separately.
            if (status.is_parsing_error() || status.code == kWebmReadFailed)
            {
                VEXO_REPORT_ERROR("WebM parse error: %s", "Failed to parse cues");
                return false;
            }
            if (m_cues.Empty())
            {
                VEXO_REPORT_ERROR("WebM parse error: %s", "Failed to parse cues");
                return false;
            }
        }
    }
    if (m_cues.Empty())
        VEXO_REPORT_MESSAGE(
            "In Decoder_WebM_Parser::LoadCues(), cues not found, the video can play but the seeking is not supported.");
    return true;
}

bool Decoder_WebM_Parser::RestartWalkAt(long long pos)
{
    // A parser keeps the state of the elements it was inside, which is meaningless at another
    // position, so it is replaced instead of being moved. The caller must pass the position of a
    // cluster or another element the document can resume at.
    VEXO_DELETE(m_walkParser);
    m_walkParser = VEXO_NEW(webm::WebmParser, MemoryAllocID::Decoder_MKVP);
    if (!m_walkParser)
        return false;
    m_walkParser->DidSeek();
    m_mode = WalkMode::Walk;
    m_walkFailed = false;
    m_nextReady = false;
    m_nextOpen = false;
    m_walker->m_overflow = false;
    m_walker->ResetBounds();
    m_walkEnded = false;
    // A negative position means that there is no cluster. Starting at the stream's size makes the
    // first read report the end, so the clip ends without an error.
    m_walkReader->m_pos = pos < 0 ? m_reader.GetSize() : pos;
    m_walkReader->m_blocking = false;
    return true;
}

Decoder_WebM_Parser::TrackType Decoder_WebM_Parser::TrackTypeOf(long trackNumber) const
{
    for (int tt = 0; tt < TT_NumOf; ++tt)
    {
        // An absent track has the number -1, and the first test keeps a block from matching it.
        if (m_tracks[tt].m_trackNumber != -1 && m_tracks[tt].m_trackNumber == trackNumber)
            return static_cast<TrackType>(tt);
    }
    return TT_Unknown;
}

bool Decoder_WebM_Parser::InitVideo(const void* consumer)
{
    if (m_tracks[TT_Video].m_trackNumber == -1)
    {
        VEXO_REPORT_ERROR("Video contains no video track.");
        return false;
    }
    if (m_tracks[TT_Video].m_consumer)
    {
        VEXO_REPORT_ERROR("Consumer already registered for track %d", TT_Video);
        return false;
    }
    // The pointer serves as a mark that somebody wants this track: DoParse passes over blocks of
    // tracks without one. Registering twice is refused until the parser state is shut down.
    m_tracks[TT_Video].m_consumer = consumer;
    return true;
}

bool Decoder_WebM_Parser::InitAudio(const void* consumer)
{
    // A clip without sound is normal, so a missing audio track counts as success, unlike a missing
    // video track.
    if (m_tracks[TT_Audio].m_trackNumber == -1)
        return true;
    if (m_tracks[TT_Audio].m_consumer)
    {
        VEXO_REPORT_ERROR("Consumer already registered for track %d", TT_Audio);
        return false;
    }
    m_tracks[TT_Audio].m_consumer = consumer;
    return true;
}

const unsigned char* Decoder_WebM_Parser::GetAudioTrackHeader(unsigned long& size) const
{
    size = 0;
    // The pointer returned below leads into m_audioPrivate and lasts until the parser state is
    // shut down. Null with size 0 stands for no audio track or no private data.
    if (!HasAudioTrack() || m_audioPrivate.Empty())
        return nullptr;
    size = m_audioPrivate.Size();
    return &m_audioPrivate[0];
}

bool Decoder_WebM_Parser::AdvanceToNextFrame()
{
    // Clearing the error first makes a stall recoverable: false can mean that data is not cached
    // yet, and calling again asks for the same block. At the end of the clip m_eof is set as well.
    // After a parsing failure GetNextBlock raises the error anew on every call until a new walk
    // starts.
    m_state.m_error = false;
    m_state.m_currentFrame.m_type = DoParse(false);
    const TrackType tt = m_state.m_currentFrame.m_type;
    if (tt != TT_Unknown)
        m_state.m_currentFrame.m_time = m_tracks[tt].m_frameTime;
    return !m_state.m_error;
}

bool Decoder_WebM_Parser::GetNextBlock()
{
    if (m_walkFailed)
    {
        m_state.m_error = true;
        return false;
    }
    if (!m_nextReady && m_walkEnded)
    {
        // The parser reported the end with the last block: fed again, the
        // finished parser would trip the library's assertion.
        m_state.m_eof = true;
        return false;
    }
    if (!m_nextReady && m_walkParser)
    {
        m_walker->m_stopped = false;
        // Runs until the block after the one wanted, where BlockBegin stops because m_nextReady is
        // set, or until bytes are missing or the document ends.
        const webm::Status status = m_walkParser->Feed(m_walker, m_walkReader);
        // The end can arrive together with the last block. It is remembered here, that block is
        // still handed out below, and the following call reports the end.
        m_walkEnded = status.completed_ok() || status.code == webm::Status::kEndOfFile;
        if (status.is_parsing_error() || status.code == kWebmReadFailed)
        {
            VEXO_REPORT_ERROR("WebM parse error: %s", "Error parsing next cluster in a webm file.");
            // The document cannot be walked past this point: end the clip
            // rather than retry the same failure for ever.
            m_walkFailed = true;
            m_state.m_error = true;
            m_state.m_eof = true;
            return false;
        }
        // No block and no end of the document is a stall: the function returns false without
        // setting m_eof, and a later call feeds the same parser again.
        if (!m_nextReady)
        {
            if (status.completed_ok() || status.code == webm::Status::kEndOfFile)
                m_state.m_eof = true;
            return false;
        }
    }
    if (!m_nextReady)
        return false;
    // Copied out so that m_nextBlock is free for the walk to refill. Clearing m_nextReady
    // afterwards is what lets BlockBegin go past its pause.
    ParserCopyBlock(m_state.m_currentBlock, m_nextBlock);
    m_state.m_hasCurrentBlock = true;
    m_nextReady = false;
    return true;
}

// Steps to the next frame of a track that has a consumer and returns its type. With reparse set,
// it starts at frame 0 of the block already current, which DoSeek relies on after placing the key
// frame's block there.
Decoder_WebM_Parser::TrackType Decoder_WebM_Parser::DoParse(bool reparse)
{
    bool first = true;
    for (;;)
    {
        if (first && reparse)
        {
            m_state.m_frameInBlock = 0;
        }
        else
        {
            // A block with three frames yields index 0 when it is fetched, then 1 and 2 on the
            // next two steps; index 3 is past the list and causes a new block to be fetched.
            const int nextIndex = m_state.m_frameInBlock + 1;
            const bool inBlock = m_state.m_hasCurrentBlock &&
                                 nextIndex < static_cast<int>(m_state.m_currentBlock.m_frames.Size());
            if (inBlock)
            {
                m_state.m_frameInBlock = nextIndex;
            }
            else
            {
                // A stall keeps the current block and frame index, so the
                // next step asks for the same block again.
                if (!GetNextBlock())
                {
                    m_state.m_error = true;
                    return TT_Unknown;
                }
                m_state.m_frameInBlock = 0;
            }
        }
        first = false;
        if (!m_state.m_hasCurrentBlock)
        {
            m_state.m_error = true;
            return TT_Unknown;
        }
        const TrackType tt = TrackTypeOf(m_state.m_currentBlock.m_trackNumber);
        // Blocks of unknown or unwanted tracks, and blocks with an empty frame list, fail this
        // test and the loop goes on to the next.
        if (tt != TT_Unknown && m_tracks[tt].m_consumer &&
            m_state.m_frameInBlock < static_cast<int>(m_state.m_currentBlock.m_frames.Size()))
        {
            ParseCurrentBlock(tt);
            return tt;
        }
    }
}

void Decoder_WebM_Parser::ParseCurrentBlock(TrackType tt)
{
    VEXO_ASSERT(m_state.m_hasCurrentBlock, "Calling Decoder_WebM_Parser::ParseCurrentBlock() with no current block set!");
    VEXO_ASSERT(m_state.m_frameInBlock < static_cast<int>(m_state.m_currentBlock.m_frames.Size()),
                "In Decoder_WebM_Parser::ParseCurrentBlock(); m_state.m_frameInBlock is invalid!");
    Track& track = m_tracks[tt];
    // Only the position and size are noted here; the bytes are not touched until AcquireFrame.
    track.m_frame = m_state.m_currentBlock.m_frames[static_cast<uint32_t>(m_state.m_frameInBlock)];
    track.m_hasFrame = true;
    // All frames of a laced block get the block's time, as it is the only one stored. 5040000000
    // nanoseconds become 5.04 seconds.
    track.m_frameTime = static_cast<double>(m_state.m_currentBlock.m_timeNs) / 1e9;
}

bool Decoder_WebM_Parser::AcquireFrame(TrackType tt, long frame, const unsigned char*& data, unsigned long& size)
{
    data = nullptr;
    size = 0;
    if (tt != TT_Video && tt != TT_Audio)
        return false;
    Track& track = m_tracks[tt];
    // One frame per track can be held at a time, and none can be taken after a step that failed.
    // The caller has to discard the held frame before acquiring another.
    if (track.m_trackNumber == -1 || !track.m_consumer || !track.m_hasFrame || m_state.m_error ||
        track.m_acquiredFrame != -1)
        return false;
    const unsigned char* bytes = nullptr;
    // On failure nothing is recorded on the track, so the outputs stay null and 0 and the call can
    // be made again for the same frame.
    if (m_reader.BeginLockRead(track.m_frame.m_pos, static_cast<long>(track.m_frame.m_size), bytes) != 0 || !bytes)
        return false;
    data = bytes;
    size = static_cast<unsigned long>(track.m_frame.m_size);
    // The frame number is the caller's own label. It is not used to find the data; DiscardFrame
    // compares it to make sure that the right frame is given back.
    track.m_acquiredFrame = frame;
    track.m_acquiredFrameData = bytes;
    return true;
}

void Decoder_WebM_Parser::DiscardFrame(TrackType tt, long frame)
{
    if (tt != TT_Video && tt != TT_Audio)
        return;
    Track& track = m_tracks[tt];
    // On a mismatch the lock is left in place, so the frame really held can still be discarded
    // with its own number.
    if (track.m_acquiredFrame == -1 || frame != track.m_acquiredFrame)
    {
        VEXO_REPORT_ERROR("Mismatch between aquired frame (%d) and the frame being discarded (%d)",
                          static_cast<int>(track.m_acquiredFrame), static_cast<int>(frame));
        return;
    }
    // The lock is released by the pointer that BeginLockRead gave out, because track.m_frame may
    // describe a later frame by now.
    m_reader.EndLockRead(track.m_acquiredFrameData);
    track.m_hasFrame = false;
    track.m_acquiredFrame = -1;
    track.m_acquiredFrameData = nullptr;
}

long Decoder_WebM_Parser::FrameFromNs(long long ns) const
{
    // At 25 frames per second, 2000000000 nanoseconds give frame 50.
    return FrameFromSeconds(static_cast<double>(ns) / 1e9, m_infos.m_video.m_frameRate);
}

int Decoder_WebM_Parser::FindCue(long requestedFrame) const
{
    // Cue points are compared by frame number, the numbering the caller
    // uses: a clip whose first frame is stamped a few milliseconds late
    // would otherwise land one key frame early (or on none at frame 0).
    int found = -1;
    for (uint32_t i = 0; i < m_cues.Size(); ++i)
    {
        // Later matches replace earlier ones, so with cues in time order the result is the last
        // one not after the request. For cues at frames 0, 50 and 100, a request for 70 finds
        // index 1; a request before the first usable cue gives -1.
        if (m_cues[i].m_clusterPos >= 0 && FrameFromNs(m_cues[i].m_timeNs) <= requestedFrame)
            found = static_cast<int>(i);
    }
    return found;
}

bool Decoder_WebM_Parser::SeekRequest(long requestedFrame, long& resultFrame, bool frameAhead)
{
    if (!SeekAllowed())
    {
        VEXO_ASSERT_FAILED("Requesting seeking but the seek is not allowed!");
        return false;
    }
    // A clip of 60 seconds at 25 frames per second gives 1500, which makes 1499 the last frame
    // accepted. With no known duration this is 0, so frame 0 is refused too.
    const long maxFrame = FrameFromSeconds(m_infos.m_segment.m_duration, m_infos.m_video.m_frameRate);
    if (requestedFrame >= maxFrame)
    {
        VEXO_REPORT_ERROR("Seeking past the end of the video (frame %d, max video frame %d) on %s.",
                          static_cast<int>(requestedFrame), static_cast<int>(maxFrame), m_reader.GetInStreamName());
        return false;
    }
    for (int tt = 0; tt < TT_NumOf; ++tt)
    {
        // A held frame still has its bytes locked in the cache for the old position, so both
        // tracks must have been discarded before the walk moves.
        if (m_tracks[tt].m_acquiredFrame != -1)
        {
            VEXO_REPORT_ERROR("Can't seek while frames are being acquired (track %d).", tt);
            return false;
        }
    }
    return DoSeek(requestedFrame, resultFrame, frameAhead);
}

bool Decoder_WebM_Parser::DoSeek(long requestedFrame, long& resultFrame, bool frameAhead)
{
    m_state.m_error = false;
    int cue = FindCue(requestedFrame);
    if (cue < 0)
    {
        VEXO_REPORT_ERROR("Couldn't find key frame for requested seek position");
        m_state.m_error = true;
        return false;
    }
    resultFrame = FrameFromNs(m_cues[static_cast<uint32_t>(cue)].m_timeNs);
    // With cues at frames 50 and 100, a request for 70 moves on to 100 when frameAhead is set and
    // stays at 50 otherwise. A request for exactly 50 stays there in both cases.
    if (frameAhead && resultFrame < requestedFrame)
    {
        const int next = cue + 1;
        if (next >= static_cast<int>(m_cues.Size()))
        {
            VEXO_REPORT_ERROR("Couldn't find cue when seeking a frame ahead %d on %s", static_cast<int>(requestedFrame),
                              m_reader.GetInStreamName());
            // The walk has not been touched at this point, so playback can go on from where it was
            // and m_error is left clear.
            return false;
        }
        if (m_cues[static_cast<uint32_t>(next)].m_clusterPos < 0)
        {
            VEXO_REPORT_ERROR("Couldn't find track when seeking a frame ahead");
            m_state.m_error = true;
            return false;
        }
        cue = next;
        resultFrame = FrameFromNs(m_cues[static_cast<uint32_t>(cue)].m_timeNs);
    }

    // Walk the cue's cluster, waiting for its bytes, up to the key frame.
    const CueEntry& entry = m_cues[static_cast<uint32_t>(cue)];
    if (!RestartWalkAt(m_segmentDataStart + entry.m_clusterPos))
    {
        m_state.m_error = true;
        return false;
    }
    // RestartWalkAt has just chosen playback mode and a reader that does not wait, so both have to
    // be overridden after it and not before.
    m_mode = WalkMode::Seek;
    m_seekTargetNs = entry.m_timeNs;
    m_walkReader->m_blocking = true;
    m_walker->m_stopped = false;
    // Passes over blocks until the first video block at or after the cue's time has been recorded,
    // then stops at the block that follows or at the end of the document.
    const webm::Status status = m_walkParser->Feed(m_walker, m_walkReader);
    m_walkEnded = status.completed_ok() || status.code == webm::Status::kEndOfFile;
    // Put back before the result is looked at, so that playback settings are in force whether or
    // not the seek succeeded.
    m_mode = WalkMode::Walk;
    m_walkReader->m_blocking = false;
    if (!m_nextReady)
    {
        if (status.is_parsing_error() || status.code == kWebmReadFailed)
            VEXO_REPORT_ERROR("WebM parse error: %s", "Failed to load cluster containing the frame to seek to.");
        else
            VEXO_REPORT_ERROR("WebM parse error: %s", "Couldn't find block containing frame to seek to.");
        // A parsing error makes GetNextBlock give up until the next restart of the walk. Other
        // outcomes raise only m_error, which the next advance clears.
        m_walkFailed = status.is_parsing_error();
        m_state.m_error = true;
        return false;
    }
    // The key frame's block becomes the current one; the walk goes on from
    // there.
    for (Track& track : m_tracks)
        track.m_hasFrame = false;
    ParserCopyBlock(m_state.m_currentBlock, m_nextBlock);
    m_state.m_hasCurrentBlock = true;
    m_nextReady = false;
    // The time of the block actually found replaces the cue's, because the two may differ and the
    // caller needs the frame it really landed on.
    resultFrame = FrameFromNs(m_state.m_currentBlock.m_timeNs);
    // Selects the first frame of that block if the video track has a consumer; otherwise it moves
    // on to a block of a track that has one.
    m_state.m_currentFrame.m_type = DoParse(true);
    if (m_state.m_currentFrame.m_type == TT_Unknown)
    {
        m_state.m_error = true;
        return false;
    }
    m_state.m_currentFrame.m_time = m_tracks[m_state.m_currentFrame.m_type].m_frameTime;
    // The clip is no longer at its end after a successful seek back.
    m_state.m_eof = false;
    return true;
}

} // namespace vexo
