// Fuzz entry point of the sound components' cooked data: the sound component
// template (descriptors, inputs, music and bus-mix events), the sound
// component's own descriptors, the music component template (parts, music
// tree with its nodes, transitions and layers, inputs), the music-track and
// music-controller templates, the effect controller's feedback tags and the
// menu sound tables. Whatever the bytes,
// each read stays inside them and ends cleanly or in the serializer's sticky
// error.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_SOUND_COMPONENTS_FUZZ_SEED_WRITER against the sound
// components library and everything it links (one command, with the build's
// static libraries)
//   g++ -std=c++20 -DQK_SOUND_COMPONENTS_FUZZ_SEED_WRITER -I src -I . -I tests
//       -I extern/Aulo/Source tests/fuzz/SoundComponentsFuzz.cpp
//       -Wl,--start-group $(find <build> -name 'lib*.a') -Wl,--end-group
//       -lz -lpng -ljpeg -lSDL2 -lvorbis -logg -lvpx -lwebm -lpthread -o seedwriter
// (with the sanitizer flags of the build when its libraries carry them)
//   ./seedwriter tests/fuzz/corpus/sound_components

#include "FuzzSerializable.h"
#include "core/Log.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/components/Sound/MusicComponent.h"
#include "engine/actors/components/Sound/MusicControllerComponent.h"
#include "engine/actors/components/Sound/MusicTrackComponent.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/actors/components/Sound/UIMenuSoundComponent.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "gameplay/Components/Misc/FXControllerComponent.h"

#include <cstddef>
#include <cstdint>

namespace
{

// The event classes a sound template may list, published as the game
// interface publishes its own.
QAN::ObjectFactory& soundFuzzEvents()
{
    static QAN::ObjectFactory* factory = [] {
        auto* f = new QAN::ObjectFactory("SoundFuzzEvents");
        f->RegisterObject<QAN::EventPlayMusic>();
        f->RegisterObject<QAN::EventSetFloatInput>();
        QAN::EventBroadcaster::setEventsFactory(f);
        return f;
    }();
    return *factory;
}

// The music node templates, published as the game interface publishes them.
QAN::ObjectFactory& soundFuzzMusicNodes()
{
    static QAN::ObjectFactory* factory = [] {
        auto* f = new QAN::ObjectFactory("SoundFuzzMusicNodes");
        QAN::registerMusicTreeNodeTemplates(*f);
        QAN::MusicTree_Template::setNodeFactory(f);
        return f;
    }();
    return *factory;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    soundFuzzEvents();
    soundFuzzMusicNodes();
    const u32 n = static_cast<u32>(size);
    QANFuzz::readSerializable<QAN::SoundComponent_Template>(data, n);
    QANFuzz::readSerializable<QAN::SoundComponent>(data, n);
    {
        // Whatever was read, linking the tree by name stays inside it.
        QAN::MusicComponent_Template music;
        QANFuzz::readSerializableInto(music, data, n);
        music.onTemplateLoaded(0);
        music.onTemplateDelete(0);
    }
    QANFuzz::readSerializable<QAN::MusicTrackComponent_Template>(data, n);
    QANFuzz::readSerializable<QAN::MusicControllerComponent_Template>(data, n);
    QANFuzz::readSerializable<QAN::FXControllerComponent_Template>(data, n);
    QANFuzz::readSerializable<QAN::UIMenuSoundComponent_Template>(data, n);
    return 0;
}

#ifdef QK_SOUND_COMPONENTS_FUZZ_SEED_WRITER
#include "core/memory/Memory.h"

#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    soundFuzzEvents();
    soundFuzzMusicNodes();
    const std::string dir(argv[1]);
    const u32 flags = QAN::CSerializerObject::Flags_Template;

    QAN::SoundComponent_Template sounds;
    for (const char* name : {"step", "song"})
    {
        auto* d = new (QAN::MemoryId::mId_Serialization) QAN::SoundDescriptor_Template();
        d->m_name = QAN::StringID(name);
        d->m_filesOld.push_back(QAN::Path("snd/a.wav"));
        sounds.m_soundList.push_back(d);
    }
    sounds.m_soundList[1]->m_isStream = 1;
    sounds.m_soundList[1]->m_isPrefetched = 1;
    sounds.m_defaultSound = QAN::StringID("step");
    QAN::InputDesc speed;
    speed.m_id = QAN::StringID("speed");
    sounds.m_inputList.push_back(speed);
    auto* music = new (QAN::MemoryId::mId_Serialization) QAN::EventPlayMusic();
    music->m_name = QAN::StringID("theme");
    sounds.m_musicList.push_back(music);
    sounds.m_busMixList.push_back(new (QAN::MemoryId::mId_Serialization) QAN::EventSetFloatInput());

