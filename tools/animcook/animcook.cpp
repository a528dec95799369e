// animcook: animation files from readable sources, and back.
//   animcook cook anm SOURCE OUT [--lzo]   a track (--lzo: compressed keys)
//   animcook cook skl|pbk|amv SOURCE OUT   a skeleton, patch bank, baked mesh
//   animcook cook a3d|s3d|m3d SOURCE OUT   a 3D clip, skeleton, mesh
//   animcook dump FILE                     the source form of any of them

#include "AnimCook.h"
#include "AnimCook3D.h"
#include "AnimCookModels.h"

#include "engine/animation/AnimMeshVertex.h"
#include "engine/animation/AnimPatchBank.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/AnimTrack.h"
#include "engine/animation3D/Animation3D.h"
#include "engine/animation3D/Mesh3D.h"
#include "engine/animation3D/Skeleton3D.h"

#include "tools/common/ToolFiles.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Exit code 2 marks a wrong command line; a failed read, cook, write or dump exits with 1.
int usage()
{
    std::fprintf(stderr, "usage: animcook cook anm SOURCE OUT [--lzo]\n"
                         "       animcook cook skl|pbk|amv|a3d|s3d|m3d SOURCE OUT\n"
                         "       animcook dump FILE\n");
    return 2;
}

// Any kind not tested here falls through to the baked mesh cooker, so the caller must check the
// kind first. After main's check, amv is the one kind that gets that far. The lzo flag reaches
// only the track cooker.
bool cook(const std::string& kind, const std::string& source, bool lzo, std::vector<u8>& out, std::string& error)
{
    if (kind == "anm")
        return QANTools::cookTrack(source, lzo, out, error);
    if (kind == "skl")
        return QANTools::cookSkeleton(source, out, error);
    if (kind == "pbk")
        return QANTools::cookPatchBank(source, out, error);
    if (kind == "a3d")
        return QANTools::cookAnimation3D(source, out, error);
    if (kind == "s3d")
        return QANTools::cookSkeleton3D(source, out, error);
    if (kind == "m3d")
        return QANTools::cookMesh3D(source, out, error);
    return QANTools::cookMeshVertex(source, out, error);
}

// The file's kind from its version word; the formats share no other header.
bool dump(const std::string& input, std::string& text)
{
    const u8* data = reinterpret_cast<const u8*>(input.data());
    const u32 size = u32(input.size());
    // The version word takes four bytes, so shorter input, an empty file included, is refused
    // before a byte is read.
    if (size < 4)
        return false;
    // Put together high byte first, whatever the host's byte order: the bytes 00 00 01 02 give
    // 0x102. Each byte is widened before its shift, because a u8 would promote to int, where a
    // first byte of 0x80 or more does not fit after a shift by 24.
    const u32 version = u32(data[0]) << 24 | u32(data[1]) << 16 | u32(data[2]) << 8 | u32(data[3]);
    switch (version)
    {
    case QAN::AnimTrack::Version:
    {
        // Declared ahead of the track, so the track is destroyed while the manager still exists.
        QANTools::ScopedAnimManager manager;
        QAN::AnimTrack track;
        if (!QANTools::readTrack(data, size, track))
            return false;
        text = QANTools::describeTrack(track);
        return true;
    }
    case QAN::AnimSkeleton::Version:
    {
        QAN::AnimSkeleton skeleton;
        if (!QANTools::readSkeleton(data, size, skeleton))
            return false;
        text = QANTools::describeSkeleton(skeleton);
        return true;
    }
    case QAN::AnimPatchBank::Version:
    {
        QAN::AnimPatchBank bank;
        if (!QANTools::readPatchBank(data, size, bank))
            return false;
        text = QANTools::describePatchBank(bank);
        return true;
    }
    case QAN::AnimMeshVertex::Version:
    {
        QAN::AnimMeshVertex mesh;
        if (!QANTools::readMeshVertex(data, size, mesh))
            return false;
        text = QANTools::describeMeshVertex(mesh);
        return true;
    }
    case QAN::Animation3D::Version:
    {
        QAN::Animation3D clip;
        if (!clip.readFromMemory(data, size, 0))
            return false;
        text = QANTools::describeAnimation3D(clip);
        return true;
    }
    case QAN::Skeleton3D::Version:
    {
        QAN::Skeleton3D skeleton;
        if (!skeleton.readFromMemory(data, size, 0))
            return false;
        text = QANTools::describeSkeleton3D(skeleton);
        return true;
    }
    case QAN::Mesh3D::Version:
    {
        QAN::Mesh3D mesh;
        if (!mesh.readFromMemory(data, size, 0))
            return false;
        text = QANTools::describeMesh3D(mesh);
        return true;
    }
    default:
        // An unknown version gives the same false as a failed read, which is why main's message
        // names both causes.
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    if (command == "cook")
    {
        // Checked before argv[2] to argv[4] are used; the program name and the command count
        // towards the five.
        if (argc < 5)
            return usage();
        const std::string kind = argv[2];
        // True only for a track with exactly six arguments. A misspelt option, or --lzo after
        // another kind, leaves it false, and the argc test below then ends in the usage text: cook
        // skl A B --lzo has argc 6 and is refused.
        const bool lzo = argc == 6 && kind == "anm" && std::strcmp(argv[5], "--lzo") == 0;
        if ((argc != 5 && !lzo) || (kind != "anm" && kind != "skl" && kind != "pbk" && kind != "amv" && kind != "a3d" &&
                                  kind != "s3d" && kind != "m3d"))
            return usage();
        std::string source;
        if (!QANTools::readWholeFile(argv[3], source))
        {
            std::fprintf(stderr, "animcook: cannot read %s\n", argv[3]);
            return 1;
        }
        std::vector<u8> out;
        std::string error;
        // The result is built in memory and the output file is touched only after the cook
        // succeeded, so a faulty source leaves an existing output as it was.
        if (!cook(kind, source, lzo, out, error))
        {
            std::fprintf(stderr, "animcook: %s: %s\n", argv[3], error.c_str());
            return 1;
        }
        if (!QANTools::writeWholeFile(argv[4], out))
        {
            std::fprintf(stderr, "animcook: cannot write %s\n", argv[4]);
            return 1;
        }
        return 0;
    }
    if (command != "dump" || argc != 3)
        return usage();
    std::string input;
    if (!QANTools::readWholeFile(argv[2], input))
    {
        std::fprintf(stderr, "animcook: cannot read %s\n", argv[2]);
        return 1;
    }
    std::string text;
    // The text is printed only once the whole dump has succeeded, so a damaged file puts nothing
    // on stdout.
    if (!dump(input, text))
    {
        std::fprintf(stderr, "animcook: %s is not an animation file, or is damaged\n", argv[2]);
        return 1;
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}
