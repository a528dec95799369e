// Fuzz entry point of the cooked feedback table: the bytes are a whole
// cooked file (class word, then the fields), read by the binary reader and
// by the load-in-place reader. Whatever the
// bytes, the read stays inside them and either fails cleanly or gives a table
// whose enumerations are all declared; a table read is then indexed by the
// feedback manager and looked up.
//
// The seed corpus is the default data's cooked table (cache/qan_cooked/wii/
// enginedata/config/feedbacks.tpl.ckd of a build's default data, made by
// "datacook template --lip tools/defaultdata/feedbacks.tpl.txt") and its
// member-by-member form ("datacook template" without --lip): default_fx_*
// hold the table with its particle effect descriptor, default_* an earlier
// table with sounds only.

#include "core/Log.h"
#include "engine/actors/managers/FeedbackFXManager.h"
#include "engine/resources/TemplateDatabase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

void check(const QAN::FeedbackFXManager_Template& t)
{
    for (const auto& actor : t.m_actors)
        for (const auto& target : actor.second.m_targets)
            for (const auto& action : target.second.m_actions)
            {
                const QAN::FXControl& c = action.second;
                if (uint32_t(c.m_fxUseBoneOrientation) >= QAN::BOOL_COUNT ||
                    uint32_t(c.m_wantedSoundChannel) >= QAN::SoundChannel_COUNT)
                    abort();
            }
    QAN::FeedbackFXManager manager;
    manager.setTemplate(&t);
    QAN::vector<QAN::StringID> actorTags;
    QAN::vector<QAN::StringID> targetTags;
    for (const auto& actor : t.m_actors)
    {
        actorTags.push_back(actor.first);
        for (const auto& target : actor.second.m_targets)
        {
            targetTags.push_back(target.first);
            for (const auto& action : target.second.m_actions)
                if (actor.first.isValid() && target.first.isValid() && action.first.isValid() &&
                    manager.getFeedback(actorTags, action.first, targetTags) == nullptr)
                    abort(); // one tag each: the pair of both generic tags holds it
            targetTags.clear();
        }
        actorTags.clear();
    }
    QAN::vector<const QAN::SoundDescriptor_Template*> sounds;
    QAN::vector<QAN::StringID> owners;
    for (const auto& actor : t.m_actors)
        owners.push_back(actor.first);
    owners.push_back(QAN::StringID("AnyActor"));
    manager.getAdditionnalSoundDescriptors(owners, sounds);
    (void)manager.getCustomCategory(owners);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QAN::LogSilencer silence;
    const auto& info = QAN::TemplateDatabase::classInfoOf<QAN::FeedbackFXManager_Template>();
    for (auto reader : {&QAN::TemplateDatabase::readTemplateBinary, &QAN::TemplateDatabase::readTemplateLoadInPlace})
        if (QAN::TemplateObj* t = reader(data, uint32_t(size), info))
        {
            check(*static_cast<QAN::FeedbackFXManager_Template*>(t));
            QAN::TemplateDatabase::destroyTemplate(t);
        }
    return 0;
}
