/*
 * Stands in for real playback so that the conductor's decisions can be read back as text. Calls
 * made on the track manager and on the bricks become log lines, while the answers they give come
 * from public fields a test writes beforehand. The user data pointer ties the two sides together:
 * the conductor hands it over when it prepares something, and the metronome of a track repeats it
 * to name the brick that gives the time. The fixture builds on this to place a clock brick, after
 * which a test moves time by writing a beat and updating the conductor.
 */
#pragma once

// Shared by the conductor's tests: a music-track manager that logs what it is
// asked and publishes the metronome the test sets, a brick implementation
// that logs its calls and answers what the test says, and a fixture with a
// sound manager holding the fake and a conductor.

#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/musicband/Conductor.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QANTest
{

class FakeMusicTrackManager : public QAN::MusicTrackManager
{
public:
    // The bus name is copied into a std::string, so a record does not depend on the caller's
    // String8. The two pointers are kept as given, for comparing identities.
    struct Prepared
    {
        u32 track = 0;
        const QAN::MusicTrackData* data = nullptr;
        u32 absoluteStartBeat = 0;
        f32 startBeat = 0.0f;
        f32 endBeat = 0.0f;
        f32 fade = 0.0f;
        bool fadeNow = false;
        const void* userData = nullptr;
        std::string bus;
    };

    FakeMusicTrackManager() : QAN::MusicTrackManager(0) {}

    void update(f32) override {}
    u32 prepare(u32 track, const QAN::MusicTrackData* data, u32 absoluteStartBeat, f32 startBeat, f32 endBeat, f32 fade, bool fadeNow,
                const void* userData, const QAN::String8& bus) override
    {
        // The braces fill Prepared in the order its fields are declared, so reordering the struct
        // has to be matched here. The push comes first because the id below uses the new size.
        m_prepared.push_back({track, data, absoluteStartBeat, startBeat, endBeat, fade, fadeNow, userData, bus.cStr()});
        // The counter is shared by the tracks: a first call on track 0 gives id 1, and a second
        // call on track 1 gives INSTANCES_PER_TRACK + 2.
        const u32 id = track * INSTANCES_PER_TRACK + static_cast<u32>(m_prepared.size());
        log("prepare " + std::to_string(id));
        m_live.push_back(id);
        // The latest instance of a track names the brick that placed it.
        if (track < 2)
            m_metronome[track].m_userData = userData;
        return id;
    }
    // std::to_string prints six decimals, so seeking instance 1 to beat 1.5 logs "seek 1
    // 1.500000". Expected lines have to be spelled that way.
    void seek(u32 id, f32 beat) override { log("seek " + std::to_string(id) + " " + std::to_string(beat)); }
    bool isReadyToStart(u32) const override { return m_ready; }
    void discard(u32 id) override { log("discard " + std::to_string(id)); }
    bool isDiscarded(u32) const override { return m_discarded; }
    void release(u32 id) override
    {
        log("release " + std::to_string(id));
        // A released entry is overwritten, not erased, so m_live keeps one slot for each prepare
        // call and its indices stay in step with m_prepared.
        for (u32& live : m_live)
            if (live == id)
                live = 0xFFFFFFFFu;
    }
    void setBasicFade(u32 id, f32 in, f32 out) override
    {
        log("basicFade " + std::to_string(id) + " " + std::to_string(in) + " " + std::to_string(out));
    }
    void pause(u32 track) override { log("pause " + std::to_string(track)); }
    void resume(u32 track) override { log("resume " + std::to_string(track)); }
    bool isPlaying(u32 track) const override { return track < 2 && m_playing[track]; }
    // Hands out the stored metronome by reference, so later changes by the test are seen through
    // it. A track beyond the second gets the metronome of track 0.
    const QAN::MusicTrackMetronome& getMetronome(u32 track) const override { return m_metronome[track < 2 ? track : 0]; }
    void cutAtAbsoluteBeat(u32 track, u32 beat, f32 fade) override
    {
        log("cut " + std::to_string(track) + " " + std::to_string(beat) + " " + std::to_string(fade));
    }

    void log(const std::string& line) { m_log.push_back(line); }
    // Compares whole lines: counting "prepare 1" does not count "prepare 11".
    u32 count(const std::string& line) const
    {
        u32 n = 0;
        for (const std::string& l : m_log)
            n += l == line ? 1u : 0u;
        return n;
    }

    std::vector<std::string> m_log;
    std::vector<Prepared> m_prepared;
    std::vector<u32> m_live;
    QAN::MusicTrackMetronome m_metronome[2];
    bool m_playing[2] = {false, false};
    bool m_ready = true;
    // discard() only logs, so a test that wants the discard to complete sets this itself.
    bool m_discarded = false;
};

// Logs its calls into a shared list, prefixed by its name.
class LoggingBrick : public QAN::ConductorBrick
{
public:
    void prepareBrick(const QAN::BrickDescriptor&, QAN::MusicScoreType, const void* userData) override
    {
        m_userData = userData;
        log("prepare");
    }
    void seekBrick(f32 x) override { log("seek " + std::to_string(x)); }
    bool isBrickSeekFinished() const override { return m_seekFinished; }
    bool isBrickReady() const override { return m_ready; }
    void discardBrick() override { log("discard"); }
    bool isBrickDiscarded() const override { return m_discarded; }
    void startBrick() override { log("start"); }
    void stopBrick() override { log("stop"); }
    // Updates are counted instead of logged, which keeps the shared call list down to the
    // preparation, seek, start, stop and discard steps.
    void updateBrick(f32 x) override
    {
        ++m_updates;
        m_lastLocalTime = x;
    }
    bool isSceneNeeded(QAN::ObjectRef scene) const override { return scene == m_scene; }
    QAN::String8 getBrickName() const override { return QAN::String8("Logging"); }
    QAN::String8 getBrickInfos() const override { return QAN::String8(m_name.c_str()); }

    // Without a list the call is dropped. Several bricks can point at one list, which then shows
    // the order of calls between them; the list is not owned and has to outlive its bricks.
    void log(const std::string& what)
    {
        if (m_calls)
            m_calls->push_back(m_name + " " + what);
    }

    std::string m_name = "brick";
    std::vector<std::string>* m_calls = nullptr;
    QAN::ObjectRef m_scene;
    const void* m_userData = nullptr;
    bool m_ready = true;
    bool m_discarded = true;
    bool m_seekFinished = true;
    u32 m_updates = 0;
    f32 m_lastLocalTime = 0.0f;
};

class ConductorFixture : public ::testing::Test
{
protected:
    ConductorFixture()
    {
        m_tracks = new (QAN::MemoryId::mId_AudioEngine) FakeMusicTrackManager();
        m_sound.adoptMusicTrackManager(m_tracks);
    }

    // A brick that only gives a score its time: the metronome of the score's
    // track names it once it has been prepared. Its reference beat is
    // absolute - local.
    QAN::Brick* addClock(QAN::MusicScoreType type, s32 absoluteStart, s32 localStart)
    {
        const u32 block = m_conductor.addBlock(type, QAN::BlockDescriptor());
        QAN::BrickDescriptor d;
        d.m_absoluteStartBeat = absoluteStart;
        d.m_localStartBeat = localStart;
        d.m_duration = 1000000;
        // As long as the duration, so that the single update below already reaches the brick and
        // prepares it.
        d.m_prefetchDuration = 1000000;
        LoggingBrick* clock = m_conductor.addBrick<LoggingBrick>(type, block, d);
        clock->m_name = "clock";
        // Has to come before the metronome is written: preparing the clock is what fills its
        // m_userData, which is null until then.
        m_conductor.update();
        // The score type serves directly as the track index here and in setBeat, without a range
        // check, so it must be 0 or 1.
        m_tracks->m_metronome[type].m_userData = clock->m_userData;
        m_clockBlock = block;
        return const_cast<QAN::Brick*>(static_cast<const QAN::Brick*>(clock->m_userData));
    }

    void setBeat(QAN::MusicScoreType type, f32 beat) { m_tracks->m_metronome[type].m_beat = beat; }

    // Members are destroyed in reverse order, so the conductor goes before the sound manager.
    // m_tracks is a plain pointer the fixture does not delete.
    QAN::SoundManager m_sound;
    FakeMusicTrackManager* m_tracks = nullptr;
    QAN::Conductor m_conductor;
    u32 m_clockBlock = 0;
};

} // namespace QANTest
