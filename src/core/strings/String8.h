#pragma once

#include "core/Types.h"

#include <atomic>
#include <cstdarg>

namespace QAN
{

class ArchiveMemory;
template <typename T>
class vector;

// The engine's 8-bit, NUL-terminated, length-counted string, used by value
// everywhere. Most strings are short-lived locals, so the string carries its
// own storage policy: a text of up to 127 characters held by an object on the
// calling engine thread's stack takes a 128-byte slot of that thread's
// reserve (a pop from a free stack instead of a heap allocation); everything
// else gets a heap buffer of exactly the size asked. Text is bytes: case and
// comparison know only ASCII letters.
//
// The object is not thread-safe; only the slot hand-back between threads is.
class String8
{
public:
    // Slot index held while the text is not in a reserve slot.
    static constexpr u32 NoSlot = 0xFFFFFFu;
    // Bytes of one reserve slot; texts of at most SlotSize - 1 characters fit.
    static constexpr u32 SlotSize = 128;
    // A string object further than this from the stack frame that sets its
    // text never takes a slot (members of heap objects, statics, old frames).
    static constexpr u32 StackWindow = 4096;
    // Work buffer of the formatting setters: longer results are cut.
    static constexpr u32 FormatBufferSize = 384;
    // Fewest bytes a string takes in an archive (its u32 length).
    static constexpr u32 ArchiveMinBytes = 4;

    struct Predef_Memory;
    struct Thread_DataReserve;
    struct StaticThreadData;

    constexpr String8() = default;
    String8(const char* s);
    String8(const char* s, u32 n);
    String8(const String8& other);
    ~String8();
    String8& operator=(const String8& other);
    String8& operator=(const char* s);

    // ---- setting text
    // Null or empty gives clear(). The source may lie inside this string's text.
    void setText(const char* s);
    // Exactly n bytes, zero bytes included; n = 0 or null gives clear().
    void setText(const char* s, u32 n);
    void setText(const String8& other);
    // Length 0; the buffer (slot or heap) stays with the string.
    void clear();
    // n bytes into the string's own storage (found first when too small).
    void copyToContent(const char* s, u32 n);
    // Length = C length of the buffer (after a caller wrote into it).
    void updateLength();
    // Points the string at text inside a loaded block that it never frees.
    // Editing such a string first gives it storage of its own.
    void setLoadInPlace(char* p, u32 n);

    // ---- appending
    String8& operator+=(const char* s);
    String8& operator+=(const String8& other);
    String8& operator+=(char c);
    String8 operator+(const String8& other) const;

    // ---- access
    const char* cStr() const { return m_szContent_ ? m_szContent_ : internalEmptyString; }
    // Unchecked, as for a C array.
    char operator[](u32 i) const { return cStr()[i]; }
    bool isEmpty() const { return !m_szContent_ || m_szContent_[0] == 0; }
    u32 getLen() const { return m_length; }
    u32 getCapacity() const { return m_capacity; }
    bool isLoadInPlace() const { return m_loadInPlace != 0; }
    // Slot of the text in its owner's reserve, NoSlot on the heap or without buffer.
    u32 findSlotIndex8() const { return m_reserve >> 8; }
    // Engine thread whose reserve owns the slot (meaningful only with a slot).
    u32 getReserveThread() const { return m_reserve & 0xFFu; }
    static u32 getSafeSZLength(const char* s);

    // ---- comparison (bytes; ASCII-only case folding)
    bool operator==(const String8& other) const;
    bool operator!=(const String8& other) const { return !(*this == other); }
    // Null gives false; a string without text equals exactly "".
    bool operator==(const char* s) const;
    bool operator!=(const char* s) const { return !(*this == s); }
    // False at once when this string has no buffer, then lengths and bytes.
    bool equals(const String8& other, bool caseInsensitive) const;
    // Bytes taken as signed 8-bit values, the end of a text as 0: a byte of
    // 0x80 or more sorts before ASCII and before the end of a shorter text.
    bool operator<(const String8& other) const;

