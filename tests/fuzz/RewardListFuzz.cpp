// Fuzz entry point of the cooked reward list (rewards with their triggers,
// made by class CRC through the reward manager's factory) and of the cooked
// tracking-stats list (rules with their variant values). The same bytes are
// read as each list, as a bare object and as a whole template file in both
// cooked forms. Whatever the bytes, every read must stay inside them and
// end cleanly or in the serializer's sticky error, every trigger made must be
// freed, and a list that reads cleanly must hold no null trigger.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_REWARD_LIST_FUZZ_SEED_WRITER in place of the replay
// driver, with the link line of the fuzz_reward_list target, and run it with
// the corpus folder as argument:
//   ./seedwriter tests/fuzz/corpus/reward_list

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerLoadInPlace.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/rewards/RewardContainer_Template.h"
#include "engine/rewards/RewardManager.h"
#include "engine/rewards/RewardTriggers.h"
#include "engine/tracking/QK_TrackingStatsData_Template.h"

#include "FuzzSerializable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

// The trigger classes come from the reward manager's factory.
QAN::RewardManager& rewardFuzzManager()
{
    static QAN::RewardManager manager;
    return manager;
}

template <typename T>
void rewardFuzzTemplates(const uint8_t* data, size_t size)
{
    using QAN::TemplateDatabase;
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<T>();
    for (bool inPlace : {false, true})
    {
        QAN::TemplateObj* t = inPlace ? TemplateDatabase::readTemplateLoadInPlace(data, u32(size), info)
                                      : TemplateDatabase::readTemplateBinary(data, u32(size), info);
        if (t && t->isLoadedInPlace() != inPlace)
            abort();
        TemplateDatabase::destroyTemplate(t);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    rewardFuzzManager();
    {
        QAN::RewardContainer_Template rewards;
        QAN::ArchiveMemory archive(data, static_cast<u32>(size));
        QAN::CSerializerObjectBinary reader;
        reader.Init(&archive, 0);
        rewards.Serialize(&reader, QAN::CSerializerObject::Flags_Template);
        if (!reader.hasError())
            for (const QAN::RewardDetail& reward : rewards.m_rewards)
                for (const QAN::RewardTrigger_Base* trigger : reward.m_triggers)
                    if (!trigger)
                        abort();
    }
    {
        QAN::QK_TrackingStatsData_Template stats;
        QANFuzz::readSerializableInto(stats, data, static_cast<u32>(size));
    }
    rewardFuzzTemplates<QAN::RewardContainer_Template>(data, size);
    rewardFuzzTemplates<QAN::QK_TrackingStatsData_Template>(data, size);
    return 0;
}

#ifdef QK_REWARD_LIST_FUZZ_SEED_WRITER
#include "core/memory/Memory.h"

#include <cstdio>
#include <string>

namespace
{

template <typename Writer, typename T>
void writeRewardFuzzTemplate(const std::string& path, T& t)
{
    const std::vector<uint8_t> bytes = QANFuzz::cookTemplateFile<Writer>(t);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string dir = argv[1];
    rewardFuzzManager();
    QAN::RewardContainer_Template rewards;
    rewards.m_isSilent = 1;
    rewards.m_rewards.resize(2);
    QAN::RewardDetail& first = rewards.m_rewards[0];
    first.m_id = QAN::StringID("FirstStar");
    first.m_name = QAN::StringID("First star");
    first.m_platformId = 3;
    auto* sum = new (QAN::MemoryId::mId_Serialization) QAN::RewardTrigger_Sum();
    sum->m_varTypeToSum = QAN::StringID("Stars");
    sum->m_amountToGet = 5;
    first.m_triggers.push_back(sum);
    auto* timed = new (QAN::MemoryId::mId_Serialization) QAN::RewardTrigger_SumWithTimer();
    timed->m_amountToGet = 3;
    timed->m_time = 10.0f;
    first.m_triggers.push_back(timed);
    first.m_triggers.push_back(new (QAN::MemoryId::mId_Serialization) QAN::RewardTrigger_FinishLevel());
    first.m_triggers.push_back(new (QAN::MemoryId::mId_Serialization) QAN::RewardTrigger_Event());
    auto* timer = new (QAN::MemoryId::mId_Serialization) QAN::RewardTrigger_Timer();
    timer->m_timeToGet = 60.0f;
    first.m_triggers.push_back(timer);
    rewards.m_rewards[1].m_id = QAN::StringID("Empty");
    QANFuzz::writeSerializableSeed(dir + "/rewards", rewards, QAN::CSerializerObject::Flags_Template);
    writeRewardFuzzTemplate<QAN::CSerializerObjectBinary>(dir + "/rewards.bin", rewards);
    writeRewardFuzzTemplate<QAN::CSerializerLoadInPlace>(dir + "/rewards.lip", rewards);

    QAN::QK_TrackingStatsData_Template stats;
    QAN::TrackingStat rule;
    rule.m_associatedTypeName = QAN::String8("SongModeFinish");
    rule.m_trackingStatName = QAN::String8("NumStars");
    rule.m_statType = QAN::TrackingStat::Type_TrackingIncrementedValues;
    rule.m_cmpType = QAN::TrackingStat::Cmp_Equal;
    rule.m_startingVal = QAN::VarType(s32(0));
    rule.m_cmpVal = QAN::VarType(s32(10));
    stats.m_statsList.push_back(rule);
    rule.m_cmpVal.setF64(2.5);
    rule.m_startingVal.setI64(-3);
    stats.m_templateStatsList.push_back(rule);
    QANFuzz::writeSerializableSeed(dir + "/tracking_stats", stats, QAN::CSerializerObject::Flags_Template);
    writeRewardFuzzTemplate<QAN::CSerializerObjectBinary>(dir + "/tracking_stats.bin", stats);
    writeRewardFuzzTemplate<QAN::CSerializerLoadInPlace>(dir + "/tracking_stats.lip", stats);
    return 0;
}
#endif
