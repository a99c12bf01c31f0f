#include "client/WritableFolder.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"

AnsiString FolderWriteProblem(const AnsiString& Folder) {
    AnsiString tried;
    try {
        // Hidden and starting ".~" as the writers' temporaries do: one left
        // by a run killed right here matches none of the program's masks.
        tried = CreateFreshFile(Folder, ".~write-test-");
        // Written as every save writes: a full disk still takes an empty
        // file, but no contents.
        WriteFileAtomic(tried, "x");
        DeleteFile(tried);
        return AnsiString();
    } catch (const EStreamError& E) {
        if (!tried.empty()) DeleteFile(tried);
        return FileErrorReason(E.Message());
    }
}
