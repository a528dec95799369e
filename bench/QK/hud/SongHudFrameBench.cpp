// One frame of the song HUD as a share of a 60 Hz frame (16.67 ms): the
// pictogram lane and 20 running pictograms moved on the gameplay music's
// time, and the lyrics group colouring its current line syllable by syllable
// with the line's text laid out again. The song runs at 120 beats per minute,
// one frame a 30th of a beat; a new sung line arrives every 8 beats and each
// pictogram starts again 4 seconds before its next arrival once it has
// parked, so every frame has the same work.

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/Timeline/LyricClip.h"
#include "QK/gameplay/Managers/Timeline/PictoClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Lyrics.h"
#include "QK/gameplay/components/picto/QK_PictoComponent.h"
#include "QK/gameplay/components/picto/QK_PictoTimeline.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/components/texturegraphiccomponent.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/WorldUpdate.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackManager.h"
#include "engine/tapes/clips/GameplayEventClip.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Components/UI/UITextBox_Template.h"

#include "common/BenchFont.h"
#include "common/BenchTiming.h"
#include "common/BenchWorld.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

constexpr int kPictos = 20;
constexpr f32 kBeatsPerFrame = 2.0f / 60.0f;

// The gameplay track at 120 beats per minute (beat b at b / 2 seconds); its
// metronome gives the conductor's gameplay score its beat.
class SongTracks : public MusicTrackManager
{
public:
    SongTracks() : MusicTrackManager(0) {}
    void update(f32) override {}
    const MusicTrackMetronome& getMetronome(u32) const override { return m_metronome; }
    f32 getCurrentAbsoluteTime(u32) const override { return m_metronome.m_beat * 0.5f; }
    f32 convertAboluteBeatToTime(u32, f32 beat) const override { return beat * 0.5f; }
    MusicTrackMetronome m_metronome;
};

// A brick that only places the gameplay score on the track's beat.
class ClockBrick : public ConductorBrick
{
public:
    void prepareBrick(const BrickDescriptor&, MusicScoreType, const void* userData) override { m_userData = userData; }
    void seekBrick(f32) override {}
    bool isBrickSeekFinished() const override { return true; }
    bool isBrickReady() const override { return true; }
    void discardBrick() override {}
    bool isBrickDiscarded() const override { return true; }
    void startBrick() override {}
    void stopBrick() override {}
    void updateBrick(f32) override {}
    bool isSceneNeeded(ObjectRef) const override { return false; }
    String8 getBrickName() const override { return String8("Clock"); }
    String8 getBrickInfos() const override { return String8(); }
    const void* m_userData = nullptr;
};

struct Picto
{
    Actor actor;
    WorldUpdateElement element;
    PictoClip clip;
    QK_PictoComponent* behaviour = nullptr;
    TextureGraphicComponent* picture = nullptr;
};

class SongHud
{
public:
    SongHud()
    {
        m_tracks = new (MemoryId::mId_AudioEngine) SongTracks();
        m_sound.adoptMusicTrackManager(m_tracks);
        const u32 block = m_conductor.addBlock(MusicScoreType_Gameplay, BlockDescriptor());
        BrickDescriptor clock;
        clock.m_duration = 100000000;
        clock.m_prefetchDuration = 100000000;
        ClockBrick* brick = m_conductor.addBrick<ClockBrick>(MusicScoreType_Gameplay, block, clock);
        m_conductor.update();
        m_tracks->m_metronome.m_userData = brick->m_userData;
        QK_TimelineManager::create();

        m_laneActor.registerInIdServer();
        m_laneActor.setWorldUpdateElement(&m_laneElement);
        m_lane = new (MemoryId::mId_Gameplay) QK_PictoTimeline();
        m_lane->setActor(&m_laneActor);
        m_laneActor.AddComponent(m_lane, 0);
        m_lane->m_relativeStartingPosition[0] = Vec3d(1240.0f, 0.0f, 0.0f);
        m_lane->m_pictoScale = Vec2d(96.0f, 96.0f);
        m_lane->onActorLoaded(HotReloadType_None);
        for (int i = 0; i < kPictos; ++i)
            addPicto();
        // Spread over the 4-second course: one enters every 0.2 s.
        for (int i = 0; i < kPictos; ++i)
            start(*m_pictos[u32(i)], -0.4f * f32(i));

        addLyrics();
    }
    ~SongHud()
    {
        m_lyricsActor.ClearComponents(1, 0);
        m_scene.m_PickableList.clear();
        m_lineActor.reset();
        m_laneActor.ClearComponents(1, 0);
        for (auto& p : m_pictos)
            p->actor.ClearComponents(1, 0);
        QK_TimelineManager::destroy();
    }

    void frame()
    {
        m_beat += kBeatsPerFrame;
        m_tracks->m_metronome.m_beat = m_beat;
        m_conductor.update();
        if (m_beat >= m_nextLine)
            sing();
        m_lane->Update(1.0f / 60.0f);
        for (auto& p : m_pictos)
        {
            if (!p->behaviour->isStarted())
                start(*p, m_beat);
            p->behaviour->Update(1.0f / 60.0f);
            p->picture->Update(1.0f / 60.0f);
        }
        m_lyrics->Update(1.0f / 60.0f);
        // The lyrics' tape reaches its switch event as soon as it is asked.
        if (m_lyrics->m_linesToSwitch)
            m_lyrics->onGameplayEventStart(nullptr, &m_switch, nullptr);
        m_line->Update(1.0f / 60.0f);
    }

