// tplpack: texture palette files from PNG pictures, one texture a picture.
//   tplpack [--format=rgba8|cmpr|i8|rgb5a3] IN.png [[--format=...] IN.png ...] OUT.tpl
// A format option applies to the pictures after it (default rgba8).

#include "TplPack.h"

#include "tools/common/ToolFiles.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QANTools::TplFormat format = QANTools::TplFormat::RGBA8;
    std::vector<std::string> inputs;
    std::vector<QANTools::TplFormat> formats;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // The choice holds until the next option, so one option can cover several pictures.
        if (arg.rfind("--format=", 0) == 0)
        {
            const std::string f = arg.substr(9);
            if (f == "rgba8")
                format = QANTools::TplFormat::RGBA8;
            else if (f == "cmpr")
                format = QANTools::TplFormat::CMPR;
            else if (f == "i8")
                format = QANTools::TplFormat::I8;
            else if (f == "rgb5a3")
                format = QANTools::TplFormat::RGB5A3;
            else
            {
                std::fprintf(stderr, "tplpack: unknown format %s\n", f.c_str());
                return 2;
            }
            continue;
        }
        inputs.push_back(arg);
        // The format is stored beside its name at once, because a later option must not change
        // pictures already listed. "a.png --format=i8 b.png out.tpl" stores rgba8, i8, i8.
        formats.push_back(format);
    }
    // The last name is the output, so at least two names are needed for one picture.
    if (inputs.size() < 2)
    {
        std::fprintf(stderr, "usage: tplpack [--format=rgba8|cmpr|i8|rgb5a3] IN.png [...] OUT.tpl\n");
        return 2;
    }
    const std::string out = inputs.back();
    // After this, formats is one entry longer than inputs; the extra entry belonged to the output
    // name and is not read.
    inputs.pop_back();
    std::vector<QANTools::TplTexture> textures(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        if (!QANTools::readPngPicture(inputs[i].c_str(), textures[i].picture))
        {
            std::fprintf(stderr, "tplpack: cannot read %s\n", inputs[i].c_str());
            return 1;
        }
        textures[i].format = formats[i];
    }
    std::vector<u8> bytes;
    std::string error;
    // Nothing is written to disk until the whole palette has been built, so a picture that fails
    // to encode leaves an existing output file untouched.
    if (!QANTools::writeTpl(textures, bytes, error))
    {
        std::fprintf(stderr, "tplpack: %s\n", error.c_str());
        return 1;
    }
    if (!QANTools::writeWholeFile(out.c_str(), bytes))
    {
        std::fprintf(stderr, "tplpack: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
