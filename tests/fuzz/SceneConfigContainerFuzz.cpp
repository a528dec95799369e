// Fuzz entry point of the scene config containers ("sgscontainer"): the
// input is a whole container file. Whatever the bytes, the reader stays
// inside them and either keeps a map whose entries fit in what was read, or
// refuses the container with an empty map.
//
// Seeds in corpus/sgs_container are written by the data cooking tool:
//   datacook sgscontainer tools/defaultdata/sgscontainer.txt empty.bin
//   datacook sgscontainer two.txt two.bin   (two 'scene' lines with layers)

#include "core/object/IRTTIObject.h"
#include "core/serializer/ObjectFactory.h"
#include "gameplay/SceneConfigs/SceneConfigManager.h"
#include "gameplay/SceneConfigs/SceneConfigs.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static QAN::ObjectFactory* s_factory = [] {
        static QAN::ObjectFactory factory("sceneConfigs");
        factory.RegisterObject<QAN::SceneConfig>();
        QAN::SceneConfigs::setFactory(&factory);
        return &factory;
    }();
    (void)s_factory;
    QAN::SceneConfigManager::SgsContainer container(QAN::Path("fuzz/sgscontainer"), 1);
    const bool valid = container.readFrom(data, uint32_t(size));
    if (!valid && container.m_sgsKey.map.size() != 0)
        abort();
    // Each entry took at least its class, its key, its parameter count and its layer.
    if (uint64_t(container.m_sgsKey.map.size()) * 16 > size)
        abort();
    return 0;
}
