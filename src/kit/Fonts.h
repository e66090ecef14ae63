#pragma once

#include <QFont>

namespace kit {

// The font the designs give their buttons, labels, combo box and skin windows: 宋体 at 12 pixels,
// falling back to an installed CJK face when 宋体 is missing.
QFont ControlFont();

// The face family chosen by ControlFont(), for tests and diagnostics.
QString ControlFontFamily();

} // namespace kit