    QAN::SoundComponent own;
    auto* extra = new (QAN::MemoryId::mId_Serialization) QAN::SoundDescriptor_Template();
    extra->m_name = QAN::StringID("extra");
    own.m_soundListTemplate.push_back(extra);

    QAN::MusicTrackComponent_Template track;
    track.m_trackData.m_path = QAN::Path("songs/tune.ogg");
    track.m_trackData.m_structure.m_markers.push_back(0);
    track.m_trackData.m_structure.m_markers.push_back(24000);

    QAN::MusicControllerComponent_Template controller;
    controller.m_metronomeType = 1;
    controller.m_musicVolume.m_input = QAN::StringID("crowd");
    controller.m_inputList.push_back(speed);

    QAN::MusicComponent_Template musicComponent;
    QAN::MusicPart_Template part;
    part.m_name = QAN::StringID("intro");
    part.m_path = QAN::Path("music/intro.wav");
    part.m_nbMeasures = 4;
    part.m_beatsPerBar = 4;
    musicComponent.m_musicPartSet.m_musicPartList.push_back(part);
    auto* sequence = new (QAN::MemoryId::mId_Serialization) QAN::MusicTreeNodeSequence_Template();
    sequence->m_nameId = QAN::StringID("seq");
    auto* play = new (QAN::MemoryId::mId_Serialization) QAN::MusicTreeNodePlayMusic_Template();
    play->m_musicName = QAN::StringID("intro");
    sequence->m_leafs.push_back(play);
    musicComponent.m_musicTree.m_nodesList.push_back(sequence);
    auto* block = new (QAN::MemoryId::mId_Serialization) QAN::MusicTreeBlockRandom_Template();
    block->m_nameId = QAN::StringID("chorus");
    block->m_partList.push_back(QAN::StringID("intro"));
    block->m_nbPartsPlayed = 2;
    musicComponent.m_musicTree.m_nodesList.push_back(block);
    QAN::MusicTreeTransition_Template& toChorus = musicComponent.m_musicTree.m_nodeTransitions.emplace_back();
    toChorus.m_fromList.push_back(QAN::StringID("seq"));
    toChorus.m_toList.push_back(QAN::StringID("chorus"));
    toChorus.m_blendNode = new (QAN::MemoryId::mId_Serialization) QAN::MusicTreeNodeComposite_Template();
    QAN::MusicTreeAdditiveLayer_Template& layer = musicComponent.m_musicTree.m_additiveLayers.emplace_back();
    layer.m_nodesList.push_back(new (QAN::MemoryId::mId_Serialization) QAN::MusicTreeNodeRandom_Template());
    musicComponent.m_musicTree.m_metronomeType = 2;
    musicComponent.m_inputList.push_back(speed);

    QAN::FXControllerComponent_Template fx;
    fx.m_feedbackTags.push_back(QAN::StringID("hit"));

    QAN::UIMenuSoundComponent_Template menu;
    QAN::UIMenuPageSoundConfig page;
    page.m_menuPageId = QAN::StringID("main");
    QAN::UIMenuActionSound click;
    click.m_action = QAN::StringID("validate");
    click.m_selection = QAN::StringID("play");
    click.m_sound = QAN::StringID("click");
    page.m_actionSoundList.push_back(click);
    menu.m_pageConfigList.push_back(page);
    QAN::UIMenuPageSoundConfig empty;
    empty.m_menuPageId = QAN::StringID("options");
    menu.m_pageConfigList.push_back(empty);

    const bool written = QANFuzz::writeSerializableSeed(dir + "/sound_template", sounds, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/sound_component", own, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/music_track_template", track, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/music_controller_template", controller, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/fx_controller_template", fx, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/music_component_template", musicComponent, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/ui_menu_sound_template", menu, flags);
    return written ? 0 : 1;
}
#endif
