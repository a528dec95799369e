// Tapes: start and length, the cooked and blob forms field by field (through
// the engine's readers, on files made by the tape cooker), the strip flag,
// and the player a tape builds.

#include "tests/engine/tapes/TapeTestSupport.h"

#include "TapeCook.h"
#include "core/Blob.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/tapes/AllClips.h"
#include "engine/tapes/ClipPlayerWithActor.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapePlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>

using namespace QAN;
using QANTools::TapeForm;

namespace
{

struct TapeDeleter
{
    void operator()(Tape* t) const { QANTools::destroyTape(t); }
};
using TapePtr = std::unique_ptr<Tape, TapeDeleter>;

TapePtr parse(const std::string& source)
{
    std::string error;
    Tape* t = QANTools::parseTape(source, error);
    EXPECT_NE(t, nullptr) << error;
    return TapePtr(t);
}

TapePtr read(const std::vector<u8>& bytes, TapeForm form)
{
    return TapePtr(QANTools::readTape(bytes.data(), u32(bytes.size()), form));
}

// The description with each line passed through `edit` (an empty result
// drops the line).
std::string editLines(const std::string& text, const std::function<std::string(const std::string&)>& edit)
{
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);)
    {
        const std::string edited = edit(line);
        if (!edited.empty())
            out += edited + "\n";
    }
    return out;
}

bool startsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

std::vector<u8> write(Tape& tape, TapeForm form)
{
    std::vector<u8> out;
    std::string error;
    EXPECT_TRUE(QANTools::writeTape(tape, form, out, error)) << error;
    return out;
}

} // namespace

TEST(Tape, StartAndDuration)
{
    struct Case
    {
        const char* what;
        const char* clips;
        s32 start;
        s32 duration;
    };
    const Case cases[] = {
        {"no clips", "", 0, 1},
        {"only an inactive clip at -48", "clip AlphaClip\nactive 0\nstart -48\nduration 96\n", -48, 1},
        {"clips at [-24, 0) and [10, 30)",
         "clip AlphaClip\nstart -24\nduration 24\nclip TextClip\nstart 10\nduration 20\n", -24, 30},
        {"clips after 0 start the tape at 0", "clip TextClip\nstart 10\nduration 5\n", 0, 15},
        {"an infinite reference at 48 ends at the largest tick",
         "clip TapeReferenceClip\nstart 48\nduration 5\nloop 4\n", 0, 2147483647},
        {"an infinite reference at -48",
         "clip TapeReferenceClip\nstart -48\nduration 5\nloop 4\n", -48, 2147483647 - 96},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TapePtr tape = parse(c.clips);
        ASSERT_TRUE(tape);
        EXPECT_EQ(tape->getStart(), c.start);
        EXPECT_EQ(tape->getDuration(), c.duration);
    }
}

TEST(Tape, EveryClipClassRoundTripsThroughEachForm)
{
    TapePtr original = parse(TapeTest::allClipsSource());
    ASSERT_TRUE(original);
    ASSERT_EQ(original->getClipCount(), 24u);
    const std::string source = QANTools::describeTape(*original);
    // The cooked forms carry every field but the name, which a loaded tape
    // takes from its file.
    const std::string cooked = editLines(source, [](const std::string& l) {
        return startsWith(l, "name ") ? std::string("name ") : l;
    });
    // The blob form keeps the name, loses the dictionary and the name ids,
    // and brings a scale clip back as a size clip.
    const std::string blob = editLines(source, [](const std::string& l) {
        if (startsWith(l, "  dict "))
            return std::string();
        if (startsWith(l, "  animId ") || startsWith(l, "  fxId "))
            return l.substr(0, l.find_last_of(' ')) + " 4294967295";
        return l == "clip ScaleClip" ? std::string("clip SizeClip") : l;
    });
    ASSERT_NE(blob, source);

    for (TapeForm form : {TapeForm::Cooked, TapeForm::CookedLoadInPlace, TapeForm::Blob})
    {
        SCOPED_TRACE(int(form));
        TapePtr back = read(write(*original, form), form);
        ASSERT_TRUE(back);
        EXPECT_EQ(QANTools::describeTape(*back), form == TapeForm::Blob ? blob : cooked);
        EXPECT_EQ(back->isLoadedInPlace(), form == TapeForm::CookedLoadInPlace);
        // A few fields named outright, beyond the text comparison.
        const auto* event = DynamicCast<GameplayEventClip>(back->getClip(4));
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(s32(event->m_eventType), 12) << "a type outside the list is kept";
        const auto* reference = DynamicCast<TapeReferenceClip>(back->getClip(21));
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(reference->m_resolverDictionary.size(), form == TapeForm::Blob ? 0u : 2u);
        EXPECT_EQ(back->getClip(15)->GetObjectClassCRC(),
                  form == TapeForm::Blob ? SizeClip::GetClassCRCStatic() : ScaleClip::GetClassCRCStatic());
        EXPECT_EQ(back->getTapeClock(), TapeClock_ConductorMenu);
    }
}

