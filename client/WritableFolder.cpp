#include "client/WritableFolder.h"

#include <cerrno>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"

AnsiString FolderWriteProblem(const AnsiString& Folder) {
    AnsiString tried;
    AnsiString problem;
    try {
        // Hidden and starting ".~" as the writers' temporaries do: one left
        // by a run killed right here matches none of the program's masks.
        tried = CreateFreshFile(Folder, ".~write-test-");
        // A full disk still takes an empty file, but no contents. A plain
        // write finds that out as well as a save would; the save's flush to
        // the disk would cost every start its wait.
        TFileStream file(tried, fmOpenWrite);
        errno = 0;
        if (file.Write("x", 1) != 1) problem = SysErrorMessage(errno != 0 ? errno : EIO);
    } catch (const EStreamError& E) {
        problem = FileErrorReason(E.Message());
    }
    if (!tried.empty()) DeleteFile(tried);
    return problem;
}
