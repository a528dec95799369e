#pragma once

// Shared by the karaoke scoring tests: a listener that logs the karaoke
// display events, and a gameplay score whose beats last half a second.

#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/sound/musictrack/MusicTrackData.h"

#include <vector>

namespace QANTest
{

class KaraokeEventLog : public QAN::IEventListener
{
public:
    void onEvent(QAN::Event* event) override
    {
        if (auto* v = QAN::DynamicCast<QAN::QK_UIEventKaraokeSpeechVolume>(event))
            volumes.push_back(v->m_speechVolume);
        else if (auto* s = QAN::DynamicCast<QAN::QK_UIEventKaraokeScore>(event))
            grades.push_back(s->m_scoreLevel);
        else if (auto* m = QAN::DynamicCast<QAN::QK_UIEventKaraokeMicrophone>(event))
            microphone.push_back(m->m_micEnabled);
    }
    QAN::String8 getListenerName() const override { return QAN::String8("KaraokeEventLog"); }
    void clear()
    {
        volumes.clear();
        grades.clear();
        microphone.clear();
    }

    void listenOn(QAN::EventBroadcaster& events)
    {
        events.registerEvent(QAN::QK_UIEventKaraokeSpeechVolume::GetClassCRCStatic(), this);
        events.registerEvent(QAN::QK_UIEventKaraokeScore::GetClassCRCStatic(), this);
        events.registerEvent(QAN::QK_UIEventKaraokeMicrophone::GetClassCRCStatic(), this);
    }

    std::vector<f32> volumes;
    std::vector<s32> grades;
    std::vector<s32> microphone;
};

// 120 beats a minute on the 48 kHz beat map: beat b sounds at b / 2 seconds.
inline void halfSecondBeats(QAN::MusicTrackData& track, u32 beats)
{
    for (u32 beat = 0; beat <= beats; ++beat)
        track.m_structure.m_markers.push_back(beat * 24000u);
}

} // namespace QANTest
