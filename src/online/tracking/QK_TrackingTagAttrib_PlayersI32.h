#pragma once

#include "online/tracking/TrackingSerializer.h"
#include "online/tracking/TrackingTagAttribAbstract.h"

#include <vector>

namespace QAN
{

// An enumeration held as a signed integer, -1 until given; its text comes
// from the enumeration's table (plain decimal for int).
template <typename E>
class QK_TrackingTagAttrib_Enum : public TrackingTagAttrib<s32>
{
public:
    QK_TrackingTagAttrib_Enum(const char* name, u32 length, int persistent, const char* serializedDefault)
        : TrackingTagAttrib<s32>(name, length, persistent, serializedDefault)
    {
        m_value = -1;
    }

    void serialize(ArchiveMemory& archive) override;
    u32 getRequiredSpace() const override { return 4; }
    void innerReset() override { m_value = -1; }
    void innerSerializeValue(String8& out) override { QK_TrackingSerializer::serialize(out, E(m_value)); }
};

// The state of a shop product: on sale, free or neither.
class QK_TrackingTagAttrib_ProductState : public QK_TrackingTagAttrib_Enum<int>
{
public:
    using QK_TrackingTagAttrib_Enum<int>::QK_TrackingTagAttrib_Enum;
    void innerSerializeValue(String8& out) override { QK_TrackingSerializer::serializeProductState(out, m_value); }
};

class QK_TrackingTagAttrib_SongDifficulty : public QK_TrackingTagAttrib_Enum<int>
{
public:
    using QK_TrackingTagAttrib_Enum<int>::QK_TrackingTagAttrib_Enum;
    void innerSerializeValue(String8& out) override { QK_TrackingSerializer::serializeSongDifficulty(out, m_value); }
};

// One value per player slot, each with a flag telling whether it was given;
// entries not given hold the default. Always sent, as its six values joined
// by ",", never as a default text; never saved.
template <typename T>
class QK_TrackingTagAttrib_PlayersArray : public TrackingTagAttrib<std::vector<T>>
{
public:
    static constexpr u32 PLAYER_COUNT = 6;

    QK_TrackingTagAttrib_PlayersArray(const char* name, u32 length, int persistent, const char* serializedDefault,
                                      const T& defaultValue)
        : TrackingTagAttrib<std::vector<T>>(name, length, persistent, serializedDefault), m_defaultValue(defaultValue)
    {
        this->m_value.assign(PLAYER_COUNT, defaultValue);
        innerReset();
    }

    // Stores the entry and marks it given; players past the table are ignored.
    virtual void setPlayerValue(u32 player, const T& value)
    {
        if (player >= PLAYER_COUNT)
            return;
        this->m_value[player] = value;
        m_playersSetState[player] = 1;
    }
    // The default for a player past the table.
    const T& getPlayerValue(u32 player) const { return player < PLAYER_COUNT ? this->m_value[player] : m_defaultValue; }
    bool isPlayerSet(u32 player) const { return player < PLAYER_COUNT && m_playersSetState[player] != 0; }
    void resetPlayerValue(u32 player)
    {
        if (player >= PLAYER_COUNT)
            return;
        this->m_value[player] = m_defaultValue;
        m_playersSetState[player] = 0;
    }
    const T& getDefaultValue() const { return m_defaultValue; }

    void serialize(ArchiveMemory&) override {}
    u32 getRequiredSpace() const override { return 0; }
    void innerReset() override
    {
        for (u32 p = 0; p < PLAYER_COUNT; ++p)
            resetPlayerValue(p);
        this->m_isSet = 1;
    }
    void innerSerializeValue(String8& out) override
    {
        out.clear();
        String8 text;
        for (u32 p = 0; p < PLAYER_COUNT; ++p)
        {
            QK_TrackingSerializer::serialize(text, this->m_value[p]);
            if (p)
                out += ",";
            out += text;
        }
    }

protected:
    std::vector<int> m_playersSetState = std::vector<int>(PLAYER_COUNT, 0);
    T m_defaultValue;
};

// Players' counters; nothing below -1 is stored.
class QK_TrackingTagAttrib_PlayersI32 : public QK_TrackingTagAttrib_PlayersArray<int>
{
public:
    QK_TrackingTagAttrib_PlayersI32(const char* name, u32 length, int persistent, const char* serializedDefault,
                                    int defaultValue = -1)
        : QK_TrackingTagAttrib_PlayersArray<int>(name, length, persistent, serializedDefault, defaultValue)
    {
    }

    // Values below -1 are stored as -1.
    void setPlayerValue(u32 player, const int& value) override;
    // Adds to the player's entry. An entry still at the default counts as 0,
    // and so does an amount equal to the default; the entry changes (and is
    // marked given) only when one of them is non-zero.
    virtual void addPlayerValue(u32 player, int amount);
};

// The players' avatar numbers, -1 for none.
class QK_TrackingTagAttrib_PlayersAvatars : public QK_TrackingTagAttrib_PlayersArray<int>
{
public:
    QK_TrackingTagAttrib_PlayersAvatars(const char* name, u32 length, int persistent, const char* serializedDefault,
                                        int defaultValue = -1)
        : QK_TrackingTagAttrib_PlayersArray<int>(name, length, persistent, serializedDefault, defaultValue)
    {
    }
};

// A one-character state per player.
class QK_TrackingTagAttrib_PlayersActivity : public QK_TrackingTagAttrib_PlayersArray<char>
{
public:
    QK_TrackingTagAttrib_PlayersActivity(const char* name, u32 length, int persistent, const char* serializedDefault,
                                         char defaultValue = 'A')
        : QK_TrackingTagAttrib_PlayersArray<char>(name, length, persistent, serializedDefault, defaultValue)
    {
    }
};

class QK_TrackingTagAttrib_PlayersStrings : public QK_TrackingTagAttrib_PlayersArray<String8>
{
public:
    QK_TrackingTagAttrib_PlayersStrings(const char* name, u32 length, int persistent, const char* serializedDefault,
                                        const String8& defaultValue = String8("-1"))
        : QK_TrackingTagAttrib_PlayersArray<String8>(name, length, persistent, serializedDefault, defaultValue)
    {
    }
};

} // namespace QAN
