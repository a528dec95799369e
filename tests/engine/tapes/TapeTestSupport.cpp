/*
 * Test helpers that turn readable tape text or a live object into bytes, and let a test read,
 * patch or print those bytes. Text goes through the tape cooker; an object goes through one of two
 * serializers into a memory archive, whose leading words are cut off. The results hold big-endian
 * words, which the word helpers read and write at byte offsets.
 */
#include "tests/engine/tapes/TapeTestSupport.h"

#include "TapeCook.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerLoadInPlace.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/tapes/AllClips.h"
#include "engine/tapes/components/TapeCase_Component.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace TapeTest
{

std::string allClipsSource()
{
    std::ifstream in(QK_SOURCE_DIR "/tools/tapecook/samples/allclips.tape.txt");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<u8> allClipsIn(int form)
{
    std::vector<u8> out;
    std::string error;
    QANTools::cookTape(allClipsSource(), QANTools::TapeForm(form), out, error);
    return out;
}

template <typename T>
std::vector<u8> cookObject(T& object, bool sizeWords)
{
    QAN::ArchiveMemory archive;
    if (sizeWords)
    {
        QAN::CSerializerLoadInPlace writer;
        writer.Init(&archive, 0);
        object.Serialize(&writer, QAN::CSerializerObject::Flags_Template);
        writer.close();
    }
    else
    {
        QAN::CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        object.Serialize(&writer, QAN::CSerializerObject::Flags_Template);
    }
    // The load-in-place stream opens with two 4-byte words and the plain one with a single word,
    // so 8 or 4 bytes are skipped.
    const size_t header = sizeWords ? 8 : 4;
    return std::vector<u8>(archive.getData() + header, archive.getData() + archive.getSize());
}

// The template's body lives in this source file, so each class a test cooks needs its own
// instantiation here, or the test will not link.
template std::vector<u8> cookObject<QAN::AlphaClip>(QAN::AlphaClip&, bool);
template std::vector<u8> cookObject<QAN::TapeCase_Template>(QAN::TapeCase_Template&, bool);
template std::vector<u8> cookObject<QAN::MaterialGraphicUVScrollClip>(QAN::MaterialGraphicUVScrollClip&, bool);
template std::vector<u8> cookObject<QAN::MaterialGraphicEnableLayerClip>(QAN::MaterialGraphicEnableLayerClip&, bool);

u32 wordAt(const std::vector<u8>& bytes, size_t offset)
{
    // Each byte is widened to u32 before its shift, which keeps a high first byte out of a signed
    // int's sign bit. The bytes 00 00 01 02 give 0x102. The caller must leave four bytes from the
    // offset.
    return u32(bytes[offset]) << 24 | u32(bytes[offset + 1]) << 16 | u32(bytes[offset + 2]) << 8 | u32(bytes[offset + 3]);
}

void putWord(std::vector<u8>& bytes, size_t offset, u32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = u8(value >> (24 - 8 * i));
}

std::string hex(const std::vector<u8>& bytes)
{
    std::string s;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        s += buf;
        // A space follows each fourth byte except at the end, so five bytes 1 to 5 print as
        // "01020304 05".
        if (i % 4 == 3 && i + 1 < bytes.size())
            s += ' ';
    }
    return s;
}

} // namespace TapeTest
