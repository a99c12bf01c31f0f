#include "client/Tariffs.h"

#include "client/DatMod.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/ScopeGuard.h"

void LoadTariffs(TDM& Data, const AnsiString& FileName, TCallLimits& Limits) {
    // Read in full before the table is touched, so that a file that cannot
    // be used leaves the tariffs in force.
    const std::vector<TTariff> tariffs = ReadTariffFile(FileName);
    TMemData* table = Data.Tarify;
    table->DisableControls();
    auto enable = ScopeExit([table] { table->EnableControls(); });
    // Closing empties the table.
    table->Close();
    table->Open();
    for (const TTariff& t : tariffs) {
        table->Append();
        auto cancel = ScopeFail([table] { table->Cancel(); });
        Data.TarifyTarif->SetAsInteger(t.Tarif);
        Data.TarifyCislo->SetAsString(t.Cislo);
        Data.Tarifysmsmax->SetAsInteger(t.SmsMax);
        Data.Tarifypmsmax->SetAsInteger(t.PmsMax);
        Data.Tarifyinterval->SetAsInteger(t.Interval);
        Data.Tarifycena->SetAsCurrency(t.Cena);
        table->Post();
    }
    TCallLimits limits;
    // The table is sorted by Tarif: its last row is the highest tariff.
    table->Last();
    if (!table->IsEmpty()) {
        limits.TextParts = Data.Tarifysmsmax->AsInteger();
        limits.Objects = Data.Tarifypmsmax->AsInteger();
    }
    Limits = limits;
}

void LoadTariffs(TDM& Data, TCallLimits& Limits) { LoadTariffs(Data, ProgramFolder() + "tariffs.brc", Limits); }
