#pragma once

#include <QFont>

namespace kit {

// The font the designs give their buttons, labels, combo box and skin windows: 宋体 at 12 pixels,
// falling back to an installed CJK face when 宋体 is missing.
QFont ControlFont();

// The text as the kit draws it: spaces keep the half-em width they have in 宋体 whatever the face, so
// gaps of spaces that controls sit in keep their design width.
QString WithDesignSpaces(const QString& text);

// The face family chosen by ControlFont(), for tests and diagnostics.
QString ControlFontFamily();

} // namespace kit
