// Win32 failures as the core sees them: the error code as the DOS number
// it shares, and the system's own message kept for platformErrorDetail.
#ifndef VESKO_PLATFORM_WIN32_ERRORS_H
#define VESKO_PLATFORM_WIN32_ERRORS_H

#include <windows.h>

#include <string>

#include "platform/hosterrors.h"
#include "platform/platform.h"

IoStatus dosErrorOf(DWORD code, HostOp op);

// Records "subject: <system message>" and returns the DOS number.
IoStatus hostFailure(DWORD code, HostOp op, const std::wstring &subject);

#endif
