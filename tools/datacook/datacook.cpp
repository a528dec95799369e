// datacook: cooked templates and alias tables from readable sources.
//   datacook template [--lip|--editable] SOURCE OUT
//                                          member-by-member form, load in place,
//                                          or the editable form (no computed
//                                          sections, frieze slope names kept)
//   datacook alias SOURCE OUT              alias table ("common.alias8")
//   datacook descriptor SOURCE OUT         one sound descriptor
//   datacook musicparts SOURCE OUT         a music part set
//   datacook musictrack SOURCE OUT         a music track (beat map, file, volume)
//   datacook dump COOKED                   a cooked meta-frieze configuration
//                                          printed back as its source
//   datacook scene [--build-friezes] SOURCE OUT
//                                          cooked scene (".isc"), its friezes
//                                          built into it when asked
//   datacook sgscontainer SOURCE OUT       scene config container
//   datacook subanimset [--lip] [--instance] SOURCE OUT
//                                          sub-animation set template or
//                                          instance data

#include "BlendTreeCook.h"
#include "DataCook.h"

#include "tools/common/ToolFiles.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace
{

int usage()
{
    std::fprintf(stderr, "usage: datacook template [--lip|--editable] SOURCE OUT\n       datacook alias SOURCE OUT\n"
                         "       datacook descriptor SOURCE OUT\n       datacook musicparts SOURCE OUT\n"
                         "       datacook musictrack SOURCE OUT\n       datacook scene [--build-friezes] SOURCE OUT\n       datacook actor SOURCE OUT\n"
                         "       datacook sgscontainer SOURCE OUT\n       datacook dump COOKED\n"
                         "       datacook subanimset [--lip] [--instance] SOURCE OUT\n"
                         "       datacook blendtree [--lip] SOURCE OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    int arg = 2;
    bool lip = false;
    bool instance = false;
    const bool setCommand = command == "subanimset";
    if ((command == "template" || setCommand || command == "blendtree") && arg < argc && std::strcmp(argv[arg], "--lip") == 0)
    {
        lip = true;
        ++arg;
    }
    if (command == "dump")
    {
        std::string bytes;
        if (argc != 3 || !QANTools::readWholeFile(argv[2], bytes))
            return argc != 3 ? usage() : (std::fprintf(stderr, "datacook: cannot read %s\n", argv[2]), 1);
        std::string text, error;
        if (!QANTools::dumpTemplate(std::vector<u8>(bytes.begin(), bytes.end()), text, error))
        {
            std::fprintf(stderr, "datacook: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    bool editable = false;
    if (command == "template" && !lip && arg < argc && std::strcmp(argv[arg], "--editable") == 0)
    {
        editable = true;
        ++arg;
    }
    bool buildFriezes = false;
    if (command == "scene" && arg < argc && std::strcmp(argv[arg], "--build-friezes") == 0)
    {
        buildFriezes = true;
        ++arg;
    }
    if (setCommand && arg < argc && std::strcmp(argv[arg], "--instance") == 0)
    {
        instance = true;
        ++arg;
    }
    if ((command != "template" && command != "alias" && command != "descriptor" && command != "musicparts" &&
         command != "musictrack" && command != "scene" && command != "actor" && command != "sgscontainer" && !setCommand &&
         command != "blendtree") ||
        argc - arg != 2)
        return usage();
    std::string source;
    if (!QANTools::readWholeFile(argv[arg], source))
    {
        std::fprintf(stderr, "datacook: cannot read %s\n", argv[arg]);
        return 1;
    }
    QANTools::setSourcePath(argv[arg]);
    std::vector<u8> bytes;
    std::string error;
    bool ok = false;
    if (command == "alias")
        ok = QANTools::cookAliasTable(source, bytes, error);
    else if (command == "descriptor")
        ok = QANTools::cookSoundDescriptor(source, bytes, error);
    else if (command == "musicparts")
        ok = QANTools::cookMusicPartSet(source, bytes, error);
    else if (command == "musictrack")
        ok = QANTools::cookMusicTrackData(source, bytes, error);
    else if (command == "scene")
        ok = QANTools::cookScene(source, false, bytes, error, buildFriezes);
    else if (command == "actor")
        ok = QANTools::cookActorInstance(source, bytes, error);
    else if (command == "blendtree")
        ok = QANTools::cookBlendTree(source, lip, bytes, error);
    else if (command == "sgscontainer")
        ok = QANTools::cookSceneConfigContainer(source, bytes, error);
    else if (setCommand)
        ok = QANTools::cookSubAnimSet(source, lip ? QANTools::TemplateForm::LoadInPlace : QANTools::TemplateForm::Binary,
                                      instance, bytes, error);
    else
        ok = QANTools::cookTemplate(source,
                                    lip        ? QANTools::TemplateForm::LoadInPlace
                                    : editable ? QANTools::TemplateForm::Editable
                                               : QANTools::TemplateForm::Binary,
                                    bytes, error);
    if (!ok)
    {
        std::fprintf(stderr, "datacook: %s: %s\n", argv[arg], error.c_str());
        return 1;
    }
    if (!QANTools::writeWholeFile(argv[arg + 1], bytes))
    {
        std::fprintf(stderr, "datacook: cannot write %s\n", argv[arg + 1]);
        return 1;
    }
    return 0;
}
