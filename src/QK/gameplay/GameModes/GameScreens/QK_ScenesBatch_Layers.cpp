/*
 * Keeps a table of named layers on top of the base batch and switches each layer's sub-scene by
 * itself. addLayer() queues a scene in the base class and remembers its index, and activateLayer()
 * later uses that index to find the spawned actor. The index links the two lists, so
 * m_subSceneActors must keep the order of m_spawnActorInfo.
 */
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch_Layers.h"

#include "engine/scene/SubSceneActor.h"

namespace QAN
{

QK_ScenesBatch_Layers::QK_ScenesBatch_Layers(View::MaskIds mask, int fullLoad) : QK_ScenesBatch(mask, fullLoad, nullptr)
{
}

void QK_ScenesBatch_Layers::release(int forget)
{
    QK_ScenesBatch::release(forget);
    if (forget)
        m_layers.clear();
}

void QK_ScenesBatch_Layers::activate(int on)
{
    QK_ScenesBatch::activate(on);
    for (Layer& layer : m_layers)
        layer.m_active = on;
}

bool QK_ScenesBatch_Layers::addScene(const Path& /*path*/)
{
    return false;
}

bool QK_ScenesBatch_Layers::addLayer(const char* name, const Path& path)
{
    const String8 layerName(name);
    for (const Layer& layer : m_layers)
        if (layer.m_name == layerName)
            return false;
    Layer layer;
    layer.m_name = layerName;
    if (!path.isEmpty())
    {
        // The count before the base call becomes the layer's index: with two scenes already
        // queued, the new layer gets 2.
        const s32 index = s32(m_spawnActorInfo.size());
        if (!QK_ScenesBatch::addScene(path))
            return false;
        layer.m_sceneIndex = index;
    }
    m_layers.push_back(layer);
    return true;
}

bool QK_ScenesBatch_Layers::activateLayer(const char* name, int on)
{
    const String8 layerName(name);
    for (Layer& layer : m_layers)
    {
        if (layer.m_name != layerName)
            continue;
        if ((on != 0) != (layer.m_active != 0))
        {
            layer.m_active = on;
            const u32 scene = u32(layer.m_sceneIndex);
            // Without a scene, or before its actor is listed, the switch changes the flag alone
            // and still succeeds.
            SubSceneActor* actor =
                layer.m_sceneIndex >= 0 && scene < m_subSceneActors.size() ? m_subSceneActors[scene] : nullptr;
            if (actor)
            {
                // A layer switched on while the batch has no active mask gets its view mask but is
                // passed as inactive.
                const int active = on && m_activeMaskId != View::MASKID_NONE;
                setSceneViewMask(actor->getSubScene(), on ? getShownMask(1) : View::MASKID_NONE, active);
            }
        }
        return true;
    }
    return false;
}

} // namespace QAN
