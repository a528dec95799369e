// Fuzz entry point of cooked block flows: an actor template whose components
// may be block-flow templates, read in both cooked forms (the first byte
// picks the form, the rest is the file). Whatever the bytes, the reader stays
// inside them and either gives a template whose lists fit in what was read,
// or nothing; every block of a flow it gives has built its paths from a safe
// song name only, and its lookups stay inside the flow.
//
// Seeds in corpus/block_flow_template are the data cooking tool's output
// with the form byte in front (0 binary, 1 load in place):
//   datacook template [--lip] tools/datacook/samples/blockflow.act.txt out

#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/components/blockFlow/QK_BlockFlowTemplate.h"
#include "core/Log.h"
#include "FuzzActorTemplate.h"

#include <cstdint>
#include <cstdlib>

using namespace QAN;

namespace
{

void checkBlock(const QK_BlockDescriptor& block)
{
    const bool safe = QK_SongDatabase::isSafeMapName(block.getSongName());
    for (const Path* path : {&block.getTrkPath(), &block.getTmlPath(), &block.getCoachVideoPath(), &block.getMiniCoachVideoPath()})
        if (path->isEmpty() == safe)
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QAN::ObjectFactory* s_templates = [] {
        auto* factory = new ObjectFactory("BlockFlowTemplates");
        factory->RegisterObject<QK_BlockFlowTemplate>();
        return factory;
    }();
    LogSilencer quiet;
    TemplateObj* t = QANFuzz::readActorTemplate(data, size, *s_templates);
    if (!t)
        return 0;
    const uint64_t fileSize = size - 1;
    uint64_t items = 0;
    for (ActorComponent_Template* component : static_cast<Actor_Template*>(t)->m_components)
        if (auto* flow = DynamicCast<QK_BlockFlowTemplate>(component))
        {
            const u32 count = flow->getBlockReplacementsCount();
            for (u32 i = 0; i < count; ++i)
            {
                const QK_BlockReplacements* replacements = flow->getBlockReplacements(i);
                checkBlock(replacements->m_baseBlock);
                for (const QK_BlockDescriptor& alt : replacements->m_altBlocks)
                    checkBlock(alt);
                items += 1 + replacements->m_altBlocks.size();
                // A block that covers beats is found at its first one, or
                // an earlier block covering the same beat is.
                const QK_BlockDescriptor& base = replacements->m_baseBlock;
                const int found = flow->getBlockReplacementsIndex(base.getFrstBeat());
                if (base.getFrstBeat() < base.getLastBeat() && (found < 0 || found > int(i)))
                    abort();
            }
            if (flow->getBlockReplacements(count))
                abort();
        }
    // A block takes at least the eight words of its fields.
    if (items * 32 > fileSize)
        abort();
    TemplateDatabase::destroyTemplate(t);
    return 0;
}
