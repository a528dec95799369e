// Fuzz entry point of frieze configurations (".fcg") and meta-frieze
// configurations (".mcg"): the bytes are a whole cooked file, read as both
// classes by the binary, load-in-place and editable readers. A read either
// fails cleanly or gives a template; a frieze configuration read is then
// validated and processed as a load does, and every computed index must name
// one of its texture setups and the fluid layer count stay within the layers
// it holds.
//
// Seeds: the frieze configurations of the default data as "datacook
// template" cooks them (tools/defaultdata/demo/frieze_*.fcg.txt: fcg_grass,
// fcg_pool, fcg_archi, fcg_pipe, and fcg_pool_lip with --lip), the pool's
// editable form (fcg_pool_editable, --editable), and the meta-frieze
// configuration of the default data (mcg_cliff from
// tools/defaultdata/demo/frieze_cliff.mcg.txt) with its first half
// (mcg_cliff_cut).

#include "core/Log.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/display/MetaFrieze/MetaFriezeConfig.h"
#include "engine/resources/TemplateDatabase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

void check(QAN::FriseConfig& c)
{
    c.finalizeData();
    const int textures = int(c.m_textureConfigs.size());
    auto named = [textures](int index) { return index >= -1 && index < textures; };
    if (c.m_methode >= 14 || !named(c.m_fill.m_idTex) || !named(c.m_idTexSwitch))
        abort();
    if (c.m_FriseTextureConfigIndexByZone.size() != QAN::FriseConfig::ZoneCount)
        abort();
    for (int index : c.m_FriseTextureConfigIndexByZone)
        if (!named(index))
            abort();
    // Binary data may carry any slope indices; the ones computed on load
    // name textures.
    if (!c.m_cooked)
        for (int index : c.m_FriseTextureConfigIndexBySlope)
            if (!named(index))
                abort();
    if ((c.m_methode == 4 || c.m_methode == 7) &&
        (c.m_fluid.m_layerCount < 1 || c.m_fluid.m_layerCount > 3 || c.m_fluid.m_layerCount > c.m_fluid.m_layers.size()))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QAN::LogSilencer silence;
    using Reader = decltype(&QAN::TemplateDatabase::readTemplateBinary);
    const Reader readers[] = {&QAN::TemplateDatabase::readTemplateBinary, &QAN::TemplateDatabase::readTemplateLoadInPlace,
                              &QAN::TemplateDatabase::readTemplateEditable};
    for (Reader reader : readers)
    {
        if (QAN::TemplateObj* t =
                    reader(data, uint32_t(size), QAN::TemplateDatabase::classInfoOf<QAN::FriseConfig>()))
        {
            check(*static_cast<QAN::FriseConfig*>(t));
            QAN::TemplateDatabase::destroyTemplate(t);
        }
        if (QAN::TemplateObj* t =
                    reader(data, uint32_t(size), QAN::TemplateDatabase::classInfoOf<QAN::MetaFriezeConfig>()))
        {
            for (const QAN::MetaFriezeParams& p : static_cast<QAN::MetaFriezeConfig*>(t)->m_paramList)
                (void)p.m_path.getStringID();
            QAN::TemplateDatabase::destroyTemplate(t);
        }
    }
    return 0;
}
