// The template database: sharing by path, counted uses, delayed deletion,
// the readers of both cooked forms and their failures.

#include "engine/templates/TemplateTestSupport.h"

#include "core/Log.h"
#include "core/file/Path.h"
#include "engine/TemplateManager/PrefetchTemplate.h"
#include "engine/TemplateManager/TemplateClientHandler.h"
#include "engine/TemplateManager/TemplatePickable.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TemplateDatabase.h"

#include <atomic>
#include <thread>

using namespace QAN;
using namespace QANTest;

namespace
{

// The wip value and the layer differ from the defaults of 0 and Gameplay, so reading them back
// proves that the file was read. The two tags are the count that the damage test looks for and
// overwrites.
const char* const GuardSource = R"(# a placed object's template
class TemplatePickable
tag enemy
tag boss
wip 1
lowUpdate 0
updateLayer Menu
)";

// A template class unrelated to placed objects.
class OtherTemplate : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(OtherTemplate, TemplateObj)
};

// A template whose preparation finds errors.
class BrokenTemplate : public TemplatePickable
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BrokenTemplate, TemplatePickable)

public:
    // Returning false puts the template in error: the database keeps it but gives it to no one.
    bool onTemplateLoaded(int) override { return false; }
};

enum class Form
{
    Binary,
    LoadInPlace,
};

class TemplateDatabaseTest : public LooseDataFixture
{
protected:
    // Load in place is switched on in addition to binary mode, not instead of it. With load in
    // place alone, a request builds a default template and the cooked file is not used.
    void useForm(TemplateDatabase& db, Form form)
    {
        db.enableModeBinary();
        if (form == Form::LoadInPlace)
            db.enableModeLIP();
    }
    // Null counts as 0, so a failed request shows up as a wrong count and not as a crash.
    static u32 refCount(const TemplateObj* t) { return t ? t->getRefCount() : 0; }

    // Template containers are registered here. Each test's database is a local variable, so it is
    // destroyed before this manager.
    ResourceManager m_resources;
};

const Path GuardPath("actors/guard.tpl");

} // namespace

TEST_F(TemplateDatabaseTest, BothFormsAreSharedByPathAndDeletedOnTheEleventhClean)
{
    for (Form form : {Form::Binary, Form::LoadInPlace})
    {
        const bool lip = form == Form::LoadInPlace;
        SCOPED_TRACE(lip ? "load in place" : "binary");
        writeCooked("actors/guard.tpl", cookedTemplate(GuardSource, lip));
        // A new database for each form, so the second pass cannot be served the template left from
        // the first.
        TemplateDatabase db;
        useForm(db, form);

        const TemplatePickable* first = db.requestTemplate<TemplatePickable>(GuardPath);
        const TemplatePickable* second = db.requestTemplate<TemplatePickable>(GuardPath);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, second);
        // The file gives one object, but each request counts as a use and needs its own release.
        EXPECT_EQ(refCount(first), 2u);
        EXPECT_EQ(first->isLoadedInPlace(), lip);
        ASSERT_EQ(first->m_tags.size(), 2u);
        EXPECT_STREQ(first->m_tags[0].cStr(), "enemy");
        EXPECT_STREQ(first->m_tags[1].cStr(), "boss");
        EXPECT_EQ(first->m_wip, 1);
        EXPECT_EQ(first->m_lowUpdate, 0);
        EXPECT_EQ(first->m_updateLayer, WorldUpdateLayer_Menu);
        EXPECT_FALSE(first->isPrefetched());
        EXPECT_EQ(first->getFile(), GuardPath);
        ResourceContainer* container = first->getResourceContainer();
        ASSERT_NE(container, nullptr);
        // The id is noted now because the container is gone by the time of the last check, when
        // only a lookup by number is possible.
        const u32 containerId = container->getId();
        EXPECT_EQ(m_resources.getResourceContainer(containerId), container);

        // The first of two releases leaves one use, so the template is not yet unused. Only the
        // second brings the count to 0 and starts the delay.
        db.releaseTemplate(GuardPath);
        EXPECT_EQ(db.getUnusedCount(), 0u);
        db.releaseTemplate(GuardPath);
        EXPECT_EQ(db.getUnusedCount(), 1u);
        // These calls use up the delay and must delete nothing; the one after the loop deletes.
        // With a delay of 10 frames that is the eleventh call.
        for (u32 frame = 1; frame <= TemplateDatabase::CLEAN_DELAY_FRAMES; ++frame)
        {
            EXPECT_EQ(db.cleanUnusedTemplates(0), 0u) << frame;
            EXPECT_NE(db.findTemplate(GuardPath), nullptr) << frame;
        }
        EXPECT_EQ(db.cleanUnusedTemplates(0), 1u);
        EXPECT_EQ(db.findTemplate(GuardPath), nullptr);
        // The container went with its template, so its id no longer resolves.
        EXPECT_EQ(m_resources.getResourceContainer(containerId), nullptr);
    }
}

