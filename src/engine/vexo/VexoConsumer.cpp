#include "engine/vexo/VexoConsumer.h"

#include "core/memory/Memory.h"

#include "vexo/Facade.h"

#include <cstring>

namespace QAN
{

VexoConsumer::VexoConsumer(const VexoConsumerConfig& config)
    : m_config(config)
{
}

VexoConsumer::~VexoConsumer() = default;

bool VexoConsumer::IsBound(uintptr_t decoder) const { return decoder != 0 && m_decoder.load() == decoder; }

bool VexoConsumer::IsBound() const { return m_decoder.load() != 0; }

// Never reached: this consumer hands the decoder no image or packet buffers
// to fill, so the decoder has nothing to copy into.
void VexoConsumer::CopyImage(const vexo::Image&, const vexo::Image&) const {}

int32_t VexoConsumer::CopyAudioPacket(const vexo::AudioPacket&, vexo::AudioPacket&) { return 0; }

void VexoConsumer::OnBindConsumer(const vexo::ImageDesc&, vexo::ImageFormat, const vexo::AudioDesc&,
                                  uintptr_t decoder, const vexo::Clock*, f64 clipStart, f64 clipDuration)
{
    m_clipStart = clipStart;
    m_clipDuration = clipDuration;
    m_ended = false;
    m_decoder.store(decoder);
}

void VexoConsumer::OnUnbindConsumer()
{
    m_decoder.store(0);
    m_ready = false;
}

void VexoConsumer::OnQuery(vexo::QuerySubject subject, uintptr_t value)
{
    if (subject == vexo::QueryReady)
        m_ready = true;
    else if (subject == vexo::QueryTitle)
        m_title = value ? String8(reinterpret_cast<const char*>(value)) : String8();
}

void VexoConsumer::update() { ProcessCommands(); }

VexoConsumer* VexoConsumerFactory::createConsumer(const VexoConsumerConfig& config)
{
    if (!vexo::Facade::ms_instance)
        return nullptr;
    return new (MemoryId::mId_Vexo) VexoConsumer(config);
}

void VexoConsumerFactory::destroyConsumer(VexoConsumer* consumer) { deleteCategory(consumer); }

} // namespace QAN
