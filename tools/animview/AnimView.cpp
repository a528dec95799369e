/*
 * Renders one picture of an animated character to a PNG through the engine's own animation,
 * resource and graphics code, with a headless video back end. Three entry points share Stage,
 * which starts the engine services and takes them down again. renderCharacter shows one track at
 * one moment and renderTree runs a blend tree frame by frame and shows its last result, both
 * through loadSet and drawCharacter; renderMeshVertex draws a grid of baked mesh instances by
 * itself. In each of them loading has to finish before beginDrawing takes the rendering lock, and
 * errors travel back in Result.
 */
#include "AnimView.h"

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/file/FileServer.h"
#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimMeshScene.h"
#include "engine/animation/AnimMeshVertex.h"
#include "engine/animation/AnimMeshVertexResource.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/AnimTrack.h"
#include "engine/animation/SingleAnimDataRuntime.h"
#include "engine/animation/SubAnimSet.h"
#include "engine/animation/SubAnimSet_Template.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/components/AnimTreeLoadResource.h"
#include "engine/animation/SubAnimFrameInfo.h"
#include "engine/blendTree/AnimTree/AnimTree.h"
#include "engine/blendTree/AnimTree/AnimTree_Template.h"
#include "engine/display/RenderPassContext.h"
#include "engine/display/Texture.h"
#include "engine/file/BundleManager.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/unCompressManager.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/gx.h"
#include "platform/vi/vi.h"

