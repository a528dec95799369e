/*
 * Tests the avatar descriptor template and the avatar database that is filled from such
 * descriptors. The template tests write a descriptor as bytes, by hand or through the data cooker,
 * and compare what the game's reader makes of them. The database tests create the singleton for
 * the length of one test, feed it components that point at local templates, and then look at
 * entries, filled lists and the saved record. Entries reach the database by two ways,
 * registerAvatarDesc and addDescEntryToEntryList on the DLC list, and several tests use both to
 * tell the origins apart. Ids built with id() are the common key for lookups, list comparisons and
 * records.
 */
#include "app/CookedActorTemplate.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntry.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescComponent.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor_Template.h"
#include "engine/resources/TemplateDatabase.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using namespace QAN;

namespace
{

// Descriptors without actors, as the scene's avatars register: each
// component points at its own template.
struct AvatarDescriptors
{
    // A deque keeps its elements in place when it grows at the end. Components hold pointers to
    // these templates and tests keep references to the components, so a vector would leave both
    // dangling after a later add.
    std::deque<QK_AvatarDescTemplate> templates;
    std::deque<QK_AvatarDescComponent> components;

    // Pairs a new template with a new component and returns the component unregistered; the test
    // decides how it enters the database. The reference stays valid as long as this struct does.
    QK_AvatarDescComponent& add(int edition, int avatarId, AvatarStatus status = StatusUnlocked,
                                const char* song = "")
    {
        QK_AvatarDescTemplate& t = templates.emplace_back();
        t.m_QKVersion = edition;
        t.m_avatarID = avatarId;
        t.m_status = status;
        t.m_relativeSongName = song;
        QK_AvatarDescComponent& c = components.emplace_back();
        // The template's fields are filled in before the component gets its pointer, so the
        // component never sees a half-set descriptor.
        c.setTemplate(&t);
        return c;
    }
};

// Gives each test a database of its own, so entries and statuses do not leak into the next one.
// The destructor also runs when an ASSERT leaves the test early. db() dereferences the singleton
// pointer and so needs a live scope.
struct AvatarDatabaseScope
{
    AvatarDatabaseScope() { QK_AvatarDatabase::create(); }
    ~AvatarDatabaseScope() { QK_AvatarDatabase::destroy(); }
    QK_AvatarDatabase& db() { return *QK_AvatarDatabase::s_instance; }
};

// Turns a list into ids in list order, so that one comparison checks content and order together. A
// null entry, or one without descriptor, shows up as 0 instead of being skipped, which keeps
// positions and length visible.
std::vector<u64> idsOf(const QK_AvatarDatabaseEntryList& list)
{
    std::vector<u64> ids;
    for (const QK_AvatarDatabaseEntry* entry : list)
        ids.push_back(entry && entry->getDescriptor() ? entry->getDescriptor()->getAvatarUniqueID() : 0);
    return ids;
}

// Builds a saved record by hand: version, count, then an id of 8 bytes and a status of 4 for each
// pair. The count is a separate argument so that a test can make it disagree with the pairs that
// follow.
std::vector<u8> avatarRecord(u32 version, const std::vector<std::pair<u64, u32>>& pairs, u32 count)
{
    ArchiveMemory out(false);
    out.serialize(version);
    out.serialize(count);
    for (auto pair : pairs)
    {
        out.serialize(pair.first);
        out.serialize(pair.second);
    }
    return std::vector<u8>(out.getData(), out.getData() + out.getSize());
}

// The edition fills the high 32 bits and the avatar the low 32, so id(13, 7) is
// 0x0000000D00000007. Ascending ids therefore go by edition first, then by avatar. The cast before
// the shift matters: shifting a u32 by 32 is undefined.
constexpr u64 id(u32 edition, u32 avatar)
{
    return u64(edition) << 32 | avatar;
}

} // namespace

