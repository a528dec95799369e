// One frame of a tape of 50 property clips (alpha, colour, size, rotation,
// translation) acting on 20 actors, reported as a share of a 60 Hz frame
// (ratio_of_frame).

#include "TapeCook.h"

#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/scene/WorldManager.h"
#include "engine/tapes/ITapeActorResolver.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapePlayer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Cooks a generated text tape, reads it back, binds a player to real actors through a name table
// and times only the player's update. The id server and world manager are created before the
// actors and outlive them. The player goes through onFinalizeLoad and playAt before its first
// update, and is released before its tape is destroyed.
constexpr double ActingFrameNanoseconds = 16.7e6;
constexpr int ActingActors = 20;
constexpr int ActingClips = 50;

// Looks actors up by the text of their path. A name missing from the table gives an empty ActorRef
// instead of an error.
class ActorTable : public ITapeActorResolver
{
public:
    ActorRef resolve(const ObjectPath& path) override
    {
        String8 text;
        path.toString(text);
        auto found = refs.find(text.cStr());
        return found == refs.end() ? ActorRef() : ActorRef(found->second);
    }
    // Keyed by the names the tape source writes, "a0" to "a19"; filled before the resolver is
    // passed to createPlayer.
    std::map<std::string, ObjectRef> refs;
};

// Every clip spans most of the tape, so that nearly all of them act each
// frame; each names two actors.
std::string actingTapeSource()
{
    // Each entry holds the kind line and its key lines, ending in a newline, so the loop can
    // append the common fields directly. The last key sits at 480 to match the duration given to
    // every clip.
    static const char* const kinds[] = {"AlphaClip\nkey curve 0 0\nkey curve 480 1\n",
                                        "ColorClip\nkey curve_r 0 0\nkey curve_g 480 1\n",
                                        "SizeClip\nkey curve_x 0 1\nkey curve_x 480 2\n",
                                        "RotationClip\nkey curve_z 0 0\nkey curve_z 480 3\n",
                                        "TranslationClip\nkey curve_x 0 0\nkey curve_y 480 100\n"};
    std::string s = "name acting.tape\nclock 3\n";
    for (int i = 0; i < ActingClips; ++i)
    {
        s += "clip ";
        s += kinds[i % 5];
        s += "start " + std::to_string(i) + "\nduration 480\n";
        s += "actor a" + std::to_string(i % ActingActors) + "\n";
        // The offset of 7 wraps within the 20 actors, so the two names always differ: clip 15
        // names a15 and a2.
        s += "actor a" + std::to_string((i + 7) % ActingActors) + "\n";
    }
    return s;
}

void BM_ActingTapeFrame(benchmark::State& state)
{
    ThreadInfo::registerThreadEngineIndex(0);
    // Only the first table gets 4096 entries; the remaining elements are zero-initialised.
    u32 table[IdServer::ThreadsWithTable] = {4096};
    auto ids = std::make_unique<IdServer>(table);
    auto worlds = std::make_unique<WorldManager>();
    {
        // This inner scope makes the actors, the resolver and the clip factory go away before the
        // world manager and the id server are reset below.
        QANTools::ScopedTapeClipFactory factory;
        std::vector<u8> bytes;
        std::string error;
        if (!QANTools::cookTape(actingTapeSource(), QANTools::TapeForm::Cooked, bytes, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        QAN::Tape* tape = QANTools::readTape(bytes.data(), u32(bytes.size()), QANTools::TapeForm::Cooked);
        if (!tape)
        {
            state.SkipWithError("the tape did not read back");
            return;
        }
        std::vector<std::unique_ptr<Actor>> actors;
        ActorTable resolver;
        for (int i = 0; i < ActingActors; ++i)
        {
            actors.push_back(std::make_unique<Actor>());
            actors.back()->AddComponent(new (MemoryId::mId_Serialization) GraphicComponent(), 0);
            resolver.refs["a" + std::to_string(i)] = actors.back()->getRef();
        }
        TapePlayer* player = tape->createPlayer(resolver);
        player->onFinalizeLoad();
        player->playAt(0);
        double clock = 60.0;
        double total = 0.0;
        for (auto _ : state)
        {
            clock += 0.8; // one 60 Hz frame at 48 ticks per second
            // Clips start at 0 to 49 and last 480, so the last start is at 49 and the first end at
            // 480. Keeping the clock between 60 and 470 therefore holds all 50 inside their range,
            // and a pass takes about 512 frames before it wraps.
            if (clock > 470.0)
                clock = 60.0;
            const auto begin = std::chrono::steady_clock::now();
            player->update(clock);
            const auto end = std::chrono::steady_clock::now();
            const double ns = std::chrono::duration<double, std::nano>(end - begin).count();
            total += ns;
            // SetIterationTime expects seconds, hence the factor 1e-9 on nanoseconds.
            state.SetIterationTime(ns * 1e-9);
        }
        if (state.iterations() > 0)
            state.counters["ratio_of_frame"] = total / double(state.iterations()) / ActingFrameNanoseconds;
        tape->releasePlayer(player);
        QANTools::destroyTape(tape);
    }
    // Torn down in reverse order of creation, with the thread index given up last.
    worlds.reset();
    ids.reset();
    ThreadInfo::unregisterThreadEngineIndex();
}

} // namespace

BENCHMARK(BM_ActingTapeFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