#include <algorithm>
#include <cstdio>
#include "engine/animation/AnimPatchBank.h"
#include "engine/animation/AnimTemplate.h"
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace animview
{

namespace
{
using namespace QAN;

// The picture: the back end's 640 x 456 frame over a world box of 0.98 by
// 0.7 units around the character, whose feet are at the origin, y up (the
// evaluated pose and the baked meshes alike).
constexpr u32 kWidth = 640;
constexpr u32 kHeight = 456;
// The box nearly keeps the frame's proportions: 640 / 0.98 is about 653 pixels a unit across and
// 456 / 0.7 about 651 upwards. Changing one bound or size alone stretches the picture. The origin
// lies 0.1 units, about 65 pixels, above the bottom edge.
constexpr f32 kLeft = -0.49f;
constexpr f32 kRight = 0.49f;
constexpr f32 kBottom = -0.1f;
constexpr f32 kTop = 0.6f;
constexpr u32 kBackground = 0x303848FFu;
// Tracks hold 60 frames a second.
constexpr double kFramesPerSecond = 60.0;

// The back end drawing in world units over the whole frame buffer.
class ViewAdapter : public GFXAdapter_WII
{
public:
    // The viewport covers the whole frame while the orthographic view spans the world box, and the
    // object matrix is the identity, so vertices given in world units land in the picture without
    // a further transform.
    void setUpWorldView()
    {
        GFX_Viewport full;
        full.m_width = f32(kWidth);
        full.m_height = f32(kHeight);
        setViewport(full);
        setOrthoView(kLeft, kRight, kBottom, kTop);
        setObjectMatrix(Matrix44::identity());
        setGlobalColor(Color::white());
        disableFog();
        setAlphaBlend(GFX_BLEND_ALPHA);
        m_curPassType = GFX_ZLIST_PASS_REGULAR;
    }
};

// The back end, the animation manager and the resource machinery over the
// data root, made in order and taken down in reverse.
class Stage
{
public:
    // Fails only when the graphics adapter does not start. m_started is then still false, and the
    // destructor skips the steps that need the resource manager and the inflater.
    bool start(const std::string& root, std::string& error)
    {
        gx::init();
        vi::init(vi::Backend_Headless);
        m_gfx = std::make_unique<ViewAdapter>();
        m_gfx->setResolution(kWidth, kHeight);
        if (!m_gfx->init())
        {
            error = "the graphics adapter did not start";
            return false;
        }

        Texture::registerResourceClass();
        AnimManager::registerResourceClasses();
        // An existing manager is used as it is and m_anim stays null. The member records only a
        // manager made here, so the destructor never deletes one that belongs to somebody else.
        if (!AnimManager::getptr())
            m_anim = new (MemoryId::mId_Animation) AnimManager();
        m_threads = new (MemoryId::mId_System) QAN_ThreadManager();
        m_server = std::make_unique<FileServer>();
        m_server->setDataRoot(String8((root + "/").c_str()));
        m_server->rebuildCookDepot(Platform::current());
        m_bundles = std::make_unique<BundleManager>();
        m_files = std::make_unique<FileManager_QAN_WII>();
        m_inflater = std::make_unique<unCompressManager>();
        m_inflater->init();
        m_resources = std::make_unique<ResourceManager>();
        m_resources->launchAsyncLoad();
        m_resources->registerResourceContainer(&m_container, "animview");
        // Set last, because the destructor dereferences m_resources and m_inflater when it is
        // true.
        m_started = true;
        return true;
    }
    // The container is a member and outlives this body, by whose end the resource manager is gone,
    // so it is emptied and unregistered first. Loading is stopped before the inflater is
    // destroyed. The resets are spelled out because the raw pointers and the creator registrations
    // are dealt with between the file server and the graphics adapter, which member destruction
    // alone would not do.
    ~Stage()
    {
        if (m_started)
        {
            m_container.clear();
            m_resources->unregisterResourceContainer(&m_container);
            m_resources->stopAsyncLoad(0);
            m_inflater->destroy(0);
        }
        m_resources.reset();
        m_inflater.reset();
        m_files.reset();
        m_bundles.reset();
        m_server.reset();
        if (m_dvd)
            dvd::shutdown();
        deleteCategory(m_threads);
        deleteCategory(m_anim);
        // These are static registrations, not tied to this object's lifetime. They are cleared
        // before the adapter goes, so the loader keeps no texture creator past the end of the
        // stage.
        ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
        ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
        ResourceLoader::registerEmptyImageCreator(nullptr);
        // A run that failed before drawing never took the lock, so there is nothing to release
        // then. The unlock needs the adapter and so precedes its reset.
        if (m_locked)
            m_gfx->UnlockRendering();
        m_gfx.reset();
        vi::shutdown();
    }
    // Takes the rendering lock (the loader needs it free while textures
    // load) and clears the frame to the background.
    void beginDrawing()
    {
        // The lock is held until the destructor releases it, so this is called once for a stage,
        // after the last load.
        m_gfx->LockRendering();
        m_locked = true;
        m_gfx->setUpWorldView();
        // With depth compare and depth writes off, a later draw covers an earlier one, so the
        // order of the patches alone decides what is in front.
        gx::setZMode(false, gx::Compare_Always, false);
        gx::clearEfb(kBackground, gx::DEPTH_MAX);
    }
    // Loads what the container lists, as the game's frames do.
    bool load(std::string& error)
    {
        m_container.loadResources();
        // Each round runs a synchronize step and then waits for the loader to go idle, so work
        // that one round queues can be finished in the next. A wait that does not reach idle fails
        // the load. Idle does not mean that a given resource arrived; the callers test for that
        // afterwards.
        for (int i = 0; i < 3; ++i)
        {
            m_resources->synchronize(0.1f);
            if (!m_resources->waitUntilIdle(10000))
            {
                error = "the resource loader did not finish";
                return false;
            }
        }
        return true;
    }
    // Lists the resource in the container that load() works from, so it has to come before load().
    // The id's resource is looked up after that.
    ResourceID add(ResourceType type, const std::string& path)
    {
        return m_container.addResourceFromURI(type, URI(Path(path.c_str())));
    }
    // Saves what the frame buffer holds at this moment, so it must follow the draw calls.
    bool write(const std::string& out, std::string& error) const
    {
        if (gx::writeEfbPng(out.c_str()))
            return true;
        error = "cannot write " + out;
        return false;
    }

    ViewAdapter& gfx() { return *m_gfx; }
    ResourceContainer& container() { return m_container; }

private:
    std::unique_ptr<ViewAdapter> m_gfx;
    bool m_locked = false;
    bool m_started = false;
    bool m_dvd = false;
    AnimManager* m_anim = nullptr;
    QAN_ThreadManager* m_threads = nullptr;
    std::unique_ptr<FileServer> m_server;
    std::unique_ptr<BundleManager> m_bundles;
    std::unique_ptr<FileManager_QAN_WII> m_files;
    std::unique_ptr<unCompressManager> m_inflater;
    std::unique_ptr<ResourceManager> m_resources;
    ResourceContainer m_container;
};

std::string dataPath(const Options& options, const std::string& name)
{
    return options.folder + "/" + name;
}

} // namespace

namespace
{

// A set of the listed tracks, each a sub-animation under its track's name,
// over the skeleton, with the patch bank and its texture; loaded and
// resolved.
bool loadSet(Stage& stage, const Options& options, const std::vector<std::string>& tracks, SubAnimSet_Template& tpl,
             SubAnimSet& set, std::string& error)
{
    tpl.m_animResourcePackage.m_skeleton = Path(dataPath(options, options.skeleton).c_str());
    for (const std::string& track : tracks)
    {
        // A track named walk is read from walk.anm and entered twice, in the package's path list
        // and as a sub-animation. Both entries carry the id of the plain name walk, by which the
        // sub-animation is looked up later.
        const std::string trackPath = dataPath(options, track + ".anm");
        AnimPathAABB listed;
        listed.m_name = StringID(track.c_str());
        listed.m_path = Path(trackPath.c_str());
        tpl.m_animResourcePackage.m_animPathAABB.push_back(listed);
        SubAnim_Template entry;
        entry.m_friendlyName = StringID(track.c_str());
        entry.m_animPath = Path(trackPath.c_str());
        entry.m_loop = 1;
        tpl.m_subAnimList.push_back(entry);
    }
    TextureBankPath bank;
    bank.m_id = StringID(options.bank.c_str());
    bank.m_patchBank = Path(dataPath(options, options.bank).c_str());
    bank.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path(dataPath(options, options.texture).c_str()));
    tpl.m_animResourcePackage.m_textureBank.push_back(bank);

    // The template must be complete by now, since linking and loading work from the lists filled
    // above. Markers and patch bank bones are resolved only after the load, as they depend on the
    // loaded files.
    tpl.postSerialize(&stage.container());
    // The set is given the template's address. Both callers declare the template before the set,
    // so it is destroyed after it.
    set.setTemplate(&tpl);
    set.linkSubAnimToTrack(&stage.container());
    if (!stage.load(error))
        return false;
    String8 text;
    if (!set.resolveMarkers(text, &stage.container(), nullptr))
    {
        error = std::string("the sub-animation does not resolve: ") + text.cStr();
        return false;
    }
    if (!set.computePatchBankBoneInMainSkeleton())
    {
        error = "the patch bank's bones are not in the skeleton";
        return false;
    }
    return true;
}

// Evaluates the frame infos, places and orders the patches and draws them.
bool drawCharacter(Stage& stage, const Options& options, SubAnimSet& set, const std::vector<AnimFrameInfo>& plays,
                   Result& result)
{
    // The same grid size selects the index buffer and goes into m_hDiv and m_vDiv below. The two
    // must agree, or the indices would not fit the vertices of a patch.
    u32 columns = 2;
    u32 rows = 2;
    AnimMeshScene* scene = AnimMeshScene::AllocNewMesh(0x4005, stage.gfx().getPatchGridIndexBuffer(columns, rows), 0);
    if (!scene)
    {
        result.error = "no mesh for the character";
        return false;
    }
    AnimInfo& info = scene->m_AnimInfo;
    info.m_subAnimSet = &set;
    info.m_hDiv = columns;
    info.m_vDiv = rows;
    info.m_frameInfo.clear();
    for (const AnimFrameInfo& play : plays)
        info.m_frameInfo.push_back(play);
    info.m_globalData.reset();
    // The order is fixed: the pose comes from the frame infos, the patches are placed from the
    // pose, and the buffers are built from the placed patches.
    info.SetFrame();
    scene->m_pAnimPatches.processPatchs(scene, 1);
    scene->m_pAnimDraw.computeShaderBuffer(scene);
    // Taken now because the scene is deleted before the count is tested.
    result.patches = scene->m_pAnimPatches.m_allPatchs.size();
    stage.beginDrawing();
    // Behind the frontier first, then the rest, as the two passes draw.
    RenderPassContext context;
    for (u32 pass = 0; pass < 2; ++pass)
    {
        info.m_renderPass = pass;
        scene->m_pAnimDraw.Draw(scene, context, &stage.gfx());
    }
    // Deleted ahead of the test below, so the failing path releases the scene too.
    deleteCategory(scene);
    // An empty character is an error and writes no file, so a blank picture cannot pass for a
    // result.
    if (result.patches == 0)
    {
        result.error = "the character has no patches to draw";
        return false;
    }
    return stage.write(options.out, result.error);
}

// One float input's value from a frame on.
struct InputStep
{
    std::string name;
    f32 value = 0.f;
    unsigned from = 0;
};

// Splits name:value@frame, where the @ part may be left out and the frame is then 0. speed:1.5@30
// gives the name speed, the value 1.5 and the frame 30. An empty name or value, trailing
// characters and a frame above 1000000 are refused. On failure the step may be partly filled, so
// the caller must drop it.
bool parseInputStep(const std::string& text, InputStep& step)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    step.name = text.substr(0, colon);
    const size_t at = text.find('@', colon);
    // In speed:1.5@30 the colon is at 5 and the @ at 9, so 9 - 5 - 1 = 3 characters are taken from
    // position 6.
    const std::string value = text.substr(colon + 1, at == std::string::npos ? std::string::npos : at - colon - 1);
    char* end = nullptr;
    step.value = std::strtof(value.c_str(), &end);
    // The finite test also catches a number too large for f32, such as 1e99, which strtof returns
    // as infinity.
    if (value.empty() || *end != 0 || !std::isfinite(step.value))
        return false;
    if (at == std::string::npos)
        return true;
    const std::string from = text.substr(at + 1);
    const unsigned long frame = std::strtoul(from.c_str(), &end, 10);
    // strtoul gives its largest value on overflow and also for -1, so the limit turns both away.
    // It also keeps the cast to unsigned exact.
    if (from.empty() || *end != 0 || frame > 1000000ul)
        return false;
    step.from = unsigned(frame);
    return true;
}

} // namespace

