// Damaged and hostile tapes fail to load, whole and cleanly: every cut of
// every form, an unknown class, clip types outside the list, and counts or
// lengths beyond the bytes left.

#include "tests/engine/tapes/TapeTestSupport.h"

#include "TapeCook.h"
#include "core/Blob.h"
#include "core/Log.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/tapes/AllClips.h"
#include "engine/tapes/Tape.h"

#include <gtest/gtest.h>

using namespace QAN;
using QANTools::TapeForm;

namespace
{

bool loads(const std::vector<u8>& bytes, TapeForm form)
{
    Tape* tape = QANTools::readTape(bytes.data(), u32(bytes.size()), form);
    QANTools::destroyTape(tape);
    return tape != nullptr;
}

// One active alpha clip with no paths and no keys, and no tracks. Cooked
// without size words: version, tape CRC, clip count @8, clip CRC @12, the
// five clip words, path count @36, key count @40, track count @44, clock.
std::vector<u8> minimalCooked(const char* extra = "")
{
    std::vector<u8> out;
    std::string error;
    EXPECT_TRUE(QANTools::cookTape(std::string("clip AlphaClip\n") + extra, TapeForm::Cooked, out, error)) << error;
    return out;
}

// A blob tape holding one clip of `type` followed by an alpha clip's values.
std::vector<u8> blobWithClipType(s32 type)
{
    Blob blob;
    blob.addString8(blob.getSize(), String8("t"));
    blob.addInt32(blob.getSize(), 2);
    blob.addInt32(blob.getSize(), 1);
    blob.addInt32(blob.getSize(), type);
    AlphaClip clip;
    clip.serializeToBlob(&blob);
    blob.addInt32(blob.getSize(), 0);
    const u8* data = reinterpret_cast<const u8*>(blob.getData());
    return std::vector<u8>(data, data + blob.getSize());
}

// The blob of a one-clip tape with the tagged word at `wordIndex` (counting
// the tagged 32-bit values from the start) replaced.
std::vector<u8> blobWithWord(const char* source, u32 wordIndex, u32 value)
{
    std::vector<u8> out;
    std::string error;
    EXPECT_TRUE(QANTools::cookTape(source, TapeForm::Blob, out, error)) << error;
    // Walk the tagged values: a string is tag 16 then a tagged length word.
    size_t at = 0;
    u32 word = 0;
    while (at < out.size())
    {
        if (out[at] == 16)
        {
            ++at;
            continue;
        }
        if (word == wordIndex)
        {
            for (int i = 0; i < 4; ++i)
                out[at + 1 + i] = u8(value >> (8 * i));
            return out;
        }
        const u32 length = out[at] == 7 && at > 0 && out[at - 1] == 16
                               ? u32(out[at + 1]) | u32(out[at + 2]) << 8 | u32(out[at + 3]) << 16 | u32(out[at + 4]) << 24
                               : 0;
        at += 5 + length;
        ++word;
    }
    ADD_FAILURE() << "no word " << wordIndex;
    return out;
}

} // namespace

TEST(TapeBadInput, EveryCutOfEveryFormFails)
{
    LogSilencer silence;
    for (TapeForm form : {TapeForm::Cooked, TapeForm::CookedLoadInPlace, TapeForm::Blob})
    {
        SCOPED_TRACE(int(form));
        const std::vector<u8> bytes = TapeTest::allClipsIn(int(form));
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(loads(bytes, form));
        for (size_t n = 0; n < bytes.size(); ++n)
            ASSERT_FALSE(loads(std::vector<u8>(bytes.begin(), bytes.begin() + long(n)), form)) << "cut at " << n;
    }
}

