#include "core/SystemReason.h"

#include <cerrno>

#include "core/Language.h"
#include "platform/rtl/FileUtils.h"

namespace {

struct TReasonText {
    int Error;
    const char* Key;
    const char* Default;
};

const TReasonText kReasons[] = {
    {ENOSPC, "SysNoSpace", "Na disku není volné místo"},
    {EDQUOT, "SysQuota", "Byla překročena disková kvóta"},
    {EFBIG, "SysFileTooBig", "Soubor je příliš velký"},
    {EACCES, "SysAccessDenied", "Přístup byl odepřen"},
    {EPERM, "SysNotPermitted", "Operace není povolena"},
    {EROFS, "SysReadOnly", "Systém souborů je jen pro čtení"},
    {EIO, "SysIOError", "Chyba čtení nebo zápisu na disk"},
};

}  // namespace

AnsiString LocalSystemReason(const AnsiString& Reason) {
    // Compared with the very texts the file functions put in their errors,
    // so the two cannot drift apart.
    for (const TReasonText& reason : kReasons)
        if (Reason == SysErrorMessage(reason.Error)) return LangText(reason.Key, reason.Default);
    return Reason;
}
