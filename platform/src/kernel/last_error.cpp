// The thread's last error code, as the Windows functions set it.
#include <windows.h>

#include "kernel/identity.h"

DWORD WINAPI GetLastError(void) { return wyn::CurrentIdentity().lastError; }

void WINAPI SetLastError(DWORD code) { wyn::CurrentIdentity().lastError = code; }
