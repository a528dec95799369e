#pragma once

#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/strings/StringID.h"
#include "engine/resources/ResourceID.h"

#include <utility>

namespace QAN
{

class VexoTextureGraphicComponent;

// The named output targets (video channels) that show consumers' images:
// registered texture components, which of them are active, and each
// channel's alpha, offset and scale. Drawing them comes with the texture
// components; this keeps what they registered and set.
class VexoOutputTargetManager
{
public:
    struct ChannelParams
    {
        StringID m_channel;
        f32 m_alpha = 1.0f;
        Vec2d m_offset{0.0f, 0.0f};
        f32 m_scaleX = 1.0f;
        f32 m_scaleY = 1.0f;
    };

    VexoOutputTargetManager() = default;
    ~VexoOutputTargetManager() = default;

    // Null is ignored; registering twice lists once.
    void registerOutputTarget(VexoTextureGraphicComponent* target);
    // Also deactivates it.
    void unregisterOutputTarget(VexoTextureGraphicComponent* target);
    // Only registered targets become active.
    void activateOutputTarget(VexoTextureGraphicComponent* target);
    void deactivateOutputTarget(VexoTextureGraphicComponent* target);
    void setAlpha(StringID channel, f32 alpha);
    void setOffsetAndScale(const StringID& channel, const Vec2d& offset, f32 scaleX, f32 scaleY);

    bool isRegistered(const VexoTextureGraphicComponent* target) const;
    bool isActive(const VexoTextureGraphicComponent* target) const;
    // Null when nothing was set for the channel.
    const ChannelParams* getChannelParams(StringID channel) const;

    // The channel's texture (ResourceID() when none is bound).
    void bindToOutputTarget(StringID channel, ResourceID texture);
    void unbindOutputTarget(StringID channel);
    ResourceID getBoundTexture(StringID channel) const;

private:
    ChannelParams& channelParams(StringID channel);

    vector<VexoTextureGraphicComponent*> m_targets;
    vector<VexoTextureGraphicComponent*> m_activeTargets;
    vector<ChannelParams> m_channels;
    vector<std::pair<StringID, ResourceID>> m_boundTextures;
};

} // namespace QAN