TEST_F(TemplateDatabaseTest, RequestDuringTheDelayKeepsTheTemplateAndForceOrNoDelayDeletesAtOnce)
{
    writeCooked("actors/guard.tpl", cookedTemplate(GuardSource, false));
    TemplateDatabase db;
    useForm(db, Form::Binary);
    const TemplatePickable* t = db.requestTemplate<TemplatePickable>(GuardPath);
    ASSERT_NE(t, nullptr);
    db.releaseTemplate(GuardPath);
    // Five cleans use up part of the delay, so the next request finds a template that is waiting
    // for deletion.
    for (u32 frame = 0; frame < 5; ++frame)
        db.cleanUnusedTemplates(0);
    // The same pointer comes back with one use, which shows that the waiting template was taken up
    // again and not read anew.
    EXPECT_EQ(db.requestTemplate<TemplatePickable>(GuardPath), t);
    EXPECT_EQ(refCount(t), 1u);
    // One clean more than the delay is run, enough to have deleted the template if it were still
    // listed as unused.
    for (u32 frame = 0; frame <= TemplateDatabase::CLEAN_DELAY_FRAMES; ++frame)
        EXPECT_EQ(db.cleanUnusedTemplates(0), 0u);
    EXPECT_EQ(db.getUnusedCount(), 0u);
    EXPECT_EQ(db.findTemplate(GuardPath), t);

    db.releaseTemplate(GuardPath);
    // The argument 1 forces deletion at once, without waiting for the delay.
    EXPECT_EQ(db.cleanUnusedTemplates(1), 1u);
    EXPECT_EQ(db.findTemplate(GuardPath), nullptr);

    // Without the delay the last release deletes, releasing the container.
    db.m_delayDelete = 0;
    // The earlier object was deleted by the forced clean, so the pointer must be fetched again
    // before use.
    t = db.requestTemplate<TemplatePickable>(GuardPath);
    ASSERT_NE(t, nullptr);
    const u32 containerId = t->getResourceContainer()->getId();
    db.releaseTemplate(GuardPath);
    EXPECT_EQ(db.findTemplate(GuardPath), nullptr);
    EXPECT_EQ(db.getUnusedCount(), 0u);
    EXPECT_EQ(m_resources.getResourceContainer(containerId), nullptr);
}

