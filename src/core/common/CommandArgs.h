#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

namespace QAN
{

// Parses one command-line text into ordered key/value pairs. Pieces are
// separated by ';' (the entry point joins the program arguments with it);
// a piece is "key=value", or a bare value that goes to the default key.
// Keys are stored lower-case and matched case-insensitively; values keep
// their case. Spaces have no meaning and stay inside keys and values.
class CommandArgs
{
public:
    class coupleKeyValue
    {
    public:
        String8 m_szCommand; // key, lower case
        String8 m_szValue;   // value, case kept
    };

    CommandArgs(const String8& keyDefault, const String8& commandLine);
    ~CommandArgs();

    // Splits m_szCommandLine at ';' and parses every piece.
    void process();
    // Turns one NUL-terminated piece into a pair (pieces of 0 or 1 character
    // are ignored). The key buffer is sized to the piece, so keys of any
    // length are kept whole.
    void parseValueKey(const char* piece);

    // First pair whose key equals key lower-cased; value untouched when absent.
    bool find(const String8& key, String8& value) const;
    // The first matching value through atoi32, or defaultValue when absent.
    s32 getValueI32(const String8& key, s32 defaultValue) const;
    // A matching pair exists and its value is neither "0" nor empty.
    bool isSet(const String8& key) const;

    const vector<coupleKeyValue>& getKeyValues() const { return m_vKeyValue; }

private:
    const coupleKeyValue* findPair(const String8& key) const;

    vector<coupleKeyValue> m_vKeyValue;
    String8 m_szCommandLine;
    String8 m_szKeyDefault;
};

} // namespace QAN