TEST(TapeBadInput, HostileCookedWordsFail)
{
    LogSilencer silence;
    const std::vector<u8> plain = minimalCooked();
    ASSERT_EQ(plain.size(), 52u);
    ASSERT_TRUE(loads(plain, TapeForm::Cooked));
    ASSERT_EQ(TapeTest::wordAt(plain, 12), AlphaClip::GetClassCRCStatic());
    struct Case
    {
        const char* what;
        size_t offset;
        u32 value;
    };
    const Case cases[] = {
        {"unknown clip class", 12, 0x12345678u},
        {"the tape's own class as a clip", 12, Tape::GetClassCRCStatic()},
        {"clip count beyond the bytes", 8, 0x7FFFFFFFu},
        {"clip count of all ones", 8, 0xFFFFFFFFu},
        {"path count beyond the bytes", 36, 0x10000000u},
        {"key count beyond the bytes", 40, 0xFFFFFFFFu},
        {"track count beyond the bytes", 44, 0x00FFFFFFu},
    };
    for (const Case& c : cases)
    {
        std::vector<u8> bytes = plain;
        TapeTest::putWord(bytes, c.offset, c.value);
        EXPECT_FALSE(loads(bytes, TapeForm::Cooked)) << c.what;
    }
    // A string length beyond the bytes: a spawn clip's file path.
    std::vector<u8> spawn;
    std::string error;
    ASSERT_TRUE(QANTools::cookTape("clip SpawnActorClip\nfriendlyName abc\n", TapeForm::Cooked, spawn, error));
    const std::vector<u8> abc = {0, 0, 0, 3, 'a', 'b', 'c'};
    auto at = std::search(spawn.begin(), spawn.end(), abc.begin(), abc.end());
    ASSERT_NE(at, spawn.end());
    TapeTest::putWord(spawn, size_t(at - spawn.begin()), 0xFFFFFFF0u);
    EXPECT_FALSE(loads(spawn, TapeForm::Cooked)) << "string length";
}

TEST(TapeBadInput, BlobClipTypeOutsideTheListFails)
{
    LogSilencer silence;
    ASSERT_TRUE(loads(blobWithClipType(1), TapeForm::Blob));
    for (s32 type : {0, 24, -1, INT32_MAX})
        EXPECT_FALSE(loads(blobWithClipType(type), TapeForm::Blob)) << type;
}

TEST(TapeBadInput, HostileBlobCountsFail)
{
    LogSilencer silence;
    // Tagged words of this tape: name length 0, clock 1, clip count 2, type
    // 3, id 4, track 5, start 6, duration 7, active 8, path count 9, path
    // length 10, text id 11, track count 12.
    const char* source = "name\nclip TextClip\nactor a\n";
    ASSERT_TRUE(loads(blobWithWord(source, 0, 0), TapeForm::Blob));
    struct Case
    {
        const char* what;
        u32 word;
        u32 value;
    };
    const Case cases[] = {
        {"name length beyond the bytes", 0, 0x7FFFFFF0u},
        {"clip count beyond the bytes", 2, 0x00100000u},
        {"negative clip count", 2, 0xFFFFFFFFu},
        {"path count beyond the bytes", 9, 0x01000000u},
        {"negative path count", 9, 0x80000000u},
        {"path length beyond the bytes", 10, 0xFFFFFFFFu},
        {"track count beyond the bytes", 12, 0x00400000u},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(loads(blobWithWord(source, c.word, c.value), TapeForm::Blob)) << c.what;
}

TEST(TapeBadInput, WithoutAClipFactoryOnlyTapesWithoutClipsLoad)
{
    LogSilencer silence;
    ASSERT_EQ(Tape::getClipFactory(), nullptr);
    const QAN::TemplateDatabase::ClassInfo& info = QAN::TemplateDatabase::classInfoOf<Tape>();
    for (const char* source : {"", "clip AlphaClip\n"})
    {
        std::vector<u8> bytes;
        std::string error;
        ASSERT_TRUE(QANTools::cookTape(source, TapeForm::Cooked, bytes, error)) << error;
        QAN::TemplateObj* t = QAN::TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info);
        EXPECT_EQ(t != nullptr, *source == 0) << source;
        QAN::TemplateDatabase::destroyTemplate(t);
    }
}
