// Fuzz entry point of a song's karaoke data: the input bytes are read as a
// cooked stream of analyser settings followed by the list of reference
// notes, and the evaluator then judges a fixed sung signal with whatever was
// read. Hostile settings must be refused (never hang, divide by zero or read
// outside a buffer) and hostile notes must only change the scores.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_KARAOKE_FUZZ_SEED_WRITER against the karaoke library
// and qan_core and run it with the corpus folder as argument, e.g. (one
// command)
//   g++ -std=c++20 -DQK_KARAOKE_FUZZ_SEED_WRITER -I src -I .
//       tests/fuzz/KaraokeFuzz.cpp <build>/src/engine/karaoke/libqan_engine_karaoke.a
//       <build>/src/core/libqan_core.a <build>/platform/os/libqk_platform_os.a
//       -lz -lpthread -o seedwriter
//   ./seedwriter tests/fuzz/corpus/karaoke

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/container/vector.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/karaoke/KaraokeEvaluator.h"
#include "engine/karaoke/LiveSignalAnalyzerParameters.h"
#include "engine/karaoke/SignalAnnotation.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

using namespace KaraokeScoring;

// 0.1 s of 440 Hz, 0.03 s of silence and 0.1 s of 220 Hz: enough for a
// window of 2048 samples and for loud, quiet and changing pitch.
const std::vector<f32>& karaokeFuzzSignal()
{
    static const std::vector<f32> signal = [] {
        std::vector<f32> s(3680, 0.0f);
        for (size_t i = 0; i < 1600; ++i)
            s[i] = static_cast<f32>(12000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 16000.0));
        for (size_t i = 2080; i < s.size(); ++i)
            s[i] = static_cast<f32>(12000.0 * std::sin(2.0 * M_PI * 220.0 * static_cast<double>(i) / 16000.0));
        return s;
    }();
    return signal;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    LiveSignalAnalyzerParameters parameters;
    QAN::vector<SignalAnnotation> notes;
    {
        QAN::ArchiveMemory in(data, static_cast<u32>(size));
        QAN::CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        parameters.Serialize(&reader, 0);
        reader.Serialize(nullptr, notes, 0u);
    }
    KaraokeEvaluator evaluator;
    evaluator.SetAnalyzerParameteres(parameters);
    evaluator.SetReferenceAnnotations(&notes, static_cast<s32>(notes.size()));
    const std::vector<f32>& signal = karaokeFuzzSignal();
    // One whole analysis, then a reset and one step on the reset state: a
    // second whole analysis doubled each input's time for paths it had run.
    for (int pass = 0; pass < 2; ++pass)
    {
        const size_t end = pass == 0 ? signal.size() : 267;
        for (size_t at = 0; at < end; at += 267)
        {
            SamplesSet set;
            set.m_samples = const_cast<f32*>(signal.data()) + at;
            set.m_numberOfSamples = static_cast<s32>(std::min<size_t>(267, signal.size() - at));
            set.m_samplingRate = 16000.0f;
            evaluator.Update(set, static_cast<f32>(at + 267) / 16000.0f);
        }
        (void)evaluator.GetCurrentGrade();
        (void)evaluator.GetVolume();
        evaluator.ResetScore(pass == 0 ? 1 : 0);
    }
    return 0;
}

#ifdef QK_KARAOKE_FUZZ_SEED_WRITER
#include <cstdio>
#include <string>

namespace
{

void karaokeFuzzWrite(QAN::ArchiveMemory& out, LiveSignalAnalyzerParameters& parameters,
                      QAN::vector<SignalAnnotation>& notes)
{
    QAN::CSerializerObjectBinary writer;
    writer.Init(&out, 0);
    parameters.Serialize(&writer, 0);
    writer.Serialize(nullptr, notes, 0u);
}

void karaokeFuzzSeed(const std::string& path, LiveSignalAnalyzerParameters& parameters,
                     QAN::vector<SignalAnnotation>& notes)
{
    QAN::ArchiveMemory out(false);
    karaokeFuzzWrite(out, parameters, notes);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    std::fwrite(out.getData(), 1, out.getSize(), file);
    std::fclose(file);
}

SignalAnnotation karaokeFuzzNote(f32 pitch, f32 start, f32 end)
{
    SignalAnnotation note;
    note.m_pitch = pitch;
    note.m_startTime = start;
    note.m_endTime = end;
    note.m_rms = 1000.0f;
    note.m_tolerance.m_startTime = start - 0.05f;
    note.m_tolerance.m_endTime = end + 0.05f;
    note.m_tolerance.m_pitchLow = 90.0f;
    note.m_tolerance.m_pitchHigh = 900.0f;
    note.m_tolerance.m_semitoneTolerance = 2.0f;
    return note;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string dir = argv[1];

    LiveSignalAnalyzerParameters defaults;
    QAN::vector<SignalAnnotation> none;
    karaokeFuzzSeed(dir + "/defaults_no_notes", defaults, none);

    QAN::vector<SignalAnnotation> song;
    song.push_back(karaokeFuzzNote(440.0f, 0.0f, 0.1f));
    song.push_back(karaokeFuzzNote(220.0f, 0.13f, 0.23f));
    song.push_back(karaokeFuzzNote(330.0f, 0.9f, 1.0f));
    karaokeFuzzSeed(dir + "/defaults_three_notes", defaults, song);

    // The smallest settings accepted, in loudness mode.
    LiveSignalAnalyzerParameters smallest;
    smallest.m_windowSize = 4;
    smallest.m_windowHop = 1;
    smallest.m_historySpan = 1;
    smallest.m_slidingMeanWindowSize = 1;
    smallest.m_noPitchScoring = 1;
    karaokeFuzzSeed(dir + "/smallest_loudness", smallest, song);

    // The largest window with a short hop and a long history.
    LiveSignalAnalyzerParameters largest;
    largest.m_windowSize = 2048;
    largest.m_windowHop = 64;
    largest.m_historySpan = 20;
    largest.m_slidingMeanWindowSize = 12;
    karaokeFuzzSeed(dir + "/largest_window", largest, song);

    // Refused settings: a hop of 0 would never advance.
    LiveSignalAnalyzerParameters stuck;
    stuck.m_windowHop = 0;
    karaokeFuzzSeed(dir + "/refused_hop", stuck, song);
    // Refused settings: a hop that once overflowed the window position.
    stuck.m_windowHop = 0x7FFFFFFF;
    karaokeFuzzSeed(dir + "/refused_hop_overflow", stuck, song);
    return 0;
}
#endif
