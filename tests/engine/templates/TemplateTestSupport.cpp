/*
 * Prepares the data files the template tests load. The fixture points a file server at a temporary
 * folder, and files are then written there or removed under the cooked name the server gives for a
 * data path. The cooking functions turn source text into the bytes for such files.
 */
#include "engine/templates/TemplateTestSupport.h"

#include "DataCook.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"

#include <filesystem>

using namespace QAN;

namespace QANTest
{

LooseDataFixture::LooseDataFixture()
{
    // The root is given with a closing slash, while the removal below adds its own.
    m_server.setDataRoot(String8((m_data.path() + "/").c_str()));
    m_server.rebuildCookDepot(Platform::current());
}

void LooseDataFixture::writeCooked(const std::string& path, const std::vector<u8>& bytes) const
{
    m_data.write(m_server.getCookedName(Path(path.c_str()), 1).toString8().cStr(), bytes);
}

void LooseDataFixture::removeCooked(const std::string& path) const
{
    // Removing a file that does not exist is not an error here.
    std::filesystem::remove(m_data.path() + "/" + m_server.getCookedName(Path(path.c_str()), 1).toString8().cStr());
}

std::vector<u8> cookedTemplate(const std::string& source, bool loadInPlace)
{
    std::vector<u8> bytes;
    std::string error;
    EXPECT_TRUE(QANTools::cookTemplate(source, loadInPlace ? QANTools::TemplateForm::LoadInPlace : QANTools::TemplateForm::Binary, bytes, error)) << error;
    return bytes;
}

std::vector<u8> cookedAliasTable(const std::string& source)
{
    std::vector<u8> bytes;
    std::string error;
    EXPECT_TRUE(QANTools::cookAliasTable(source, bytes, error)) << error;
    return bytes;
}

} // namespace QANTest
