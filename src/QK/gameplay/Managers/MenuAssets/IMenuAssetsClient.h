#pragma once

namespace QAN
{

class QK_MenuAsset;

// Everything that asks for menu assets: told of every status change of an
// asset it holds, and of the current status once after it joins.
class IMenuAssetsClient
{
public:
    virtual ~IMenuAssetsClient() = default;
    virtual void assetNotify(const QK_MenuAsset* _asset) = 0;
};

} // namespace QAN
