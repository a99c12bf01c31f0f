#pragma once
// The message centre's tariffs: the file "tariffs.brc" in the program folder
// (its layout is in core/TariffFile.h), which a call fetches when the centre
// offers a newer one, read into the table Tarify, and the per-call maxima
// that ticking and sending check.

#include "core/TariffFile.h"
#include "platform/rtl/System.h"

class TDM;

// The per-call maxima, both taken from the tariff with the highest number.
struct TCallLimits {
    Integer TextParts = 0;  // Tarify.smsmax: text-message parts a call takes
    Integer Objects = 0;    // Tarify.pmsmax: objects a call takes
};

// Replaces the rows of Tarify (opened when closed) by the tariffs of the
// file and sets Limits from the highest one (0 and 0 for none). A file that
// cannot be used changes neither the table nor Limits: the tariffs in force
// stay, and ETariffFileError says why.
void LoadTariffs(TDM& Data, const AnsiString& FileName, TCallLimits& Limits);

// The same for "tariffs.brc" of the program folder.
void LoadTariffs(TDM& Data, TCallLimits& Limits);
