#pragma once
// The texts of Windows metafiles are 8-bit, in the character set their
// font names (its lfCharSet): Windows code pages, and the Symbol font, whose
// codes are its own glyphs (0x61 alpha, 0xA2 the prime).

#include <string>

#include "platform/rtl/System.h"

// True for a font of the Symbol character set, or named Symbol whatever
// character set it names.
bool IsSymbolFont(Cardinal CharSet, const std::string& FaceName);

// A text's bytes in Unicode (UTF-8), read in the character set its font
// names. Codes the character set leaves undefined are left out.
std::string WmfTextToUtf8(const std::string& Bytes, Cardinal CharSet, const std::string& FaceName);
