/*
 * Turns microphone sound into karaoke points, sentence by sentence. The timeline's region events
 * arrive in onEvent, which loads the song's notes at the first one and lists each sentence's start
 * and end in beats. Then update feeds the samples and the song time to the evaluator, grades a
 * sentence once the beat passes its end, and clears the votes when the next one starts. Between
 * songs reset must run, because loadSong neither empties the sentence lists nor rewinds the two
 * markers that walk them.
 */
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"
#include "QK/gameplay/Managers/Timeline/TimelineBlock.h"
#include "QK/gameplay/Managers/Timeline/TimelineSongData.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/AdaptersInterfaces/MicAdapter.h"
#include "engine/musicband/Conductor.h"
#include "engine/singleton/Singletons.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackManager.h"
#include "platform/digest/StateDigest.h"

#include <cmath>

namespace QAN
{

// Raised to 1 by gradeSentence once a sentence is graded above Bad.
int playerSung = 0;

// The display events live only while they are delivered: only the Event part
// is cooked.
QAN_IMPLEMENT_EVENT(QK_UIEventKaraokeSpeechVolume)
void QK_UIEventKaraokeSpeechVolume::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

QAN_IMPLEMENT_EVENT(QK_UIEventKaraokeScore)
void QK_UIEventKaraokeScore::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
}

void registerKaraokeEvents(ObjectFactory& factory)
{
    factory.RegisterObject<QK_UIEventKaraokeSpeechVolume>();
    factory.RegisterObject<QK_UIEventKaraokeScore>();
}

namespace QK_KaraokeScoringImpl
{

digest::StreamId s_digestStream = digest::INVALID_STREAM;

// A run's singing shows in its points, its fire and how far the sentences got.
void foldKaraokeDigest(digest::Hasher& out, void*)
{
    const QK_KaraokeScoringManager* k = QK_KaraokeScoringManager::get();
    if (!k)
        return;
    out.s32v(k->getSongPoints());
    out.f32v(k->getOnFireCounter());
    out.s32v(k->getRegionsStarted());
    out.s32v(k->getRegionsEnded());
    out.u32v(k->getRegionCount());
}

// Index of the first element not smaller than `value`: inserting there puts
// the value after the last smaller one, keeping the list ascending.
u32 insertionIndex(const vector<f32>& list, f32 value)
{
    // The search runs from the back, so a value arriving in ascending order is placed after few
    // steps. An equal value goes before those already there.
    u32 at = list.size();
    while (at > 0 && !(list[at - 1] < value))
        --at;
    return at;
}

void insertSorted(vector<f32>& list, f32 value)
{
    // The list grows by one first, then the larger values shift up. Inserting 2 into 1, 3 gives 1,
    // 3, 2; the index found is 1, the 3 moves to the end and 2 takes its place.
    list.push_back(value);
    const u32 at = insertionIndex(list, value);
    for (u32 i = list.size() - 1; i > at; --i)
        list[i] = list[i - 1];
    list[at] = value;
}

} // namespace QK_KaraokeScoringImpl

QK_KaraokeScoringManager* QK_KaraokeScoringManager::s_instance = nullptr;

void QK_KaraokeScoringManager::create()
{
    if (s_instance)
        return;
    s_instance = new (MemoryId::mId_Singleton) QK_KaraokeScoringManager();
    QK_KaraokeScoringImpl::s_digestStream = digest::addStream("karaoke", &QK_KaraokeScoringImpl::foldKaraokeDigest);
}

void QK_KaraokeScoringManager::destroy()
{
    if (QK_KaraokeScoringImpl::s_digestStream != digest::INVALID_STREAM)
    {
        // The fold is removed before the manager is deleted, and the stream id is reset so that a
        // second destroy() does not remove it again.
        digest::removeFold(QK_KaraokeScoringImpl::s_digestStream);
        QK_KaraokeScoringImpl::s_digestStream = digest::INVALID_STREAM;
    }
    deleteCategory(s_instance);
    s_instance = nullptr;
}

