#pragma once

#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/math/vec2d.h"
#include "core/strings/StringID.h"
#include "engine/display/material/GFXMaterialTextureSet.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

struct GFX_MATERIAL;
struct MaterialLayer;

// What an output target needs of a surface that shows a channel. The video
// texture component is one; it lives with the actors, above this library,
// which therefore reaches it only through this interface.
class IVexoOutputTarget
{
public:
    virtual ~IVexoOutputTarget() = default;
    virtual StringID getChannelID() const = 0;
    // The material that receives the channel's texture; null for none.
    virtual GFX_MATERIAL* getOutputMaterial() const = 0;
    // The surface's graphic alpha.
    virtual void setOutputAlpha(f32 alpha) = 0;
};

// The display side of the video channels. Each channel has one output target:
// the texture components that can show it, at most one of them active, and
// the textures the channel's active consumer bound. The active component's
// material carries the bound texture in its diffuse and second diffuse slots;
// every other component of the channel shows nothing of the video.
//
// Main thread only.
class VexoOutputTargetManager
{
public:
    // U and V scale of the cutout layer's third modifier: the mask covers
    // 97 of the 192 texels of the picture it cuts.
    static constexpr f32 CUTOUT_MASK_SCALE = 97.0f / 192.0f;
    static constexpr u32 TARGET_RESERVE = 4;
    static constexpr u32 COMPONENT_RESERVE = 2;

    struct ActiveEntry
    {
        IVexoOutputTarget* m_graphicComp = nullptr;
        // By texture slot; no reference is held: the binding consumer owns
        // its texture and unbinds it before letting it go.
        ResourceID m_boundTextures[TEXSET_ID_COUNT];
    };

    class OutputTarget
    {
    public:
        explicit OutputTarget(StringID id);

        // Frames every component's picture: moves it by `offset`, zooms it
        // by `scale` and fits it to a quad `renderQuadRatio` times as wide
        // as the picture, and lays the cutout mask over it.
        void setOffsetAndScale(const Vec2d& offset, f32 scale, f32 renderQuadRatio);
        // No component, none active and nothing bound: nothing keeps it.
        bool isUnused() const;
        bool hasComponent(const IVexoOutputTarget* component) const;

        StringID m_id;
        vector<IVexoOutputTarget*> m_graphicComponents;
        ActiveEntry m_activeEntry;
    };

    // `cutoutMaskPath` is the picture of the cutout layer; the first manager
    // makes its texture and asks for it to be loaded, later ones share it.
    // An empty path leaves the cutout layer out.
    explicit VexoOutputTargetManager(const Path& cutoutMaskPath = Path());
    ~VexoOutputTargetManager();
    VexoOutputTargetManager(const VexoOutputTargetManager&) = delete;
    VexoOutputTargetManager& operator=(const VexoOutputTargetManager&) = delete;

    // Joins the target of the component's channel (made when absent); null
    // is ignored and a component joins once.
    void registerOutputTarget(IVexoOutputTarget* component);
    // Leaves its channel's target, deactivated first; the target goes once
    // nothing keeps it.
    void unregisterOutputTarget(IVexoOutputTarget* component);
    // A component of its channel's target becomes the one that shows the
    // channel: the previous one loses the video, this one gets the bound
    // texture. Unregistered components are ignored.
    void activateOutputTarget(IVexoOutputTarget* component);
    // Only the active component of its channel is affected.
    void deactivateOutputTarget(IVexoOutputTarget* component);

    // The channel shows `texture` from now on (the target is made when
    // absent, so a component that joins later shows it at once).
    void bindToOutputTarget(StringID channel, ResourceID texture);
    void unbindOutputTarget(StringID channel);

    // Null when the channel has no target.
    OutputTarget* getOutputTarget(StringID channel) const;
    OutputTarget* getOrCreateOutputTarget(StringID channel);
    // The texture the channel shows (ResourceID() when none is bound).
    ResourceID getBoundTexture(StringID channel) const;
    const vector<OutputTarget*>& getOutputTargets() const { return m_outputTargets; }

    // The graphic alpha of every component of the channel.
    void setAlpha(StringID channel, f32 alpha);
    void setOffsetAndScale(const StringID& channel, const Vec2d& offset, f32 scale, f32 renderQuadRatio);

    // Invalid while no manager with a mask path lives.
    static ResourceID getCutoutMaskResourceId() { return s_cutoutMaskResourceId; }

private:
    static ResourceID s_cutoutMaskResourceId;
    static u32 s_liveManagers;

    vector<OutputTarget*> m_outputTargets;
};

} // namespace QAN
