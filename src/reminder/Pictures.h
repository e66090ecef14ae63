#pragma once

#include "runtime/Types.h"

namespace reminder {

// Pictures delivered with the program (compiled in under :/pictures).
runtime::ByteBuffer ProgramIconBytes();   // ICO, ten sizes from 16 x 16 to 256 x 256
runtime::ByteBuffer CountdownIconBytes(); // JPEG, 48 x 48
runtime::ByteBuffer BackButtonBytes();    // PNG, 23 x 25 with transparency

} // namespace reminder