TEST(Tape, DumpCooksBackToTheSameBytes)
{
    for (TapeForm form : {TapeForm::Cooked, TapeForm::CookedLoadInPlace, TapeForm::Blob})
    {
        SCOPED_TRACE(int(form));
        const std::vector<u8> bytes = TapeTest::allClipsIn(int(form));
        TapePtr back = read(bytes, form);
        ASSERT_TRUE(back);
        std::vector<u8> again;
        std::string error;
        ASSERT_TRUE(QANTools::cookTape(QANTools::describeTape(*back), form, again, error)) << error;
        EXPECT_EQ(again, bytes);
    }
}

TEST(Tape, CookedLayoutWithAndWithoutSizeWords)
{
    TapePtr tape = parse("clock 5\ntrack 7 1 none ab\n");
    ASSERT_TRUE(tape);
    const std::vector<u8> lip = write(*tape, TapeForm::CookedLoadInPlace);
    const std::vector<u8> bin = write(*tape, TapeForm::Cooked);
    // Skip the data version (and the block word): class CRC, size word 168,
    // no clips, one track (size word 32, id, name, group flag, parent), clock.
    EXPECT_EQ(TapeTest::hex(std::vector<u8>(lip.begin() + 8, lip.end())),
              "9E845460 000000A8 00000000 00000001 00000020 00000007 00000002 61620000 0001FFFF FFFF0000 0005");
    EXPECT_EQ(TapeTest::hex(std::vector<u8>(bin.begin() + 4, bin.end())),
              "9E845460 00000000 00000001 00000007 00000002 61620000 0001FFFF FFFF0000 0005");
}

TEST(Tape, CookedSampleCarriesTheConsoleSizeWords)
{
    // The cooker's sample in the load-in-place form: every object group's
    // size word is the console's size of its class, not this host's.
    std::string lip = TapeTest::hex(TapeTest::allClipsIn(int(TapeForm::CookedLoadInPlace)));
    lip.erase(std::remove(lip.begin(), lip.end(), ' '), lip.end());
    const struct
    {
        const char* what;
        const char* bytes;
    } groups[] = {
        // Class CRC, the tape's 168, then its clip count.
        {"tape", "9E845460" "000000A8" "00000018"},
        // The first clip's paths: a path's 48, then its level count, each
        // level's 24, name and parent flag, the object's name and the
        // absolute flag.
        {"absolute path", "00000030" "00000002"
                          "00000018" "00000009" "7363656E652E697363" "00000000"
                          "00000018" "00000003" "737562" "00000000"
                          "00000004" "6865726F" "00000001"},
        {"path to the parent scene", "00000030" "00000001"
                                     "00000018" "00000000" "00000001"
                                     "00000008" "736964656B69636B" "00000000"},
    };
    for (const auto& group : groups)
    {
        SCOPED_TRACE(group.what);
        const size_t at = lip.find(group.bytes);
        ASSERT_NE(at, std::string::npos) << lip.substr(0, 800);
        EXPECT_EQ(at % 2, 0u);
    }
}

TEST(Tape, StripFlagDropsInactiveClipsAndTracks)
{
    TapePtr tape = parse("track 1 0 none t\nclip AlphaClip\nid 1\nclip TextClip\nid 2\nactive 0\n"
                         "clip SizeClip\nid 3\nclip ColorClip\nid 4\nactive 0\n");
    ASSERT_TRUE(tape);
    const std::vector<u8> bytes = write(*tape, TapeForm::Cooked);
    QANTools::ScopedTapeClipFactory factory;
    for (u32 extra : {0u, u32(Tape::Flags_StripInactive)})
    {
        ArchiveMemory in(bytes.data(), u32(bytes.size()));
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        StringID classId;
        reader.Serialize(nullptr, classId);
        Tape back;
        back.Serialize(&reader, CSerializerObject::Flags_Template | extra);
        ASSERT_FALSE(reader.hasError());
        std::vector<u32> ids;
        for (u32 i = 0; i < back.getClipCount(); ++i)
            ids.push_back(static_cast<const Clip*>(back.getClip(i))->getId());
        EXPECT_EQ(ids, extra ? std::vector<u32>({1, 3}) : std::vector<u32>({1, 2, 3, 4}));
        EXPECT_EQ(back.m_tracks.size(), extra ? 0u : 1u);
    }
}

