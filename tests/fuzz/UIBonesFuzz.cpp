// Fuzz entry point of the cooked data of the UI that sits on animation
// bones: the same bytes are read as an avatar component's instance (player,
// mask, permanence), a screen anchor's instance, a controller picture's
// template (button actions, then the label's path), a speaker's dialog
// instance and template, and a balloon's template. Each read stays inside
// the bytes and ends cleanly or in the serializer's sticky error; what reads
// whole holds only known anchors, alignments and label anchors.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_UI_BONES_FUZZ_SEED_WRITER against the build's static
// libraries (as for BezierTreeFuzz.cpp) and run
//   ./seedwriter tests/fuzz/corpus/ui_bones

#include "FuzzSerializable.h"
#include "QK/gameplay/components/Avatar/QK_AvatarComponent.h"
#include "QK/gameplay/components/UI/QK_UIAnchor.h"
#include "core/Log.h"
#include "gameplay/Components/Dialog/BalloonComponent_Template.h"
#include "gameplay/Components/Dialog/DialogActorComponent_Template.h"
#include "gameplay/Components/UI/UIControllerComponent_Template.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    const u32 n = static_cast<u32>(size);

    QAN::QK_AvatarComponent avatar;
    (void)QANFuzz::readInstance(avatar, data, n);

    QAN::QK_UIAnchor anchor;
    if (QANFuzz::readInstance(anchor, data, n) && (anchor.m_anchorID < 0 || anchor.m_anchorID > 46))
        abort();

    QAN::UIControllerComponent_Template controller;
    if (QANFuzz::readSerializableInto(controller, data, n))
        for (const auto& action : controller.m_ButtonActions)
            if (u32(action.m_hAlign + 1) > u32(QAN::FONT_ALIGN_RIGHT + 1) ||
                u32(action.m_vAlign + 1) > u32(QAN::FONT_ALIGN_BOTTOM + 1) ||
                u32(action.m_anchor + 1) > u32(QAN::AREA_ANCHOR_BOTTOM_RIGHT + 1))
                abort();

    QAN::DialogActorComponent dialog;
    (void)QANFuzz::readInstance(dialog, data, n);
    QAN::DialogActorComponent_Template speaker;
    (void)QANFuzz::readSerializableInto(speaker, data, n);
    QAN::BalloonComponent_Template balloon;
    (void)QANFuzz::readSerializableInto(balloon, data, n);
    return 0;
}

#ifdef QK_UI_BONES_FUZZ_SEED_WRITER
#include "core/memory/Memory.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const u32 instance = QAN::CSerializerObject::Flags_ArchiveCopy;
    const u32 flags = QAN::CSerializerObject::Flags_Template;
    QAN::QK_AvatarComponent avatar;
    avatar.m_playerId = QAN::QK_PlayerId(1);
    avatar.m_maskId = 2;
    QAN::QK_UIAnchor anchor;
    anchor.m_anchorID = 46;
    QAN::UIControllerComponent_Template controller;
    for (const char* bone : {"head", "armR"})
    {
        auto& a = controller.m_ButtonActions.emplace_back();
        a.m_boneName = QAN::StringID(bone);
        a.m_hAlign = QAN::FONT_ALIGN_RIGHT;
        a.m_vAlign = QAN::FONT_ALIGN_BOTTOM;
        a.m_anchor = QAN::AREA_ANCHOR_BOTTOM_RIGHT;
    }
    controller.m_textboxPath = QAN::Path("world/ui/controller_label.tpl");
    QAN::DialogActorComponent dialog;
    dialog.m_enableDialog = 1;
    dialog.m_offset = QAN::Vec2d(0.5f, 1.0f);
    QAN::DialogActorComponent_Template speaker;
    speaker.m_balloonPath = QAN::Path("world/demo/balloon.tpl");
    speaker.m_actorSnapBone = QAN::StringID("head");
    QAN::BalloonComponent_Template balloon;
    balloon.m_keepTextDisplay = 1;
    const std::string dir = argv[1];
    const bool ok = QANFuzz::writeSerializableSeed(dir + "/avatar", avatar, instance) &&
                    QANFuzz::writeSerializableSeed(dir + "/anchor", anchor, instance) &&
                    QANFuzz::writeSerializableSeed(dir + "/controller", controller, flags) &&
                    QANFuzz::writeSerializableSeed(dir + "/dialog", dialog, instance) &&
                    QANFuzz::writeSerializableSeed(dir + "/speaker", speaker, flags) &&
                    QANFuzz::writeSerializableSeed(dir + "/balloon", balloon, flags);
    return ok ? 0 : 1;
}
#endif
