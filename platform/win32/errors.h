// Win32 failures as the core sees them: the error code as the DOS number
// it shares, and the system's own message kept for platformErrorDetail.
#ifndef VESKO_PLATFORM_WIN32_ERRORS_H
#define VESKO_PLATFORM_WIN32_ERRORS_H

#include <windows.h>

#include <string>

#include "platform/platform.h"

// What the failing call was doing, for the codes whose DOS number depends
// on it.
enum class HostOp : uint8_t { kFile, kDirectory, kRead, kWrite };

IoStatus dosErrorOf(DWORD code, HostOp op);

// Records "subject: <system message>" and returns the DOS number.
IoStatus hostFailure(DWORD code, HostOp op, const std::wstring &subject);

void setErrorDetail(const char *text);
void clearErrorDetail();

#endif
