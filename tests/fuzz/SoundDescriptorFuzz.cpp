// Fuzz entry point of a cooked sound descriptor: the input bytes are read
// through the binary serializer with every modifier kind known; a descriptor
// that reads is prepared and asked for files in its play mode. Whatever the
// bytes, the read stays inside them and every answer names a file of the
// list or none.
//
// Seeds in corpus/sound_descriptor are written by the data cooking tool from
// the sources in tools/datacook/samples:
//   datacook descriptor sounddescriptor_serie.txt serie.bin
//   datacook descriptor sounddescriptor_input.txt input.bin
//   datacook descriptor sounddescriptor_filter.txt filters.bin

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/sound/SoundDescriptor.h"
#include "engine/sound/SoundManager.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QAN::LogSilencer quiet;
    // Templates prepare only while a sound manager is up; its factory knows
    // every modifier kind and drops others.
    static QAN::SoundManager* s_sound = [] {
        auto* sound = new QAN::SoundManager();
        sound->init(0);
        return sound;
    }();
    (void)s_sound;
    const QAN::ArchiveMemory in(data, uint32_t(size));
    QAN::CSerializerObjectBinary reader;
    reader.Init(const_cast<QAN::ArchiveMemory*>(&in), 0);
    QAN::SoundDescriptor_Template t;
    t.Serialize(&reader, QAN::CSerializerObject::Flags_Template);
    if (reader.hasError())
        return 0;
    const uint64_t listed = uint64_t(t.m_filesOld.size()) + t.m_filesIntro.size() + t.m_filesBody.size() +
                            t.m_filesOutro.size() + t.m_params.m_modifiers.size();
    if (listed * 4 > size)
        abort();
    t.onTemplateLoaded();
    const int n = int(t.m_files.size());
    QAN::vector<QAN::Input> inputs;
    inputs.resize(2);
    inputs[0].m_id = t.m_params.m_playModeInput;
    inputs[0].m_type = QAN::InputType_U32;
    inputs[0].u32Value = uint32_t(size);
    QAN::SoundDescriptor d;
    d.init(&t, nullptr, 1, &inputs);
    QAN::SoundDescriptor::setRandomSeed(uint32_t(size));
    for (int i = 0; i < 64; ++i)
    {
        if (i % 16 == 0)
            d.reinit();
        const int index = d.getSoundIndex();
        if (index < -1 || index >= n)
            abort();
    }
    d.activateOutroPart();
    for (int i = 0; i < 8; ++i)
    {
        const int index = d.getStopSoundIndex();
        if (index < -1 || index >= n)
            abort();
    }
    return 0;
}
