/*
 * Creates directories with owner-only access and restricts existing files to owner read and write,
 * returning -1 on failure.
 */
#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

int make_private_dir(const QString &dir)
{
    // A directory that already exists keeps its current permissions; only one created here is
    // narrowed.
    if (QFileInfo(dir).isDir())
        return 0;
    if (!QDir().mkpath(dir))
        return -1;
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                   | QFileDevice::ExeOwner);
    return 0;
}

int make_private_file(const QString &path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ? 0 : -1;
}
