// Fuzz entry point of cooked tween sets and Bezier node records. The same
// bytes are read as an interpreter template (its sets and their steps) and as
// one node; whatever they hold, each read must stay inside them and end
// cleanly or in the serializer's sticky error, and whatever was read must
// load and play without dividing by zero or leaking.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_TWEEN_SET_FUZZ_SEED_WRITER against the gameplay library
// and everything it links (one command, with the build's static libraries)
//   g++ -std=c++20 -DQK_TWEEN_SET_FUZZ_SEED_WRITER -I src -I .
//       tests/fuzz/TweenSetFuzz.cpp -Wl,--start-group
//       $(find <build> -name 'lib*.a') -Wl,--end-group
//       -lz -lpng -ljpeg -lSDL2 -lpthread -lvorbis -lvorbisenc -logg -lvpx
//       -lwebm -llzo2 -lcurl -lssl -lcrypto -o seedwriter
// (add -fsanitize=address,undefined against the sanitizer build's libraries)
//   ./seedwriter tests/fuzz/corpus/tween_sets

#include "FuzzSerializable.h"
#include "core/Log.h"
#include "core/math/transform.h"
#include "gameplay/Components/Misc/BezierNode.h"
#include "gameplay/Components/Tweening/TweenInterpreter.h"
#include "gameplay/Components/Tweening/TweenInterpreter_Template.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    const u32 n = static_cast<u32>(size);

    QAN::TweenInterpreter_Template tweens;
    QANFuzz::readSerializableInto(tweens, data, n);
    tweens.onTemplateLoaded();
    for (u32 i = 0; i < tweens.m_instructionSets.size(); ++i)
    {
        QAN::TweenInterpreter player;
        player.m_instructionSet = &tweens.m_instructionSets[i];
        const f32 duration = player.m_instructionSet->getDuration();
        for (f32 time : {0.0f, 0.5f * duration, duration, 2.0f * duration + 1.0f})
            player.jumpToTime(time);
        player.update(0.0f);
    }

    QAN::BezierNode node;
    QANFuzz::readSerializableInto(node, data, n);
    QAN::Transform3d frame = QAN::Transform3d::Identity();
    node.initTransform(frame);
    node.initTween(tweens);
    node.initTweenSync(frame);
    node.startTween();
    node.update(frame, 1.0f / 60.0f, 1);
    return 0;
}

#ifdef QK_TWEEN_SET_FUZZ_SEED_WRITER
#include "core/memory/Memory.h"
#include "gameplay/Components/Misc/BezierTween.h"
#include "gameplay/Components/Tweening/TweenLine_Template.h"
#include "gameplay/Components/Tweening/TweenWait_Template.h"

#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    QAN::TweenInterpreter_Template tweens;
    QAN::TweenInstructionSet_Template& sway = tweens.m_instructionSets.emplace_back();
    sway.m_name = QAN::StringID("sway");
    sway.m_iterationCount = 1;
    for (f32 x : {10.0f, -10.0f})
    {
        auto* line = new (QAN::MemoryId::mId_Serialization) QAN::TweenLine_Template();
        line->m_movement = QAN::Vec3d(x, 0.0f, 0.0f);
        line->m_timeSmoother.ts = 0.25f;
        line->m_timeSmoother.te = 0.25f;
        line->m_rotateTrajectory = 1;
        sway.m_instructions.push_back(line);
    }
    QAN::TweenInstructionSet_Template& turn = tweens.m_instructionSets.emplace_back();
    turn.m_name = QAN::StringID("turn");
    auto* spin = new (QAN::MemoryId::mId_Serialization) QAN::TweenLine_Template();
    spin->m_angle.m_value = 1.5707964f;
    spin->m_speed = 0.7853982f;
    turn.m_instructions.push_back(spin);
    turn.m_instructions.push_back(new (QAN::MemoryId::mId_Serialization) QAN::TweenWait_Template());

    // A step without time: the set is refused at load and plays nothing.
    QAN::TweenInterpreter_Template refused;
    QAN::TweenInstructionSet_Template& still = refused.m_instructionSets.emplace_back();
    still.m_name = QAN::StringID("sway");
    auto* instant = new (QAN::MemoryId::mId_Serialization) QAN::TweenWait_Template();
    instant->m_duration = 0.0f;
    still.m_instructions.push_back(instant);

    QAN::BezierNode node;
    node.m_initialPos = QAN::Vec3d(4.0f, 1.0f, 0.5f);
    node.m_initialTangent = QAN::Vec2d(0.0f, 2.0f);
    node.m_initialScale = 0.75f;
    node.m_tween = new (QAN::MemoryId::mId_Serialization) QAN::BezierTween();
    node.m_tween->m_set = QAN::StringID("sway");
    node.m_tween->m_offset = 0.5f;
    QAN::BezierNode plain;

    const std::string dir(argv[1]);
    constexpr u32 flags = QAN::CSerializerObject::Flags_Template;
    const bool written = QANFuzz::writeSerializableSeed(dir + "/sets", tweens, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/sets_refused", refused, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/node_with_tween", node, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/node_plain", plain, flags);
    return written ? 0 : 1;
}
#endif
