#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

// The alias table: configuration templates found by name. The default table
// is "enginedata/common.alias8".
class AliasManager : public TemplateSingleton<AliasManager>
{
public:
    static const char* const DEFAULT_TABLE;

    AliasManager() = default;
    ~AliasManager() override = default;

    // True when the default table exists in the data; its entries are read
    // by the alias reader.
    bool loadDefault();
    bool isDefaultFound() const { return m_defaultFound != 0; }

private:
    int m_defaultFound = 0;
};

} // namespace QAN
