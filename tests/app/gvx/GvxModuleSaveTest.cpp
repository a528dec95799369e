/*
 * Checks the GVX module's saved record and its unlocking of avatars by stars. The save tests write
 * a module through onSaving into an ArchiveMemory, copy the bytes out and feed them, or altered
 * copies, to another module's onLoading, which answers 1 or 0. A stay's figures need a fixed order
 * of calls: initPartyStats, the updates, then closePartyStats, after which the bests stand in the
 * m_saved fields. The unlock test works on the avatar database singleton, so it creates it first
 * and destroys it last.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntry.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescComponent.h"
#include "core/archive/ArchiveMemory.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace
{

using namespace QAN;

std::vector<u8> save(QK_GameModule_Gameplay_GVX& module)
{
    ArchiveMemory archive;
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which does not compile
    // in a function that returns one.
    EXPECT_EQ(module.onSaving(&archive), 1);
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// The size is passed apart from the bytes so that a caller can present a shortened record; it must
// not exceed bytes.size().
int load(QK_GameModule_Gameplay_GVX& module, const std::vector<u8>& bytes, u32 size)
{
    ArchiveMemory archive(bytes.data(), size);
    return module.onLoading(&archive);
}

void putU32(std::vector<u8>& out, u32 v)
{
    // The shift must be signed: after the last byte it becomes -8 and ends the loop. 0x42C80000
    // goes out as 42 C8 00 00.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(u8(v >> shift));
}

void putU64(std::vector<u8>& out, u64 v)
{
    // High half first, so 77 becomes seven zero bytes and then 4D.
    putU32(out, u32(v >> 32));
    putU32(out, u32(v));
}

} // namespace

// Sixty big-endian bytes that read back whole; the bests take a stay's
// values only once it has ended, and never go down.
TEST(GvxModuleSave, RecordRoundTripsAndKeepsBests)
{
    QK_GameModule_Gameplay_GVX module;
    module.m_playerKnowsNavigation = 1;
    module.m_playerKnowsGVX = 1;
    // Wider than 32 bits, like the song id below, so a field cut to a u32 on its way would show.
    module.m_lastNbCurrentStars = 0x0102030405ull;
    module.m_lastNbTotalStars = 12000;
    module.m_lastSongIdUnlocked = 0x500000123ull;
    module.m_currentPartyStats.m_savedNbCountriesMet = 5;
    module.initPartyStats();
    // Three different countries, fewer than the 5 already saved, while the 9 stars below beat a
    // best of 0: closing must keep one and replace the other.
    for (u32 country : {33u, 44u, 49u})
        module.updatePartyStatsCountriesMet(country);
    module.updatePartyStatsStars(9);
    std::vector<u8> open = save(module);
    ASSERT_EQ(open.size(), QK_GameModule_Gameplay_GVX::SAVE_SIZE);
    EXPECT_EQ(module.getPartyStats().m_savedStars, 0u) << "the stay has not ended";
    EXPECT_EQ(std::vector<u8>(open.begin(), open.begin() + 8), (std::vector<u8>{0, 0, 0, 4, 0, 0, 0, 1}));

    module.closePartyStats();
    const std::vector<u8> closed = save(module);
    EXPECT_EQ(module.getPartyStats().m_savedNbCountriesMet, 5u) << "a stay of 3 keeps the best of 5";
    EXPECT_EQ(module.getPartyStats().m_savedStars, 9u);

    QK_GameModule_Gameplay_GVX read;
    ASSERT_EQ(load(read, closed, u32(closed.size())), 1);
    EXPECT_EQ(read.m_playerKnowsNavigation, 1);
    EXPECT_EQ(read.m_playerKnowsWorldMap, 0);
    EXPECT_EQ(read.m_playerKnowsGVX, 1);
    EXPECT_EQ(read.m_lastNbCurrentStars, 0x0102030405ull);
    EXPECT_EQ(read.m_lastNbTotalStars, 12000u);
    EXPECT_EQ(read.m_lastSongIdUnlocked, 0x500000123ull);
    EXPECT_EQ(read.getPartyStats().m_savedNbCountriesMet, 5u);
    EXPECT_EQ(read.getPartyStats().m_savedStars, 9u);
    EXPECT_EQ(save(read), closed) << "read and written again, byte for byte";
}

// Older versions read what they had; unknown versions and cut records are
// refused and change nothing.
TEST(GvxModuleSave, OlderForeignAndCutRecords)
{
    std::vector<u8> v2;
    putU32(v2, 2);
    putU64(v2, 77);     // current stars
    putU64(v2, 9000);   // total stars
    putU64(v2, 1620);   // last unlocked song
    for (u32 best : {4u, 2u, 30u})
        putU32(v2, best);
    putU32(v2, 0x42C80000u); // 100.0 s
    putU32(v2, 6);
    QK_GameModule_Gameplay_GVX module;
    // Set before loading, so that a load which reset the flags missing from the record would be
    // noticed.
    module.m_playerKnowsNavigation = 1;
    ASSERT_EQ(load(module, v2, u32(v2.size())), 1);
    EXPECT_EQ(module.m_playerKnowsNavigation, 1) << "no tutorial flags in version 2";
    EXPECT_EQ(module.m_playerKnowsGVX, 0);
    EXPECT_EQ(module.m_lastNbCurrentStars, 77u);
    EXPECT_EQ(module.m_lastNbTotalStars, 9000u);
    EXPECT_EQ(module.m_lastSongIdUnlocked, 1620u);
    EXPECT_EQ(module.getPartyStats().m_savedNbCountriesMet, 4u);
    EXPECT_FLOAT_EQ(module.getPartyStats().m_savedDuration, 100.0f);
    EXPECT_EQ(module.getPartyStats().m_savedNbMaps, 6u);

    // The donor record holds 9000 total stars and 6 maps, so the zeros expected below prove that a
    // refused load stored nothing.
    const std::vector<u8> good = save(module);
    for (u32 version : {0u, 5u, 0xFFFFFFFFu})
    {
        std::vector<u8> foreign = good;
        foreign[0] = u8(version >> 24), foreign[1] = u8(version >> 16), foreign[2] = u8(version >> 8),
        foreign[3] = u8(version);
        QK_GameModule_Gameplay_GVX fresh;
        EXPECT_EQ(load(fresh, foreign, u32(foreign.size())), 0) << version;
        EXPECT_EQ(fresh.m_lastNbTotalStars, 0u) << version;
    }
    // Tries every length from 0 to one byte short of the whole record.
    for (u32 cut = 0; cut < good.size(); ++cut)
    {
        QK_GameModule_Gameplay_GVX fresh;
        EXPECT_EQ(load(fresh, good, cut), 0) << cut;
        EXPECT_EQ(fresh.m_lastNbTotalStars, 0u) << cut;
        EXPECT_EQ(fresh.getPartyStats().m_savedNbMaps, 0u) << cut;
    }
}

// Stars unlock the avatars of the thresholds they reach, once each.
TEST(GvxModule, AvatarsUnlockedByStars)
{
    QK_AvatarDatabase::create();
    QK_AvatarDatabase& db = *QK_AvatarDatabase::s_instance;
    // Deques keep their elements in place when they grow at the end, so the template and component
    // addresses handed out in the loop stay valid.
    std::deque<QK_AvatarDescTemplate> templates;
    std::deque<QK_AvatarDescComponent> components;
    for (u32 avatar : {43u, 62u, 14u, 19u})
    {
        QK_AvatarDescTemplate& t = templates.emplace_back();
        t.m_QKVersion = db.getEdition();
        t.m_avatarID = avatar;
        t.m_status = StatusLocked;
        QK_AvatarDescComponent& c = components.emplace_back();
        c.setTemplate(&t);
        ASSERT_EQ(db.addDescEntryToEntryList(db.getDlcEntryList(), &c, 1), 1);
    }
    auto status = [&](u32 avatar) { return db.getAvatarDbEntry(db.makeCurrentQKAvatarUniqueID(avatar))->m_avatarStatus; };
    QK_GameModule_Gameplay_GVX module;
    EXPECT_EQ(module.checkAvatarUnlocked(0), ~u64(0));
    EXPECT_EQ(status(43), StatusLocked);
    // One call can pass several thresholds: 99 stars unlock 43, 62 and 14, yet a single id comes
    // back. All bits set means that nothing new was unlocked.
    EXPECT_EQ(module.checkAvatarUnlocked(99), db.makeCurrentQKAvatarUniqueID(14));
    for (u32 avatar : {43u, 62u, 14u})
        EXPECT_EQ(status(avatar), StatusUnlocked) << avatar;
    EXPECT_EQ(status(19), StatusLocked) << "100 stars not reached";
    EXPECT_EQ(module.checkAvatarUnlocked(99), ~u64(0)) << "already unlocked";
    EXPECT_EQ(module.checkAvatarUnlocked(5000), db.makeCurrentQKAvatarUniqueID(19)) << "absent avatars are passed";
    QK_AvatarDatabase::destroy();
}