    int running() const
    {
        int n = 0;
        for (const auto& p : m_pictos)
            n += p->behaviour->isStarted() ? 1 : 0;
        return n;
    }
    bool singing() const { return m_lyrics->getCurLine() != nullptr; }

private:
    void addPicto()
    {
        auto& p = *m_pictos.emplace_back(std::make_unique<Picto>());
        p.actor.registerInIdServer();
        p.actor.setWorldUpdateElement(&p.element);
        p.behaviour = new (MemoryId::mId_Gameplay) QK_PictoComponent();
        p.behaviour->setActor(&p.actor);
        p.actor.AddComponent(p.behaviour, 0);
        p.behaviour->onActorLoaded(HotReloadType_None);
        p.picture = new (MemoryId::mId_Gameplay) TextureGraphicComponent();
        p.picture->setActor(&p.actor);
        p.actor.AddComponent(p.picture, 0);
        p.clip.attachActor(&p.actor);
    }
    // The timeline's picto event for a clip at `beat`: it arrives 8 beats
    // (the picto offset, 4 s) later.
    void start(Picto& p, f32 beat)
    {
        p.clip.setStartPosition(beat);
        QK_EventPictoClip event;
        event.m_pictoClip = &p.clip;
        QK_TimelineManager::get()->castEvent(&event, nullptr);
    }

    void addLyrics()
    {
        m_lineTemplate = std::make_unique<Actor_Template>();
        auto* boxTemplate = new (MemoryId::mId_Serialization) UITextBox_Template();
        FontTextArea::Style& style = boxTemplate->m_styles.emplace_back();
        style.m_fontTemplate = &m_font;
        style.m_fontSize = 34.0f;
        m_lineTemplate->m_components.push_back(boxTemplate);
        m_lineActor.reset(new (MemoryId::mId_Gameplay) Actor());
        m_lineActor->setScene(&m_scene);
        m_scene.m_PickableList.push_back(m_lineActor.get());
        m_lineActor->setOverrideTemplate(m_lineTemplate.get(), 0);
        m_line = new (MemoryId::mId_Serialization) UITextBox();
        m_line->m_area = Vec2d(600.0f, 40.0f);
        m_line->m_fontSize = 34.0f;
        m_lineActor->AddComponent(m_line, 0);
        m_lineActor->onLoaded(HotReloadType_None);
        m_lineActor->onFinalizeLoad(0);
        m_lineActor->onBecomeActive();

        m_lyrics = new (MemoryId::mId_Gameplay) QK_UIWidgetGroupHUD_Lyrics();
        m_lyrics->setActor(&m_lyricsActor);
        m_lyricsActor.AddComponent(m_lyrics, 0);
        m_lyrics->m_allElementsReady = true;
        m_lyrics->m_currLineTextBox = m_line;
        m_lyrics->onBecomeActive();
        m_switch.m_eventType = GameplayEventType::SetLyricsText;
        sing();
    }
    // A line of four syllables over the 8 beats from the next line's beat.
    void sing()
    {
        static const char* const kSyllables[] = {"Dance ", "to the ", "rhythm ", "tonight"};
        const f32 at = m_nextLine;
        for (int i = 0; i < 4; ++i)
        {
            auto& clip = *m_clips.emplace_back(std::make_unique<LyricClip>());
            clip.m_lyricsLine = kSyllables[i];
            clip.setStartPosition(at + 1.5f * f32(i));
            clip.setEndPosition(at + 1.5f * f32(i + 1));
            clip.m_islineEnding = i == 3 ? 1 : 0;
            QK_EventLyricClip_Begin event;
            event.m_LyricClip = &clip;
            QK_TimelineManager::get()->castEvent(&event, nullptr);
        }
        m_nextLine += 8.0f;
        // The group forgets a syllable once it is coloured; a few lines back
        // are long gone.
        while (m_clips.size() > 32)
            m_clips.pop_front();
    }

    struct DeleteActor
    {
        void operator()(Actor* actor) const { deleteCategory(actor); }
    };

    qkbench::BenchWorld m_world{1024};
    SoundManager m_sound;
    SongTracks* m_tracks = nullptr;
    Conductor m_conductor;
    QK_GameManager m_game;
    FontTemplate m_font = qkbench::makeBenchFont();
    Scene m_scene;
    Actor m_laneActor;
    WorldUpdateElement m_laneElement;
    QK_PictoTimeline* m_lane = nullptr;
    std::vector<std::unique_ptr<Picto>> m_pictos;
    Actor m_lyricsActor;
    QK_UIWidgetGroupHUD_Lyrics* m_lyrics = nullptr;
    std::unique_ptr<Actor_Template> m_lineTemplate;
    std::unique_ptr<Actor, DeleteActor> m_lineActor;
    UITextBox* m_line = nullptr;
    GameplayEventClip m_switch;
    std::deque<std::unique_ptr<LyricClip>> m_clips;
    f32 m_beat = 0.0f;
    f32 m_nextLine = 0.0f;
};

void BM_SongHudFrame(benchmark::State& state)
{
    SongHud hud;
    // Past the first line's switch: a steady song.
    for (int i = 0; i < 600; ++i)
        hud.frame();
    const double seconds = qkbench::timed(state, [&] { hud.frame(); });
    state.counters["pictograms_running"] = hud.running();
    state.counters["line_shown"] = hud.singing() ? 1 : 0;
    state.counters["share_of_16.67ms_frame"] = seconds / (1.0 / 60.0);
}
BENCHMARK(BM_SongHudFrame)->Unit(benchmark::kMicrosecond);

} // namespace
