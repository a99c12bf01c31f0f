#pragma once
// The run of the metafile helper program: the metafile from standard input,
// the answer on standard output (platform/gfx/MetafileTranslator.h).

#include <cstddef>

#include "platform/gfx/metafile/MetafileTranslate.h"

using TTranslateMetafile = TMetafileImage (*)(const Byte* Data, std::size_t Size);

// Reads the metafile, calls Translate on it and writes the answer; returns
// the exit code.
int RunTranslator(TTranslateMetafile Translate);