TEST_F(TemplateDatabaseTest, OnlyATemplateHandedOutCountsAUse)
{
    writeCooked("actors/guard.tpl", cookedTemplate(GuardSource, false));
    writeCooked("actors/other.tpl", cookedTemplate(GuardSource, false));
    TemplateDatabase db;
    useForm(db, Form::Binary);

    const TemplatePickable* pickable = db.requestTemplate<TemplatePickable>(GuardPath);
    ASSERT_NE(pickable, nullptr);
    // As its base class: the same object, one more use.
    EXPECT_EQ(db.requestTemplate<TemplateObj>(GuardPath), pickable);
    EXPECT_EQ(refCount(pickable), 2u);
    // As an unrelated class, or as a class derived from it: refused, no use.
    EXPECT_EQ(db.requestTemplate<OtherTemplate>(GuardPath), nullptr);
    // The stored object is a plain TemplatePickable. It can be seen as its own class or a base,
    // but not as a class further down.
    EXPECT_EQ(db.requestTemplate<BrokenTemplate>(GuardPath), nullptr);
    EXPECT_EQ(refCount(pickable), 2u);

    // A file first taken as the base class stays that class.
    const TemplateObj* base = db.requestTemplate<TemplateObj>(Path("actors/other.tpl"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(db.requestTemplate<TemplatePickable>(Path("actors/other.tpl")), nullptr);
    // The refused request left the count at the one use of the first.
    EXPECT_EQ(refCount(base), 1u);
}

TEST_F(TemplateDatabaseTest, DamagedFilesFailCleanlyAndLeaveNoEntry)
{
    LogSilencer quiet;
    for (Form form : {Form::Binary, Form::LoadInPlace})
    {
        const bool lip = form == Form::LoadInPlace;
        SCOPED_TRACE(lip ? "load in place" : "binary");
        const std::vector<u8> good = cookedTemplate(GuardSource, lip);
        // The tag count follows the version, the block word, the class id and
        // the object's size word.
        const size_t countAt = lip ? 16 : 8;
        // Checks the offset against the two tags of the source, so a change of layout fails here
        // instead of quietly damaging some other field.
        ASSERT_EQ(getU32(good, countAt), 2u);

        std::vector<std::vector<u8>> damaged;
        // Starts at length 0, so the empty file is included; the complete file is not.
        for (size_t length = 0; length < good.size(); ++length)
            damaged.emplace_back(good.begin(), good.begin() + long(length));
        std::vector<u8> hugeCount = good;
        // The count claims over two billion tags in a file that holds two.
        putU32(hugeCount, countAt, 0x7FFFFFFFu);
        damaged.push_back(hugeCount);
        if (lip)
        {
            std::vector<u8> zeroSizeWord = good;
            // Offset 12 is the object's size word. It is tried both as 0 and as 65536, far more
            // than the object takes up.
            putU32(zeroSizeWord, 12, 0);
            damaged.push_back(zeroSizeWord);
            std::vector<u8> oversizedWord = good;
            putU32(oversizedWord, 12, 0x10000);
            damaged.push_back(oversizedWord);
        }
        for (size_t i = 0; i < damaged.size(); ++i)
        {
            writeCooked("actors/guard.tpl", damaged[i]);
            // Each damaged file meets an empty database, so the count of 0 below belongs to this
            // file alone.
            TemplateDatabase db;
            useForm(db, form);
            EXPECT_EQ(db.requestTemplate<TemplatePickable>(GuardPath), nullptr) << i;
            // A file that cannot be read leaves nothing behind, unlike a template that loads and
            // then reports errors.
            EXPECT_EQ(db.getTemplateCount(), 0u) << i;
        }
    }
}

TEST_F(TemplateDatabaseTest, LoadInPlaceFileWithThirtyTwoBitSizesLoadsOnThisHost)
{
    // The console's block and object words hold its smaller in-memory sizes;
    // the block is sized for this host's objects instead.
    std::vector<u8> bytes = cookedTemplate(GuardSource, true);
    // Makes sure that this host's block word is larger than 40, so that the next lines really
    // shrink it.
    ASSERT_GT(getU32(bytes, 4), 40u);
    // The block word becomes 40 and the object's size word 36. Both are below what this host
    // needs, so a loader that took its allocation from them would run past the block.
    putU32(bytes, 4, 40);
    putU32(bytes, 12, 36);
    writeCooked("actors/guard.tpl", bytes);
    TemplateDatabase db;
    useForm(db, Form::LoadInPlace);
    const TemplatePickable* t = db.requestTemplate<TemplatePickable>(GuardPath);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isLoadedInPlace());
    // The tags are read from behind the patched size word, so finding both shows that the reader
    // did not lose its place.
    ASSERT_EQ(t->m_tags.size(), 2u);
    EXPECT_STREQ(t->m_tags[1].cStr(), "boss");
    EXPECT_EQ(t->m_updateLayer, WorldUpdateLayer_Menu);
}

TEST_F(TemplateDatabaseTest, MissingFilesModesAndBrokenTemplates)
{
    LogSilencer quiet;
    TemplateDatabase db;
    // Neither mode: nothing is ever read.
    writeCooked("actors/guard.tpl", cookedTemplate(GuardSource, false));
    // The file is there, so the null result comes from the modes alone.
    EXPECT_EQ(db.requestTemplate<TemplatePickable>(GuardPath), nullptr);

    // A missing file leaves no entry, so the file is tried again later.
    useForm(db, Form::Binary);
    removeCooked("actors/guard.tpl");
    EXPECT_EQ(db.requestTemplate<TemplatePickable>(GuardPath), nullptr);
    EXPECT_EQ(db.getTemplateCount(), 0u);
    writeCooked("actors/guard.tpl", cookedTemplate(GuardSource, false));
    EXPECT_NE(db.requestTemplate<TemplatePickable>(GuardPath), nullptr);

    // A template that reports errors is never handed out but stays known.
    const Path broken("actors/broken.tpl");
    writeCooked("actors/broken.tpl", cookedTemplate(GuardSource, false));
    EXPECT_EQ(db.requestTemplate<BrokenTemplate>(broken), nullptr);
    // Asked a second time because the entry now exists: the repeated request takes the path for a
    // known template and must refuse as well.
    EXPECT_EQ(db.requestTemplate<BrokenTemplate>(broken), nullptr);
    // Finding a template adds no use, so the count of 0 below shows that neither refused request
    // left one behind.
    const TemplateObj* kept = db.findTemplate(broken);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->hasError());
    EXPECT_EQ(kept->getRefCount(), 0u);

    // Load in place without binary data: a default template built in place.
    TemplateDatabase defaults;
    // A database of its own, because the first one already has binary mode switched on.
    defaults.enableModeLIP();
    const TemplatePickable* t = defaults.requestTemplate<TemplatePickable>(Path("actors/none.tpl"));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isLoadedInPlace());
    EXPECT_EQ(t->m_tags.size(), 0u);
    EXPECT_EQ(t->m_wip, 0);
    EXPECT_EQ(t->m_updateLayer, WorldUpdateLayer_Gameplay);
}

