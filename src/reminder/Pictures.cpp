/*
 * Reads the pictures compiled into the Qt resources under :/pictures into byte buffers.
 */
#include "reminder/Pictures.h"

#include <QFile>

namespace reminder {

namespace {

runtime::ByteBuffer ResourceBytes(const char* path)
{
    QFile file(QString::fromLatin1(path));
    // A resource that cannot be opened gives an empty buffer rather than an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return runtime::ByteBuffer(bytes.begin(), bytes.end());
}

} // namespace

runtime::ByteBuffer ProgramIconBytes()
{
    return ResourceBytes(":/pictures/velmora.ico");
}

runtime::ByteBuffer CountdownIconBytes()
{
    return ResourceBytes(":/pictures/countdown.jpg");
}

runtime::ByteBuffer BackButtonBytes()
{
    return ResourceBytes(":/pictures/back.png");
}

} // namespace reminder