QK_KaraokeScoringManager::QK_KaraokeScoringManager() : EventBroadcaster(String8("QK_KaraokeScoringManager"))
{
    // The evaluator lives as long as the manager; the other methods use it without a null test.
    m_karaokeEva = new (MemoryId::mId_Singleton) KaraokeScoring::KaraokeEvaluator();
}

QK_KaraokeScoringManager::~QK_KaraokeScoringManager()
{
    if (m_registered)
        if (QK_TimelineManager* timeline = QK_TimelineManager::get())
            timeline->unregisterEvent(QK_EventKaraokeScoring_Region::GetClassCRCStatic(), this);
    deleteCategory(m_karaokeEva);
    Memory::free(m_samples);
}

String8 QK_KaraokeScoringManager::getListenerName() const
{
    return getBroadcasterName();
}

String8 QK_KaraokeScoringManager::getBroadcasterName() const
{
    return String8("QK_KaraokeScoringManager");
}

void QK_KaraokeScoringManager::init()
{
    // Calling init() again does not register twice, and a call made before the timeline manager
    // exists leaves the registration to a later one.
    if (!m_registered)
        if (QK_TimelineManager* timeline = QK_TimelineManager::get())
        {
            timeline->registerEvent(QK_EventKaraokeScoring_Region::GetClassCRCStatic(), this);
            m_registered = true;
        }
    m_karaokeEva->SetAnalyzerParameteres(KaraokeScoring::LiveSignalAnalyzerParameters());
    if (MicAdapter* mic = Singletons::get() ? Singletons::get()->m_MicAdapter : nullptr)
    {
        m_microphone = mic;
        m_microphone->init();
    }
}

void QK_KaraokeScoringManager::reset()
{
    if (m_microphone)
    {
        m_microphone->mute(MicAdapter::ALL_MICS);
        m_microphoneIsMuted = true;
    }
    // A zero count stops update() and makes the next region event load its song. The points and
    // the fire counter are left alone here, so the song's score can still be read until loadSong()
    // or resetScore() clears it.
    m_countAnnotations = 0;
    m_scoreMarkerEnd = 0;
    m_scoreMarkerStart = 0;
    m_startTimes.clear();
    m_endTimes.clear();
    // The notes belong to the song's timeline, which may go with the song.
    m_karaokeScorringData = nullptr;
    // The evaluator was given the address of the same notes, so it has to let go of them too.
    m_karaokeEva->SetReferenceAnnotations(nullptr, 0);
}

void QK_KaraokeScoringManager::resetScore()
{
    m_scoreSong = 0;
    // The sentence lists stay, so with both markers at 0 the same sentences are walked again from
    // the first.
    m_scoreMarkerEnd = 0;
    m_scoreMarkerStart = 0;
    m_karaokeEva->ResetScore(0);
}

f32 QK_KaraokeScoringManager::getKaraokeSongScore() const
{
    const f32 score = f32(m_scoreSong) / f32(FULL_SONG_POINTS);
    // The fire multiplier can carry the points past a full song, so the ratio is held between 0
    // and 1.
    return score < 0.0f ? 0.0f : (score > 1.0f ? 1.0f : score);
}

bool QK_KaraokeScoringManager::loadSong()
{
    if (m_microphone)
    {
        m_microphone->unmute(MicAdapter::ALL_MICS);
        m_microphoneIsMuted = false;
        m_microphone->setVolume(1.0f, MicAdapter::ALL_MICS);
    }
    const QK_TimelineManager* timelines = QK_TimelineManager::get();
    if (!timelines)
        return false;
    const QK_GameManager* game = QK_GameManager::getptr();
    // The current song's timeline is found by map name; with no current song, the first timeline
    // stands in.
    const QK_Timeline_Component* timeline = (game && game->hasCurrentSong())
                                                ? timelines->getTimelineBySongName(game->getCurrentSongMapName())
                                                : timelines->getTimeline(0);
    const TimelineKaraokeScoringData* data = timeline ? timeline->getKaraokeScoringConstData() : nullptr;
    if (!data)
        return false;
    // Only the notes are taken: the song's own analyser settings stay unused,
    // the grading was tuned with the defaults init() gave.
    m_karaokeScorringData = data;
    m_countAnnotations = s32(data->m_vect.size());
    m_karaokeEva->SetReferenceAnnotations(&data->m_vect, m_countAnnotations);
    m_karaokeEva->ResetScore(0);
    m_scoreSong = 0;
    m_scoreSentence = 0.0f;
    m_onFireCounter = 0.0f;
    return true;
}

