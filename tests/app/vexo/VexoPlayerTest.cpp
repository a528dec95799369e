/*
 * Drives the video player, the component around it and the shop's carousel preview with real clips
 * on the real decoder. The path and parameter tests need no decoder; the others use a fixture that
 * puts clips on a temporary disc and creates the file manager and the video adapter. The decoder
 * works on its own thread, so the tests run engine frames by hand and wait for a condition within
 * a bound instead of counting on a given frame. A clip is stopped if playing, discarded and waited
 * for before its player or component goes. Tests that replace engine globals put them back at the
 * end.
 */
#include "engine/vexo/VexoPlayer.h"

#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/components/UI/QK_CarouselVideoPreview.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Shop.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverShop.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "app/vexo/ThreadManagerScope.h"
#include "core/file/FileServer.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/AdaptersInterfaces/VexoAdapter.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/events/EngineEvents.h"
#include "engine/actors/Actor.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/file/HttpFile/WII/HTTPFileServiceProvider_Wii.h"
#include "engine/singleton/Singletons.h"
#include "engine/sound/PCMSourceManager.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/WebMAudioSource.h"
#include "engine/vexo/VexoClockSystem.h"
#include "gameplay/Managers/GameManager.h"
#include "engine/file/BundleManager.h"
#include "engine/vexo/VexoClock.h"
#include "engine/vexo/VexoConsumer.h"
#include "engine/vexo/VexoConsumerManager.h"
#include "extern/Vexo/VexoWebmKit.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "platform/dvd/dvd.h"
#include "platform/http/HttpTestServer.h"
#include "platform/http/http.h"

#include "vexo/Facade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace QAN;

namespace
{

// A clock the test moves by hand; records what the player asked of it.
class RecordingVexoClock : public VexoClock
{
public:
    // Time stands still unless a test, a reset or an update moves it, so seek times can be
    // compared exactly.
    f64 getTime() const override { return m_time; }
    void start() override { m_calls.push_back("start"); }
    void stop() override { m_calls.push_back("stop"); }
    // Pauses leave no trace here and isPaused stays false, so the pause tests look at the
    // component's own clock instead.
    void pause() override {}
    void resume() override {}
    void reset(f32 value) override
    {
        m_calls.push_back("reset");
        m_time = value;
    }
    // Takes the value as an absolute time, not as a step. It stays out of m_calls, so the recorded
    // list does not depend on how many frames ran.
    void update(f32 value) override { m_time = value; }
    bool isPaused() const override { return false; }

