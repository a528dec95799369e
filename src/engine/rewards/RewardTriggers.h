#pragma once

#include "core/container/vector.h"
#include "core/object/IRTTIObject.h"
#include "core/strings/StringID.h"

namespace QAN
{

// A condition of a platform reward over the game statistics of the main
// player. The kinds are created by class CRC through the reward manager's
// factory while a reward list is read.
class RewardTrigger_Base : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(RewardTrigger_Base, IRTTIObject)

public:
    RewardTrigger_Base() = default;
    ~RewardTrigger_Base() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override { return nullptr; }
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);
    // True when the condition holds now.
    virtual bool check_reward() = 0;
    // Releases buffers the trigger allocated.
    virtual void free() {}
};

// A stat reaching an amount (or exactly that amount).
class RewardTrigger_Sum : public RewardTrigger_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(RewardTrigger_Sum, RewardTrigger_Base)

public:
    // The stat id that never counts.
    static constexpr u32 ReservedStatId = 0x5E15D1D9u;

    RewardTrigger_Sum() = default;
    ~RewardTrigger_Sum() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    QAN_DECLARE_CREATION()
    bool check_reward() override;

    StringID m_varTypeToSum;
    u32 m_amountToGet = 0;
    s32 m_useCurrentOnly = 0;
    s32 m_strictlyEqual = 0;

protected:
    // The stat's value for the main player, -1.0 when reserved or never updated.
    f32 statValue(bool currentOnly) const;
};

// A stat growing by m_amountToGet units within m_time seconds. Each unit's
// time goes into a ring of m_amountToGet slots; a unit whose slot was filled
// less than m_time seconds ago completes the amount.
class RewardTrigger_SumWithTimer : public RewardTrigger_Sum
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(RewardTrigger_SumWithTimer, RewardTrigger_Sum)

public:
    RewardTrigger_SumWithTimer() = default;
    ~RewardTrigger_SumWithTimer() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    QAN_DECLARE_CREATION()
    bool check_reward() override;
    void free() override;

    f32 m_time = 0.0f;
    vector<f32> m_validTime;
    u32 m_lastAmount = 0;
};

// A level finished: the session's fixed finish event (the world tag is kept
// for the data, not consulted).
class RewardTrigger_FinishLevel : public RewardTrigger_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(RewardTrigger_FinishLevel, RewardTrigger_Base)

public:
    static constexpr u32 FinishLevelEventId = 0x2C007917u;

    RewardTrigger_FinishLevel() = default;
    ~RewardTrigger_FinishLevel() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    QAN_DECLARE_CREATION()
    bool check_reward() override;

    StringID m_WorldTag;
};

// A global event of the current session.
class RewardTrigger_Event : public RewardTrigger_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(RewardTrigger_Event, RewardTrigger_Base)

public:
    RewardTrigger_Event() = default;
    ~RewardTrigger_Event() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    QAN_DECLARE_CREATION()
    bool check_reward() override;

    StringID m_EventId;
};

// A stopped timer reaching (or staying under) a time.
class RewardTrigger_Timer : public RewardTrigger_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(RewardTrigger_Timer, RewardTrigger_Base)

public:
    // The timer id that never counts.
    static constexpr u32 ReservedTimerId = 0xD8327742u;

    RewardTrigger_Timer() = default;
    ~RewardTrigger_Timer() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    QAN_DECLARE_CREATION()
    bool check_reward() override;

    StringID m_timerId;
    f32 m_timeToGet = 0.0f;
    s32 m_useCurrentOnly = 0;
    s32 m_reachTimeToGet = 0;
};

} // namespace QAN