    // ---- search (byte indices; -1 when absent)
    s32 find(char c, int start = 0) const;
    s32 indexOf(char c, u32 start = 0) const;
    // start -1: from the last byte backwards.
    s32 rfind(char c, int start = -1) const;
    // Offset of the match counted from `start`, not from the beginning.
    s32 find(const char* s, int start = 0) const;
    // Pointer into the text at the match, or null. `index` (when given) gets
    // -1, or the match's offset from `start` (forward) or its absolute index
    // (reverse; `start` is ignored and the last occurrence wins).
    const char* strstr(const char* s, int reverse = 0, int* index = nullptr, int start = 0) const;

    // ---- pieces
    String8 substr(u32 start, u32 count) const;
    // Empties `out`, then the pieces between separators in order; empty pieces
    // are kept except after a trailing separator.
    void split(vector<String8>& out, char separator) const;
    // At most size - 1 bytes and a terminator; answers the bytes copied.
    u32 charCopyToBuffer(char* buffer, u32 size) const;

    // ---- editing in place
    void truncate(u32 n);
    String8& trimStart();
    String8& trimEnd();
    String8& trim();
    String8& toLower();
    String8& toUpper();
    String8& replace(char from, char to);
    // Every occurrence of `from`, left to right, without overlap. An empty or
    // null `from` changes nothing; a null `to` counts as empty.
    String8& replace(const char* from, const char* to);

    // ---- formatting (C rules, at most FormatBufferSize - 1 characters)
    void setTextFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void setTextFormatVarg(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void i32toa(s32 v);
    void ui32toa(u32 v);
    void f32toa(f32 v);
    void i64toa(s64 v);
    void ui64toa(u64 v);

    // ---- conversion (no whitespace skipped, no '+', no error reported)
    s64 atoi64() const;
    s32 atoi32() const;
    u64 atoui64() const;
    u32 atoui32() const;
    f32 atof32() const;
    f64 atof64() const;
    bool isHexaString() const;
    static bool isAscii(const char* s);

    // u32 length, big-endian, then the bytes without terminator.
    void serialize(ArchiveMemory& archive);

    // ---- reserves
    // Builds every engine thread's reserve from the thread table; once, at
    // start-up, after the main thread registered as engine thread 0.
    static void createThreadsData();
    // Hands the calling thread the slots that other threads released.
    static void updateThreadsData();
    // Frees the reserves at teardown; later strings use the heap.
    static void deleteThreadsData();

    static std::atomic<StaticThreadData*> m_staticThreadData;
    static const char internalEmptyString[1];
    static const String8 emptyString;

private:
    // Storage internals.
    // Storage for n characters; without `discard` the old text is kept (cut
    // to n). False when no memory could be had (the string is then unchanged).
    bool findMemoryForString(u32 n, bool discard);
    void keepOldText(const char* oldText, u32 oldLength);
    bool findFreeSlot();
    bool isOnStack() const;
    bool allocConventionalMemory(u32 n);
    void tagSlotAsFree(u32 slot, int clearFirstByte);
    void freeMemoryFromString(char* text);
    // True while the string's slot still lies in live reserve memory; a slot
    // string that outlived its reserves forgets the stale pointer.
    bool slotIsLive();
    // Gives a load-in-place string storage of its own (copying the text when
    // asked) so that an edit never writes into or frees the loaded block.
    void detachLoadInPlace(bool keepText);
    // Makes the text writable in place (own storage, live slot); false
    // without buffer.
    bool editable();
    bool aliases(const char* s) const;
    void appendBytes(const char* s, u32 n);

    void setReserve(u32 slot, u32 thread) { m_reserve = (slot << 8) | (thread & 0xFFu); }

    char* m_szContent_ = nullptr;
    u32 m_capacity = 0;
    u32 m_length = 0;
    // Slot index in the high 24 bits, owner thread in the low 8 bits; packed
    // by shifts so the layout never depends on the host's bitfield order.
    u32 m_reserve = NoSlot << 8;
    s32 m_loadInPlace = 0;
};

} // namespace QAN