void QK_KaraokeScoringManager::addRegion(f32 start, f32 end)
{
    // Starts and ends are sorted apart, each list walked by its own marker, so regions may be
    // announced in any order.
    QK_KaraokeScoringImpl::insertSorted(m_startTimes, start);
    QK_KaraokeScoringImpl::insertSorted(m_endTimes, end);
    // The sentences share the song's points. The timeline announces all its
    // regions together, so the value is final before the first one ends.
    // With a single region the shared formula turns negative (singing well
    // would cost points): that sentence is worth a full song instead.
    const s32 n = s32(m_endTimes.size());
    if (n == 0)
        m_scoreSentence = 0.0f;
    else if (n == 1)
        m_scoreSentence = f32(FULL_SONG_POINTS);
    else
        m_scoreSentence = 26666.0f / f32(3 * n - 5);
}

void QK_KaraokeScoringManager::onEvent(Event* event)
{
    if (!m_bEnabled)
        return;
    // The load is tried only while no notes are held. If it fails, the region is dropped and the
    // next one tries again.
    if (m_countAnnotations == 0 && !loadSong())
        return;
    if (auto* region = DynamicCast<QK_EventKaraokeScoring_Region>(event))
        if (const TimelineBlock* block = region->m_timelineBlock)
            addRegion(block->getStartPosition(), block->getEndPosition());
}

void QK_KaraokeScoringManager::broadcast(Event& event)
{
    if (EventManager* events = Singletons::get() ? Singletons::get()->m_EventManager : nullptr)
        events->broadcastEvent(&event);
}

void QK_KaraokeScoringManager::sendSpeechVolume() const
{
    QK_UIEventKaraokeSpeechVolume event;
    event.m_speechVolume = m_karaokeEva->GetVolume();
    broadcast(event);
}

void QK_KaraokeScoringManager::gradeSentence()
{
    const s32 grade = m_karaokeEva->GetCurrentGrade();
    f32 mojo = m_karaokeEva->GetCurrentMojo() / 100.0f;
    // The multiplier is earned before the sentence: a sentence that lifts the
    // counter to the fire still counts once.
    f32 fire = m_onFireCounter >= FIRE_FROM ? FIRE_MULTIPLIER : 1.0f;
    switch (grade)
    {
    // No grade: the sentence earns nothing, the fire counter stays put and no score event is sent.
    case -1:
        mojo = 0.0f;
        break;
    case KaraokeScoring::EKaraokeScore_Bad:
        mojo = 0.0f;
        m_onFireCounter -= 1.0f;
        break;
    case KaraokeScoring::EKaraokeScore_Ok:
        // An Ok sentence keeps its points yet cools the fire as much as a Bad one; it takes two
        // Good sentences to make up for it.
        m_onFireCounter -= 1.0f;
        break;
    case KaraokeScoring::EKaraokeScore_Good:
        m_onFireCounter += 0.5f;
        break;
    case KaraokeScoring::EKaraokeScore_Perfect:
        m_onFireCounter += 1.0f;
        break;
    default:
        break;
    }
    m_onFireCounter = m_onFireCounter < 0.0f ? 0.0f : (m_onFireCounter > FIRE_MAX ? FIRE_MAX : m_onFireCounter);
    // The fire must hold after the sentence as well: one that pulls the counter below the
    // threshold is counted once, even if it began on fire.
    if (m_onFireCounter < FIRE_FROM)
        fire = 1.0f;
    // Fractions are dropped per sentence, not at the end: with ten sentences, a mojo of 50 and no
    // fire, 1066.64 * 0.5 = 533.32 adds 533.
    m_scoreSong += s32(std::trunc(m_scoreSentence * mojo * fire));
    if (grade > KaraokeScoring::EKaraokeScore_Bad)
        playerSung = 1;
    if (grade > -1)
    {
        QK_UIEventKaraokeScore event;
        event.m_scoreLevel = KaraokeScoring::EKaraokeScore(grade);
        broadcast(event);
    }
    // Clearing the flag keeps the sentence from being graded again on the next update.
    m_getShowScore = 0;
}

