// Fuzz entry point of the effect data an actor type carries: the same bytes
// are read as an FX controller template (controls, feedback tags, default
// and trigger names), as an FX bank template (named particle descriptors,
// inputs, the instance limit) and as the Bezier branch FX add-on's template
// (four effect names). Each read stays inside the bytes and ends cleanly or
// in the serializer's sticky error. What reads whole is indexed as the
// loader does: the controller's index then holds valid, unique names only,
// every control's enumerations are declared, and the bank's limit is
// clamped.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_FX_CONTROLLER_FUZZ_SEED_WRITER against the build's
// static libraries (as for BezierTreeFuzz.cpp) and run
//   ./seedwriter tests/fuzz/corpus/fx_controller

#include "FuzzSerializable.h"
#include "core/Log.h"
#include "engine/actors/components/FxBankComponent.h"
#include "gameplay/Components/Misc/BezierBranchFxComponent.h"
#include "gameplay/Components/Misc/FXControllerComponent.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    const u32 n = static_cast<u32>(size);

    QAN::FxBankComponent_Template bank;
    const bool bankRead = QANFuzz::readSerializableInto(bank, data, n);
    if (bankRead)
    {
        bank.onTemplateLoaded(0);
        if (bank.m_maxActiveInstance > QAN::FxBankComponent_Template::MAX_ACTIVE_INSTANCES)
            abort();
    }

    QAN::FXControllerComponent_Template fx;
    if (QANFuzz::readSerializableInto(fx, data, n))
    {
        fx.buildIndex(bankRead ? &bank : nullptr);
        if (fx.m_events.size() != fx.m_fxControlList.size())
            abort();
        for (const QAN::FXControl& c : fx.m_fxControlList)
        {
            if (!c.m_name.isValid() || fx.findControl(c.m_name) != &c)
                abort();
            if (uint32_t(c.m_fxUseBoneOrientation) >= QAN::BOOL_COUNT ||
                uint32_t(c.m_wantedSoundChannel) >= QAN::SoundChannel_COUNT || (c.m_fxFlags & 0x2u))
                abort();
        }
    }

    QAN::BezierBranchFxComponent_Template branch;
    (void)QANFuzz::readSerializableInto(branch, data, n);
    return 0;
}

#ifdef QK_FX_CONTROLLER_FUZZ_SEED_WRITER
#include "core/memory/Memory.h"

#include <new>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const u32 flags = QAN::CSerializerObject::Flags_Template;
    QAN::FXControllerComponent_Template fx;
    fx.m_feedbackTags.push_back(QAN::StringID("Vine"));
    fx.m_feedbackTags.push_back(QAN::StringID("AnyActor"));
    for (const char* name : {"vine_leaves", "vine_burst", "vine_leaves"})
    {
        QAN::FXControl& c = fx.m_fxControlList.emplace_back();
        c.m_name = QAN::StringID(name);
        c.m_particles.push_back(QAN::StringID("leaves"));
        c.m_sounds.push_back(QAN::StringID("rustle"));
        c.m_wantedSoundChannel = QAN::SoundChannel_TV;
        c.m_fxUseBoneOrientation = QAN::BOOL_cond;
    }
    fx.m_defaultFx = QAN::StringID("vine_leaves");
    QAN::FxBankComponent_Template bank;
    auto* d = new (QAN::MemoryId::mId_Serialization) QAN::FxDescriptor_Template();
    d->m_name = QAN::StringID("leaves");
    d->m_gen.m_params.setNumberPhase(2);
    d->m_gen.m_params.m_emitParticlesCount = 16;
    d->m_material.m_texPathSet.m_texturePath[QAN::TEXSET_ID_DIFFUSE].set(QAN::Path("world/demo/sparks.tga"));
    bank.m_FxList.push_back(d);
    QAN::InputDesc speed;
    speed.m_id = QAN::StringID("speed");
    speed.m_type = QAN::InputType_F32;
    bank.m_inputList.push_back(speed);
    QAN::BezierBranchFxComponent_Template branch;
    branch.m_fxLoop = QAN::StringID("vine_loop");
    branch.m_fxDefault = QAN::StringID("vine_leaves");
    const std::string dir = argv[1];
    const bool ok = QANFuzz::writeSerializableSeed(dir + "/controller", fx, flags) &&
                    QANFuzz::writeSerializableSeed(dir + "/bank", bank, flags) &&
                    QANFuzz::writeSerializableSeed(dir + "/branch", branch, flags);
    return ok ? 0 : 1;
}
#endif