Result renderCharacter(const Options& options)
{
    Result result;
    Stage stage;
    if (!stage.start(options.root, result.error))
        return result;
    // Declared after the stage, so the set and its template are destroyed while the engine
    // services still run.
    SubAnimSet_Template tpl;
    SubAnimSet set;
    if (!loadSet(stage, options, {options.track}, tpl, set, result.error))
        return result;
    const int index = set.getSubAnimIndex(StringID(options.track.c_str()));
    // Tested while still signed; cast to u32, a negative index would become a huge one.
    if (index < 0)
    {
        result.error = "no sub-animation " + options.track;
        return result;
    }
    AnimFrameInfo play;
    play.m_subAnimIdx = u32(index);
    // The time is in seconds: 0.5 becomes frame 30. Fractions are kept, so 0.51 gives about 30.6,
    // between two frames.
    play.m_fFrame = f32(options.time * kFramesPerSecond);
    result.ok = drawCharacter(stage, options, set, {play}, result);
    return result;
}

// Runs the chosen node for options.frames updates of a sixtieth of a second, adds one trace line
// for each, and draws only what the last one left. The inputs and the tree file are read before
// the stage starts, so a mistyped argument ends the run early.
Result renderTree(const Options& options)
{
    Result result;
    std::vector<InputStep> steps;
    vector<Input> inputs;
    for (const std::string& text : options.inputs)
    {
        InputStep step;
        if (!parseInputStep(text, step))
        {
            result.error = "bad input " + text;
            return result;
        }
        steps.push_back(step);
        // Several steps may name one input. It is registered once, with the value 0, and the steps
        // change that value during playback.
        if (findInputIndex(inputs, StringID(step.name.c_str())) == 0xFFFFFFFFu)
        {
            Input input;
            input.m_id = StringID(step.name.c_str());
            input.m_type = InputType_F32;
            input.f32Value = 0.f;
            inputs.push_back(input);
        }
    }
    std::ifstream file(options.tree, std::ios::binary);
    const std::vector<u8> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that did not open has its fail flag set without the end flag and stops here. The
    // buffer iterators leave the stream's flags alone, so an empty file passes and is caught by
    // the bytes.empty() test below.
    if (!file.good() && !file.eof())
    {
        result.error = "cannot read " + options.tree;
        return result;
    }

    Stage stage;
    if (!stage.start(options.root, result.error))
        return result;
    SubAnimSet_Template setTemplate;
    SubAnimSet set;
    if (!loadSet(stage, options, options.tracks, setTemplate, set, result.error))
        return result;

    ObjectFactory nodes("AnimTreeNode");
    registerAnimTreeNodeTemplates(nodes);
    // A static call that stores the address of a local, so it must be undone before nodes goes out
    // of scope. For that reason nothing returns between here and the reset; failures are recorded
    // in result.error instead.
    AnimTree_Template::setNodeFactory(&nodes);
    std::vector<AnimFrameInfo> plays;
    {
        AnimTree_Template treeTemplate;
        ArchiveMemory in(bytes.data(), u32(bytes.size()));
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        treeTemplate.Serialize(&reader, CSerializerObject::Flags_Template);
        // The reader must use up the file exactly: left-over bytes count as a failed read, just
        // like an empty file or a reader error.
        const bool read = !bytes.empty() && !reader.hasError() && in.getBytesLeft() == 0;
        AnimTree tree;
        if (!read || !treeTemplate.onTemplateLoaded(Path()))
            result.error = "the tree " + options.tree + " does not read";
        else
        {
            tree.createFromTemplate(&treeTemplate);
            AnimTreeInitData data;
            // The tree receives the vector's address. The list is complete by now, and from here
            // on only the values inside it change.
            data.m_inputs = &inputs;
            tree.init(&data, &treeTemplate);
            AnimTreeLoadResource load;
            load.m_subAnimSet = &set;
            tree.onLoadResource(&load);
            // Comes after onLoadResource, which hands the tree the set that its sub-animation
            // names are checked against.
            if (!tree.validate())
                result.error = "the tree names a sub-animation the set does not hold";
            else if (!tree.getNode(StringID(options.node.c_str())))
                result.error = "the tree has no node " + options.node;
        }
        if (result.error.empty())
        {
            tree.playNode(StringID(options.node.c_str()));
            for (unsigned frame = 0; frame < options.frames; ++frame)
            {
                // Steps are applied in the order given, so the last listed one whose frame has
                // come wins. With speed:0@0 before speed:1@30 the value is 0 up to frame 29 and 1
                // from frame 30; listed the other way round, it would stay 0.
                for (const InputStep& step : steps)
                    if (step.from <= frame)
                        inputs[findInputIndex(inputs, StringID(step.name.c_str()))].f32Value = step.value;
                tree.update(f32(1.0 / kFramesPerSecond), inputs);
                char line[64];
                std::snprintf(line, sizeof(line), "frame %u: blend %d", frame, int(tree.m_blendFramesResult));
                std::string text = line;
                // Emptied for each frame, so after the loop it holds the last frame's leaves
                // alone. It is declared outside the block and keeps them after the tree is
                // destroyed.
                plays.clear();
                for (const AnimTreeResultLeaf& leaf : tree.getResult().m_anims)
                {
                    const SubAnim* subAnim = leaf.m_subAnim->getSubAnim();
                    AnimFrameInfo play;
                    play.m_subAnimIdx = u32(leaf.m_subAnim->getSubAnimIndex());
                    play.m_fFrame = leaf.m_subAnim->getFrame();
                    play.m_percent = leaf.m_weight;
                    play.m_useVisuals = leaf.m_usePatches;
                    plays.push_back(play);
                    // The sub-animation carries only the hashed name, so the readable one is found
                    // by hashing each listed track and comparing. The question mark stays when
                    // none matches.
                    std::string name = "?";
                    for (const std::string& track : options.tracks)
                        if (subAnim->m_template->m_friendlyName == StringID(track.c_str()))
                            name = track;
                    std::snprintf(line, sizeof(line), ", %s@%d x%.2f", name.c_str(),
                                  SubAnimFrameInfo::frameOf(leaf.m_subAnim->getCurTime()), leaf.m_weight);
                    text += line;
                }
                result.trace.push_back(text);
            }
            // This is also the outcome when options.frames is 0, since the loop then never runs.
            if (plays.empty())
                result.error = "the tree plays nothing";
        }
        // Reached after a failed read as well, because the errors above do not leave the block.
        treeTemplate.onTemplateDelete();
    }
    AnimTree_Template::setNodeFactory(nullptr);
    if (result.error.empty())
        result.ok = drawCharacter(stage, options, set, plays, result);
    return result;
}

