// Fuzz entry point of cooked friezes: the input bytes are a whole ".isc"
// file. Every frieze the scene reader takes is finished as a map load
// finishes it, with a one-texture configuration: its static strips become a
// mesh only when every index names a vertex and every list a texture. The
// read stays inside the bytes and ends cleanly or in the serializer's sticky
// error; nothing the bytes say reaches past the lists.
//
// Seeds: "frieze_cooked" is the frieze demo scene as "datacook scene" cooks
// it (datacook scene tools/defaultdata/demo/frieze_cooked.isc.txt OUT);
// "frieze_cooked_cut" is the same file cut after 300 bytes;
// "friezes_built" and "frieze_built_cooked" carry strips, fills and
// collision lines (loops and an open line with its link words) built by the
// cooker (datacook scene --build-friezes tools/defaultdata/demo/friezes.isc.txt
// OUT, and the same for frieze_built.isc.txt); "frieze_pipes_cooked" holds
// pipes, a frame and a water surface with its quads and copies (the same
// for frieze_pipes.isc.txt), "frieze_pipes_cooked_cut" its first two thirds.
// A frieze that loads with a surface then runs a frame of it, a splash and
// its drawing records.

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/BaseObjectFactory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/display/Frieze/DataFluid.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/scene/Scene.h"

#include "FuzzSerializable.h"

#include <cstddef>
#include <cstdint>

namespace QANFuzzFrieze
{

class ConfiguredFrieze : public QAN::Frise
{
public:
    explicit ConfiguredFrieze(const QAN::FriseConfig* config) { m_templatePickable = config; }
};

const QAN::FriseConfig& config()
{
    static QAN::FriseConfig* s_config = [] {
        auto* c = new QAN::FriseConfig();
        c->m_textureConfigs.resize(1);
        return c;
    }();
    return *s_config;
}

} // namespace QANFuzzFrieze

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    static QAN::BaseObjectFactory* s_factory = QAN::createBaseObjectFactory();
    (void)s_factory;
    QAN::Scene scene;
    if (!QANFuzz::readSerializableInto(scene, data, static_cast<u32>(size)))
        return 0;
    for (QAN::Frise* read : scene.m_FriseList)
    {
        QAN::ArchiveMemory archive;
        QAN::CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        read->Serialize(&writer, QAN::CSerializerObject::Flags_ArchiveCopy);
        if (writer.hasError())
            continue;
        QANFuzzFrieze::ConfiguredFrieze frieze(&QANFuzzFrieze::config());
        if (QANFuzz::readSerializableInto(frieze, archive.getData(), archive.getSize()) && frieze.m_preComputedForCook)
        {
            frieze.executeRecomputeDataCooked();
            frieze.checkUpdateTransformForDataCooked();
            // A surface that loaded moves, takes a splash and fills its
            // drawing records whatever its numbers.
            if (frieze.m_pMeshFluidData)
            {
                QAN::DataFluid& fluid = frieze.m_pMeshFluidData->m_data;
                fluid.ProcessEdgeFluidList_InFluid(1.f / 60.f);
                if (!fluid.m_edgeFluidList.empty())
                    fluid.sendPerturbation(frieze.get2DPos() + fluid.m_edgeFluidList[0].m_pos[0], 1.f, 0.5f, true, 1.f);
                fluid.ProcessEdgeFluidList_InString(1.f / 60.f);
                for (const QAN::EdgeFluidLevel& level : fluid.m_edgeFluidListLevels)
                    if (const QAN::EdgeFluid* quad = fluid.getLevelEdge(level))
                    {
                        QAN::FluidToDraw record;
                        quad->FillFluidToDraw(level.m_data, level.m_layerInfos, level.m_xf, level.m_scale, record);
                    }
            }
        }
    }
    return 0;
}
