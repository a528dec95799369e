#pragma once

// Turns a WebM file into the sequence of frames the WebM decoder decodes:
// one video track and at most one audio track, walked in file order without
// ever waiting for file data, frames handed over in place from the read
// cache, seeks by the file's cue points. Only the cue table and the frames
// of the current and the next block are kept in memory.

#include "private/decoder/webm/MkvReader.h"

namespace webm
{
class WebmParser;
}

namespace vexo
{

class Decoder_WebM_ParserWalker;
class Decoder_WebM_ParserReader;

class Decoder_WebM_Parser
{
public:
    enum TrackType
    {
        TT_Unknown = -1,
        TT_Video = 0,
        TT_Audio = 1,
        TT_NumOf = 2
    };

    // One frame of a block: where its bytes lie in the file.
    struct FrameRef
    {
        long long m_pos = 0;
        long long m_size = 0;
    };

    struct Track
    {
        // The track's current frame (a copy: the block it came from moves on).
        FrameRef m_frame;
        bool m_hasFrame = false;
        const void* m_consumer = nullptr;
        long m_trackNumber = -1;
        long m_acquiredFrame = -1;
        const unsigned char* m_acquiredFrameData = nullptr;
        double m_frameTime = 0.0;
    };

    // A parsed block: its track, time and frames.
    struct BlockInfo
    {
        long m_trackNumber = -1;
        long long m_timeNs = 0;
        long long m_pos = 0;
        long long m_size = 0;
        Vector<FrameRef, MemoryAllocID::Decoder_MKVP> m_frames;
    };

    struct CueEntry
    {
        long long m_timeNs = 0;
        // Segment-relative position of the cluster holding the video key
        // frame, -1 when the cue point names no position for the video track.
        long long m_clusterPos = -1;
    };

    struct State
    {
        bool m_initialised = false;
        bool m_hasCurrentBlock = false;
        BlockInfo m_currentBlock;
        int m_frameInBlock = 0;
        struct
        {
            double m_time = 0.0;
            TrackType m_type = TT_Unknown;
        } m_currentFrame;
        bool m_error = false;
        bool m_eof = false;
    };

    struct Infos
    {
        struct
        {
            float m_duration = 0.0f;
            unsigned long m_bitRate = 0;
            const char* m_title = nullptr;
        } m_segment;
        struct
        {
            double m_frameRate = 0.0;
            long m_width = 0;
            long m_height = 0;
        } m_video;
        struct
        {
            double m_samplingRate = 0.0;
            long m_channels = 0;
        } m_audio;
    };

    Decoder_WebM_Parser();
    ~Decoder_WebM_Parser();
    Decoder_WebM_Parser(const Decoder_WebM_Parser&) = delete;
    Decoder_WebM_Parser& operator=(const Decoder_WebM_Parser&) = delete;

    bool Init(InStream* in, const CodecConfig& config);
    void Shutdown();
    bool InitVideo(const void* consumer);
    bool InitAudio(const void* consumer);
    void ShutdownVideo() { m_tracks[TT_Video].m_consumer = nullptr; }
    void ShutdownAudio() { m_tracks[TT_Audio].m_consumer = nullptr; }
    bool HasAudioTrack() const { return m_tracks[TT_Audio].m_trackNumber != -1; }
    const unsigned char* GetAudioTrackHeader(unsigned long& size) const;
    bool AdvanceToNextFrame();
    bool AcquireFrame(TrackType tt, long frame, const unsigned char*& data, unsigned long& size);
    void DiscardFrame(TrackType tt, long frame);
    bool SeekAllowed() const { return m_state.m_initialised && !m_cues.Empty(); }
    // The document could not be walked to its end.
    bool HasWalkFailed() const { return m_walkFailed; }
    bool SeekRequest(long requestedFrame, long& resultFrame, bool frameAhead);

    MkvReader m_reader;
    Track m_tracks[TT_NumOf];
    State m_state;
    Infos m_infos;

private:
    friend class Decoder_WebM_ParserWalker;

    enum class WalkMode
    {
        Headers,
        Cues,
        Walk,
        Seek
    };

    bool InitParserState();
    void ShutdownParserState();
    bool ParseHeaders();
    bool InitInfos();
    bool LoadCues();
    TrackType DoParse(bool reparse);
    bool GetNextBlock();
    void ParseCurrentBlock(TrackType tt);
    bool DoSeek(long requestedFrame, long& resultFrame, bool frameAhead);
    bool RestartWalkAt(long long pos);
    long FrameFromNs(long long ns) const;
    TrackType TrackTypeOf(long trackNumber) const;
    int FindCue(long requestedFrame) const;

    // Parser state kept between walk steps.
    webm::WebmParser* m_walkParser = nullptr;
    Decoder_WebM_ParserWalker* m_walker = nullptr;
    Decoder_WebM_ParserReader* m_walkReader = nullptr;
    WalkMode m_mode = WalkMode::Headers;
    bool m_walkFailed = false;
    // The walk parser reported the end of the document; it is not fed again.
    bool m_walkEnded = false;
    // The block parsed ahead of the current one, complete when ready.
    BlockInfo m_nextBlock;
    bool m_nextReady = false;
    bool m_nextOpen = false;
    long long m_clusterTimecode = 0;
    long long m_seekTargetNs = 0;

    // What the headers told.
    long long m_segmentDataStart = -1;
    long long m_firstClusterPos = -1;
    long long m_cuesPos = -1;
    bool m_hasSeekHead = false;
    bool m_hasInfo = false;
    bool m_hasEbml = false;
    bool m_hasTracks = false;
    unsigned long long m_timecodeScale = 1000000;
    double m_durationTicks = 0.0;
    Vector<char, MemoryAllocID::Decoder_MKVP> m_title;
    Vector<unsigned char, MemoryAllocID::Decoder_MKVP> m_audioPrivate;
    Vector<CueEntry, MemoryAllocID::Decoder_MKVP> m_cues;
    long m_headerVideoTrack = -1;
    long m_headerAudioTrack = -1;
};

} // namespace vexo
