// Fuzz entry point of cooked Bezier trees: the same bytes are read as a tree
// component template (the tree's shared data) and as a tree component's
// instance data (the main branch, its nodes, sub-branches and components).
// Whatever they hold, each read must stay inside them and end cleanly or in
// the serializer's sticky error; a branch read whole is then loaded against
// the template read whole (or an empty one), updated, measured and freed.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_BEZIER_TREE_FUZZ_SEED_WRITER against the gameplay
// library and everything it links (one command, with the build's static
// libraries)
//   g++ -std=c++20 -DQK_BEZIER_TREE_FUZZ_SEED_WRITER -I src -I .
//       tests/fuzz/BezierTreeFuzz.cpp -Wl,--start-group
//       $(find <build> -name 'lib*.a') -Wl,--end-group
//       -lz -lpng -ljpeg -lSDL2 -lpthread -lvorbis -lvorbisenc -logg -lvpx
//       -lwebm -llzo2 -lcurl -lssl -lcrypto -o seedwriter
// (add -fsanitize=address,undefined against the sanitizer build's libraries)
//   ./seedwriter tests/fuzz/corpus/bezier_trees

#include "FuzzSerializable.h"
#include "core/Log.h"
#include "gameplay/Components/Misc/BezierSubBranch.h"
#include "gameplay/Components/Misc/BezierTreeComponent.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    const u32 n = static_cast<u32>(size);

    QAN::BezierTreeComponent_Template tree;
    const bool treeRead = QANFuzz::readSerializableInto(tree, data, n);
    if (treeRead)
        tree.onTemplateLoaded(0);
    const QAN::BezierTree_Template empty;

    QAN::BezierTreeComponent component;
    if (!QANFuzz::readSerializableInto(component, data, n))
        return 0;
    QAN::BezierBranch& branch = component.m_branch;
    branch.setOwnerActor(nullptr, 1);
    branch.m_template = treeRead ? &tree.m_tree : &empty;
    branch.setTransform(QAN::Transform3d(QAN::Vec3d(1.0f, 2.0f, 0.0f), 0.5f));
    branch.onLoaded();
    branch.onSceneActive();
    branch.startTween();
    branch.update(1.0f / 60.0f);
    branch.m_lengthCursor = 0.5f;
    branch.update(1.0f / 60.0f);
    (void)branch.getAABB();
    (void)branch.getInitialAABB();
    QAN::Vec3d pos;
    QAN::Vec2d dir;
    branch.getPosDirExtruded(0.5f * branch.m_currentLength, 1.0f, pos, dir);
    branch.onDestroy();
    return 0;
}

#ifdef QK_BEZIER_TREE_FUZZ_SEED_WRITER
#include "core/memory/Memory.h"
#include "gameplay/Components/Misc/BezierBranchFxComponent.h"
#include "gameplay/Components/Misc/BezierTween.h"
#include "gameplay/Components/Tweening/TweenLine_Template.h"

#include <string>

namespace
{
void addNode(QAN::BezierBranch& branch, f32 x, f32 y, const char* set)
{
    QAN::BezierNode& node = branch.m_nodes.emplace_back();
    node.m_initialPos = QAN::Vec3d(x, y, 0.0f);
    node.m_initialTangent = QAN::Vec2d(2.0f, 0.5f);
    node.m_initialScale = 0.75f;
    if (!set)
        return;
    node.m_tween = new (QAN::MemoryId::mId_Serialization) QAN::BezierTween();
    node.m_tween->m_set = QAN::StringID(set);
    node.m_tween->m_offset = 0.25f;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    QAN::BezierTreeComponent_Template tree;
    tree.m_tree.m_sampleCount = 8;
    tree.m_tree.m_widthForAABB = 2.0f;
    tree.m_tree.m_lengthCursorInput = QAN::StringID("grow");
    auto* fx = new (QAN::MemoryId::mId_Serialization) QAN::BezierBranchFxComponent_Template();
    fx->m_fxLoop = QAN::StringID("sparkles");
    tree.m_tree.m_branchComponents.push_back(fx);
    QAN::TweenInstructionSet_Template& sway = tree.m_tree.m_tweenInterpreter.m_instructionSets.emplace_back();
    sway.m_name = QAN::StringID("sway");
    auto* line = new (QAN::MemoryId::mId_Serialization) QAN::TweenLine_Template();
    line->m_movement = QAN::Vec3d(0.0f, 3.0f, 0.0f);
    sway.m_instructions.push_back(line);

    QAN::BezierTreeComponent component;
    QAN::BezierBranch& main = component.m_branch;
    addNode(main, 0.0f, 0.0f, nullptr);
    addNode(main, 5.0f, 1.0f, "sway");
    addNode(main, 5.0f, -1.0f, nullptr);
    main.m_autoStartTweening = 0;
    main.m_components.push_back(new (QAN::MemoryId::mId_System) QAN::BezierBranchFxComponent());
    auto* sub = new (QAN::MemoryId::mId_Serialization) QAN::BezierSubBranch();
    sub->m_distance = 4.0f;
    sub->m_offset = 1.0f;
    addNode(sub->m_branch, 0.0f, 0.0f, nullptr);
    addNode(sub->m_branch, 3.0f, 0.0f, "sway");
    main.m_subBranches.push_back(sub);

    QAN::BezierTreeComponent single;
    addNode(single.m_branch, 0.0f, 0.0f, nullptr);

    const std::string dir(argv[1]);
    constexpr u32 flags = QAN::CSerializerObject::Flags_Template;
    const bool written = QANFuzz::writeSerializableSeed(dir + "/tree_template", tree, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/branch_with_sub", component, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/branch_one_node", single, flags);
    return written ? 0 : 1;
}
#endif