    f64 m_time = 0.0;
    std::vector<std::string> m_calls;
};

TEST(VexoPlayerPath, ClipFilesAreOpenedUnderThePlatformName)
{
    struct Case
    {
        const char* path;
        u32 flags;
        const char* opened;
    };
    // A .webm path, in any case of letters, or one without an extension gets the platform name,
    // with the extension in lower case. A path flagged as outside the data root and a file of
    // another extension keep their names.
    for (const Case& c : {Case{"world/songs/clip.webm", 0, "clip.wii.webm"}, Case{"world/songs/clip", 0, "clip.wii.webm"},
                          Case{"world/songs/clip.WEBM", 0, "clip.wii.webm"},
                          Case{"world/songs/clip.webm", Path::FLAG_NO_DATA_ROOT, "clip.webm"},
                          Case{"world/songs/clip.bik", 0, "clip.bik"}})
    {
        SCOPED_TRACE(c.path);
        // Only the file name is compared; the directory part is left open.
        EXPECT_EQ(String8(VexoPlayer::getPlatformVideoPath(Path(c.path, c.flags)).getBasename()), String8(c.opened));
    }
}

TEST(VexoPlayerParams, DefaultsAndInitTakeTheirCopy)
{
    const VexoPlayerParam defaults;
    EXPECT_EQ(defaults.m_channelID, String8("MainChannel"));
    EXPECT_EQ(defaults.m_sound, 1);
    EXPECT_EQ(defaults.m_alpha, 0);
    EXPECT_EQ(defaults.m_inMemory, 0);
    EXPECT_EQ(defaults.m_loadBufferSize, 0x20000u);
    EXPECT_TRUE(defaults.m_videoURL.isEmpty());

    VexoPlayerParam param;
    param.m_videoPath = Path("world/songs/dance.webm");
    param.m_channelID = String8("PreviewChannel2");
    param.m_alpha = 1;
    // The player keeps this clock by pointer, as getClock shows, so the clock is declared first
    // and outlives it.
    RecordingVexoClock clock;
    VexoPlayer player;
    EXPECT_TRUE(player.isDiscarded()) << "a new player holds no clip";
    // The platform name is applied to the copy the player takes: dance.webm goes in and
    // dance.wii.webm comes out of getParam.
    player.init(&clock, param);
    EXPECT_EQ(player.getClock(), &clock);
    EXPECT_EQ(String8(player.getParam().m_videoPath.getBasename()), String8("dance.wii.webm"));
    EXPECT_EQ(player.getParam().m_channelID, String8("PreviewChannel2"));
    EXPECT_EQ(player.getParam().m_alpha, 1);
    EXPECT_TRUE(clock.m_calls.empty()) << "init opens and starts nothing";
}

// A sound manager with the "video" PCM source every clip's sound goes
// through. No audio engine runs, so it gets no voice and its pause flag alone
// follows the pauses.
struct VideoSoundScope
{
    VideoSoundScope()
    {
        PCMSourceDef video;
        // Consumers find their source under this name, so the definition must use the same id as
        // WebMAudioSource.
        video.m_name = WebMAudioSource::m_videoStringID;
        video.m_nbChannels = 2;
        config.m_pcmSourceDefs.push_back(video);
        sound.init(1, &config);
    }
    // Null when there is no source manager, so a test must check the result before it looks at the
    // pause flag.
    PCMSourceInstance* video() const
    {
        const PCMSourceManager* sources = sound.getPCMSourceManager();
        return sources ? sources->getInstance(WebMAudioSource::m_videoStringID) : nullptr;
    }