// Draws options.count copies of one frame of a baked animation. The mesh already holds the placed
// patches, so no skeleton, track or set is loaded.
Result renderMeshVertex(const Options& options)
{
    Result result;
    Stage stage;
    if (!stage.start(options.root, result.error))
        return result;
    const ResourceID meshId = stage.add(ResourceType_AnimMeshVertex, dataPath(options, options.meshVertex));
    const ResourceID textureId = stage.add(ResourceType_Texture, dataPath(options, options.texture));
    if (!stage.load(result.error))
        return result;
    const auto* resource = static_cast<const AnimMeshVertexResource*>(meshId.getResource());
    const AnimMeshVertex* mesh = resource ? resource->getOwnerData() : nullptr;
    if (!mesh)
    {
        result.error = "the baked mesh did not load";
        return result;
    }

    // The instances in a grid filling the picture, rows from the bottom.
    const u32 perRow = std::max(1u, u32(std::ceil(std::sqrt(double(options.count)))));
    // Rounded up: 5 instances give 3 a row and (5 + 2) / 3 = 2 rows. A count of 0 gives no rows,
    // and the max below then keeps stepY from dividing by zero.
    const u32 rowCount = (options.count + perRow - 1) / perRow;
    const f32 stepX = (kRight - kLeft) / f32(perRow);
    const f32 stepY = (kTop - kBottom) / f32(std::max(1u, rowCount));
    // The smaller ratio is taken so that an area of 0.3 by 0.25 units fits the cell both ways. A
    // single instance has a cell of 0.98 by 0.7, and min(3.27, 2.8) gives the scale 2.8.
    const f32 scale = std::min(stepX / 0.3f, stepY / 0.25f);
    std::vector<SingleAnimDataRuntime> instances(options.count);
    for (u32 i = 0; i < options.count; ++i)
    {
        SingleAnimDataRuntime& one = instances[i];
        one.m_anim = options.anim;
        one.m_frame = options.frame;
        const f32 x = kLeft + stepX * (f32(i % perRow) + 0.5f);
        // The instance stands a tenth of a cell above its cell's lower edge and in the middle
        // across. A single one is placed at x = 0 and y = -0.1 + 0.07 = -0.03.
        const f32 y = kBottom + stepY * f32(i / perRow) + 0.1f * stepY;
        one.m_transform.setFrom(Vec3d(x, y, 0.f), 0.f, Vec2d(scale, scale), false);
    }

    AnimManager* manager = AnimManager::getptr();
    GFX_MATERIAL material;
    material.m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, textureId);
    AMVRenderData data;
    data.m_id = manager->getAnimMeshVertexIdFromMaterial(material);
    data.m_viewMask = 1;
    stage.beginDrawing();
    // Start, compute and fill must run in this order, and the batches are read only after the
    // fill.
    manager->animMeshVertexStart(1);
    manager->computeAnimMeshVertex(*mesh, instances.data(), instances.data() + instances.size(), data,
                                   Transform3d::Identity(), 0.f, 0);
    manager->fillAnimMeshVertex();
    const AnimManager::AMVData& batches = manager->getAMVData(0);
    for (u32 i = batches.m_begin; i < batches.m_size; ++i)
    {
        const AMVInfo& batch = batches.m_infoList[i];
        for (u32 c = 0; c < batch.m_meshElmentCount.size(); ++c)
            result.patches += batch.m_meshElmentCount[c].m_meshCount;
        // The batch list is reached through a const reference while drawMesh wants a mutable mesh,
        // hence the cast.
        stage.gfx().drawMesh(const_cast<QAN_Mesh&>(batch.m_mesh));
        ++result.batches;
    }
    // Kept behind the loop because batches refers to the manager's own data, which a new start may
    // change.
    manager->animMeshVertexStart(1);
    if (result.patches == 0)
    {
        result.error = "the baked frame has no patches to draw";
        return result;
    }
    result.ok = stage.write(options.out, result.error);
    return result;
}

} // namespace animview
