/*
 * Decides whether a save may rename a new file over Path.
 */
#include "SaveTarget.h"

#include <QFileInfo>

bool IsReplaceableFile(const QString &Path)
{
    const QFileInfo Info(Path);
    // A link is judged by what it points to; a dangling link counts as nothing yet.
    return !Info.exists() || Info.isFile();
}