    // Declared before the sound manager, which is given its address, so that it is destroyed after
    // it.
    SoundConfig_Template config;
    SoundManager sound;
};

// The video library on its real decoder, reading ffmpeg-made clips from the
// disc through the console file manager.
class VexoPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = std::filesystem::temp_directory_path() / ("qk_vexo_player_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root);
        // The clips are stored under the platform name because the player turns titled.webm into
        // titled.wii.webm before it opens the file.
        for (const char* clip : {"clip", "titled", "stereo"})
            std::filesystem::copy_file(vexotest::webmClip(clip), m_root / (std::string(clip) + ".wii.webm"),
                                       std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(dvd::init(m_root.c_str()));
        m_files = std::make_unique<FileManager_QAN_WII>();
        // Created after the disc and the file manager, since the library reads its clips through
        // them.
        m_adapter = VexoAdapter::create();
        ASSERT_NE(m_adapter, nullptr);
        ASSERT_NE(m_adapter->getVexo(), nullptr);
    }
    void TearDown() override
    {
        // The adapter is null when SetUp stopped at an earlier assertion. Otherwise it goes first,
        // while the file manager and the disc that its decoder reads from still exist.
        if (m_adapter)
        {
            m_adapter->destroy();
            deleteCategory(m_adapter);
        }
        m_files.reset();
        dvd::shutdown();
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }

    // Runs engine frames until the condition holds; false when the decoder
    // thread did not get there within a generous bound.
    bool runUntil(const std::function<bool()>& condition, VexoPlayer& player)
    {
        // With a sleep of at least 1 ms in each round, the bound gives the decoder at least five
        // seconds of real time.
        for (int frame = 0; frame < 5000; ++frame)
        {
            m_adapter->update(1.0f / 60.0f);
            // The player gets the time of the hand-moved clock, so waiting here does not by itself
            // carry the clip forward.
            player.update(m_clock.m_time);
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Engine frames for a component as the game runs them: its update, then
    // the video adapter's.
    bool runComponentUntil(VexoComponent& component, const std::function<bool()>& condition)
    {
        for (int frame = 0; frame < 5000; ++frame)
        {
            // No engine loop runs, so the test advances the global time by hand. Each frame counts
            // as 1/60 second but may take little more than a millisecond, so clips can play faster
            // than real time; 5000 frames cover about 83 seconds of clip.
            Singletons::get()->m_elapsedTime += 1.0f / 60.0f;
            component.Update(1.0f / 60.0f);
            m_adapter->update(1.0f / 60.0f);
            // Checked after the updates, so at least one frame runs even if the condition held
            // before. The preview test relies on this: a condition that is simply true runs
            // exactly one frame.
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    u32 consumersOn(const char* channel) const
    {
        return m_adapter->getConsumerManager()->getConsumerCount(StringID(channel));
    }

    // Members are destroyed in reverse order, so the thread manager outlasts the file services
    // below it. The file manager and the adapter are already gone by then, as TearDown releases
    // them.
    vexotest::ThreadManagerScope m_threads;
    std::filesystem::path m_root;
    FileServer m_server;
    BundleManager m_bundles;
    std::unique_ptr<FileManager_QAN_WII> m_files;
    VexoAdapter* m_adapter = nullptr;
    RecordingVexoClock m_clock;
};

// Walks one player through its life twice. Calls on the player take effect at once on the consumer
// and its channel, while readiness, the title and the removal come from the decoder thread and
// have to be waited for.
TEST_F(VexoPlayerTest, ClipGoesFromPreparedToPlayingToDiscarded)
{
    VexoPlayerParam param;
    param.m_videoPath = Path("titled.webm");
    VexoPlayer player;
    player.init(&m_clock, param);
    // The arguments are the clip's start and duration, as the second prepare below shows. The
    // consumer exists and is counted on its channel as soon as this returns, long before the clip
    // is ready.
    player.prepare(0.0, 0.0);
    ASSERT_NE(player.getConsumer(), nullptr);
    EXPECT_FALSE(player.isDiscarded());
    EXPECT_EQ(consumersOn("MainChannel"), 1u);
    ASSERT_TRUE(runUntil([&] { return player.isReady(); }, player));
    EXPECT_FALSE(player.hasError());
    EXPECT_TRUE(player.getConsumer()->IsBound());
    EXPECT_EQ(player.getState(), VexoPlayer::State_Ready);

    player.start();
    // Being on a channel and being active on it are separate: prepare does the first, start the
    // second, and stop takes back only the second.
    EXPECT_TRUE(m_adapter->getConsumerManager()->isActive(StringID("MainChannel"), player.getConsumer()));
    EXPECT_TRUE(player.getConsumer()->isAudioStarted());
    ASSERT_TRUE(runUntil([&] { return !player.getConsumer()->getTitle().isEmpty(); }, player));
    EXPECT_EQ(player.getConsumer()->getTitle(), String8("Coach")) << "the clip's title answers the start's query";

    // Ready again only once the seek has been carried out.
    m_clock.m_time = 1.0;
    // The clock stands at 1.0 here. A seek time of 2.5 shows that seek resets the clock to its
    // target before taking the time from it; in the other order it would be 1.0.
    player.seek(2.5);
    EXPECT_FALSE(player.isReady());
    EXPECT_DOUBLE_EQ(player.getSeekTime(), 2.5) << "the clip seeks to the clock's time after its reset";
    ASSERT_TRUE(runUntil([&] { return player.isReady(); }, player));

    player.stop();
    EXPECT_FALSE(player.getConsumer()->isAudioStarted());
    EXPECT_FALSE(m_adapter->getConsumerManager()->isActive(StringID("MainChannel"), player.getConsumer()));
    // Each call reached the clock once and in this order; prepare and the frames in between added
    // nothing.
    EXPECT_EQ(m_clock.m_calls, (std::vector<std::string>{"start", "reset", "stop"}));

    // Only requests the removal. The consumer pointer stays valid until isDiscarded turns true, so
    // code that polls the player must not take this call as the end.
    player.discard();
    EXPECT_FALSE(player.isDiscarded()) << "the removal is carried out on the decoder thread";
    EXPECT_NE(player.getConsumer(), nullptr);
    ASSERT_TRUE(runUntil([&] { return player.isDiscarded(); }, player));
    EXPECT_EQ(player.getConsumer(), nullptr);
    EXPECT_EQ(consumersOn("MainChannel"), 0u) << "the consumer left its channel when it was freed";
    EXPECT_FALSE(player.hasError());

    // The same player plays another clip after the discard.
    param.m_videoPath = Path("clip");
    // Allowed because the discard has completed and no consumer is left. The path without an
    // extension resolves to clip.wii.webm.
    player.init(&m_clock, param);
    player.prepare(0.5, 1.0);
    ASSERT_TRUE(runUntil([&] { return player.isReady(); }, player));
    EXPECT_DOUBLE_EQ(player.getConsumer()->getClipStart(), 0.5);
    EXPECT_DOUBLE_EQ(player.getConsumer()->getClipDuration(), 1.0);
    // Waiting here takes the clip off the decoder thread before the local player leaves its scope.
    player.discard();
    ASSERT_TRUE(runUntil([&] { return player.isDiscarded(); }, player));
}

TEST_F(VexoPlayerTest, MissingClipIsAnErrorThatStillDiscards)
{
    VexoPlayerParam param;
    param.m_videoPath = Path("missing.webm");
    VexoPlayer player;
    player.init(&m_clock, param);
    EXPECT_FALSE(player.hasError()) << "nothing prepared yet";
    player.prepare(0.0, 0.0);
    // Opening happens on the decoder thread, so prepare itself cannot report that the file is
    // missing; the error shows up in a later frame.
    ASSERT_TRUE(runUntil([&] { return player.hasError(); }, player));
    EXPECT_FALSE(player.isReady());
    // A failed player still has its consumer on the channel, so it needs the same discard as a
    // healthy one. The count of 0 below checks that the consumer was freed.
    player.discard();
    ASSERT_TRUE(runUntil([&] { return player.isDiscarded(); }, player));
    EXPECT_EQ(consumersOn("MainChannel"), 0u);
}

TEST_F(VexoPlayerTest, ComponentPlaysItsRequestAndHoldsItOnMenuPauses)
{
    const f32 savedTime = Singletons::get()->m_elapsedTime;
    Singletons::get()->m_elapsedTime = 10.0f; // the clock's pause marks a non-zero time
    // The component is never handed this game, yet it follows the loading flag and the pause
    // levels set on it, so it is declared before the component and outlives it.
    GameManager game;
    VexoComponent_Template tpl;
    tpl.m_video = Path("titled.webm");
    tpl.m_sound = 0;
    VexoComponent component;
    component.setTemplate(&tpl);
    // Set before onFinalizeLoad, which builds the component's parameters from the template and the
    // instance.
    component.m_channelID = "Preview1";
    component.onFinalizeLoad();
    ASSERT_EQ(m_adapter->getComponents().size(), 1u);
    EXPECT_EQ(component.isPlayRequested(), 1) << "the template's auto-play";
    EXPECT_EQ(component.getParam().m_channelID, String8("Preview1")) << "the instance's channel wins";
    // The component keeps the plain name; only the player's own copy carries the .wii name.
    EXPECT_EQ(String8(component.getParam().m_videoPath.getBasename()), String8("titled.webm"));
    EXPECT_EQ(component.getParam().m_sound, 0);

    const auto frames = [&](const std::function<bool()>& condition) { return runComponentUntil(component, condition); };

    // Nothing is prepared while the loading screen is up.
    game.m_loadingScreenActive = 1;
    component.Update(0.0f);
    EXPECT_EQ(component.m_state, VexoComponent::Idle);
    game.m_loadingScreenActive = 0;
    ASSERT_TRUE(frames([&] { return component.m_state == VexoComponent::Playing; }));
    // The request is used up by the start, so it does not start the clip again after a later stop.
    EXPECT_EQ(component.isPlayRequested(), 0);
    EXPECT_TRUE(m_adapter->getConsumerManager()->isActive(StringID("Preview1"), component.getPlayer().getConsumer()));

    // A cutscene pause leaves the video running; menu level and above hold it.
    struct Step
    {
        GamePauseLevel level;
        bool push;
        bool held;
    };
    // The steps follow the stack of pause levels. Popping TRC still leaves MENU, so the video
    // stays held; popping MENU leaves only CUTSCENE, so it runs again although the stack is not
    // empty.
    for (const Step& step : {Step{GamePauseLevel_CUTSCENE, true, false}, Step{GamePauseLevel_MENU, true, true},
                             Step{GamePauseLevel_TRC, true, true}, Step{GamePauseLevel_TRC, false, true},
                             Step{GamePauseLevel_MENU, false, false}, Step{GamePauseLevel_CUTSCENE, false, false}})
    {
        SCOPED_TRACE(testing::Message() << "level " << s32(step.level) << (step.push ? " pushed" : " popped"));
        if (step.push)
            ASSERT_EQ(game.pause(step.level, 0, GameManager::AnyOwner), 1);
        else
            ASSERT_EQ(game.resume(step.level, 0, GameManager::AnyOwner), 1);
        // The component picks up the pause level in its own update. A step of zero does that
        // without moving time.
        component.Update(0.0f);
        EXPECT_EQ(component.getClock()->isPaused(), step.held);
    }

    // A playing video is stopped before it can be discarded.
    component.discard();
    EXPECT_EQ(component.m_state, VexoComponent::Playing);
    // Stopping goes back to Ready with the clip still loaded, and from there a discard is
    // accepted.
    component.stop();
    EXPECT_EQ(component.m_state, VexoComponent::Ready);
    component.discard();
    EXPECT_EQ(component.m_state, VexoComponent::Discarding);
    EXPECT_FALSE(component.isDiscarded());
    ASSERT_TRUE(frames([&] { return component.isDiscarded(); }));
    EXPECT_EQ(consumersOn("Preview1"), 0u);

    // Takes the component out of the adapter's list and drops its clock. It comes after the
    // discard has finished, as the player works with that clock.
    component.onStartDestroy();
    EXPECT_EQ(m_adapter->getComponents().size(), 0u);
    EXPECT_EQ(component.getClock(), nullptr);
    Singletons::get()->m_elapsedTime = savedTime;
}

// The game's pause level alone, without the game's own pause of every sound,
// so that only what the component itself holds shows on the "video" source.
class PauseLevelOnlyGame : public GameManager
{
public:
    // Replaces the whole stack, so at most one level is ever set; NONE is an empty stack, not an
    // entry on it.
    void setLevel(GamePauseLevel level)
    {
        m_pauseStack.clear();
        if (level != GamePauseLevel_NONE)
            m_pauseStack.push_back(level);
    }
};

TEST_F(VexoPlayerTest, ComponentHoldsOnlyItsOwnPlayersSound)
{
    const f32 savedTime = Singletons::get()->m_elapsedTime;
    Singletons::get()->m_elapsedTime = 10.0f;
    // The game and the sound manager are shared by both cases, so a pause left over from the first
    // would show in the second.
    PauseLevelOnlyGame game;
    VideoSoundScope sound;
    ASSERT_NE(sound.video(), nullptr);
    struct Case
    {
        const char* clip;
        int soundOn;
    };
    // A stereo clip with sound feeds the "video" source and holds it with its
    // clock; a silent one must leave it alone: the source may be carrying
    // another player's clip.
    for (const Case& c : {Case{"stereo.webm", 1}, Case{"titled.webm", 0}})
    {
        SCOPED_TRACE(c.clip);
        VexoComponent_Template tpl;
        tpl.m_video = Path(c.clip);
        tpl.m_sound = c.soundOn;
        VexoComponent component;
        component.setTemplate(&tpl);
        component.onFinalizeLoad();
        ASSERT_TRUE(runComponentUntil(component, [&] { return component.m_state == VexoComponent::Playing; }));
        const VexoConsumer* consumer = component.getPlayer().getConsumer();
        ASSERT_NE(consumer, nullptr);
        // The consumer has an audio source only when the component's sound is on, which is how the
        // silent case keeps off the shared source.
        ASSERT_EQ(consumer->getAudioSource() != nullptr, c.soundOn == 1);
        if (c.soundOn)
        {
            EXPECT_EQ(consumer->getAudioSource()->getPCMSourceInstance(), sound.video());
        }

        // First held, then released: the second round proves that the hold is also taken back.
        for (const GamePauseLevel level : {GamePauseLevel_MENU, GamePauseLevel_NONE})
        {
            SCOPED_TRACE(s32(level));
            game.setLevel(level);
            component.Update(0.0f);
            const bool held = level != GamePauseLevel_NONE;
            EXPECT_EQ(component.getClock()->isPaused(), held);
            // In the silent case this is false at both levels, although the component's clock is
            // paused at MENU.
            EXPECT_EQ(sound.video()->m_paused, held && c.soundOn == 1);
        }

        // A playing component ignores a discard, so stop comes first; without it the wait below
        // would run into its bound.
        component.stop();
        component.discard();
        ASSERT_TRUE(runComponentUntil(component, [&] { return component.isDiscarded(); }));
        component.onStartDestroy();
    }
    Singletons::get()->m_elapsedTime = savedTime;
}

// Counts the movie ends the game hears.
struct MovieEndCounter : IEventListener
{
    void onEvent(Event* event) override
    {
        if (DynamicCast<EventMovieEnd>(event))
            ++m_ends;
    }
    String8 getListenerName() const override { return String8("MovieEndCounter"); }
    int m_ends = 0;
};

TEST_F(VexoPlayerTest, AClipThatDoesNotLoopStopsAtItsEndAndSaysSoOnce)
{
    const f32 savedTime = Singletons::get()->m_elapsedTime;
    Singletons::get()->m_elapsedTime = 10.0f;
    // The component sends its end event through the global event manager, so a private one lets
    // the test hear it. The old pointer is put back before this one is destroyed.
    EventManager* savedEvents = Singletons::get()->m_EventManager;
    EventManager events;
    Singletons::get()->m_EventManager = &events;
    MovieEndCounter counter;
    events.registerEvent(EventMovieEnd::GetClassCRCStatic(), &counter);
    struct Case
    {
        int loop;
        int ends;
        VexoComponent::State after;
    };
    // Played once, the clip ends with one event and falls back to Ready. Looping, it sends no
    // event and keeps Playing past its end.
    for (const Case& c : {Case{0, 1, VexoComponent::Ready}, Case{1, 0, VexoComponent::Playing}})
    {
        SCOPED_TRACE(c.loop ? "looping" : "once");
        counter.m_ends = 0;
        VexoComponent_Template tpl;
        tpl.m_video = Path("clip.webm");
        tpl.m_sound = 0;
        tpl.m_loop = c.loop;
        VexoComponent component;
        component.setTemplate(&tpl);
        component.onFinalizeLoad();
        ASSERT_TRUE(runComponentUntil(component, [&] { return component.m_state == VexoComponent::Playing; }));
        // The three-second clip's end, then a second more.
        ASSERT_TRUE(runComponentUntil(
                component, [&] { return component.hasEnded() || component.m_state != VexoComponent::Playing; }));
        // Sixty frames of 1/60 are one second past the end, enough to count a second event if the
        // end were reported again every frame.
        for (int frame = 0; frame < 60; ++frame)
        {
            Singletons::get()->m_elapsedTime += 1.0f / 60.0f;
            component.Update(1.0f / 60.0f);
            m_adapter->update(1.0f / 60.0f);
        }
        EXPECT_EQ(counter.m_ends, c.ends);
        EXPECT_EQ(component.m_state, c.after);
        EXPECT_NE(component.getPlayer().getConsumer(), nullptr) << "the clip stays loaded";
        // In the case played once the component has already stopped by itself; the call must then
        // leave it Ready, so that the discard still goes through.
        component.stop();
        component.discard();
        ASSERT_TRUE(runComponentUntil(component, [&] { return component.isDiscarded(); }));
        component.onStartDestroy();
    }
    // The counter was declared after the event manager and is destroyed before it, so its
    // registration must go first.
    events.unregisterListener(&counter);
    Singletons::get()->m_EventManager = savedEvents;
    Singletons::get()->m_elapsedTime = savedTime;
}

} // namespace

namespace
{

// A shop cover that notes the looks it is asked to play.
class RecordingShopCover : public QK_UIWidgetGroupMenu_CoverShop
{
public:
    // Only notes the label and does not call the base class, so no animation has to exist on the
    // cover.
    void playUITapeLabel(const String8& label, bool /*onBrick*/) override { m_played.push_back(label.cStr()); }
    // Tells whether the label was played at some time since the cover was made. The list is never
    // cleared, so this says nothing about order or count.
    bool played(const char* label) const
    {
        return std::find(m_played.begin(), m_played.end(), label) != m_played.end();
    }
    std::vector<std::string> m_played;
};

} // namespace

// A product's preview as the carousels play it over a shop cover: a WebM
// made by ffmpeg, served over HTTPS by a real server on 127.0.0.1 (trusted
// through the test's own authority) and fetched by the console's HTTP
// client, plays on the cover and stops the menu music; a scroll stops it; a
// clip the server does not have is asked for once, not every frame.
TEST_F(VexoPlayerTest, ShopPreviewOverHttps)
{
    const std::filesystem::path site = m_root / "site";
    // Kept apart from the site, so that the server's private key is not among the files it serves.
    const std::filesystem::path keys = m_root / "keys";
    std::filesystem::create_directories(site);
    std::filesystem::create_directories(keys);
    const std::string clipFile = (site / "preview.webm").string();
    // Two seconds at 25 pictures a second make 50 pictures, with a key picture at least every 10.
    // The clip has no sound track. The call gives 0 only when ffmpeg succeeded.
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=160x96:rate=25:d=2 -c:v libvpx -threads 1 "
                           "-b:v 160k -g 10 '" + clipFile + "'").c_str()),
              0);
    ASSERT_TRUE(QANTest::makeTestCertificates(keys.string()));
    QANTest::PythonHttpServer server(site.string(), (keys / "server.pem").string(), (keys / "server.key").string(),
                                     (m_root / "requests.log").string());
    ASSERT_TRUE(server.running());
    // Counts the logged requests for one path. The space on either side demands the whole path, so
    // a request for /x/preview.webm is not counted for /preview.webm.
    const auto asked = [&](const std::string& path) {
        const std::vector<std::string> lines = server.requests();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(" " + path + " ") != std::string::npos; });
    };

    NHTTP::Startup();
    // The server's certificate is signed by an authority made for this test; unless the client is
    // told to accept it, the HTTPS connection would fail.
    ASSERT_TRUE(http::setExtraCaFile((keys / "ca.pem").c_str()));
    ContentAccessPolicy::setAllowedHosts("127.0.0.1");
    QK_UIMenuMusicManager::create();
    QK_UIMenuMusicManager& music = *QK_UIMenuMusicManager::getptr();
    // The clip finds its cover through the object ids.
    const s32 previousIndex = ThreadInfo::getThreadEngineIndex();
    // The id table below is set up per thread index, so this thread takes index 0 for the test and
    // gets its former index back afterwards.
    ThreadInfo::registerThreadEngineIndex(0);
    {
        // The entry of index 0, this thread's own, gets 256. The inner scope ends before the
        // clean-up at the bottom, so the component and the HTTP provider are gone when the HTTP
        // client is shut down.
        u32 table[IdServer::ThreadsWithTable] = {256};
        IdServer ids(table);
        HTTPFileServiceProvider_Wii provider;
        VexoComponent_Template tpl;
        // The component must wait: the preview is what gives it a URL and starts it.
        tpl.m_autoPlay = 0;
        tpl.m_sound = 0;
        VexoComponent video;
        video.setTemplate(&tpl);
        video.onFinalizeLoad();
        QK_UIPage_CVF_Shop page;
        // A reference to the page's own preview, not a copy, so that a scroll requested on the
        // page acts on the clip under test.
        QK_CarouselVideoPreview& clip = page.m_videoPreview;
        clip.m_vexoComponent = &video;
        // Allocated by category and released with deleteCategory at the end. The look component is
        // added to this actor and is not freed separately.
        Actor* cover = new (MemoryId::mId_Gameplay) Actor();
        RecordingShopCover* looks = new (MemoryId::mId_Gameplay) RecordingShopCover();
        cover->AddComponent(looks, 0);
        ASSERT_TRUE(cover->registerInIdServer());
        // Runs the preview's streaming step after the component's and the adapter's updates in
        // each frame. It sits inside the condition, so it runs once per frame, before the test's
        // own condition is asked.
        const auto frames = [&](const std::function<bool()>& condition) {
            return runComponentUntil(video, [&] {
                clip.processVideoStreaming();
                return condition();
            });
        };

        // The menu music plays when the cover is highlighted.
        music.m_started = true;
        clip.updateVideoPreview(URL(server.url("/preview.webm").c_str()), cover);
        ASSERT_TRUE(frames([&] { return clip.isDisplaying(); })) << "the clip never showed";
        // One more frame after the clip first shows, before the states are compared.
        frames([] { return true; });
        EXPECT_EQ(video.m_state, VexoComponent::Playing);
        EXPECT_FALSE(video.hasError());
        EXPECT_TRUE(looks->played("VIDEO_IS_READY"));
        EXPECT_FALSE(music.m_started) << "the menu music stopped for the clip";
        // A lower bound only, as one download may take more than one request.
        EXPECT_GE(asked("/preview.webm"), 1);

        // A scroll takes the clip away and forgets it.
        page.requestRight(CVF_SCROLL_STANDARD);
        // The scroll hides the clip and clears its URL within the call, with no frame in between;
        // only the discard of the video, further down, needs frames.
        EXPECT_FALSE(clip.isDisplaying());
        EXPECT_FALSE(clip.isStreaming());
        EXPECT_TRUE(clip.m_videoURL.isEmpty());
        EXPECT_TRUE(looks->played("VIDEO_IS_FINISHED"));
        ASSERT_TRUE(frames([&] { return video.isDiscarded(); }));
        // Taken after the discard has finished, so a late request of the old clip is already in
        // the count and any increase would be a new start.
        const long afterScroll = asked("/preview.webm");
        for (int frame = 0; frame < 30; ++frame)
            frames([] { return true; });
        EXPECT_EQ(clip.m_playedVideo, 0) << "nothing started it again";
        EXPECT_EQ(asked("/preview.webm"), afterScroll);

        // A clip the server does not have: given up once its request fails,
        // and never asked again while the cover stays highlighted.
        clip.updateVideoPreview(URL(server.url("/missing.webm").c_str()), cover);
        // The preview gives up by clearing its URL, and without a URL there is nothing for the
        // following frames to ask for.
        ASSERT_TRUE(frames([&] { return clip.m_videoURL.isEmpty(); })) << "the failure was never seen";
        for (int frame = 0; frame < 60; ++frame)
            frames([] { return true; });
        // Exactly one: sixty more frames on the same highlighted cover must not repeat the failed
        // request.
        EXPECT_EQ(asked("/missing.webm"), 1);
        EXPECT_FALSE(clip.isDisplaying());
        EXPECT_EQ(clip.m_playedVideo, 0);

        // The failed video still has to be discarded. The component goes before the cover that the
        // clip was shown on.
        ASSERT_TRUE(frames([&] { return video.isDiscarded(); }));
        video.onStartDestroy();
        deleteCategory(cover);
    }
    // The global settings are undone only now, after everything that used them has left the scope
    // above, so the next test starts without this host or authority.
    ThreadInfo::registerThreadEngineIndex(previousIndex);
    QK_UIMenuMusicManager::destroy();
    ContentAccessPolicy::setAllowedHosts(nullptr);
    http::setExtraCaFile("");
    NHTTP::Cleanup();
}
