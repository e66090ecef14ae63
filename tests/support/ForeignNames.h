#pragma once

#include <QDir>
#include <QString>

// A temporary folder template whose name holds characters code page 936 lacks (a Latin ñ, Hangul): the
// program must read and write its files in a folder of any name Linux allows.
inline QString ForeignFolderTemplate()
{
    return QDir::tempPath() + QStringLiteral("/Daten-ñ-문서-XXXXXX");
}
