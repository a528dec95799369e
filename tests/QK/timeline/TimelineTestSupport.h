#pragma once

// Fixtures of the timeline tests: a song source for the timeline cooker, and
// single objects written and read by the engine's own binary serializer.

#include "core/Types.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"

#include "TimelineCook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QANTest
{

// Items out of order, two move models named "clap", every parameter class,
// the block kinds the timeline picks out, coach layers "Moves1" and
// "Moves3", a layer differing from "Moves3" only in case, and a full-body
// coach layer.
inline const char* songSource()
{
    return R"(song "Sample Song"
general qkVersion=5 aepPath="songs/sample/sample.aep" aeComp="Main" firstSignatureBeat=2
analyser windowSize=512 windowHop=128
note start=1.5 end=2 pitch=440 rms=0.5 tolStart=0.1 tolEnd=0.1 tolPitchLow=430 tolPitchHigh=450 tolSemitones=1
layer id=1 name="Moves1"
layer id=3 name="Moves3"
layer id=4 name="moves3"
layer id=6 name="KinectMoves6"
layer id=7 name="Lyrics"
picto start=12 name="clap" layer=1 texture="world/songs/sample/pictos/clap.png"
picto start=4 name="spin" layer=3 texture="world/songs/sample/pictos/spin.png"
move name="clap" layer=3 classifier="world/songs/sample/moves/clap.msm" start=10 end=14 gold=1
move name="clap" layer=1 start=10 end=12
move name="spin" layer=4 start=2 end=4
move name="lost" layer=99 start=1 end=2
kinectmove name="wave" layer=6 start=6 end=8
lyric text="la la la" layer=7 ending=1 start=8 end=9
lyric text="hey" layer=7 start=3 end=4
block id="b1" start=20 end=28 model="GoldMove"
  param int value=-3
  param uint value=7
  param float value=0.25
  param string value="big finish"
block id="b2" start=16 end=18 model="goldmovecascade"
  param bool value=1
  param beatflag low=1 medium=2 high=3
block id="b3" start=1 end=9 model="KaraokeScoring"
  param flag value=5 type=141
  param enum value=2 type=100
block id="b4" start=0 end=1 model="Camera"
modelmove name="clap" length=8 subdivisions=2 golden=1
modelmove name="clap" length=4
modelmove name="spin" length=4
kinectmodelmove name="wave" length=4 scoreOffset=0.5 scoringMode=2
modelpicto name="clap"
modelblock name="GoldMoveCascade" length=4 sizeInModel=0
  flagtype name="Hands" flag="left" flag="right"
  enumtype name="Speed" value="slow":0 value="fast":1
  paramtype name="power" display=1
    param float value=1
  paramtype name="label"
    param none
)";
}

inline std::vector<u8> cookSong(const std::string& source, QANTools::TimelineForm form)
{
    std::vector<u8> bytes;
    std::string error;
    EXPECT_TRUE(QANTools::cookTimeline(source, form, bytes, error)) << error;
    return bytes;
}

// A read timeline file that frees itself.
struct ReadTimeline
{
    ReadTimeline(const std::vector<u8>& bytes, QANTools::TimelineForm form)
        : file(QANTools::readTimeline(bytes.data(), u32(bytes.size()), form))
    {
    }
    ~ReadTimeline() { QANTools::destroyTimelineFile(file); }
    ReadTimeline(const ReadTimeline&) = delete;
    ReadTimeline& operator=(const ReadTimeline&) = delete;
    QANTools::TimelineFile file;
};

// One object alone, in the binary form (a data version word first).
template <typename T>
std::vector<u8> writeObject(T& object, u32 flags, bool sizeWords = false)
{
    QAN::ArchiveMemory archive;
    QAN::CSerializerObjectBinary writer;
    if (sizeWords)
        writer.m_properties |= QAN::CSerializerObject::Property_ObjectSizeWord;
    writer.Init(&archive, 0);
    object.Serialize(&writer, flags);
    EXPECT_FALSE(writer.hasError());
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// Reads the object; false on a failed read. `consumed` receives the bytes
// the object took after the version word.
template <typename T>
bool readObject(T& object, const std::vector<u8>& bytes, u32 flags, bool sizeWords = false, u32* consumed = nullptr)
{
    QAN::ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    QAN::CSerializerObjectBinary reader;
    if (sizeWords)
        reader.m_properties |= QAN::CSerializerObject::Property_ObjectSizeWord;
    reader.Init(&archive, 0);
    const u32 start = archive.getSeekPos();
    object.Serialize(&reader, flags);
    if (consumed)
        *consumed = archive.getSeekPos() - start;
    return !reader.hasError();
}

// Big-endian u32 at a byte offset.
inline u32 beU32(const std::vector<u8>& b, size_t at)
{
    return u32(b[at]) << 24 | u32(b[at + 1]) << 16 | u32(b[at + 2]) << 8 | u32(b[at + 3]);
}

} // namespace QANTest
