#pragma once
// Numbers in the messages of the picture readers. A refusal names the
// field, its value and the limit; the figures are plain decimal whatever
// the process locale.

#include <string>

#include "platform/rtl/System.h"

namespace num_text {

inline AnsiString Num(Int64 Value) { return std::to_string(Value); }

}  // namespace num_text