TEST(QK_AvatarDescTemplate, CookedFieldsReadTheEnumerationsBeforeThePrices)
{
    // Written field by field as the cooker lays them out.
    ArchiveMemory cooked(false);
    {
        CSerializerObjectBinary writer;
        writer.Init(&cooked, 0);
        // The enumerations are written as plain ints: 3 must come back as StatusUnlocked and 1 as
        // AvatarUnlockType_Mojo.
        int edition = 13, avatar = 7, status = 3, unlock = 1, progression = 0;
        u32 mojo = 250, gvx = 4;
        String8 song("SongA");
        Path actor("world/avatars/a7.tpl");
        writer.Serialize(nullptr, edition);
        writer.Serialize(nullptr, song);
        writer.Serialize(nullptr, actor);
        writer.Serialize(nullptr, avatar);
        writer.Serialize(nullptr, status);
        writer.Serialize(nullptr, unlock);
        // Status and unlock type come before the two prices. Distinct values in neighbouring
        // fields make a swapped order show up in the checks below.
        writer.Serialize(nullptr, mojo);
        writer.Serialize(nullptr, gvx);
        writer.Serialize(nullptr, progression);
    }
    ArchiveMemory input(cooked.getData(), cooked.getSize());
    CSerializerObjectBinary reader;
    reader.Init(&input, 0);
    QK_AvatarDescTemplate read;
    read.SerializeImpl(&reader, 0);
    EXPECT_EQ(read.getAvatarStatus(), StatusUnlocked);
    EXPECT_EQ(read.getAvatarUnlockType(), AvatarUnlockType_Mojo);
    EXPECT_EQ(read.m_mojoPrice, 250u);
    EXPECT_EQ(read.m_gvxLevel, 4u);
    EXPECT_EQ(read.m_countInProgression, 0);
    EXPECT_STREQ(read.m_relativeSongName.cStr(), "SongA");
    EXPECT_EQ(read.getAvatarUniqueID(), id(13, 7));
    // Nothing may be left over: a field missing from the reader would leave bytes here even if the
    // values checked above were right.
    EXPECT_EQ(input.getBytesLeft(), 0u);

    // The template writes the same bytes back.
    ArchiveMemory again(false);
    CSerializerObjectBinary writer;
    writer.Init(&again, 0);
    read.SerializeImpl(&writer, 0);
    EXPECT_EQ(std::vector<u8>(again.getData(), again.getData() + again.getSize()),
              std::vector<u8>(cooked.getData(), cooked.getData() + cooked.getSize()));

    // Cut anywhere, the read fails cleanly.
    for (u32 cut = 0; cut < cooked.getSize(); cut += 5)
    {
        // Lengths go up in steps of 5 from 0 and stay below the full size, so at least one byte is
        // missing in every round. The error is looked for on the archive, not on the template.
        ArchiveMemory shortInput(cooked.getData(), cut);
        CSerializerObjectBinary shortReader;
        shortReader.Init(&shortInput, 0);
        QK_AvatarDescTemplate partial;
        partial.SerializeImpl(&shortReader, 0);
        EXPECT_TRUE(shortInput.hasError()) << cut;
    }
    // A default template: every bit of the id set.
    EXPECT_EQ(QK_AvatarDescTemplate().getAvatarUniqueID(), ~u64(0));
}

