/*
 * These tests check where String8 keeps its text and that moving between the places never damages
 * it. A short text set on a string near the current stack frame takes a fixed slot from the
 * reserve of the running engine thread; other texts go to the heap, or stay in a caller's block
 * after setLoadInPlace(). The fixture builds the reserves around each storage test, and noinline
 * helpers create the strings and return Storage snapshots to be checked later. The remaining tests
 * cover self-referencing edits, emptying, copying and the archive format.
 */
#include "core/strings/String8.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/system/ThreadInfo.h"
#include "core/system/ThreadSettings.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace QAN
{
namespace
{

bool inSlot(const String8& s)
{
    return s.findSlotIndex8() != String8::NoSlot;
}

// Uses the counted length, so zero bytes inside the text survive the comparison.
std::string text(const String8& s)
{
    return std::string(s.cStr(), s.getLen());
}

// Where a string's text ended up.
struct Storage
{
    bool slot = false;
    u32 slotIndex = String8::NoSlot;
    // Only meaningful when slot is true; the tests do not look at it for heap strings.
    u32 thread = 0;
    u32 capacity = 0;
    u32 length = 0;
};

// Takes plain values, because the string is usually destroyed when the helper returns, before
// anything is checked.
Storage storageOf(const String8& s)
{
    return {inSlot(s), s.findSlotIndex8(), s.getReserveThread(), s.getCapacity(), s.getLen()};
}

// Slot-sensitive work runs in small helpers: a string object only takes a
// slot when it lies close to the frame that sets its text, and a test body
// full of assertion temporaries can be several kilobytes deep.
__attribute__((noinline)) Storage localWithLength(u32 length)
{
    String8 s;
    s.setText(std::string(length, 'x').c_str());
    return storageOf(s);
}

// The test thread plays the main engine thread (index 0, 16 slots) with the
// reserves built for the duration of each test.
class String8Reserve : public ::testing::Test
{
protected:
    // Remembers the index the thread had before, so that a test leaves the registration as it
    // found it.
    void SetUp() override
    {
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        ThreadInfo::registerThreadEngineIndex(0);
        String8::createThreadsData();
    }
    void TearDown() override
    {
        // The reserves go while the thread still has index 0; only then is its earlier
        // registration restored. A negative index means that it had none.
        String8::deleteThreadsData();
        if (m_previousIndex < 0)
            ThreadInfo::unregisterThreadEngineIndex();
        else
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
    }

private:
    s32 m_previousIndex = -1;
};

// Runs `body` on a fresh OS thread, registered as engine thread `index`
// unless it is -1, and waits for it.
void runOnThread(s32 index, const std::function<void()>& body)
{
    // The thread entry point is a lambda without captures that receives a single pointer, so the
    // index and the body travel together in this struct. It lives on the caller's stack.
    struct Job
    {
        s32 index;
        const std::function<void()>* body;
    } job{index, &body};
    os::Thread thread;
    // A failing ASSERT only leaves this helper, not the calling test, so callers have to check
    // that the body really ran.
    ASSERT_TRUE(os::createThread(
        thread,
        [](void* arg) -> void* {
            auto* j = static_cast<Job*>(arg);
            if (j->index >= 0)
                ThreadInfo::registerThreadEngineIndex(j->index);
            (*j->body)();
            ThreadInfo::unregisterThreadEngineIndex();
            return nullptr;
        },
        &job, 0, 16, false));
    os::resumeThread(thread);
    // The join must come before returning, because the new thread uses job and body from this
    // frame. It also makes whatever the body wrote visible to the caller.
    ASSERT_TRUE(os::joinThread(thread));
}

// ---------------------------------------------------------------- storage policy

TEST_F(String8Reserve, SlotUpTo127CharactersHeapFrom128)
{
    struct Case
    {
        u32 length;
        bool slot;
        u32 capacity;
    };
    // A slot reports a capacity of 127 whatever the text length, while a heap buffer reports
    // exactly the length that was asked for.
    const Case cases[] = {{1, true, 127}, {127, true, 127}, {128, false, 128}, {1000, false, 1000}};
    for (const Case& c : cases)
    {
        const Storage st = localWithLength(c.length);
        EXPECT_EQ(st.slot, c.slot) << c.length;
        EXPECT_EQ(st.capacity, c.capacity) << c.length;
        EXPECT_EQ(st.length, c.length) << c.length;
        if (c.slot)
        {
            EXPECT_EQ(st.thread, 0u);
        }
    }
}

// The 100 characters fit a slot, but 100 + 50 = 150 exceeds 127, so the append has to copy the
// text to the heap and release the slot.
__attribute__((noinline)) void appendPastSlot(Storage& before, Storage& after, Storage& next, std::string& result)
{
    String8 s(std::string(100, 'a').c_str());
    before = storageOf(s);
    s += std::string(50, 'b').c_str();
    after = storageOf(s);
    result = text(s);
    // Created while s is still alive, so the slot it gets was released by the append and not by a
    // destructor.
    String8 other("next");
    next = storageOf(other);
}

TEST_F(String8Reserve, AppendPastSlotMovesToHeapAndReturnsSlot)
{
    Storage before, after, next;
    std::string result;
    appendPastSlot(before, after, next, result);
    EXPECT_TRUE(before.slot);
    EXPECT_FALSE(after.slot);
    EXPECT_EQ(after.capacity, 150u);
    EXPECT_EQ(result, std::string(100, 'a') + std::string(50, 'b'));
    // The freed slot is on top of the free stack again.
    EXPECT_TRUE(next.slot);
    EXPECT_EQ(next.slotIndex, before.slotIndex);
}

__attribute__((noinline)) Storage shortenHeapString(std::string& result)
{
    String8 s(std::string(200, 'h').c_str());
    // The new text would fit a slot, yet the string stays in the heap buffer of 200 it already
    // owns.
    s.setText("hello");
    result = text(s);
    return storageOf(s);
}

TEST_F(String8Reserve, HeapStringKeepsItsBufferWhenShortened)
{
    std::string result;
    const Storage st = shortenHeapString(result);
    EXPECT_FALSE(st.slot);
    EXPECT_EQ(st.capacity, 200u);
    EXPECT_EQ(result, "hello");
}

String8 g_staticString;

// A slot depends on where the String8 object lies, not just on its length. Neither the heap object
// nor the static one is near the stack, so five characters get a heap buffer of exactly 5.
TEST_F(String8Reserve, StringFarFromTheStackUsesTheHeap)
{
    auto onHeap = std::make_unique<String8>();
    onHeap->setText("short");
    g_staticString.setText("short");
    EXPECT_FALSE(inSlot(*onHeap));
    EXPECT_FALSE(inSlot(g_staticString));
    EXPECT_EQ(onHeap->getCapacity(), 5u);
    g_staticString.clear();
}

__attribute__((noinline)) void fillMainReserve(std::vector<Storage>& seen, Storage& reused, u32& freedIndex)
{
    // One more than the 16 slots of the main thread. The optionals keep the strings inside this
    // frame, near enough to the stack to take slots, and let one be destroyed on its own.
    std::optional<String8> strings[17];
    for (auto& s : strings)
    {
        s.emplace("short");
        seen.push_back(storageOf(*s));
    }
    // The index must be read before reset(), as the string is gone afterwards. With slots handed
    // out from 15 down, strings[5] holds slot 10, which is then the only free one and goes to
    // "again".
    freedIndex = strings[5]->findSlotIndex8();
    strings[5].reset();
    strings[5].emplace("again");
    reused = storageOf(*strings[5]);
}

TEST_F(String8Reserve, SeventeenthShortStringGoesToTheHeapUntilASlotIsFreed)
{
    std::vector<Storage> seen;
    Storage reused;
    u32 freedIndex = 0;
    fillMainReserve(seen, reused, freedIndex);
    ASSERT_EQ(seen.size(), 17u);
    for (u32 i = 0; i < 16; ++i)
    {
        EXPECT_TRUE(seen[i].slot) << i;
        // Pushed 0..15, so slots are taken from the top: 15 first.
        EXPECT_EQ(seen[i].slotIndex, 15 - i);
    }
    EXPECT_FALSE(seen[16].slot);
    EXPECT_EQ(seen[16].capacity, 5u);
    EXPECT_TRUE(reused.slot);
    EXPECT_EQ(reused.slotIndex, freedIndex);
}

// A slot string on the main thread's stack, destroyed by another thread: the
// slot waits in the owner's queue until the owner's next frame start.
__attribute__((noinline)) void foreignRelease(s32 releasingThread, Storage& first, Storage& beforeFlush, Storage& afterFlush)
{
    // Raw storage lets the other thread run the destructor by hand; an ordinary local would be
    // destroyed a second time at the end of the scope.
    alignas(String8) unsigned char raw[sizeof(String8)];
    String8* victim = ::new (raw) String8("victim");
    first = storageOf(*victim);
    // runOnThread() waits for the thread, so the slot has already been handed back to the owner's
    // queue when the next probe is made.
    runOnThread(releasingThread, [victim] { victim->~String8(); });
    {
        // The inner scope frees the probe's slot before the frame starts. With a full reserve the
        // victim holds slot 15 and this probe gets 14; the frame start then puts 15 back on top,
        // where the second probe finds it.
        String8 s("probe");
        beforeFlush = storageOf(s);
    }
    ThreadSettings::threadStartFrame();
    String8 s("probe");
    afterFlush = storageOf(s);
}

TEST_F(String8Reserve, SlotFreedByAnotherThreadReturnsAtOwnersFrameStart)
{
    // An engine thread with its own reserve, and a thread the engine never registered.
    for (s32 releasingThread : {7, -1})
    {
        Storage first, beforeFlush, afterFlush;
        foreignRelease(releasingThread, first, beforeFlush, afterFlush);
        // Without a slot at the start, the comparisons below would say nothing.
        ASSERT_TRUE(first.slot);
        EXPECT_TRUE(beforeFlush.slot);
        EXPECT_NE(beforeFlush.slotIndex, first.slotIndex) << releasingThread;
        EXPECT_TRUE(afterFlush.slot);
        EXPECT_EQ(afterFlush.slotIndex, first.slotIndex) << releasingThread;
    }
}

__attribute__((noinline)) void useReserveOf(u32 count, std::vector<Storage>& seen)
{
    // The strings stay alive together until the function returns, so no slot is reused while
    // counting. The count must not exceed 9.
    std::optional<String8> strings[9];
    for (u32 i = 0; i < count; ++i)
    {
        strings[i].emplace("t");
        seen.push_back(storageOf(*strings[i]));
    }
}

TEST_F(String8Reserve, EachEngineThreadTakesSlotsOfItsOwnReserveOnly)
{
    struct Case
    {
        s32 thread;
        u32 slots; // from the thread table
    };
    // Engine thread 7 owns 4 slots, so of nine strings the first four take slots and the other
    // five go to the heap. Thread 10 and an unregistered thread have none.
    const Case cases[] = {{7, 4}, {8, 8}, {10, 0}, {-1, 0}};
    for (const Case& c : cases)
    {
        std::vector<Storage> seen;
        runOnThread(c.thread, [&seen] { useReserveOf(9, seen); });
        // Also catches a thread that could not be started, since the assertion inside
        // runOnThread() does not stop this test.
        ASSERT_EQ(seen.size(), 9u);
        for (u32 i = 0; i < seen.size(); ++i)
        {
            EXPECT_EQ(seen[i].slot, i < c.slots) << c.thread << " string " << i;
            if (seen[i].slot)
            {
                EXPECT_EQ(seen[i].thread, static_cast<u32>(c.thread));
            }
        }
    }
}

__attribute__((noinline)) void outliveReserves(Storage& before, Storage& after, std::string& result)
{
    String8 s("kept");
    before = storageOf(s);
    // The reserves are deleted while s still refers to a slot. The fixture deletes them again in
    // TearDown(), so deleteThreadsData() has to accept a repeated call.
    String8::deleteThreadsData();
    // The slot memory is gone: the string must not write into it again.
    s.setText("after teardown");
    after = storageOf(s);
    result = text(s);
}

TEST_F(String8Reserve, WithoutReservesEveryTextUsesTheHeap)
{
    Storage before, after;
    std::string result;
    outliveReserves(before, after, result);
    EXPECT_TRUE(before.slot);
    EXPECT_FALSE(after.slot);
    EXPECT_EQ(result, "after teardown");
    EXPECT_FALSE(localWithLength(3).slot);
}

// ---------------------------------------------------------------- setting and appending

struct AliasCase
{
    const char* name;
    // Selects the storage at the start: lengths up to 127 begin in a slot, 200 and 300 on the
    // heap.
    u32 initialLength;
    std::function<void(String8&)> op;
    // Performs the same edit on a std::string, which serves as the reference result.
    std::function<void(std::string&)> expected;
};

// Fills the text with a running alphabet, so that copying from a wrong offset changes the result.
__attribute__((noinline)) void applyAliasCase(const AliasCase& c, std::string& initial, std::string& result)
{
    for (u32 i = 0; i < c.initialLength; ++i)
        initial.push_back(static_cast<char>('a' + i % 26));
    String8 s(initial.c_str());
    c.op(s);
    result = text(s);
    // None of these texts holds a zero byte, so both lengths agree only if the terminator sits
    // exactly at the end.
    EXPECT_EQ(strlen(s.cStr()), s.getLen()) << c.name;
}

TEST_F(String8Reserve, OperationsOnTheirOwnTextStayCorrect)
{
    // The source of each operation lies in the buffer that is being changed, so it must not be
    // overwritten or released before it is read. Appending 100 characters to themselves gives 200
    // and moves from slot to heap with the source still in the slot. In the replace row, "abcdef"
    // gets its 'c' replaced by the whole old text, giving "ab" + "abcdef" + "def".
    const AliasCase cases[] = {
        {"setText(own cStr)", 10, [](String8& s) { s.setText(s.cStr()); }, [](std::string&) {}},
        {"setText(own middle)", 10, [](String8& s) { s.setText(s.cStr() + 3); }, [](std::string& e) { e = e.substr(3); }},
        {"setText(own middle, n)", 200, [](String8& s) { s.setText(s.cStr() + 150, 20); }, [](std::string& e) { e = e.substr(150, 20); }},
        {"setText(self)", 10, [](String8& s) { s.setText(s); }, [](std::string&) {}},
        {"self-assignment", 10, [](String8& s) { String8& same = s; s = same; }, [](std::string&) {}},
        {"append self in slot", 10, [](String8& s) { s += s; }, [](std::string& e) { e += e; }},
        {"append self past slot", 100, [](String8& s) { s += s; }, [](std::string& e) { e += e; }},
        {"append self on heap", 300, [](String8& s) { s += s; }, [](std::string& e) { e += e; }},
        {"append own middle", 100, [](String8& s) { s += s.cStr() + 40; }, [](std::string& e) { e += e.substr(40); }},
        {"copyToContent(own middle)", 10, [](String8& s) { s.copyToContent(s.cStr() + 2, 4); }, [](std::string& e) { e = e.substr(2, 4); }},
        {"replace with own text", 6, [](String8& s) { s.replace("c", s.cStr()); }, [](std::string& e) { e = "ab" + e + "def"; }},
        {"format own text", 6, [](String8& s) { s.setTextFormat("<%s>", s.cStr()); }, [](std::string& e) { e = "<" + e + ">"; }},
    };
    for (const AliasCase& c : cases)
    {
        std::string initial, result;
        applyAliasCase(c, initial, result);
        std::string expected = initial;
        c.expected(expected);
        EXPECT_EQ(result, expected) << c.name;
    }
}

TEST(String8, CountedTextKeepsZeroBytesAndEmptyingKeepsTheBuffer)
{
    String8 s;
    s.setText("ab\0cd", 5);
    EXPECT_EQ(s.getLen(), 5u);
    EXPECT_EQ(text(s), std::string("ab\0cd", 5));
    // Makes the buffer larger than "refill" needs, so a change of capacity in the loop can only
    // come from an unwanted reallocation.
    s.setText("some longer text");
    const u32 capacity = s.getCapacity();
    // A null text, a count of zero and clear() must all empty the string in the same way.
    for (int way = 0; way < 3; ++way)
    {
        s.setText("refill");
        if (way == 0)
            s.setText(nullptr);
        else if (way == 1)
            s.setText("abc", 0);
        else
            s.clear();
        EXPECT_EQ(s.getLen(), 0u) << way;
        EXPECT_STREQ(s.cStr(), "") << way;
        EXPECT_EQ(s.getCapacity(), capacity) << way;
    }
}

TEST(String8, DefaultStringReadsAsEmptyText)
{
    String8 s;
    ASSERT_NE(s.cStr(), nullptr);
    EXPECT_STREQ(s.cStr(), "");
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.getCapacity(), 0u);
    EXPECT_TRUE(String8::emptyString.isEmpty());
    s += "";
    // Appending a zero character adds nothing, although a counted text may contain zero bytes.
    s += static_cast<char>(0);
    EXPECT_EQ(s.getLen(), 0u);
    s += 'x';
    EXPECT_EQ(text(s), "x");
}

TEST(String8, CopiesAreIndependentAndConcatenate)
{
    String8 a("left");
    String8 b(a);
    b += "-changed";
    EXPECT_EQ(text(a), "left");
    // The assignment must copy the characters, because b is changed right after it.
    a = b;
    b.setText("x");
    EXPECT_EQ(text(a), "left-changed");
    EXPECT_EQ(text(a + String8("|") + b), "left-changed|x");
    EXPECT_EQ(text(String8() + String8()), "");
}

TEST(String8, LoadInPlaceTextIsNeverWrittenNorFreed)
{
    // An array and not a literal, so a stray write would change the block and be noticed instead
    // of being undefined.
    char block[] = "Loaded Text";
    const std::string original = block;
    struct Edit
    {
        const char* name;
        std::function<void(String8&)> op;
        const char* expected;
    };
    // Most of these edits change the text and so need storage of their own. Truncating could be
    // done by writing a zero into the block, which is exactly what must not happen. Here trimStart
    // has nothing to remove and must still leave the block alone.
    const Edit edits[] = {
        {"toUpper", [](String8& s) { s.toUpper(); }, "LOADED TEXT"},
        {"append", [](String8& s) { s += "!"; }, "Loaded Text!"},
        {"setText", [](String8& s) { s.setText("new"); }, "new"},
        {"truncate", [](String8& s) { s.truncate(6); }, "Loaded"},
        {"clear", [](String8& s) { s.clear(); }, ""},
        {"trimStart", [](String8& s) { s.trimStart(); }, "Loaded Text"},
    };
    for (const Edit& e : edits)
    {
        // Heap-allocated so it can be destroyed while still pointing at the block.
        auto s = std::make_unique<String8>();
        s->setLoadInPlace(block, static_cast<u32>(original.size()));
        EXPECT_TRUE(s->isLoadInPlace());
        // The pointers are equal because the text is used where it lies, without a copy. The block
        // must therefore outlive the string.
        EXPECT_EQ(s->cStr(), block);
        e.op(*s);
        EXPECT_EQ(text(*s), e.expected) << e.name;
        EXPECT_EQ(std::string(block), original) << e.name;
    }
    String8 untouched;
    untouched.setLoadInPlace(block, static_cast<u32>(original.size()));
    EXPECT_EQ(text(untouched), original);
}

// ---------------------------------------------------------------- archive

TEST(String8Archive, RoundTripWritesLengthThenBytes)
{
    const std::string texts[] = {"", "abc", std::string(300, 'z'), std::string("a\0b", 3)};
    for (const std::string& t : texts)
    {
        String8 written(t.data(), static_cast<u32>(t.size()));
        ArchiveMemory out(false);
        written.serialize(out);
        // Four length bytes and the characters, with no terminator stored.
        ASSERT_EQ(out.getSize(), 4 + t.size());
        const u8* bytes = out.getData();
        // The length is stored with its highest byte first, whatever the machine: 300 is written
        // as 0, 0, 1, 44.
        const u32 length = (u32(bytes[0]) << 24) | (u32(bytes[1]) << 16) | (u32(bytes[2]) << 8) | bytes[3];
        EXPECT_EQ(length, t.size());

        ArchiveMemory in(out.getData(), out.getSize());
        // Starts with other text, so reading has to replace it, even when the stored text is
        // empty.
        String8 read("previous text");
        read.serialize(in);
        EXPECT_FALSE(in.hasError());
        EXPECT_EQ(text(read), t);
    }
}

// When the stated length cannot be met, the archive reports an error and the string ends up empty,
// keeping neither its old text nor the three bytes that were there.
TEST(String8Archive, LengthBeyondTheDataFailsCleanly)
{
    // Claims 200 bytes, holds 3.
    const u8 bytes[] = {0, 0, 0, 200, 'a', 'b', 'c'};
    ArchiveMemory in(bytes, sizeof(bytes));
    String8 read("previous text");
    LogSilencer silence;
    read.serialize(in);
    EXPECT_TRUE(in.hasError());
    EXPECT_EQ(read.getLen(), 0u);
    EXPECT_STREQ(read.cStr(), "");
}

} // namespace
} // namespace QAN
