#pragma once

#include "services/config/local_config_service.h"

namespace noonstride {

// The assets compiled into the application through Qt's resource system, under ":/assets". The
// manifest is the recursive listing of that folder, dot files included.
class ResourceAssetBundle : public AssetBundle
{
public:
    QCoro::Task<QStringList> listAssets() override;
    QCoro::Task<QString> loadText(QString path) override;
};

} // namespace noonstride
