/*
 * Keeps one consumer group per video channel, creating it when the channel's first consumer
 * registers and deleting it when the last one leaves. Activation, updates and rendering are looked
 * up by channel or passed to every group, together with the shared output target manager. The
 * groups are owned here, while the consumers are only pointed to. A digest stream also folds in
 * what each channel currently shows, so it must be removed before the groups go.
 */
#include "engine/vexo/VexoConsumerManager.h"

#include "core/memory/Memory.h"
#include "engine/vexo/VexoConsumer.h"
#include "engine/display/Texture.h"
#include "engine/vexo/VexoConsumerGroup.h"
#include "platform/digest/StateDigest.h"

namespace QAN
{

namespace vexoconsumermanager
{
// What each channel shows this frame: the shown image's time and the
// channel texture's texels.
void foldDigest(digest::Hasher& out, void* context)
{
    // The context is the manager itself, as handed to addStream in the constructor.
    const VexoConsumerManager& manager = *static_cast<const VexoConsumerManager*>(context);
    out.u32v(manager.getGroupCount());
    for (u32 index = 0; index < manager.getGroupCount(); ++index)
    {
        const VexoConsumerGroup& group = *manager.getGroupAt(index);
        out.u32v(group.getID().getId());
        const VexoConsumer* shown = group.getActiveConsumer();
        const TextureDyn* texture = shown ? shown->getTargetTexture() : nullptr;
        const VexoOutputImage* image = shown ? shown->getCurrentlyDisplayed() : nullptr;
        // With no image shown, -1.0 takes the place of the time stamp.
        out.f64v(image ? image->m_image.m_timeStamp : -1.0);
        if (!texture || !texture->m_adapterimplementationData)
        {
            // A channel without texel memory folds a single zero where the width would stand, then
            // the loop moves on to the next channel.
            out.u32v(0);
            continue;
        }
        out.u32v(texture->getSizeX());
        out.u32v(texture->getSizeY());
        out.block(texture->m_adapterimplementationData, texture->m_TexObj.dataSize);
    }
}
} // namespace vexoconsumermanager

VexoConsumerManager::VexoConsumerManager(VexoOutputTargetManager* outputTargets)
    : m_outputTargetManager(outputTargets)
{
    m_consumers.reserve(4);
    // "video" is the picture on screen; this is what the channels decoded.
    m_digestStream = digest::addStream("videochannels", &vexoconsumermanager::foldDigest, this);
}

VexoConsumerManager::~VexoConsumerManager()
{
    // Removed first, because the fold walks the groups deleted just below.
    digest::removeFold(m_digestStream);
    for (VexoConsumerGroup* group : m_consumers)
        deleteCategory(group);
    m_consumers.clear();
}

VexoConsumerGroup* VexoConsumerManager::getGroup(StringID channel) const
{
    // Channels are compared by ID one after another; callers take null to mean that nobody is
    // registered on the channel.
    for (VexoConsumerGroup* group : m_consumers)
        if (group->getID() == channel)
            return group;
    return nullptr;
}

void VexoConsumerManager::registerConsumer(StringID channel, VexoConsumer* consumer)
{
    if (!consumer)
        return;
    VexoConsumerGroup* group = getGroup(channel);
    if (!group)
    {
        group = new (MemoryId::mId_Vexo) VexoConsumerGroup(channel);
        if (!group)
            return;
        m_consumers.push_back(group);
    }
    // A consumer listed twice would be updated twice per frame, so a repeated registration is
    // ignored.
    if (group->getConsumers().find(consumer) < 0)
        group->registerConsumer(consumer);
}

void VexoConsumerManager::unregisterConsumer(StringID channel, VexoConsumer* consumer)
{
    VexoConsumerGroup* group = getGroup(channel);
    if (!group || !consumer)
        return;
    // Deactivation has to come first: the group's unregisterConsumer merely forgets the active
    // consumer and leaves the output target bound.
    if (group->getActiveConsumer() == consumer)
        group->deactivateConsumer(consumer, m_outputTargetManager);
    group->unregisterConsumer(consumer);
    if (group->getConsumers().empty())
    {
        // The lookup cannot fail, since getGroup took the pointer from this same list; it leaves
        // the list before the group is deleted.
        m_consumers.removeAt(u32(m_consumers.find(group)));
        deleteCategory(group);
    }
}

void VexoConsumerManager::activateConsumer(StringID channel, VexoConsumer* consumer)
{
    // Activation never creates a group, so a call for a channel without consumers has no effect.
    if (VexoConsumerGroup* group = getGroup(channel))
        group->activateConsumer(consumer, m_outputTargetManager);
}

void VexoConsumerManager::deactivateConsumer(StringID channel, VexoConsumer* consumer)
{
    if (VexoConsumerGroup* group = getGroup(channel))
        group->deactivateConsumer(consumer, m_outputTargetManager);
}

void VexoConsumerManager::update(f32 dt)
{
    for (u32 index = 0; index < m_consumers.size(); ++index)
        m_consumers[index]->update(dt, m_outputTargetManager);
}

void VexoConsumerManager::render()
{
    // Each group renders its active consumer only, so a channel with none active draws nothing.
    for (u32 index = 0; index < m_consumers.size(); ++index)
        m_consumers[index]->render();
}

u32 VexoConsumerManager::getConsumerCount(StringID channel) const
{
    const VexoConsumerGroup* group = getGroup(channel);
    return group ? group->getConsumers().size() : 0;
}

bool VexoConsumerManager::isActive(StringID channel, const VexoConsumer* consumer) const
{
    const VexoConsumerGroup* group = getGroup(channel);
    // The null test matters: a group with nothing active holds a null pointer, which would
    // otherwise match a null consumer.
    return group && consumer && group->getActiveConsumer() == consumer;
}

} // namespace QAN
