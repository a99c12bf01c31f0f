#pragma once
// The system's reason for a failed file operation, in the user's language.
// File errors end with the system's own English text (SysErrorMessage), which
// keeps logs and messages plain ASCII; what the user reads of them is put in
// their language here.

#include "platform/rtl/System.h"

// The translation of Reason when it is the system's text for one of the
// errors a user can mend (a full disk, a quota, a folder that takes no
// files, a read-only disk); any other text comes back as it is.
AnsiString LocalSystemReason(const AnsiString& Reason);
