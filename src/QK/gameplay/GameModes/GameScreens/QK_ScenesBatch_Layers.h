#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"

namespace QAN
{

// A batch of named layers, one sub-scene each, shown one by one (the HUD's
// parts). Layers are added with addLayer, never with addScene, and the
// batch always makes its own world.
class QK_ScenesBatch_Layers : public QK_ScenesBatch
{
public:
    struct Layer
    {
        String8 m_name;
        int m_active = 0;
        // The layer's sub-scene among the batch's; -1 for a layer without
        // scene (its path was empty).
        s32 m_sceneIndex = -1;
    };

    QK_ScenesBatch_Layers(View::MaskIds mask, int fullLoad);

    // Forgetting also drops the layers.
    void release(int forget) override;
    // Every layer takes the value; view masks are left as they are.
    void activate(int on) override;
    bool addScene(const Path& path) override;
    void loadSingleScene(const Path& /*path*/) override {}

    // False when the name is taken or the scene cannot be added; the new
    // layer starts inactive. An empty path gives a layer without scene,
    // switched like the others.
    bool addLayer(const char* name, const Path& path);
    // False for an unknown layer. A change of value shows or hides the
    // layer's sub-scene.
    bool activateLayer(const char* name, int on);
    u32 getLayerCount() const { return m_layers.size(); }
    const Layer& getLayerAt(u32 index) const { return m_layers[index]; }

    vector<Layer> m_layers;
};

} // namespace QAN
