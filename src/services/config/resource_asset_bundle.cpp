/*
 * Serves the assets compiled in through Qt's resource system. listAssets walks ":/assets"
 * recursively, including dot files, and strips the ":/" root, so each path has the relative form
 * that loadText accepts. loadText adds the root back and reads the file as UTF-8 text.
 */
#include "resource_asset_bundle.h"

#include "records/errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace noonstride {
namespace {
const QString resourceRoot = QStringLiteral(":/");
}

QCoro::Task<QStringList> ResourceAssetBundle::listAssets()
{
    QStringList paths;
    // Hidden: the configuration files are dot files (".env", ".vars").
    QDirIterator it(QStringLiteral(":/assets"), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Strips only the leading ":/", e.g. ":/assets/config/.env" becomes "assets/config/.env".
        paths.append(path.mid(resourceRoot.size()));
    }
    // Sorted so the manifest order does not depend on the iterator's order.
    paths.sort();
    co_return paths;
}

QCoro::Task<QString> ResourceAssetBundle::loadText(QString path)
{
    QFile file(resourceRoot + path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot load the asset %1: %2").arg(path, file.errorString()));
    co_return QString::fromUtf8(file.readAll());
}

} // namespace noonstride