// The cooker writes the descriptor without the game's class; the game's
// reader must take its bytes field for field, in both cooked forms.
TEST(QK_AvatarDescTemplate, CookedByTheDataCookerReadsBackThroughTheGamesReader)
{
    // Only the avatar template is registered, as it is the only component class the source below
    // names. cookAndReadActor puts this factory in place for the read alone.
    ObjectFactory templates("AvatarDescTemplates");
    templates.RegisterObject<QK_AvatarDescTemplate>();
    const std::string source = "class Actor_Template\n"
                               "component QK_AvatarDescTemplate version=13 id=7 song=SongA actor=world/avatars/a7.tpl "
                               "status=StatusUnlocked unlock=AvatarUnlockType_Mojo mojoPrice=250 gvxLevel=4 progression=0\n"
                               "component QK_AvatarDescTemplate version=5 id=2 status=1 unlock=6\n";
    for (QANTools::TemplateForm form : {QANTools::TemplateForm::Binary, QANTools::TemplateForm::LoadInPlace})
    {
        const bool inPlace = form == QANTools::TemplateForm::LoadInPlace;
        SCOPED_TRACE(inPlace ? "load in place" : "binary");
        std::string error;
        Actor_Template* actor = QANTest::cookAndReadActor(source, form, templates, error);
        // Fatal checks here and below, because the lines after them dereference the actor, index
        // its components and use the cast results.
        ASSERT_NE(actor, nullptr) << error;
        ASSERT_EQ(actor->m_components.size(), 2u);
        const auto* first = DynamicCast<QK_AvatarDescTemplate>(actor->m_components[0]);
        const auto* second = DynamicCast<QK_AvatarDescTemplate>(actor->m_components[1]);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->getAvatarUniqueID(), id(13, 7));
        EXPECT_STREQ(first->m_relativeSongName.cStr(), "SongA");
        EXPECT_EQ(first->m_actorPath, Path("world/avatars/a7.tpl"));
        EXPECT_EQ(first->getAvatarStatus(), StatusUnlocked);
        EXPECT_EQ(first->getAvatarUnlockType(), AvatarUnlockType_Mojo);
        EXPECT_EQ(first->m_mojoPrice, 250u);
        EXPECT_EQ(first->m_gvxLevel, 4u);
        EXPECT_EQ(first->m_countInProgression, 0);
        // Unset options keep the game's defaults.
        EXPECT_EQ(second->getAvatarUniqueID(), id(5, 2));
        // This component gives its enumerations as numbers where the first gives names: status=1
        // must read as StatusLocked and unlock=6 as AvatarUnlockType_Vorta. Prices, progression
        // and song are the options left out.
        EXPECT_EQ(second->getAvatarStatus(), StatusLocked);
        EXPECT_EQ(second->getAvatarUnlockType(), AvatarUnlockType_Vorta);
        EXPECT_EQ(second->m_mojoPrice, 0xFFFFFFFFu);
        EXPECT_EQ(second->m_gvxLevel, 0xFFFFFFFFu);
        EXPECT_EQ(second->m_countInProgression, 1);
        EXPECT_TRUE(second->m_relativeSongName.isEmpty());
        // The caller owns what cookAndReadActor returns. first and second point into the actor, so
        // it is given back after the last check on them.
        TemplateDatabase::destroyTemplate(actor);
    }

    // A descriptor that would make no avatar, or a bad value, is refused.
    for (const char* bad : {"version=5", "id=3", "version=-1 id=3", "version=5 id=3 status=4",
                            "version=5 id=3 unlock=AvatarUnlockType_Max", "version=5 id=3 progression=2",
                            "version=5 id=3 mojoPrice=-1", "version=5 id=3 colour=red"})
    {
        // Fresh in each round, so a message left by an earlier refusal cannot satisfy the check
        // that error is not empty.
        std::vector<u8> bytes;
        std::string error;
        EXPECT_FALSE(QANTools::cookTemplate(std::string("class Actor_Template\ncomponent QK_AvatarDescTemplate ") + bad + "\n",
                                            QANTools::TemplateForm::Binary, bytes, error))
            << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(QK_AvatarDatabase, RegistrationRefusesBadAndDuplicateDescriptorsOnce)
{
    AvatarDatabaseScope scope;
    QK_AvatarDatabase& db = scope.db();
    AvatarDescriptors avatars;
    // A component that never gets a template. The adds in the table below append to the same
    // deque, which leaves this reference valid.
    QK_AvatarDescComponent& noTemplate = avatars.components.emplace_back();
    struct Case
    {
        const char* name;
        QK_AvatarDescComponent* component;
        int accepted;
    };
    // The whole table is built before anything is registered. Row order counts: "duplicate" is
    // refused because "first" has already taken id(13, 4).
    const Case cases[] = {
        {"null", nullptr, 0},
        {"no template", &noTemplate, 0},
        {"default template", &avatars.add(-1, -1), 0},
        {"edition -1", &avatars.add(-1, 4), 0},
        {"avatar -1", &avatars.add(13, -1), 0},
        {"first", &avatars.add(13, 4, StatusLocked), 1},
        {"duplicate", &avatars.add(13, 4, StatusUnlocked), 0},
        {"no-avatar id", &avatars.add(0, -1 /* 0xFFFFFFFF */), 0},
        {"edition 0, avatar 0xFFFFFFFF through the cast", &avatars.add(0, int(0xFFFFFFFE)), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.registerAvatarDesc(c.component), c.accepted) << c.name;
    QK_AvatarDatabaseEntryList all;
    db.fillAvatarEntryList(all, AvatarVersion_Any, 0, 0, StatusNone);
    // Only the two accepted rows appear, in the order they were registered, since the sort
    // argument is 0.
    EXPECT_EQ(idsOf(all), (std::vector<u64>{id(13, 4), id(0, 0xFFFFFFFE)}));
    // The refused duplicate carried StatusUnlocked; the entry still has the status of the first
    // registration.
    EXPECT_EQ(db.getAvatarDbEntry(id(13, 4))->m_avatarStatus, StatusLocked);

    // The component's own bookkeeping: registered once whatever the answer.
    QK_AvatarDescComponent& refused = avatars.add(-1, 9);
    // Edition -1 is one the database refuses, yet m_registered becomes 1, and a second
    // onFinalizeLoad leaves it at 1. The flag records that the component has asked, not that it
    // was accepted.
    refused.onFinalizeLoad();
    refused.onFinalizeLoad();
    EXPECT_EQ(refused.m_registered, 1);
    refused.onStartDestroy();
    EXPECT_EQ(refused.m_registered, 0);
    // Destroyed without onFinalizeLoad having run: no entry may appear for it, and unregistering
    // it answers 0.
    QK_AvatarDescComponent& never = avatars.add(13, 11);
    never.onStartDestroy();
    EXPECT_EQ(db.getAvatarDbEntry(id(13, 11)), nullptr);
    EXPECT_EQ(db.unregisterAvatarDesc(&never), 0);
}

TEST(QK_AvatarDatabase, TheNoAvatarIdFindsNothingEvenWhenAnAvatarHasIt)
{
    AvatarDatabaseScope scope;
    AvatarDescriptors avatars;
    // Edition 0 and avatar 0xFFFFFFFF: registered through the song-spawned
    // list's own step, as the check is only on -1 at registration.
    QK_AvatarDescComponent& odd = avatars.add(0, 5);
    // The template is held by avatars and is not a const object, so writing through the cast is
    // well defined. Its id becomes id(0, 0xFFFFFFFF).
    const_cast<QK_AvatarDescTemplate*>(odd.getTemplate())->m_avatarID = int(0xFFFFFFFF);
    EXPECT_EQ(scope.db().addDescEntryToEntryList(scope.db().getDlcEntryList(), &odd, 1), 1);
    // The entry is really in the list, so the null below comes from the lookup turning the id
    // down, not from a missing avatar.
    EXPECT_EQ(scope.db().getDlcEntryList().size(), 1u);
    EXPECT_EQ(scope.db().getAvatarDbEntry(QK_AvatarDatabase::NO_AVATAR_ID), nullptr);
}

TEST(QK_AvatarDatabase, ReleasedEntriesKeepTheirStatusAndOrigin)
{
    AvatarDatabaseScope scope;
    QK_AvatarDatabase& db = scope.db();
    AvatarDescriptors avatars;
    QK_AvatarDescComponent& sku = avatars.add(13, 2, StatusLocked);
    QK_AvatarDescComponent& dlc = avatars.add(13, 50, StatusLocked);
    ASSERT_EQ(db.registerAvatarDesc(&sku), 1);
    ASSERT_EQ(db.addDescEntryToEntryList(db.getDlcEntryList(), &dlc, 1), 1);
    // Both statuses are moved away from the descriptors' StatusLocked, so the checks after the
    // respawn can tell a kept status from one read anew.
    db.setAvatarStatus(id(13, 2), StatusUnlocked);
    db.setAvatarStatus(id(13, 50), StatusHidden);

    EXPECT_EQ(db.unregisterAvatarDesc(&sku), 1);
    EXPECT_EQ(db.unregisterAvatarDesc(&dlc), 1);
    // The second call for the same component finds nothing to release, and the count below stays
    // at 2.
    EXPECT_EQ(db.unregisterAvatarDesc(&dlc), 0);
    EXPECT_EQ(db.getReleasedEntryCount(), 2u);
    EXPECT_EQ(db.getAvatarDbEntry(id(13, 2)), nullptr);
    db.setAvatarStatus(id(13, 2), StatusLocked);  // released: not touched

    // Spawned again: the same entry comes back with what it had.
    EXPECT_EQ(db.registerAvatarDesc(&sku), 1);
    // The last argument is 0 this time, where the first add passed 1. m_isDlc is still 1 below, so
    // the origin comes from the kept entry and not from this call.
    EXPECT_EQ(db.addDescEntryToEntryList(db.getDlcEntryList(), &dlc, 0), 1);
    EXPECT_EQ(db.getReleasedEntryCount(), 0u);
    EXPECT_EQ(db.getAvatarDbEntry(id(13, 2))->m_avatarStatus, StatusUnlocked);
    EXPECT_EQ(db.getAvatarDbEntry(id(13, 2))->m_isDlc, 0);
    EXPECT_EQ(db.getAvatarDbEntry(id(13, 50))->m_avatarStatus, StatusHidden);
    EXPECT_EQ(db.getAvatarDbEntry(id(13, 50))->m_isDlc, 1);
}

TEST(QK_AvatarDatabase, FilledListsFollowOriginFilterAndOrder)
{
    AvatarDatabaseScope scope;
    QK_AvatarDatabase& db = scope.db();
    AvatarDescriptors avatars;
    // Avatars go in out of order (9, 3, 7, then 5, 1 of a lower edition), so unsorted and sorted
    // results differ in every case that holds several entries.
    for (int a : {9, 3, 7})
        db.registerAvatarDesc(&avatars.add(13, a, a == 7 ? StatusLocked : StatusUnlocked));
    for (int a : {5, 1})
        db.addDescEntryToEntryList(db.getDlcEntryList(), &avatars.add(12, a), 1);

    struct Case
    {
        // version picks the origin, a sort of 1 orders by ascending id, and StatusNone as filter
        // lets every status through. Unsorted, the SKU entries come before the DLC ones; sorted,
        // edition 12 moves ahead of 13.
        AvatarVersion version;
        int sort;
        AvatarStatus filter;
        std::vector<u64> ids;
    };
    const Case cases[] = {
        {AvatarVersion_Any, 0, StatusNone, {id(13, 9), id(13, 3), id(13, 7), id(12, 5), id(12, 1)}},
        {AvatarVersion_Any, 1, StatusNone, {id(12, 1), id(12, 5), id(13, 3), id(13, 7), id(13, 9)}},
        {AvatarVersion_Sku, 0, StatusNone, {id(13, 9), id(13, 3), id(13, 7)}},
        {AvatarVersion_Dlc, 1, StatusNone, {id(12, 1), id(12, 5)}},
        {AvatarVersion_Any, 1, StatusUnlocked, {id(12, 1), id(12, 5), id(13, 3), id(13, 9)}},
        {AvatarVersion_Any, 0, StatusLocked, {id(13, 7)}},
        {AvatarVersion_Sku, 0, StatusHidden, {}},
    };
    for (const Case& c : cases)
    {
        QK_AvatarDatabaseEntryList list;
        db.fillAvatarEntryList(list, c.version, 0, c.sort, c.filter);
        EXPECT_EQ(idsOf(list), c.ids) << c.version << " " << c.sort << " " << c.filter;
    }
    // Appending keeps what was there; entries without descriptor sort last.
    QK_AvatarDatabaseEntryList list;
    // Has no descriptor, so idsOf reports it as 0. It was first in the list and ends up last,
    // which shows that the sort covers the entries already there and not just the appended ones.
    QK_AvatarDatabaseEntry bare;
    list.push_back(&bare);
    db.fillAvatarEntryList(list, AvatarVersion_Dlc, 1, 1, StatusNone);
    EXPECT_EQ(idsOf(list), (std::vector<u64>{id(12, 1), id(12, 5), 0}));

    // An unregistration moves the last entry into the freed place.
    db.unregisterAvatarDesc(&avatars.components[0]);
    // components[0] is avatar 9, the first one registered: {9, 3, 7} loses 9 and 7 takes its
    // place, giving {7, 3}. With 0 as third argument the list's earlier content is dropped first.
    db.fillAvatarEntryList(list, AvatarVersion_Sku, 0, 0, StatusNone);
    EXPECT_EQ(idsOf(list), (std::vector<u64>{id(13, 7), id(13, 3)}));
}

TEST(QK_AvatarDatabase, StatusBySongNameChangesEveryMatch)
{
    AvatarDatabaseScope scope;
    QK_AvatarDatabase& db = scope.db();
    AvatarDescriptors avatars;
    db.registerAvatarDesc(&avatars.add(13, 1, StatusLocked, "Shared"));
    db.registerAvatarDesc(&avatars.add(13, 2, StatusLocked, "Shared"));
    db.registerAvatarDesc(&avatars.add(13, 3, StatusLocked, ""));
    db.setAvatarStatus(String8(""), StatusUnlocked);
    EXPECT_EQ(db.getAvatarDbEntry(id(13, 3))->m_avatarStatus, StatusLocked);
    // One call must reach both avatars that share the name, not stop at the first match.
    db.setAvatarStatus(String8("Shared"), StatusUnlocked);
    for (u32 a : {1u, 2u})
        EXPECT_EQ(db.getAvatarDbEntry(id(13, a))->m_avatarStatus, StatusUnlocked) << a;
    EXPECT_EQ(db.getAvatarDbEntry(id(13, 3))->m_avatarStatus, StatusLocked);
    db.setAvatarStatus(id(13, 99), StatusHidden);  // no such avatar: nothing
}

TEST(QK_AvatarDatabase, RecordHoldsTheStatusesInAscendingIdOrder)
{
    AvatarDatabaseScope scope;
    QK_AvatarDatabase& db = scope.db();
    AvatarDescriptors avatars;
    db.registerAvatarDesc(&avatars.add(13, 8, StatusLocked));
    db.registerAvatarDesc(&avatars.add(13, 2, StatusUnlocked));
    // The DLC entry goes in last but has the lowest id, so the expected record starts with it: SKU
    // and DLC entries are saved in one common order.
    db.addDescEntryToEntryList(db.getDlcEntryList(), &avatars.add(12, 40, StatusHidden), 1);
    EXPECT_EQ(db.getRequiredSpace(), 40u);
    ArchiveMemory out(false);
    EXPECT_EQ(db.onSaving(&out), 1);
    const std::vector<u8> expected =
        avatarRecord(1, {{id(12, 40), StatusHidden}, {id(13, 2), StatusUnlocked}, {id(13, 8), StatusLocked}}, 3);
    // 4 bytes of version, 4 of count and 3 pairs of 12 make 44. The check is fatal because the
    // next line reads 44 bytes from the archive.
    ASSERT_EQ(out.getSize(), 44u);
    EXPECT_EQ(std::vector<u8>(out.getData(), out.getData() + 44), expected);
    EXPECT_EQ(db.onSaving(nullptr), 0);

    struct Case
    {
        const char* name;
        std::vector<u8> bytes;
        int result;
        AvatarStatus status8;  // of avatar (13, 8) afterwards
    };
    // Refused rows leave avatar 8 locked even where a whole pair for it is present, so nothing is
    // applied from a record whose count does not fit. The unknown id(99, 1) in the first row is
    // skipped without failing the load. Of the good record's 44 bytes, 30 end 10 bytes into the
    // second pair, and 6 end in the middle of the count.
    const Case cases[] = {
        {"version 0 read alike", avatarRecord(0, {{id(13, 8), StatusUnlocked}, {id(99, 1), StatusHidden}}, 2), 1,
         StatusUnlocked},
        {"version 1", avatarRecord(1, {{id(13, 8), StatusHidden}}, 1), 1, StatusHidden},
        {"version 2 refused", avatarRecord(2, {{id(13, 8), StatusUnlocked}}, 1), 0, StatusLocked},
        {"version -1 refused", avatarRecord(0xFFFFFFFF, {}, 0), 0, StatusLocked},
        {"count beyond the bytes", avatarRecord(1, {{id(13, 8), StatusUnlocked}}, 2), 0, StatusLocked},
        {"count 2^32-1", avatarRecord(1, {{id(13, 8), StatusUnlocked}}, 0xFFFFFFFF), 0, StatusLocked},
        {"truncated pair", std::vector<u8>(expected.begin(), expected.begin() + 30), 0, StatusLocked},
        {"no count", std::vector<u8>(expected.begin(), expected.begin() + 6), 0, StatusLocked},
    };
    for (const Case& c : cases)
    {
        // Reset in each round, or the status loaded by an earlier row would still be there when a
        // later record is refused.
        db.setAvatarStatus(id(13, 8), StatusLocked);
        ArchiveMemory in(c.bytes.data(), u32(c.bytes.size()));
        EXPECT_EQ(db.onLoading(&in), c.result) << c.name;
        EXPECT_EQ(db.getAvatarDbEntry(id(13, 8))->m_avatarStatus, c.status8) << c.name;
        // The accepted records do not mention avatar 2, so loading must leave the statuses of
        // unlisted avatars alone.
        EXPECT_EQ(db.getAvatarDbEntry(id(13, 2))->m_avatarStatus, StatusUnlocked) << c.name;
    }
    EXPECT_EQ(db.onLoading(nullptr), 0);
}

TEST(QK_AvatarDatabase, ReadyOnlyWithAWorldWhoseSceneHasLoaded)
{
    AvatarDatabaseScope scope;
    EXPECT_EQ(scope.db().isReady(), 0);
    scope.db().init(Path::EmptyPath, 13);
    // init stores the edition but does not make the database ready by itself.
    EXPECT_EQ(scope.db().isReady(), 0);
    EXPECT_EQ(scope.db().getEdition(), 13);
    // Combines the edition given to init with the avatar number, in the same layout as id().
    EXPECT_EQ(scope.db().makeCurrentQKAvatarUniqueID(25), id(13, 25));
    // The database is still not ready here, and both spawn and unspawn answer 0.
    EXPECT_EQ(scope.db().spawnAvatarDesc(Path("a.tpl")), 0);
    EXPECT_EQ(scope.db().unspawnAvatarDesc(Path("a.tpl")), 0);
}