TEST(Tape, RepeatedDictionaryKeyKeepsTheSecondValue)
{
    TapePtr tape = parse("clip TapeReferenceClip\ndict a = first\ndict b = second\n");
    ASSERT_TRUE(tape);
    std::vector<u8> bytes = write(*tape, TapeForm::Cooked);
    // The second key's text "b" becomes "a": two pairs with one key.
    const std::vector<u8> keyB = {0, 0, 0, 1, 'b'};
    auto at = std::search(bytes.begin(), bytes.end(), keyB.begin(), keyB.end());
    ASSERT_NE(at, bytes.end());
    at[4] = 'a';
    TapePtr back = read(bytes, TapeForm::Cooked);
    ASSERT_TRUE(back);
    const auto* clip = DynamicCast<TapeReferenceClip>(back->getClip(0));
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->m_resolverDictionary.size(), 1u);
    String8 value;
    clip->m_resolverDictionary.begin()->second.toString(value);
    EXPECT_STREQ(value.cStr(), "second");
}

TEST(Tape, BlobTrackCountBelowOneGivesNoTracks)
{
    for (s32 count : {0, -1, INT32_MIN})
    {
        Blob blob;
        blob.addString8(blob.getSize(), String8("t"));
        blob.addInt32(blob.getSize(), 2);
        blob.addInt32(blob.getSize(), 0); // clips
        blob.addInt32(blob.getSize(), count);
        Tape tape;
        tape.m_tracks.emplace_back();
        Blob in(blob.getData(), blob.getSize());
        EXPECT_TRUE(tape.fillFromBlob(&in)) << count;
        EXPECT_TRUE(tape.m_tracks.empty()) << count;
        EXPECT_STREQ(tape.getName().cStr(), "t");
    }
}

TEST(Tape, NameComesFromTheFileOnLoad)
{
    Tape tape;
    tape.setFile(Path("world/menu/intro.tape"));
    EXPECT_TRUE(tape.onTemplateLoaded(0));
    EXPECT_STREQ(tape.getName().cStr(), "world/menu/intro.tape");
}

TEST(Tape, PlayerHasOneClipPlayerPerClipInOrder)
{
    TapePtr tape = parse("clip SpawnActorClip\nclip AlphaClip\nclip TapeReferenceClip\nclip ScaleClip\n");
    ASSERT_TRUE(tape);
    tape->setFile(Path("world/menu/intro.tape"));
    // Resolvers come with the players' work; here only its address is passed on.
    alignas(8) char resolverStandIn = 0;
    ITapeActorResolver* resolver = reinterpret_cast<ITapeActorResolver*>(&resolverStandIn);
    TapePlayer* player = tape->createPlayer(*resolver);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->getClipPlayerCount(), 4u);
    EXPECT_STREQ(player->getActorNamespace().cStr(), "intro");
    const char* names[] = {"SpawnActorClipPlayer", "AlphaClipPlayer", "TapeReferenceClipPlayer", "ScaleClipPlayer"};
    for (u32 i = 0; i < 4; ++i)
    {
        ClipPlayer* p = player->getClipPlayer(i);
        EXPECT_EQ(p->GetObjectClassCRC(), StringID(names[i]).getId()) << i;
        EXPECT_EQ(p->getClip(), tape->getClip(i));
        EXPECT_EQ(p->getResolver(), resolver);
        EXPECT_EQ(p->m_actorNamespace, &player->getActorNamespace());
        if (auto* withActor = DynamicCast<ClipPlayerWithActor>(p))
        {
            EXPECT_EQ(withActor->getOwnerTapePlayer(), player);
        }
    }
    // Every clip player goes back to its clip (the sanitizer sees any leak).
    tape->releasePlayer(player);
}
