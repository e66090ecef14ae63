#pragma once

#include "runtime/Types.h"

#include <QString>

namespace kit {

// The program's texts are CP936 bytes; Qt speaks UTF-16. These are the only crossings.
QString ToQString(const runtime::Text& text);

// Characters outside CP936 become its default character '?'.
runtime::Text FromQString(const QString& text);

} // namespace kit
