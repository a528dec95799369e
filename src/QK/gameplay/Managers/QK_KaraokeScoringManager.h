#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/events/Event.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/karaoke/KaraokeEvaluator.h"

namespace QAN
{

class MicAdapter;
class TimelineKaraokeScoringData;

// The singer's loudness for the karaoke display, sent every scored frame.
class QK_UIEventKaraokeSpeechVolume : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventKaraokeSpeechVolume, Event)

public:
    QK_UIEventKaraokeSpeechVolume() = default;

    f32 m_speechVolume = 0.0f;
};

// The grade of a sung sentence, sent when its karaoke region ends.
class QK_UIEventKaraokeScore : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventKaraokeScore, Event)

public:
    QK_UIEventKaraokeScore() = default;

    KaraokeScoring::EKaraokeScore m_scoreLevel = KaraokeScoring::EKaraokeScore_Bad;
};

class ObjectFactory;
// Adds the karaoke display events to an events factory.
void registerKaraokeEvents(ObjectFactory& factory);

// The game's karaoke scorer. While a song plays it feeds the microphone's
// samples, stamped with the song time, to an evaluator holding the song's
// reference notes; the karaoke regions of the song timeline cut the song into
// sentences, each graded when its region ends and worth up to
// getSentenceValue() points (half as much again while the singer is on
// fire). The display hears the singer's volume every frame and every
// sentence's grade on the engine-wide event manager. Main thread only: the
// microphone adapter hands its samples over through getKaraokeBuffer.
// Set once a player's singing earns a sentence points; the game manager
// clears it when the players' scores go back to zero.
extern int playerSung;

class QK_KaraokeScoringManager : public EventBroadcaster
{
public:
    // Song points that read as a full karaoke score.
    static constexpr s32 FULL_SONG_POINTS = 13333;
    // The fire counter's range and the point from which sentences count 1.5 times.
    static constexpr f32 FIRE_MAX = 10.0f;
    static constexpr f32 FIRE_FROM = 5.0f;
    static constexpr f32 FIRE_MULTIPLIER = 1.5f;
    // Samples are stamped this much before the beat's song time: what the
    // singer hears left the speakers that long ago.
    static constexpr f32 SONG_TIME_LATENCY = 0.1f;
    static constexpr f32 SAMPLING_RATE = 16000.0f;

    static void create();
    static void destroy();
    static QK_KaraokeScoringManager* get() { return s_instance; }

    QK_KaraokeScoringManager();
    ~QK_KaraokeScoringManager() override;

    void onEvent(Event* event) override;
    String8 getListenerName() const override;
    virtual String8 getBroadcasterName() const;

    // Listens for the karaoke regions, gives the evaluator the default
    // analysis settings and starts the microphone adapter when there is one.
    virtual void init();
    virtual void update(f32 dt);

    void enableKaraoke(s32 enable) { m_bEnabled = enable ? 1 : 0; }
    bool isKaraokeEnabled() const { return m_bEnabled != 0; }
    // A song is left or cancelled: microphones muted, regions and notes
    // forgotten.
    void reset();
    // A song starts: its points go back to zero.
    void resetScore();
    // The song's points over FULL_SONG_POINTS, within [0, 1].
    f32 getKaraokeSongScore() const;

    // State, for the recap and for tests.
    s32 getSongPoints() const { return m_scoreSong; }
    f32 getSentenceValue() const { return m_scoreSentence; }
    f32 getOnFireCounter() const { return m_onFireCounter; }
    s32 getAnnotationCount() const { return m_countAnnotations; }
    u32 getRegionCount() const { return m_endTimes.size(); }
    f32 getRegionStart(u32 i) const { return m_startTimes[i]; }
    f32 getRegionEnd(u32 i) const { return m_endTimes[i]; }
    s32 getRegionsEnded() const { return m_scoreMarkerEnd; }
    s32 getRegionsStarted() const { return m_scoreMarkerStart; }
    f32 getSongTime() const { return m_endTime; }
    bool isMicrophoneMuted() const { return m_microphoneIsMuted; }
    KaraokeScoring::KaraokeEvaluator& getEvaluator() { return *m_karaokeEva; }

private:
    // The first region of a song: the microphones open and the song's notes
    // load. False when no timeline can give them.
    bool loadSong();
    void addRegion(f32 start, f32 end);
    void gradeSentence();
    void sendSpeechVolume() const;
    static void broadcast(Event& event);

    static QK_KaraokeScoringManager* s_instance;

    vector<f32> m_startTimes;
    vector<f32> m_endTimes;
    MicAdapter* m_microphone = nullptr;
    bool m_microphoneIsMuted = false;
    const TimelineKaraokeScoringData* m_karaokeScorringData = nullptr;
    s32 m_countAnnotations = 0;
    KaraokeScoring::KaraokeEvaluator* m_karaokeEva = nullptr;
    s32 m_scoreMarkerEnd = 0;
    s32 m_scoreMarkerStart = 0;
    s32 m_scoreSong = 0;
    f32 m_scoreSentence = 0.0f;
    f32 m_onFireCounter = 0.0f;
    f32 m_endTime = 0.0f;
    f32* m_samples = nullptr;
    u32 m_samplesSize = 0;
    s32 m_bEnabled = 0;
    s32 m_getShowScore = 0;
    bool m_registered = false;
};

} // namespace QAN
