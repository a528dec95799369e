// Fuzz entry point of a cooked music track (beat markers, signatures,
// sections, playable range, audio path and volume): the input bytes are read
// through the binary serializer, then the beat map is asked for the
// conversions the conductor and the video clock make. Whatever the bytes,
// every read must stay inside them and end cleanly or in the serializer's
// sticky error, and no conversion may misbehave on the map it produced.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_MUSIC_TRACK_FUZZ_SEED_WRITER against the engine
// services and core libraries and run it with the corpus folder as argument,
// e.g. (one command)
//   g++ -std=c++20 -DQK_MUSIC_TRACK_FUZZ_SEED_WRITER -I src -I .
//       tests/fuzz/MusicTrackDataFuzz.cpp
//       <build>/src/engine/libqan_engine_services.a
//       <build>/src/core/libqan_core.a <build>/platform/os/libqk_platform_os.a
//       -lz -lpthread -o seedwriter
//   ./seedwriter tests/fuzz/corpus/music_track_data

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "engine/sound/musictrack/MusicTrackData.h"

#include "FuzzSerializable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    QAN::MusicTrackData track;
    QANFuzz::readSerializableInto(track, data, static_cast<u32>(size));
    const QAN::MusicTrackStructure& map = track.m_structure;
    volatile f32 sink = 0.0f;
    for (s32 beat = -3; beat < 12; ++beat)
    {
        sink = sink + map.convertBeatToVideoTime(static_cast<f32>(beat) + 0.5f);
        sink = sink + map.convertTimeToBeat(static_cast<f32>(beat));
        sink = sink + map.findBarAtBeat(static_cast<u32>(beat)).m_bpm;
    }
    sink = sink + static_cast<f32>(map.getDuration());
    // What the load-time check refuses or lets through to playback.
    sink = sink + (track.checkPlayable() ? 1.0f : 0.0f);
    return 0;
}

#ifdef QK_MUSIC_TRACK_FUZZ_SEED_WRITER
int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string dir = argv[1];
    QAN::MusicTrackData song;
    for (u32 beat = 0; beat < 16; ++beat)
        song.m_structure.m_markers.push_back(beat * 24000u + (beat % 3) * 40u);
    song.m_structure.m_signatures.push_back({0, 4});
    song.m_structure.m_signatures.push_back({8, 3});
    song.m_structure.m_sections.push_back({0, QAN::MusicSectionType_Intro, QAN::String8("intro")});
    song.m_structure.m_sections.push_back({4, QAN::MusicSectionType_Chorus, QAN::String8("chorus")});
    song.m_structure.m_startBeat = 1;
    song.m_structure.m_endBeat = 14;
    song.m_structure.m_videoStartTime = 0.75f;
    song.m_path = QAN::Path("world/songs/tune.wav");
    song.m_decibelVolume = -2.0f;
    QANFuzz::writeSerializableSeed(dir + "/song", song, QAN::CSerializerObject::Flags_Template);
    // Past findings: a lone marker after the start of the song, and start
    // and end beats whose 32-bit difference wraps.
    QAN::MusicTrackData lone;
    lone.m_structure.m_markers.push_back(4800000u);
    QANFuzz::writeSerializableSeed(dir + "/crash-lone-marker", lone, QAN::CSerializerObject::Flags_Template);
    QAN::MusicTrackData wrap = song;
    wrap.m_structure.m_startBeat = 1082952844;
    wrap.m_structure.m_endBeat = -1936982016;
    QANFuzz::writeSerializableSeed(dir + "/crash-wrapping-duration", wrap, QAN::CSerializerObject::Flags_Template);
    QAN::MusicTrackData empty;
    QANFuzz::writeSerializableSeed(dir + "/empty", empty, QAN::CSerializerObject::Flags_Template);
    return 0;
}
#endif