TEST_F(TemplateDatabaseTest, PrefetchRecordsWhatItObtainedAndTheHandlerReleasesIt)
{
    writeCooked("actors/guard.tpl", cookedTemplate(GuardSource, true));
    TemplateDatabase db;
    useForm(db, Form::LoadInPlace);
    TemplateClientHandler handler;
    PrefetchFactory::Params params;
    // The handler passed in the parameters is where a successful prefetch notes the path, to be
    // released later.
    params.hdl = &handler;

    EXPECT_TRUE(PrefetchAct(GuardPath, params));
    {
        LogSilencer quiet;
        EXPECT_FALSE(PrefetchAct(Path("actors/missing.tpl"), params));
    }
    // Two prefetches were made but one path is noted. Had the failed one been noted too, the
    // handler would later release a use that was never counted.
    ASSERT_EQ(handler.getUsedTemplates().size(), 1u);
    EXPECT_EQ(handler.getUsedTemplates()[0], GuardPath);
    const TemplatePickable* t = db.requestTemplate<TemplatePickable>(GuardPath);
    // One use belongs to the prefetch and one to the request just made by the test.
    EXPECT_EQ(refCount(t), 2u);

    handler.freeUsedTemplates();
    // Only the handler's use is given back; the test's own keeps the template in use. The list is
    // emptied too, so freeing again would release nothing twice.
    EXPECT_EQ(refCount(t), 1u);
    EXPECT_EQ(handler.getUsedTemplates().size(), 0u);
}

TEST_F(TemplateDatabaseTest, RequestsFromSeveralThreadsShareOneTemplateAndBalanceTheCount)
{
    // The main thread and the loading threads request and release together;
    // the file is read once and every use is counted under the lock.
    writeCooked("actors/guard.tpl", cookedTemplate(GuardSource, true));
    TemplateDatabase db;
    useForm(db, Form::LoadInPlace);
    constexpr u32 Threads = 4;
    constexpr u32 Rounds = 200;
    // The first thread to get a template stores its pointer here, and all later results are
    // compared with it.
    std::atomic<const TemplatePickable*> seen{nullptr};
    std::atomic<u32> mismatches{0};
    std::vector<std::thread> threads;
    for (u32 i = 0; i < Threads; ++i)
        threads.emplace_back([&] {
            for (u32 round = 0; round < Rounds; ++round)
            {
                const TemplatePickable* t = db.requestTemplate<TemplatePickable>(GuardPath);
                const TemplatePickable* expected = nullptr;
                // If the exchange succeeds, this was the first pointer and it is accepted. If it
                // fails, expected receives the stored pointer, which must equal t. A null result
                // counts as a mismatch before either step.
                if (!t || (!seen.compare_exchange_strong(expected, t) && expected != t))
                    ++mismatches;
                // The count may fall to 0 between rounds, but no thread calls the clean function,
                // so the waiting template is taken up again with the same address.
                db.releaseTemplate(GuardPath);
            }
        });
    // The threads use the test's local variables by reference, so they must all end before the
    // checks and before those variables go away.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0u);
    // The 4 threads make 200 rounds each; 800 requests and 800 releases must cancel out exactly.
    EXPECT_EQ(refCount(db.findTemplate(GuardPath)), 0u);
    EXPECT_EQ(db.cleanUnusedTemplates(1), 1u);
    EXPECT_EQ(db.getTemplateCount(), 0u);
}
