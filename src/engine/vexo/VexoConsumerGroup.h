#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/resources/ResourceID.h"
#include "engine/vexo/VexoConsumer.h"

#include "vexo/Types.h"

namespace QAN
{

class VexoOutputTargetManager;

// The decoding side of one video channel: the consumers registered on it,
// the pool of image slots it lends them and the one consumer whose texture
// the channel shows.
class VexoConsumerGroup
{
public:
    using ID = StringID;
    static constexpr u32 IMAGE_COUNT = 8;

    explicit VexoConsumerGroup(ID id);
    // Gives the pool's textures back.
    ~VexoConsumerGroup();
    VexoConsumerGroup(const VexoConsumerGroup&) = delete;
    VexoConsumerGroup& operator=(const VexoConsumerGroup&) = delete;

    void registerConsumer(VexoConsumer* consumer);
    // The consumer's slots come home; the last consumer out takes the pool
    // down with it.
    void unregisterConsumer(VexoConsumer* consumer);
    void activateConsumer(VexoConsumer* consumer, VexoOutputTargetManager* targets);
    // Flushes the consumer's shown and ready images in any case.
    void deactivateConsumer(VexoConsumer* consumer, VexoOutputTargetManager* targets);
    // Releases the textures of every slot of the pool through the consumer.
    void shutdownImages(VexoConsumer* consumer);
    // The first bound consumer, in registration order, that holds fewer
    // slots than it wants decoded ahead; null when none does.
    VexoConsumer* dispatchImage() const;
    // Consumers' updates, slots collected, the pool made on the first bound
    // consumer (remade for one bound with other images), slots lent out.
    void update(f32 dt, VexoOutputTargetManager* targets);
    void render();

    ID getID() const { return m_id; }
    const vector<VexoConsumer*>& getConsumers() const { return m_consumers; }
    VexoConsumer* getActiveConsumer() const { return m_activeConsumer; }
    vexo::ImageFormat getFormat() const { return m_format; }
    const vexo::ImageDesc& getImageDesc() const { return m_imageDesc; }
    u32 getFreeImageCount() const { return m_recycleCollectorQueue.size(); }
    u32 getBuiltImageCount() const { return m_builtImages; }
    const VexoOutputImage& getImage(u32 index) const { return m_images[index]; }
    // Slots currently lent to the consumer.
    u32 countImagesOf(const VexoConsumer* consumer) const;

private:
    void collect(VexoConsumer* consumer);
    bool matchesPool(const VexoConsumer* consumer) const;
    void buildPool(VexoConsumer* consumer);
    // A texture made again by the shown consumer goes to the channel.
    void followActiveTexture(VexoOutputTargetManager* targets);

    ID m_id;
    vector<VexoConsumer*> m_consumers;
    VexoConsumer* m_activeConsumer = nullptr;
    vexo::ImageFormat m_format = vexo::ImageFormat_Invalid;
    VexoOutputImage m_images[IMAGE_COUNT];
    vector<VexoOutputImage*> m_recycleCollectorQueue;
    // The plane sizes the pool's textures were made for.
    vexo::ImageDesc m_imageDesc = vexo::ImageDesc::Invalid;
    u32 m_builtImages = 0;
    ResourceID m_boundTexture;
};

} // namespace QAN
