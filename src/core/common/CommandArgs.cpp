#include "core/common/CommandArgs.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/memory/MemoryId.h"

#include <cstring>

namespace QAN
{

CommandArgs::CommandArgs(const String8& keyDefault, const String8& commandLine)
    : m_szCommandLine(commandLine), m_szKeyDefault(keyDefault)
{
    process();
}

CommandArgs::~CommandArgs() = default;

void CommandArgs::process()
{
    const char* text = m_szCommandLine.cStr();
    const u32 length = m_szCommandLine.getLen();
    char* work = static_cast<char*>(Memory::mallocCategory(size_t(length) + 1, MemoryId::mId_Temporary));
    QAN_CHECK_RETURN_VOID(work != nullptr, "CommandArgs: no memory for a command line of %u bytes", length);

    u32 start = 0;
    for (u32 i = 0; i < length; ++i)
    {
        if (text[i] != ';')
            continue;
        std::memcpy(work, text + start, i - start);
        work[i - start] = 0;
        parseValueKey(work);
        start = i + 1;
    }
    // The last piece runs to the end of the text, which is terminated.
    parseValueKey(text + start);

    Memory::free(work);
}

void CommandArgs::parseValueKey(const char* piece)
{
    const size_t length = std::strlen(piece);
    if (length <= 1)
        return;

    // Sized to the piece: the key is a part of it, however long.
    char* keyBuffer = static_cast<char*>(Memory::mallocCategory(length + 1, MemoryId::mId_Temporary));
    QAN_CHECK_RETURN_VOID(keyBuffer != nullptr, "CommandArgs: no memory for a piece of %zu bytes", length);
    keyBuffer[0] = 0;

    // After the scan the key buffer holds the text before the last '='
    // (from the '=' before it, or from the piece's start).
    const char* current = piece;
    for (const char* p = piece; *p; ++p)
    {
        if (*p != '=')
            continue;
        const size_t n = size_t(p - current);
        std::memcpy(keyBuffer, current, n);
        keyBuffer[n] = 0;
        current = p + 1;
    }

    coupleKeyValue entry;
    if (keyBuffer[0] != 0)
    {
        entry.m_szCommand.setText(keyBuffer);
        entry.m_szValue.setText(current);
    }
    else
    {
        // A bare value: one leading and one trailing double quote are dropped.
        entry.m_szCommand = m_szKeyDefault;
        if (*current == '"')
            ++current;
        u32 n = u32(std::strlen(current));
        if (n > 0 && current[n - 1] == '"')
            --n;
        entry.m_szValue.setText(current, n);
    }
    entry.m_szCommand.toLower();
    m_vKeyValue.push_back(entry);

    Memory::free(keyBuffer);
}

const CommandArgs::coupleKeyValue* CommandArgs::findPair(const String8& key) const
{
    String8 lowered(key);
    lowered.toLower();
    for (const coupleKeyValue& entry : m_vKeyValue)
        if (entry.m_szCommand == lowered)
            return &entry;
    return nullptr;
}

bool CommandArgs::find(const String8& key, String8& value) const
{
    const coupleKeyValue* entry = findPair(key);
    if (!entry)
        return false;
    value = entry->m_szValue;
    return true;
}

s32 CommandArgs::getValueI32(const String8& key, s32 defaultValue) const
{
    const coupleKeyValue* entry = findPair(key);
    return entry ? entry->m_szValue.atoi32() : defaultValue;
}

bool CommandArgs::isSet(const String8& key) const
{
    const coupleKeyValue* entry = findPair(key);
    return entry && !entry->m_szValue.isEmpty() && !(entry->m_szValue == "0");
}

} // namespace QAN
