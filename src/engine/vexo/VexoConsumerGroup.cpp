/*
 * Lends a fixed pool of image slots to the consumers of one video channel and keeps the active
 * consumer's texture bound to the channel's output target. Each update lets the consumers run,
 * gathers the slots they have finished with into a free queue, builds or rebuilds the pool when
 * needed and deals the free slots out again. A slot's m_consumer names its borrower and is null
 * while the slot is home; the lending limits are counted from that field alone.
 */
#include "engine/vexo/VexoConsumerGroup.h"

#include "engine/display/Texture.h"
#include "engine/vexo/VexoOutputTargetManager.h"

namespace QAN
{

VexoConsumerGroup::VexoConsumerGroup(ID id)
    : m_id(id)
{
    m_consumers.reserve(4);
    m_recycleCollectorQueue.reserve(IMAGE_COUNT);
}

VexoConsumerGroup::~VexoConsumerGroup()
{
    // Does work only when the group goes while consumers are still registered; unregistering the
    // last one has already released the pool.
    if (!m_consumers.empty())
        shutdownImages(m_consumers.front());
}

void VexoConsumerGroup::registerConsumer(VexoConsumer* consumer) { m_consumers.push_back(consumer); }

void VexoConsumerGroup::collect(VexoConsumer* consumer)
{
    while (VexoOutputImage* slot = consumer->popFromRecycleImageQueue())
    {
        slot->m_consumer = nullptr;
        m_recycleCollectorQueue.push_back(slot);
    }
}

void VexoConsumerGroup::unregisterConsumer(VexoConsumer* consumer)
{
    // A consumer that is not registered gives a negative index, so a repeated call changes
    // nothing.
    const s32 index = m_consumers.find(consumer);
    if (index < 0)
        return;
    // Slots it still shows or keeps ready come home before it goes.
    consumer->flushLocalImages();
    // Flushing only moves slots to the consumer's recycle queue; this brings them into the group's
    // queue while the consumer can still be asked.
    collect(consumer);
    m_consumers.removeAt(u32(index));
    if (m_activeConsumer == consumer)
        m_activeConsumer = nullptr;
    if (m_consumers.empty())
    {
        // The consumer has already left the list, so it is passed along explicitly to release the
        // textures.
        shutdownImages(consumer);
        m_format = vexo::ImageFormat_Invalid;
    }
}

void VexoConsumerGroup::activateConsumer(VexoConsumer* consumer, VexoOutputTargetManager* targets)
{
    // A new texture on the same consumer is not handled here but by followActiveTexture.
    if (consumer == m_activeConsumer)
        return;
    if (m_activeConsumer && targets)
        targets->unbindOutputTarget(m_id);
    m_activeConsumer = consumer;
    m_boundTexture = ResourceID();
    if (consumer && targets)
    {
        m_boundTexture = ResourceID(consumer->getTargetTexture());
        targets->bindToOutputTarget(m_id, m_boundTexture);
    }
}

void VexoConsumerGroup::deactivateConsumer(VexoConsumer* consumer, VexoOutputTargetManager* targets)
{
    if (consumer && consumer == m_activeConsumer)
    {
        if (targets)
            targets->unbindOutputTarget(m_id);
        m_activeConsumer = nullptr;
        m_boundTexture = ResourceID();
    }
    if (consumer)
        consumer->flushLocalImages();
}

// Every built slot, wherever it is: once the pool goes, nothing may hold one.
void VexoConsumerGroup::shutdownImages(VexoConsumer* consumer)
{
    // m_format stays as it was; callers that go on using the group reset it, since an invalid
    // format is what makes update build a new pool.
    m_recycleCollectorQueue.clear();
    if (consumer)
        for (VexoOutputImage& slot : m_images)
        {
            consumer->shutdownImage(slot);
            slot.m_consumer = nullptr;
        }
    m_builtImages = 0;
    m_imageDesc = vexo::ImageDesc::Invalid;
}

u32 VexoConsumerGroup::countImagesOf(const VexoConsumer* consumer) const
{
    // A slot counts against its borrower wherever it is, until collect clears m_consumer.
    u32 count = 0;
    for (const VexoOutputImage& slot : m_images)
        if (slot.m_consumer == consumer)
            ++count;
    return count;
}

bool VexoConsumerGroup::matchesPool(const VexoConsumer* consumer) const
{
    return consumer->getFormat() == m_format && consumer->getImageDesc() == m_imageDesc;
}

VexoConsumer* VexoConsumerGroup::dispatchImage() const
{
    // Earlier consumers are filled first: with eight free slots, a first consumer wanting five and
    // a second wanting eight, the first gets five and the second the remaining three.
    for (VexoConsumer* consumer : m_consumers)
        if (consumer->IsBound() && matchesPool(consumer) &&
            countImagesOf(consumer) < consumer->computePredecodeSize(IMAGE_COUNT))
            return consumer;
    return nullptr;
}

void VexoConsumerGroup::buildPool(VexoConsumer* consumer)
{
    for (VexoOutputImage& slot : m_images)
    {
        // Stops at the first failure, so the built slots are the leading ones: if the third fails,
        // the pool works with two.
        if (!consumer->initImage(slot))
            break;
        slot.m_consumer = nullptr;
        m_recycleCollectorQueue.push_back(&slot);
        ++m_builtImages;
    }
    m_format = consumer->getFormat();
    m_imageDesc = consumer->getImageDesc();
}

void VexoConsumerGroup::followActiveTexture(VexoOutputTargetManager* targets)
{
    if (!m_activeConsumer || !targets)
        return;
    const ResourceID texture(m_activeConsumer->getTargetTexture());
    if (texture == m_boundTexture)
        return;
    m_boundTexture = texture;
    targets->bindToOutputTarget(m_id, texture);
}

void VexoConsumerGroup::update(f32, VexoOutputTargetManager* targets)
{
    for (VexoConsumer* consumer : m_consumers)
    {
        consumer->update();
        collect(consumer);
    }
    VexoConsumer* firstBound = nullptr;
    for (VexoConsumer* consumer : m_consumers)
        if (consumer->IsBound())
        {
            firstBound = consumer;
            break;
        }
    // Slots sized for another clip would crop or garble this one: once every
    // slot is home, the pool is made again for the first bound consumer.
    if (m_format != vexo::ImageFormat_Invalid && firstBound && !matchesPool(firstBound) &&
        m_recycleCollectorQueue.size() == m_builtImages)
    {
        // Reached only with every built slot queued, say 8 of 8; with 7 home the old pool stays
        // and this consumer is lent nothing until a later update.
        shutdownImages(firstBound);
        m_format = vexo::ImageFormat_Invalid;
    }
    if (m_format == vexo::ImageFormat_Invalid && firstBound)
        buildPool(firstBound);
    while (!m_recycleCollectorQueue.empty())
    {
        VexoConsumer* consumer = dispatchImage();
        if (!consumer)
            break;
        VexoOutputImage* slot = m_recycleCollectorQueue.front();
        m_recycleCollectorQueue.removeAt(0);
        // Must be set before the next dispatchImage, which counts borrowers; otherwise the same
        // consumer would seem short of slots and take them all.
        slot->m_consumer = consumer;
        consumer->pushToEmptyImageQueue(*slot);
    }
    // Comes after the consumers' updates, so a texture remade in this frame is bound in this
    // frame.
    followActiveTexture(targets);
}

void VexoConsumerGroup::render()
{
    if (m_activeConsumer)
        m_activeConsumer->render();
}

} // namespace QAN
