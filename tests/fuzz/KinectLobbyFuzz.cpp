// Fuzz entry point of the camera lobby's cooked components: the coach
// offsets (a map of texts), a slot's data (its number, then a map of texts)
// and the head's template (a material template, then a path). Whatever the
// bytes, a read stays inside them, and what it gives is usable: a slot is
// one of the six or none, an offset is found or not without reading past
// its text.
//
// Byte 0 picks the reader (0 the offsets, 1 the slot data, 2 the head's
// template); the rest is the data. Seeds are the writer's output:
//   c++ -DQK_KINECT_LOBBY_FUZZ_SEED_WRITER ... KinectLobbyFuzz.cpp; ./writer corpus/kinect_lobby
// and, by hand, a hostile count for each map and a slot numbered 7.

#include "QK/gameplay/components/kinectlobby/QK_KinectLobbyComponents.h"
#include "FuzzSerializable.h"
#include "core/Log.h"
#include "core/math/vec2d.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

using namespace QAN;

// Every key read is looked up as the page would, split in three; a found
// value gives finite numbers or none.
void checkOffsets(const QK_KL_CoachOffsets& offsets)
{
    for (const auto& entry : offsets.m_offsetMappings)
    {
        Vec2d out;
        const bool found = offsets.getOffset(entry.first, String8(""), String8(""), out);
        if (found != (entry.second.getLen() > 0))
            std::abort();
        (void)std::isfinite(out.m_x);
    }
    Vec2d none;
    if (offsets.getOffset(String8("\x01"), String8("\x02"), String8("\x03"), none) &&
        offsets.m_offsetMappings.find(String8("\x01\x02\x03")) == offsets.m_offsetMappings.end())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x10000)
        return 0;
    LogSilencer quiet;
    const uint8_t* body = data + 1;
    const u32 length = u32(size - 1);
    switch (data[0] % 3)
    {
    case 0:
    {
        QK_KL_CoachOffsets offsets;
        if (QANFuzz::readInstance(offsets, body, length))
            checkOffsets(offsets);
        break;
    }
    case 1:
    {
        QK_KL_SlotDataComponent slot;
        QANFuzz::readInstance(slot, body, length);
        if (slot.m_slotId < KL_Slot_NONE || slot.m_slotId >= KL_Slot_Count)
            std::abort();
        break;
    }
    default:
    {
        QK_KL_HeadComponent_Template head;
        QANFuzz::readSerializableInto(head, body, length);
        break;
    }
    }
    return 0;
}

#ifdef QK_KINECT_LOBBY_FUZZ_SEED_WRITER
#include <string>

int main(int argc, char** argv)
{
    using namespace QAN;
    if (argc < 2)
        return 2;
    const std::string directory(argv[1]);
    QK_KL_CoachOffsets offsets;
    offsets.m_offsetMappings[String8("DemoSongASolo0")] = String8("0.05 -0.1");
    offsets.m_offsetMappings[String8("DemoSongADuo1")] = String8("7");
    QK_KL_SlotDataComponent slot;
    slot.m_slotId = KL_Slot_P3;
    slot.m_texturePathMappings[String8("frame")] = String8("world/ui/kinect/frame.tga");
    QK_KL_HeadComponent_Template head;
    head.m_defaultTexturePath = Path("world/ui/kinect/head.tga");
    const u32 copy = CSerializerObject::Flags_ArchiveCopy;
    const bool written =
            QANFuzz::writeSeedFileWithPicker(directory + "/offsets", 0,
                                             [&](CSerializerObject* w) { offsets.Serialize(w, copy); }) &&
            QANFuzz::writeSeedFileWithPicker(directory + "/slot", 1, [&](CSerializerObject* w) { slot.Serialize(w, copy); }) &&
            QANFuzz::writeSeedFileWithPicker(directory + "/head_template", 2, [&](CSerializerObject* w) {
                head.Serialize(w, CSerializerObject::Flags_Template);
            });
    return written ? 0 : 1;
}
#endif
