#pragma once

#include <QString>
#include <QTemporaryDir>

namespace noonstride::test {

// A temporary directory that is removed with the object; fails the test when it cannot be made.
class TempDir
{
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace noonstride::test