void QK_KaraokeScoringManager::update(f32 /*dt*/)
{
    if (!m_bEnabled || m_countAnnotations == 0 || !m_microphone)
        return;

    s32 count = s32(m_microphone->getKaraokeBufferSize());
    const s16* samples = m_microphone->getKaraokeBuffer(count);
    KaraokeScoring::SamplesSet set;
    set.m_samplingRate = SAMPLING_RATE;
    if (samples && count > 0)
    {
        // The buffer only grows, and its old contents are not kept because every update refills
        // it. If the allocation fails, the size returns to 0, so a later update tries again, and
        // this one passes no samples on.
        if (m_samplesSize < u32(count))
        {
            Memory::free(m_samples);
            m_samples = static_cast<f32*>(Memory::mallocCategory(sizeof(f32) * u32(count), MemoryId::mId_Microphone));
            m_samplesSize = m_samples ? u32(count) : 0u;
        }
        if (m_samples)
        {
            // The evaluator works on the raw 16-bit values.
            for (s32 i = 0; i < count; ++i)
                m_samples[i] = f32(samples[i]);
            set.m_samples = m_samples;
            set.m_numberOfSamples = count;
        }
    }

    const Conductor* conductor = Conductor::getptr();
    if (!conductor)
        return;
    const f32 beat = conductor->getCurrentBeat(MusicScoreType_Gameplay).m_referenceLocalBeat;
    if (beat <= 0.0f)
        return;
    // Zeroed first, so a missing sound manager or track ends the update at the test below instead
    // of reusing the last time.
    m_endTime = 0.0f;
    const SoundManager* sound = SoundManager::getptr();
    const MusicTrackManager* tracks = sound ? sound->getMusicTrackManager() : nullptr;
    // The evaluator gets the song time set back by the latency, while the sentence bounds below
    // are compared with the unshifted beat.
    if (const MusicTrackData* track = tracks ? tracks->getMetronome(MusicScoreType_Gameplay).m_trackData : nullptr)
        m_endTime = track->m_structure.convertBeatToTime(beat) - SONG_TIME_LATENCY;
    if (m_endTime <= 0.0f)
        return;

    // The newest samples go in before any grading, so a sentence ending in this update is judged
    // with them included.
    m_karaokeEva->Update(set, m_endTime);
    sendSpeechVolume();

    // At most one end is passed per update. With ends at beats 8 and 16, beat 8.1 grades the first
    // and moves the marker to 1; should two ends be passed at once, the second is graded on the
    // next update.
    if (m_scoreMarkerEnd < s32(m_endTimes.size()) && beat >= m_endTimes[u32(m_scoreMarkerEnd)])
    {
        ++m_scoreMarkerEnd;
        m_getShowScore = 1;
    }
    if (m_getShowScore)
        gradeSentence();
    // Each sentence is graded on its own votes.
    if (m_scoreMarkerStart < s32(m_startTimes.size()) && beat >= m_startTimes[u32(m_scoreMarkerStart)])
    {
        ++m_scoreMarkerStart;
        m_karaokeEva->ResetScore(1);
    }
}

} // namespace QAN
