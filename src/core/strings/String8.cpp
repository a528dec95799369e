/*
 * Keeps a byte text and its length in a reserve slot of fixed size, in a heap buffer, or in a
 * loaded block that the string does not own. New text gets storage from findMemoryForString,
 * appendBytes grows existing text, and editing methods call editable first so that loaded text is
 * copied before it changes. Slots are available between createThreadsData and deleteThreadsData. A
 * slot released by a foreign thread returns to its owner's free stack when the owner calls
 * updateThreadsData. When no slot can be had, the text goes to the heap.
 */
#include "core/strings/String8.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/memory/Memory.h"
#include "core/memory/MemoryId.h"
#include "core/system/OSMutex.h"
#include "core/system/ThreadInfo.h"
#include "core/system/ThreadSettings.h"
#include "core/system/csAutoLock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace QAN
{

// 20 bytes with the console's 32-bit pointers; the host pointer makes it 24.
static_assert(sizeof(String8) == 24, "String8 layout: pointer, capacity, length, slot word, flag");

// Null before createThreadsData and after deleteThreadsData. Constant initialisation lets strings
// with static lifetime read it, whatever order their constructors run in.
constinit std::atomic<String8::StaticThreadData*> String8::m_staticThreadData{nullptr};
constinit const char String8::internalEmptyString[1] = {0};
constinit const String8 String8::emptyString;

namespace
{

// The calling thread's row in the reserves, or -1 when it has none (a thread
// the engine did not register, or an index outside the table).
s32 currentReserveIndex()
{
    const s32 index = ThreadInfo::getThreadEngineIndex();
    return (index >= 0 && index < eThreadId_count) ? index : -1;
}

// The end is included: a pointer exactly `bytes` past the start is still within. The first test
// keeps the subtraction from wrapping.
bool pointerWithin(const void* p, const void* begin, size_t bytes)
{
    const uPtr a = reinterpret_cast<uPtr>(p);
    const uPtr b = reinterpret_cast<uPtr>(begin);
    return a >= b && a - b <= bytes;
}

} // namespace

// ---------------------------------------------------------------- reserves

// One reserve slot; zero-filled so a fresh slot reads as an empty text.
struct String8::Predef_Memory
{
    // The last byte is kept for the terminator, so a slot holds at most SlotSize - 1 characters.
    char data[SlotSize] = {};
};

// One engine thread's reserve. The free stack is touched only by its owner;
// the queue of slots released by other threads is guarded by the mutex.
struct String8::Thread_DataReserve
{
    u32 findFreeIndex();
    void setFreeNextFrame(u32 slot);
    void flushToBeFreed();

    eThreadId m_threadIndex = eThreadId_count;
    // Number of slots in this row; valid slot indexes are below it.
    u32 m_count = 0;
    // Start of this row's slots inside the shared buffer; the row does not own it.
    Predef_Memory* m_data = nullptr;
    // Both grow to twice their capacity, at least 8.
    SafeArray<u32, 8, MemoryId::mId_SafeArray> m_toBeFreed;
    // Indexes of unused slots, taken from the back, so the slot released last is reused first.
    SafeArray<u32, 8, MemoryId::mId_SafeArray> m_FreeIndexesStack;
    OSMutex m_csStringToFree;
};

struct String8::StaticThreadData
{
    // One allocation cut into consecutive runs, one per thread; null when the settings ask for no
    // slots.
    Predef_Memory* DataReserveBuffer = nullptr;
    Thread_DataReserve DataReserve[eThreadId_count];
};

u32 String8::Thread_DataReserve::findFreeIndex()
{
    // The value for an empty stack is not below any m_count, so findFreeSlot rejects it with its
    // range test.
    if (m_FreeIndexesStack.empty())
        return 0xFFFFFFFFu;
    const u32 index = m_FreeIndexesStack.back();
    m_FreeIndexesStack.pop_back();
    return index;
}

void String8::Thread_DataReserve::setFreeNextFrame(u32 slot)
{
    // Called by threads that do not own the row, hence the lock and the separate queue.
    csAutoLock lock(m_csStringToFree);
    m_toBeFreed.push_back(slot);
}

void String8::Thread_DataReserve::flushToBeFreed()
{
    // Must run on the owning thread: the lock covers the queue, while the free stack it pushes to
    // has no lock.
    csAutoLock lock(m_csStringToFree);
    for (u32 i = 0; i < m_toBeFreed.size(); ++i)
        m_FreeIndexesStack.push_back(m_toBeFreed[i]);
    m_toBeFreed.clear();
}

void String8::createThreadsData()
{
    // A second call leaves the existing reserves alone. ThreadSettings must be filled in before
    // the first call, because the row sizes are read here once.
    if (m_staticThreadData.load(std::memory_order_acquire))
        return;

    void* block = Memory::mallocCategory(sizeof(StaticThreadData), MemoryId::mId_String8);
    QAN_CHECK_RETURN_VOID(block, "String8: no memory for the string reserves");
    StaticThreadData* data = ::new (block) StaticThreadData();

    u64 total = 0;
    for (u32 i = 0; i < eThreadId_count; ++i)
        total += ThreadSettings::m_settings[i].m_maxString8;

    if (total)
    {
        void* slots = Memory::mallocCategory(static_cast<size_t>(total) * sizeof(Predef_Memory), MemoryId::mId_String8);
        if (!slots)
        {
            QAN_LOG_ERROR_ONCE("String8: no memory for %llu reserve slots", static_cast<unsigned long long>(total));
            // The structure was built with placement new, so its destructor is run by hand before
            // the memory is freed. Nothing has been published yet, and strings go on using the
            // heap.
            data->~StaticThreadData();
            Memory::free(data);
            return;
        }
        data->DataReserveBuffer = static_cast<Predef_Memory*>(slots);
        for (u64 i = 0; i < total; ++i)
            ::new (static_cast<void*>(data->DataReserveBuffer + i)) Predef_Memory();
    }

    // Running offset of the next row: with 4, 0 and 3 slots the rows start at 0, 4 and 4.
    u32 first = 0;
    for (u32 i = 0; i < eThreadId_count; ++i)
    {
        Thread_DataReserve& reserve = data->DataReserve[i];
        reserve.m_threadIndex = static_cast<eThreadId>(i);
        reserve.m_count = ThreadSettings::m_settings[i].m_maxString8;
        reserve.m_data = data->DataReserveBuffer + first;
        // Room for every slot is reserved up front, so the pushes below do not have to grow the
        // stack.
        reserve.m_FreeIndexesStack.reserve(reserve.m_count);
        // Pushed in ascending order: the first slot a thread takes is its last.
        for (u32 slot = 0; slot < reserve.m_count; ++slot)
            reserve.m_FreeIndexesStack.push_back(slot);
        first += reserve.m_count;
    }

    // Published last with release order, so a thread that loads the pointer with acquire order
    // sees finished rows.
    m_staticThreadData.store(data, std::memory_order_release);
}

void String8::updateThreadsData()
{
    StaticThreadData* data = m_staticThreadData.load(std::memory_order_acquire);
    const s32 index = currentReserveIndex();
    // Each thread collects only its own row, which is what allows the free stack to work without a
    // lock. A thread without a row does nothing.
    if (data && index >= 0)
        data->DataReserve[index].flushToBeFreed();
}

void String8::deleteThreadsData()
{
    // The pointer is taken away before the memory goes, so later calls find no reserves. Strings
    // that still refer to a slot learn this through slotIsLive.
    StaticThreadData* data = m_staticThreadData.exchange(nullptr, std::memory_order_acq_rel);
    if (!data)
        return;
    Memory::free(data->DataReserveBuffer);
    data->DataReserveBuffer = nullptr;
    data->~StaticThreadData();
    Memory::free(data);
}

// ---------------------------------------------------------------- storage

bool String8::isOnStack() const
{
    // The frame of the setter stands for "the calling thread's stack here": a
    // string in a heap object or a static is never this close to it.
    const uPtr frame = reinterpret_cast<uPtr>(__builtin_frame_address(0));
    const uPtr self = reinterpret_cast<uPtr>(this);
    // Measured in whichever direction is positive, as the string may lie on either side of this
    // frame.
    const uPtr distance = self > frame ? self - frame : frame - self;
    return distance < StackWindow;
}

// Tries to give the string an empty slot from the calling thread's reserve. It needs a string near
// the current stack frame, existing reserves, a registered thread and a free slot; if one is
// lacking it returns false and changes nothing. The caller must have no storage left, since the
// pointer is overwritten.
bool String8::findFreeSlot()
{
    if (!isOnStack())
        return false;
    StaticThreadData* data = m_staticThreadData.load(std::memory_order_acquire);
    if (!data)
        return false;
    const s32 index = currentReserveIndex();
    if (index < 0)
        return false;
    Thread_DataReserve& reserve = data->DataReserve[index];
    const u32 slot = reserve.findFreeIndex();
    if (slot >= reserve.m_count)
        return false;
    m_szContent_ = reserve.m_data[slot].data;
    // The capacity leaves out the terminator, as it does for heap buffers.
    m_capacity = SlotSize - 1;
    m_szContent_[0] = 0;
    m_length = 0;
    // The owner is stored with the slot, because the string may be released on another thread.
    setReserve(slot, static_cast<u32>(index));
    return true;
}

// Points the string at a new empty heap buffer for n characters and a terminator. The old storage
// is neither freed nor copied: the caller must save its pointer, length and slot beforehand and
// release it afterwards. On failure the string is unchanged.
bool String8::allocConventionalMemory(u32 n)
{
    char* buffer = static_cast<char*>(Memory::mallocCategory(static_cast<size_t>(n) + 1, MemoryId::mId_Unknown));
    if (!buffer)
    {
        QAN_LOG_ERROR_ONCE("String8: cannot allocate a text of %u characters", n);
        return false;
    }
    buffer[0] = 0;
    m_szContent_ = buffer;
    m_capacity = n;
    m_length = 0;
    // Only the slot part is cleared. The low byte stays because callers still pass the old slot to
    // tagSlotAsFree, which asks getReserveThread for the owner.
    m_reserve = (NoSlot << 8) | (m_reserve & 0xFFu);
    return true;
}

// Tells whether the string's slot still belongs to the current reserves. If it does not, the
// string is reset to having no storage, so callers must read m_szContent_ again afterwards. False
// is also the answer for a string without a slot.
bool String8::slotIsLive()
{
    const u32 slot = findSlotIndex8();
    if (slot == NoSlot)
        return false;
    StaticThreadData* data = m_staticThreadData.load(std::memory_order_acquire);
    const u32 thread = getReserveThread();
    if (data && thread < static_cast<u32>(eThreadId_count))
    {
        const Thread_DataReserve& reserve = data->DataReserve[thread];
        // The address must match as well as the index, since reserves created anew may lie
        // elsewhere.
        if (slot < reserve.m_count && m_szContent_ == reserve.m_data[slot].data)
            return true;
    }
    // The reserves this slot came from are gone: never touch that memory again.
    m_szContent_ = nullptr;
    m_capacity = 0;
    m_length = 0;
    m_reserve = NoSlot << 8;
    return false;
}

// Returns a slot to its owner, and needs the owner still recorded in m_reserve. The string's own
// pointer and length are left to the caller.
void String8::tagSlotAsFree(u32 slot, int clearFirstByte)
{
    StaticThreadData* data = m_staticThreadData.load(std::memory_order_acquire);
    const u32 owner = getReserveThread();
    if (!data || owner >= static_cast<u32>(eThreadId_count))
        return;
    Thread_DataReserve& reserve = data->DataReserve[owner];
    if (slot >= reserve.m_count)
        return;
    if (clearFirstByte)
        reserve.m_data[slot].data[0] = 0;
    // Only the owner touches its free stack; anyone else queues the slot
    // until the owner's next frame start.
    if (currentReserveIndex() == static_cast<s32>(owner))
        reserve.m_FreeIndexesStack.push_back(slot);
    else
        reserve.setFreeNextFrame(slot);
}

// Releases the string's storage; `text` must be its own m_szContent_. The heap branch leaves the
// members as they were, so the caller must overwrite them or be the destructor.
void String8::freeMemoryFromString(char* text)
{
    if (!text)
        return;
    if (findSlotIndex8() == NoSlot)
    {
        Memory::free(text);
        return;
    }
    if (!slotIsLive())
        return;
    // Read before m_reserve is rewritten below, which drops the slot number.
    const u32 slot = findSlotIndex8();
    m_capacity = 0;
    m_szContent_ = nullptr;
    m_length = 0;
    tagSlotAsFree(slot, 0);
    m_reserve = (NoSlot << 8) | (m_reserve & 0xFFu);
}

// Copies the old text into storage just taken, cutting it to the new capacity. The old storage
// must still be allocated at this point.
void String8::keepOldText(const char* oldText, u32 oldLength)
{
    const u32 kept = oldLength < m_capacity ? oldLength : m_capacity;
    memcpy(m_szContent_, oldText, kept);
    m_szContent_[kept] = 0;
    m_length = kept;
}

// Makes room for n characters plus terminator. With `discard` the old text is dropped, otherwise
// it is kept. Text loaded in place must be detached first, because this code would treat the
// block's memory as a heap buffer. On failure the old storage and text remain.
bool String8::findMemoryForString(u32 n, bool discard)
{
    if (findSlotIndex8() != NoSlot && slotIsLive())
    {
        // A slot serves up to SlotSize - 1 characters; the strict comparison leaves the terminator
        // its byte.
        if (n < SlotSize)
        {
            if (discard)
                clear();
            return true;
        }
        const u32 oldSlot = findSlotIndex8();
        char* oldText = m_szContent_;
        const u32 oldLength = m_length;
        if (!allocConventionalMemory(n))
            return false;
        if (!discard)
            keepOldText(oldText, oldLength);
        // Released only after the copy: once on the free stack, the slot can be handed to another
        // string.
        tagSlotAsFree(oldSlot, discard ? 1 : 0);
        return true;
    }

    // Slots are tried only for a string with no storage at all, including one whose slot was just
    // found dead.
    if (!m_szContent_ && n < SlotSize && findFreeSlot())
        return true;

    if (m_capacity < n || !m_szContent_)
    {
        // No live slot is left here, so non-null storage is a heap buffer and may be freed below.
        char* oldText = m_szContent_;
        const u32 oldLength = m_length;
        if (!allocConventionalMemory(n))
            return false;
        if (oldText)
        {
            if (!discard)
                keepOldText(oldText, oldLength);
            Memory::free(oldText);
        }
    }
    // A heap buffer that is large enough stays, also for short texts: a string
    // never moves from the heap back into a slot.
    if (discard)
        clear();
    return true;
}

// Lets go of the loaded block without freeing it and, if asked, copies the text into storage of
// its own.
void String8::detachLoadInPlace(bool keepText)
{
    const char* text = m_szContent_;
    const u32 length = m_length;
    // Nulled before setText runs, so the old text is not taken for an alias and new storage is
    // found.
    m_szContent_ = nullptr;
    m_capacity = 0;
    m_length = 0;
    m_loadInPlace = 0;
    m_reserve = NoSlot << 8;
    // The loaded block outlives this call, so its text can still be read.
    if (keepText && text && length)
        setText(text, length);
}

bool String8::aliases(const char* s) const
{
    // Compares addresses only and reads no text. The terminator's position counts as inside.
    return m_szContent_ && pointerWithin(s, m_szContent_, m_capacity);
}

// ---------------------------------------------------------------- construction

String8::String8(const char* s)
{
    setText(s);
}

String8::String8(const char* s, u32 n)
{
    setText(s, n);
}

String8::String8(const String8& other)
{
    setText(other);
}

String8::~String8()
{
    // Loaded text belongs to the block, so there is nothing to release.
    if (!m_loadInPlace)
        freeMemoryFromString(m_szContent_);
}

String8& String8::operator=(const String8& other)
{
    if (this != &other)
        setText(other);
    return *this;
}

String8& String8::operator=(const char* s)
{
    setText(s);
    return *this;
}

u32 String8::getSafeSZLength(const char* s)
{
    // A null pointer counts as an empty text.
    return s ? static_cast<u32>(strlen(s)) : 0;
}

// ---------------------------------------------------------------- setting text

void String8::setText(const char* s)
{
    setText(s, getSafeSZLength(s));
}

void String8::setText(const char* s, u32 n)
{
    // Detaching without the text is enough: the content is replaced, and a source inside the
    // loaded block stays readable.
    if (m_loadInPlace)
        detachLoadInPlace(false);
    if (!s || n == 0)
    {
        // Null or empty input keeps the storage, so its capacity can be reused by the next text.
        clear();
        return;
    }
    if (aliases(s) && (findSlotIndex8() == NoSlot || slotIsLive()))
    {
        // The source lies in our own text: clearing first would destroy it.
        const u32 offset = static_cast<u32>(s - m_szContent_);
        // Counted from the offset: with capacity 10 and a source at 4, up to 6 characters are
        // moved in place. memmove is needed as the ranges may overlap.
        if (n <= m_capacity - offset)
        {
            memmove(m_szContent_, s, n);
            m_szContent_[n] = 0;
            m_length = n;
            return;
        }
        // The source runs past our storage: go through a copy.
        char* copy = static_cast<char*>(Memory::mallocCategory(n, MemoryId::mId_Temporary));
        QAN_CHECK_RETURN_VOID(copy, "String8: no memory to copy a text of %u characters", n);
        memcpy(copy, s, n);
        // The copy lies outside our storage, so this inner call takes the ordinary path and does
        // not recurse further.
        setText(copy, n);
        Memory::free(copy);
        return;
    }
    if (!findMemoryForString(n, true))
    {
        // Without memory the string ends up empty rather than keeping its former text.
        clear();
        return;
    }
    memcpy(m_szContent_, s, n);
    m_szContent_[n] = 0;
    m_length = n;
}

void String8::setText(const String8& other)
{
    if (this == &other)
        return;
    if (m_loadInPlace)
        detachLoadInPlace(false);
    // The stored length is used, so zero bytes inside the other text are copied too.
    const u32 n = other.m_length;
    if (n == 0 || !other.m_szContent_)
    {
        clear();
        return;
    }
    if (!findMemoryForString(n, true))
    {
        clear();
        return;
    }
    memcpy(m_szContent_, other.m_szContent_, n);
    m_szContent_[n] = 0;
    m_length = n;
}

void String8::clear()
{
    if (m_loadInPlace)
        detachLoadInPlace(false);
    if (findSlotIndex8() != NoSlot)
        slotIsLive();
    if (m_szContent_)
        m_szContent_[0] = 0;
    m_length = 0;
}

void String8::copyToContent(const char* s, u32 n)
{
    setText(s, n);
}

void String8::updateLength()
{
    // Recomputes the length after bytes were written straight into the storage. The search stops
    // at the capacity, whose extra byte then takes the terminator; loaded text is only measured,
    // not written.
    m_length = m_szContent_ ? static_cast<u32>(strnlen(m_szContent_, m_capacity)) : 0;
    if (m_szContent_ && !m_loadInPlace)
        m_szContent_[m_length] = 0;
}

// Makes the string refer to n characters at p without owning them. Storage of its own is released
// first. allocString8 calls this before the bytes are copied in, so length and capacity come from
// n and not from the content.
void String8::setLoadInPlace(char* p, u32 n)
{
    if (!m_loadInPlace && m_szContent_)
        freeMemoryFromString(m_szContent_);
    m_szContent_ = p;
    m_capacity = n;
    m_length = n;
    m_reserve = NoSlot << 8;
    m_loadInPlace = 1;
}

// ---------------------------------------------------------------- appending

void String8::appendBytes(const char* s, u32 n)
{
    if (m_loadInPlace)
        detachLoadInPlace(true);
    // Must come before the null test below, because slotIsLive can clear m_szContent_.
    const bool inSlot = findSlotIndex8() != NoSlot && slotIsLive();
    if (!m_szContent_)
    {
        setText(s, n);
        return;
    }
    if (!s || n == 0)
        return;

    const u32 oldLength = m_length;
    const u64 newLength = static_cast<u64>(oldLength) + n;
    // On a refused length the text stays as it was. The bound also leaves room for the terminator.
    QAN_CHECK_RETURN_VOID(newLength < 0xFFFFFFFFu, "String8: appended text too long");
    const u32 total = static_cast<u32>(newLength);
    char* oldText = m_szContent_;
    const u32 oldSlot = findSlotIndex8();

    // A slot is full when the total reaches SlotSize; a heap buffer whose capacity equals the
    // total still fits.
    if (inSlot ? total >= SlotSize : m_capacity < total)
    {
        // A new heap buffer of exactly the new length; no slot is tried. The
        // old storage is released only after the copies below, so a source
        // inside our own text stays readable.
        if (!allocConventionalMemory(total))
            return;
        memcpy(m_szContent_, oldText, oldLength);
    }
    // Source and target may overlap when a string is appended to itself. The terminator is written
    // afterwards because the source may include the old one.
    memmove(m_szContent_ + oldLength, s, n);
    m_szContent_[total] = 0;
    m_length = total;

    if (m_szContent_ != oldText)
    {
        // Heap buffers and slots have different owners, so the kind of storage noted before the
        // move decides how it is released.
        if (inSlot)
            tagSlotAsFree(oldSlot, 0);
        else
            Memory::free(oldText);
    }
}

String8& String8::operator+=(const char* s)
{
    appendBytes(s, getSafeSZLength(s));
    return *this;
}

String8& String8::operator+=(const String8& other)
{
    // Both arguments are read before the call, so appending a string to itself adds its old length
    // once: "ab" becomes "abab".
    appendBytes(other.m_szContent_, other.m_szContent_ ? other.m_length : 0);
    return *this;
}

String8& String8::operator+=(char c)
{
    // A zero character leaves a string without storage empty. Otherwise it is appended and
    // counted: "ab" then has length 3.
    if (!m_szContent_ && c == 0)
    {
        clear();
        return *this;
    }
    appendBytes(&c, 1);
    return *this;
}

String8 String8::operator+(const String8& other) const
{
    String8 result("");
    result += *this;
    result += other;
    return result;
}

// ---------------------------------------------------------------- in-place edits

bool String8::editable()
{
    // Every method that writes into the text calls this first and must fetch m_szContent_ only
    // afterwards, as the text may have moved. False means there is no storage to edit.
    if (m_loadInPlace)
        detachLoadInPlace(true);
    if (findSlotIndex8() != NoSlot)
        slotIsLive();
    return m_szContent_ != nullptr;
}

namespace
{

bool isWhitespace(char c)
{
    const u8 b = static_cast<u8>(c);
    // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. The unsigned
    // byte keeps codes above 127 from turning negative.
    return b == ' ' || (b >= 9 && b <= 13);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char asciiLower(char c)
{
    // Only A to Z change, independent of the locale: 'A' is 65 and becomes 97.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

} // namespace

// ---------------------------------------------------------------- comparison

bool String8::operator==(const String8& other) const
{
    if (isEmpty())
        return other.isEmpty();
    // Comparing lengths first and then raw bytes makes zero bytes inside the text count, unlike in
    // the comparison with a C string.
    return m_length == other.m_length && other.m_szContent_ && memcmp(m_szContent_, other.m_szContent_, m_length) == 0;
}

bool String8::operator==(const char* s) const
{
    // A null pointer equals nothing, not even an empty text.
    if (!s)
        return false;
    if (!m_szContent_ || m_length == 0)
        return s[0] == 0;
    // Stops at the first zero byte, so a text of 'a', 0, 'b' equals "a".
    return strcmp(m_szContent_, s) == 0;
}

bool String8::equals(const String8& other, bool caseInsensitive) const
{
    // A string without storage equals nothing here, not even another empty one; operator== treats
    // empty texts as equal.
    if (!m_szContent_ || m_length != other.m_length)
        return false;
    if (!caseInsensitive)
        return *this == other;
    const char* a = m_szContent_;
    const char* b = other.cStr();
    for (u32 i = 0; i < m_length; ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

bool String8::operator<(const String8& other) const
{
    // Bytes compare as signed 8-bit values whatever the host's char is. The
    // end of a text counts as 0 but sorts just before a real 0 byte, which
    // keeps the order strict for texts with embedded zeros.
    const char* a = cStr();
    const char* b = other.cStr();
    const u32 la = m_length;
    const u32 lb = other.m_length;
    const u32 common = la < lb ? la : lb;
    for (u32 i = 0; i < common; ++i)
    {
        // Byte 0xC3 is -61 here and sorts before 'A', which is 65.
        const s8 x = static_cast<s8>(a[i]);
        const s8 y = static_cast<s8>(b[i]);
        if (x != y)
            return x < y;
    }
    if (la == lb)
        return false;
    // This text is a prefix of the other, so the other's next byte decides: "ab" sorts before
    // "abc", but after "ab" followed by 0xC3.
    if (la < lb)
        return static_cast<s8>(b[la]) >= 0;
    // The mirrored case, which keeps the two directions consistent: the longer text is smaller
    // only if its next byte is negative.
    return static_cast<s8>(a[lb]) < 0;
}

// ---------------------------------------------------------------- search

s32 String8::indexOf(char c, u32 start) const
{
    // The terminator cannot be searched for; a start at or past the end finds nothing.
    if (!m_szContent_ || start >= m_length || c == 0)
        return -1;
    const void* hit = memchr(m_szContent_ + start, c, m_length - start);
    return hit ? static_cast<s32>(static_cast<const char*>(hit) - m_szContent_) : -1;
}

s32 String8::find(char c, int start) const
{
    // A negative start becomes a huge unsigned number, which indexOf rejects: -1 turns into
    // 4294967295.
    return indexOf(c, static_cast<u32>(start));
}

s32 String8::rfind(char c, int start) const
{
    if (!m_szContent_ || m_length == 0 || start < -1)
        return -1;
    // -1 or a start past the end means the last character. In "abca", searching 'a' gives 3 from
    // -1 and 0 from 2.
    u32 from = (start == -1 || static_cast<u32>(start) >= m_length) ? m_length - 1 : static_cast<u32>(start);
    // A signed 64-bit counter can go below zero and end the loop, which an unsigned one could not.
    for (s64 i = from; i >= 0; --i)
        if (m_szContent_[i] == c)
            return static_cast<s32>(i);
    return -1;
}

s32 String8::find(const char* s, int start) const
{
    int index = -1;
    // The result counts from `start`, as in strstr: "bc" in "abcabc" from 2 gives 2, though the
    // match lies at 4.
    strstr(s, 0, &index, start);
    return index;
}

// Finds s and returns a pointer into this text. Forward, the index counts from `start`, and the
// search ends at the first zero byte. In reverse, `start` is ignored, the last occurrence is found
// and the index counts from the beginning of the text.
const char* String8::strstr(const char* s, int reverse, int* index, int start) const
{
    if (index)
        *index = -1;
    if (!s || !m_szContent_)
        return nullptr;
    const size_t ls = strlen(s);
    if (ls > m_length)
        return nullptr;
    if (!reverse)
    {
        // A start outside the text finds nothing rather than reading past it.
        if (start < 0 || static_cast<u32>(start) > m_length)
            return nullptr;
        for (u32 p = static_cast<u32>(start); m_szContent_[p] != 0 && p + ls <= m_length; ++p)
        {
            if (memcmp(m_szContent_ + p, s, ls) == 0)
            {
                if (index)
                    *index = static_cast<int>(p - static_cast<u32>(start));
                return m_szContent_ + p;
            }
        }
        return nullptr;
    }
    // The length test above keeps this first position from being negative.
    for (s64 p = static_cast<s64>(m_length - ls); p >= 0; --p)
    {
        if (memcmp(m_szContent_ + p, s, ls) == 0)
        {
            if (index)
                *index = static_cast<int>(p);
            return m_szContent_ + p;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- pieces

String8 String8::substr(u32 start, u32 count) const
{
    String8 result;
    if (start < m_length)
    {
        const u32 left = m_length - start;
        // The count is cut to what is left: substr(3, 10) of "hello" gives "lo".
        result.setText(m_szContent_ + start, count < left ? count : left);
    }
    return result;
}

// Cuts at each separator. "a,,b," gives "a", an empty piece and "b"; nothing is added for the end
// after a trailing separator.
void String8::split(vector<String8>& out, char separator) const
{
    out.clear();
    if (!m_szContent_)
        return;
    String8 piece;
    u32 pieceStart = 0;
    for (u32 i = 0; i < m_length; ++i)
    {
        if (m_szContent_[i] != separator)
            continue;
        piece.setText(m_szContent_ + pieceStart, i - pieceStart);
        out.push_back(piece);
        pieceStart = i + 1;
    }
    if (pieceStart < m_length)
    {
        piece.setText(m_szContent_ + pieceStart, m_length - pieceStart);
        out.push_back(piece);
    }
}

u32 String8::charCopyToBuffer(char* buffer, u32 size) const
{
    if (!buffer || size == 0)
        return 0;
    // One byte is kept for the terminator: "hello" into 4 bytes gives "hel" and returns 3.
    const u32 n = m_length < size - 1 ? m_length : size - 1;
    if (n)
        memcpy(buffer, m_szContent_, n);
    buffer[n] = 0;
    return n;
}

// ---------------------------------------------------------------- editing in place

void String8::truncate(u32 n)
{
    // Only ever shortens. The length is tested first, so a call that changes nothing does not make
    // a loaded text copy itself.
    if (n >= m_length || !editable())
        return;
    m_szContent_[n] = 0;
    m_length = n;
}

String8& String8::trimStart()
{
    if (!editable())
        return *this;
    u32 skip = 0;
    while (skip < m_length && isWhitespace(m_szContent_[skip]))
        ++skip;
    if (skip)
    {
        // The extra byte moves the terminator along: for "  ab" three bytes move down by two.
        memmove(m_szContent_, m_szContent_ + skip, m_length - skip + 1);
        m_length -= skip;
    }
    return *this;
}

String8& String8::trimEnd()
{
    // An empty text returns before editable would detach it.
    if (m_length == 0 || !editable())
        return *this;
    u32 end = m_length;
    while (end > 0 && isWhitespace(m_szContent_[end - 1]))
        --end;
    truncate(end);
    return *this;
}

String8& String8::trim()
{
    trimStart();
    return trimEnd();
}

String8& String8::toLower()
{
    if (!editable())
        return *this;
    // Stops at the first zero byte. Bytes of 128 and above are untouched, so UTF-8 sequences stay
    // intact.
    for (char* p = m_szContent_; *p; ++p)
        *p = asciiLower(*p);
    return *this;
}

String8& String8::toUpper()
{
    if (!editable())
        return *this;
    for (char* p = m_szContent_; *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - ('a' - 'A'));
    return *this;
}

String8& String8::replace(char from, char to)
{
    if (!editable())
        return *this;
    // One byte replaces one byte, so the length is not touched.
    for (char* p = m_szContent_; *p; ++p)
        if (*p == from)
            *p = to;
    return *this;
}

String8& String8::replace(const char* from, const char* to)
{
    // An empty key would match at the same place forever.
    if (!from || !from[0] || !editable())
        return *this;
    const u32 fromLength = getSafeSZLength(from);
    // A null `to` has length 0 and simply removes the key.
    const u32 toLength = getSafeSZLength(to);

    // First pass: occurrences, left to right, each search restarting after the
    // replaced text so that a replacement containing the key is not replaced.
    u64 count = 0;
    for (u32 src = 0; src < m_length;)
    {
        int offset = -1;
        if (!strstr(from, 0, &offset, static_cast<int>(src)))
            break;
        ++count;
        // The offset counts from src, so adding it and the key length lands just behind the match.
        src += static_cast<u32>(offset) + fromLength;
    }
    if (!count)
        return *this;

    // Signed, as a shorter replacement gives a negative difference. Replacing "X" by "YZ" in
    // "aXbX" gives 4 + 2 * (2 - 1) = 6 for "aYZbYZ".
    const s64 resultLength = static_cast<s64>(m_length) + static_cast<s64>(count) * (static_cast<s64>(toLength) - fromLength);
    QAN_CHECK_RETURN(resultLength < 0xFFFFFFFFll, *this, "String8: replacement result too long");
    char* buffer = static_cast<char*>(Memory::mallocCategory(static_cast<size_t>(resultLength) + 1, MemoryId::mId_Unknown));
    QAN_CHECK_RETURN(buffer, *this, "String8: no memory for a replacement of %lld bytes", static_cast<long long>(resultLength));

    // Second pass: copy. `from` and `to` may point into this text, which stays
    // untouched until the result is complete.
    u32 src = 0;
    u32 dst = 0;
    for (u64 k = 0; k < count; ++k)
    {
        int offset = -1;
        // Repeats the searches of the first pass from the same positions, so it finds the same
        // matches and fills exactly the size computed.
        strstr(from, 0, &offset, static_cast<int>(src));
        memcpy(buffer + dst, m_szContent_ + src, static_cast<u32>(offset));
        dst += static_cast<u32>(offset);
        if (toLength)
            memcpy(buffer + dst, to, toLength);
        dst += toLength;
        src += static_cast<u32>(offset) + fromLength;
    }
    // The rest behind the last match, which may be empty.
    memcpy(buffer + dst, m_szContent_ + src, m_length - src);
    dst += m_length - src;
    buffer[dst] = 0;

    // Copies the result into the string's own storage, so the buffer is freed here in any case.
    setText(buffer, dst);
    Memory::free(buffer);
    return *this;
}

// ---------------------------------------------------------------- formatting

void String8::setTextFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    setTextFormatVarg(format, args);
    va_end(args);
}

void String8::setTextFormatVarg(const char* format, va_list args)
{
    if (!format)
    {
        clear();
        return;
    }
    // Formatting goes to a local buffer first, so arguments may point into this string's own text.
    // Longer output is cut to FormatBufferSize - 1 characters.
    char buffer[FormatBufferSize];
    if (vsnprintf(buffer, sizeof(buffer), format, args) < 0)
        buffer[0] = 0;
    setText(buffer);
}

void String8::i32toa(s32 v)
{
    setTextFormat("%d", v);
}

void String8::ui32toa(u32 v)
{
    setTextFormat("%u", v);
}

void String8::f32toa(f32 v)
{
    // Six digits follow the point: 1.5 becomes "1.500000".
    setTextFormat("%f", static_cast<f64>(v));
}

void String8::i64toa(s64 v)
{
    setTextFormat("%lld", static_cast<long long>(v));
}

void String8::ui64toa(u64 v)
{
    setTextFormat("%llu", static_cast<unsigned long long>(v));
}

// ---------------------------------------------------------------- conversion

s64 String8::atoi64() const
{
    if (!m_szContent_ || m_length == 0)
        return 0;
    u32 i = 0;
    // Only a leading minus is understood. Spaces or a plus sign in front stop the parse at once
    // and give 0.
    const bool negative = m_szContent_[0] == '-';
    if (negative)
        i = 1;
    // Unsigned accumulation: overflow wraps modulo 2^64 instead of being undefined.
    u64 value = 0;
    // Ends at the first character that is not a digit, so "-12x" gives -12.
    for (; i < m_length && isDigit(m_szContent_[i]); ++i)
        value = value * 10 + static_cast<u64>(m_szContent_[i] - '0');
    return static_cast<s64>(negative ? 0 - value : value);
}

s32 String8::atoi32() const
{
    // Keeps the low 32 bits: "4294967295" gives -1.
    return static_cast<s32>(static_cast<u32>(static_cast<u64>(atoi64())));
}

u64 String8::atoui64() const
{
    u64 value = 0;
    // No sign is accepted, so "-5" gives 0.
    for (u32 i = 0; m_szContent_ && i < m_length && isDigit(m_szContent_[i]); ++i)
        value = value * 10 + static_cast<u64>(m_szContent_[i] - '0');
    return value;
}

u32 String8::atoui32() const
{
    // Larger values lose their upper bits: "4294967297" gives 1.
    return static_cast<u32>(atoui64());
}

f32 String8::atof32() const
{
    // Parsed in double precision and then rounded. strtod skips leading whitespace, accepts
    // exponents and gives 0 if it finds no number.
    return static_cast<f32>(strtod(cStr(), nullptr));
}

f64 String8::atof64() const
{
    return strtod(cStr(), nullptr);
}

bool String8::isHexaString() const
{
    // An empty text passes, while a "0x" prefix fails at the 'x'.
    for (u32 i = 0; i < m_length; ++i)
    {
        const char c = m_szContent_[i];
        if (!isDigit(c) && !(c >= 'a' && c <= 'f') && !(c >= 'A' && c <= 'F'))
            return false;
    }
    return true;
}

bool String8::isAscii(const char* s)
{
    // A null or empty text counts as ASCII.
    for (; s && *s; ++s)
        if (static_cast<u8>(*s) >= 0x80)
            return false;
    return true;
}

// ---------------------------------------------------------------- archive

void String8::serialize(ArchiveMemory& archive)
{
    if (!archive.isReading())
    {
        u32 length = m_szContent_ ? m_length : 0;
        // The length goes first and the terminator is not written, so an empty text consists of
        // its length alone.
        archive.serializeCount(length, 1);
        if (length)
            archive.serializeBuffer(m_szContent_, length);
        return;
    }
    // The length is checked against the bytes left before any storage is taken.
    u32 length = 0;
    // A failed count and a stored length of 0 both end as an empty text.
    if (!archive.serializeCount(length, 1) || length == 0)
    {
        clear();
        return;
    }
    if (m_loadInPlace)
        detachLoadInPlace(false);
    // The old text may be discarded, as the bytes read next replace it.
    if (!findMemoryForString(length, true))
    {
        clear();
        return;
    }
    archive.serializeBuffer(m_szContent_, length);
    // The stream carries no terminator, so it is added here.
    m_szContent_[length] = 0;
    m_length = length;
}

} // namespace QAN
