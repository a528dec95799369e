#pragma once

#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/TemplateManager/TemplateObj.h"

namespace QAN
{

class RewardTrigger_Base;

// One platform reward: its ids and the triggers that test for it. The entry
// owns its triggers, except when it was loaded in place: the block then owns
// them and the entry only lets them release their buffers.
class RewardDetail
{
public:
    RewardDetail() = default;
    RewardDetail(const RewardDetail&) = delete;
    RewardDetail& operator=(const RewardDetail&) = delete;
    RewardDetail(RewardDetail&& other) noexcept;
    RewardDetail& operator=(RewardDetail&& other) noexcept;
    virtual ~RewardDetail();

    void Serialize(CSerializerObject* serializer, u32 flags);
    void SerializeImpl(CSerializerObject* serializer, u32 flags);

    // Destroys the triggers, or (loaded in place) lets them free their buffers.
    void releaseTriggers();

    StringID m_id;
    u32 m_platformId = 0;
    StringID m_name;
    s32 m_loadInPlace = 0;
    vector<RewardTrigger_Base*> m_triggers;
};

// The cooked reward list. Triggers are made by class CRC through the reward
// manager's factory; a trigger class it does not know fails the whole list,
// since nothing in the stream says how long that trigger's fields are.
class RewardContainer_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(RewardContainer_Template, TemplateObj)

public:
    RewardContainer_Template() = default;
    RewardContainer_Template(const RewardContainer_Template&) = delete;
    // A list in a load-in-place block keeps its entries there, where no
    // entry destructor runs: the entries are released here.
    ~RewardContainer_Template() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;
    void setLoadedInPlace() override;

    s32 m_isSilent = 0;
    vector<RewardDetail> m_rewards;
};

} // namespace QAN
