// Fuzz entry point of the recorded clips' cooked data: a list of platform
// records (frames and effects), and the fields the clip viewer and camera
// sign-in pages read after their page's. Whatever the bytes, a read stays
// inside them; what a read gives is usable: the sign-in page's step is one
// of its steps, and the viewer's effect lists are found without reading
// past them.
//
// Byte 0 picks the reader (0 the record list, 1 the viewer's fields, 2 the
// sign-in page's); the rest is the data. Seeds are the writer's output:
//   c++ -DQK_AUTODANCE_FUZZ_SEED_WRITER ... AutodanceRecordsFuzz.cpp; ./writer corpus/autodance_records

#include "QK/gameplay/GameModes/GameMode_Autodance/QK_ADEditFX.h"
#include "QK/gameplay/components/UI/QK_UIPage_KinectContentViewer.h"
#include "QK/gameplay/components/UI/QK_UIPage_KinectSignIn.h"
#include "FuzzSerializable.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

using namespace QAN;

void checkViewer(const QK_UIPage_KinectContentViewer& page)
{
    for (s32 platform = AFXP_DEFAULT; platform <= AFXP_PLATFORM_5; ++platform)
        if (const vector<QK_ADEditFX_EffectData>* list = page.getEffectList(AutodanceFXPlatforms(platform)))
            for (const QK_ADEditFX_EffectData& effect : *list)
                if (effect.m_effectMap.getLen() > 0x4000)
                    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x10000)
        return 0;
    LogSilencer quiet;
    const uint8_t* body = data + 1;
    const u32 length = u32(size - 1);
    switch (data[0] % 3)
    {
    case 0:
    {
        ArchiveMemory archive(body, length);
        CSerializerObjectBinary reader;
        reader.Init(&archive, 0);
        vector<QK_ADEditFX_PlatformData> records;
        reader.Serialize(nullptr, records, 0u);
        u64 frames = 0;
        for (const QK_ADEditFX_PlatformData& record : records)
            frames += record.m_frames.size() + record.m_effects.size();
        // Every frame and effect read was backed by at least a byte.
        if (!reader.hasError() && frames > length)
            std::abort();
        break;
    }
    case 1:
    {
        QK_UIPage_KinectContentViewer page;
        QANFuzz::readInstance(page, body, length);
        checkViewer(page);
        break;
    }
    default:
    {
        QK_UIPage_KinectSignIn page;
        if (QANFuzz::readInstance(page, body, length) &&
            (page.m_mode < QK_UIPage_KinectSignIn::MODE_RAISE_HAND || page.m_mode >= QK_UIPage_KinectSignIn::MODE_COUNT))
            std::abort();
        break;
    }
    }
    return 0;
}

#ifdef QK_AUTODANCE_FUZZ_SEED_WRITER
#include <string>

int main(int argc, char** argv)
{
    using namespace QAN;
    if (argc < 2)
        return 2;
    QK_ADEditFX_PlatformData def;
    def.m_platform = AFXP_DEFAULT;
    def.m_frames.push_back(String8("frame_gold"));
    def.m_frames.push_back(String8("frame_neon"));
    QK_ADEditFX_EffectData slime;
    slime.m_effectName = String8("Slime");
    slime.m_effectMap = String8("fx_slime");
    slime.m_effectType = EAD_FXT_EFFECT_PLAYER;
    def.m_effects.push_back(slime);
    QK_ADEditFX_PlatformData other = def;
    other.m_platform = AFXP_PLATFORM_3;
    vector<QK_ADEditFX_PlatformData> records;
    records.push_back(def);
    records.push_back(other);
    QK_UIPage_KinectContentViewer viewer;
    viewer.m_shuffleData = records;
    QK_UIPage_KinectSignIn signIn;
    signIn.m_mode = QK_UIPage_KinectSignIn::MODE_BIOMETRY;
    signIn.m_biometryTimeout = 12.5f;
    const auto withPicker = [&](const char* name, uint8_t picker, auto write) {
        return QANFuzz::writeSeedFileWithPicker(std::string(argv[1]) + "/" + name, picker, write);
    };
    const bool written =
            withPicker("records", 0, [&](CSerializerObject* w) { w->Serialize(nullptr, records, 0u); }) &&
            withPicker("viewer", 1, [&](CSerializerObject* w) { viewer.Serialize(w, CSerializerObject::Flags_ArchiveCopy); }) &&
            withPicker("sign_in", 2, [&](CSerializerObject* w) { signIn.Serialize(w, CSerializerObject::Flags_ArchiveCopy); });
    return written ? 0 : 1;
}
#endif
