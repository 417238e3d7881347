// A stand-in for the three calls with which the control looks for a reader. There is one, unless the
// environment says otherwise.

#define WINSCARDAPI __declspec(dllexport)

#include <windows.h>

#include <winscard.h>

#include <cstdlib>
#include <optional>

#include "rig/reader.h"

namespace {

constexpr SCARDCONTEXT kContext = 0x5CA4D;
constexpr wchar_t kReaders[] = L"Test Reader 0\0";

std::optional<LONG> answerIn(const char* variable) {
    char text[16];
    const DWORD length = GetEnvironmentVariableA(variable, text, sizeof text);
    if (length == 0 || length >= sizeof text) return std::nullopt;
    return static_cast<LONG>(std::strtoul(text, nullptr, 16));
}

}  // namespace

LONG WINAPI SCardEstablishContext(DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT context) {
    *context = kContext;
    return answerIn(vela::rig::ReaderFault::kEstablishContext).value_or(SCARD_S_SUCCESS);
}

/// Only tells the length of the list.
LONG WINAPI SCardListReadersW(SCARDCONTEXT context, LPCWSTR, LPWSTR readers, LPDWORD length) {
    if (context != kContext || readers) return SCARD_E_INVALID_PARAMETER;
    const std::optional<LONG> answer = answerIn(vela::rig::ReaderFault::kListReaders);
    *length = answer ? 1 : ARRAYSIZE(kReaders);
    return answer.value_or(SCARD_S_SUCCESS);
}

LONG WINAPI SCardReleaseContext(SCARDCONTEXT context) {
    return context == kContext ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
}
