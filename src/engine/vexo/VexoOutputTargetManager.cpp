#include "engine/vexo/VexoOutputTargetManager.h"

namespace QAN
{

void VexoOutputTargetManager::registerOutputTarget(VexoTextureGraphicComponent* target)
{
    if (target && m_targets.find(target) < 0)
        m_targets.push_back(target);
}

void VexoOutputTargetManager::unregisterOutputTarget(VexoTextureGraphicComponent* target)
{
    deactivateOutputTarget(target);
    const s32 index = m_targets.find(target);
    if (index >= 0)
        m_targets.removeAt(static_cast<u32>(index));
}

void VexoOutputTargetManager::activateOutputTarget(VexoTextureGraphicComponent* target)
{
    if (isRegistered(target) && m_activeTargets.find(target) < 0)
        m_activeTargets.push_back(target);
}

void VexoOutputTargetManager::deactivateOutputTarget(VexoTextureGraphicComponent* target)
{
    const s32 index = m_activeTargets.find(target);
    if (index >= 0)
        m_activeTargets.removeAt(static_cast<u32>(index));
}

VexoOutputTargetManager::ChannelParams& VexoOutputTargetManager::channelParams(StringID channel)
{
    for (ChannelParams& params : m_channels)
        if (params.m_channel == channel)
            return params;
    ChannelParams params;
    params.m_channel = channel;
    m_channels.push_back(params);
    return m_channels.back();
}

void VexoOutputTargetManager::setAlpha(StringID channel, f32 alpha) { channelParams(channel).m_alpha = alpha; }

void VexoOutputTargetManager::setOffsetAndScale(const StringID& channel, const Vec2d& offset, f32 scaleX, f32 scaleY)
{
    ChannelParams& params = channelParams(channel);
    params.m_offset = offset;
    params.m_scaleX = scaleX;
    params.m_scaleY = scaleY;
}

bool VexoOutputTargetManager::isRegistered(const VexoTextureGraphicComponent* target) const
{
    return target && m_targets.find(const_cast<VexoTextureGraphicComponent*>(target)) >= 0;
}

bool VexoOutputTargetManager::isActive(const VexoTextureGraphicComponent* target) const
{
    return target && m_activeTargets.find(const_cast<VexoTextureGraphicComponent*>(target)) >= 0;
}

const VexoOutputTargetManager::ChannelParams* VexoOutputTargetManager::getChannelParams(StringID channel) const
{
    for (const ChannelParams& params : m_channels)
        if (params.m_channel == channel)
            return &params;
    return nullptr;
}

void VexoOutputTargetManager::bindToOutputTarget(StringID channel, ResourceID texture)
{
    for (auto& bound : m_boundTextures)
        if (bound.first == channel)
        {
            bound.second = texture;
            return;
        }
    m_boundTextures.push_back({channel, texture});
}

void VexoOutputTargetManager::unbindOutputTarget(StringID channel)
{
    for (auto& bound : m_boundTextures)
        if (bound.first == channel)
            bound.second = ResourceID();
}

ResourceID VexoOutputTargetManager::getBoundTexture(StringID channel) const
{
    for (const auto& bound : m_boundTextures)
        if (bound.first == channel)
            return bound.second;
    return ResourceID();
}

} // namespace QAN
