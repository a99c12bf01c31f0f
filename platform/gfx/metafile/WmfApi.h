#pragma once
// libwmf's interface for our translation sources, included here alone.
// Its headers define U8, U16, U32, S16 and S32 as macros, which would turn
// the byte readers of platform/rtl/ByteFields.h (U16, U32, S16, S32) into
// type names; the structures are declared by then, so the macros go.

#include <libwmf/api.h>
#include <libwmf/defs.h>
#include <libwmf/ipa.h>

#undef U8
#undef U16
#undef U32
#undef S16
#undef S32
