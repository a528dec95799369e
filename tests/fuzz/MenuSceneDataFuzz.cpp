// Fuzz entry point of the cooked data of a menu scene's components: the game's
// fixed camera and its template, the viewport window, the auto-start music
// template (with the event inside it, read through the events factory) and
// the debug trigger lists, and the credits roll (its box count bounded; a
// roll read whole runs to its end). Whatever the bytes, each read stays inside them
// and ends cleanly or in the serializer's sticky error; a refused viewport
// mask never survives the read.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_MENU_SCENE_FUZZ_SEED_WRITER against the build's static
// libraries (one command)
//   g++ -std=c++20 -DQK_MENU_SCENE_FUZZ_SEED_WRITER -I src -I . -I tests
//       tests/fuzz/MenuSceneDataFuzz.cpp -Wl,--start-group
//       $(find <build> -name 'lib*.a') -Wl,--end-group
//       $(pkg-config --libs <the build's packages>) -o seedwriter
// (with the sanitizer flags of the build when its libraries carry them)
//   ./seedwriter tests/fuzz/corpus/menu_scene_data

#include "FuzzSerializable.h"
#include "QK/gameplay/components/UI/QK_AutoStartMusicComponent.h"
#include "QK/gameplay/components/UI/QK_CreditsComponent.h"
#include "QK/gameplay/components/UI/QK_DebugTriggerUIComponent.h"
#include "QK/gameplay/components/UI/QK_FixedCameraComponent.h"
#include "core/Log.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/display/View.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "gameplay/Components/UI/ViewportUIComponent.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

// The engine's events, as the game interface publishes them.
QAN::ObjectFactory& eventsFactory()
{
    static QAN::ObjectFactory* s_factory = [] {
        static QAN::ObjectFactory factory("menuSceneFuzzEvents");
        QAN::registerEngineEvents(factory);
        return &factory;
    }();
    return *s_factory;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    const u32 n = static_cast<u32>(size);
    QAN::EventBroadcaster::setEventsFactory(&eventsFactory());
    QANFuzz::readSerializable<QAN::QK_FixedCameraComponent>(data, n);
    QANFuzz::readSerializable<QAN::QK_FixedCameraComponent_Template>(data, n);
    QANFuzz::readSerializable<QAN::QK_AutoStartMusicComponent_Template>(data, n);
    QANFuzz::readSerializable<QAN::QK_DebugTriggerUIComponent>(data, n);
    // A roll read whole has a bounded stack of boxes, and runs to its end.
    QAN::QK_CreditsComponent credits;
    if (QANFuzz::readInstance(credits, data, n))
    {
        if (credits.m_nbLines > QAN::QK_CreditsComponent::MAX_BOXES)
            abort();
        credits.onBecomeActive();
        for (u32 step = 0; step < 4 * (credits.m_nbLines + 2) && !credits.isFinished(); ++step)
            credits.Update(0.5f);
    }
    QAN::ViewportUIComponent viewport;
    QANFuzz::readInstance(viewport, data, n);
    const u32 mask = viewport.m_viewMaskIds;
    if (mask != QAN::View::MASKID_NONE && mask != QAN::View::MASKID_MAIN && mask != QAN::View::MASKID_REMOTE &&
        mask != QAN::View::MASKID_ALL)
        abort();
    QAN::EventBroadcaster::setEventsFactory(nullptr);
    return 0;
}

#ifdef QK_MENU_SCENE_FUZZ_SEED_WRITER
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string dir(argv[1]);
    QAN::EventBroadcaster::setEventsFactory(&eventsFactory());
    constexpr u32 flags = QAN::CSerializerObject::Flags_Template;

    QAN::QK_FixedCameraComponent camera;
    camera.m_offset = QAN::Vec3d(0.0f, 0.0f, 12.0f);
    camera.m_startAsMainCamera = 1;
    QAN::QK_FixedCameraComponent_Template cameraTemplate;
    cameraTemplate.m_focale = 0.6f;
    cameraTemplate.m_startAsMainCamera = 1;

    QAN::QK_AutoStartMusicComponent_Template music;
    auto* play = new (QAN::MemoryId::mId_Serialization) QAN::EventPlayMusic();
    play->m_name = QAN::StringID("menu_loop");
    play->m_metronomeType = 0;
    play->m_nodeName = QAN::StringID("Loop");
    music.m_autoStartEvent = play;
    music.m_startDelay = 1.0f;

    QAN::QK_DebugTriggerUIComponent triggers;
    QAN::QK_DebugTriggerInput input;
    input.m_tapeLabel = QAN::String8("show");
    input.m_uiTrigger = QAN::StringID("open");
    input.m_actorUserFriendly = QAN::String8("panel");
    triggers.m_inputs[0].push_back(input);
    triggers.m_inputs[17].push_back(input);

    QAN::QK_CreditsComponent credits;
    credits.m_nbLines = 3;
    credits.m_creditsLines.push_back(QAN::String8("[title]Made by"));
    credits.m_creditsLines.push_back(QAN::String8("the team"));
    QAN::ViewportUIComponent viewport;
    viewport.m_viewMaskIds = QAN::View::MASKID_MAIN;
    viewport.m_bInitActiveState = 1;
    viewport.m_position = QAN::Vec2d(0.5f, 0.0f);
    viewport.m_size = QAN::Vec2d(0.5f, 0.5f);

    const bool written = QANFuzz::writeSerializableSeed(dir + "/fixed_camera", camera, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/fixed_camera_template", cameraTemplate, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/auto_start_music_template", music, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/debug_triggers", triggers, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/credits", credits,
                                                        QAN::CSerializerObject::Flags_ArchiveCopy) &&
                         QANFuzz::writeSerializableSeed(dir + "/viewport", viewport,
                                                        QAN::CSerializerObject::Flags_ArchiveCopy);
    QAN::EventBroadcaster::setEventsFactory(nullptr);
    return written ? 0 : 1;
}
#endif
