/*
 * Finds a CryptoAPI provider and opens a key container in it, creating the container on request.
 * Providers are tried in table order, and within each the user's key set comes before the
 * machine's. The first context opened for the default container is kept for the whole process and
 * handed out again whenever no container is named. Callers release each context through
 * qxxCAPIReleaseContext, which leaves the kept one open.
 */
#include "qxcapi/provider.h"

#include <array>
#include <atomic>
#include <string_view>

#include "qxcapi/failure.h"
#include "qxcapi/memory.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXCAPILib";
constexpr std::wstring_view kDefaultContainer = L"default.qxcapi.corvid.orvalis";

struct Provider {
    std::wstring_view name;
    DWORD type;
};

// The order is the preference: the first two names belong to providers with AES and SHA-2, which
// the last one lacks.
constexpr Provider kProviders[] = {
    {L"Microsoft Enhanced RSA and AES Cryptographic Provider", PROV_RSA_AES},
    {L"Microsoft Enhanced RSA and AES Cryptographic Provider (Prototype)", PROV_RSA_AES},
    {L"Microsoft Enhanced Cryptographic Provider v1.0", PROV_RSA_FULL},
};

constexpr DWORD kUserKeySet = 0;
constexpr std::array<DWORD, 2> kKeySets{kUserKeySet, CRYPT_MACHINE_KEYSET};

std::atomic<HCRYPTPROV> defaultContext{0};

HCRYPTPROV acquire(const Provider& provider, const wchar_t* container, DWORD flags) {
    HCRYPTPROV context = 0;
    return CryptAcquireContextW(&context, container, provider.name.data(), provider.type, flags) ? context
                                                                                                 : 0;
}

// Tells a container that is not there, which can be created, from other failures, where creating
// it is not tried.
bool meansNoKeySet(DWORD error) {
    const auto status = static_cast<HRESULT>(error);
    return status == NTE_BAD_KEYSET || status == NTE_KEYSET_NOT_DEF || status == NTE_BAD_KEYSET_PARAM;
}

/// A new machine key set keeps the security descriptor that the provider gave it: a wider one would open
/// its keys to other users.
int qxxCAPISetContainerSecurity(HCRYPTPROV /*context*/) {
    return kOk;
}

HCRYPTPROV openContainer(const Provider& provider, const wchar_t* container, bool create) {
    // With `create`, a container missing from the user's key set is made there at once, and the
    // machine's set is tried only if that fails. Without it, both sets are just searched.
    for (const DWORD keySet : kKeySets) {
        // The default container holds no key, so a context without a container serves as well.
        if (container == kDefaultContainer) {
            if (const HCRYPTPROV context = acquire(provider, nullptr, CRYPT_VERIFYCONTEXT)) return context;
        }
        if (const HCRYPTPROV context = acquire(provider, container, keySet)) return context;
        if (!create || !meansNoKeySet(GetLastError())) continue;
        if (const HCRYPTPROV context = acquire(provider, container, keySet | CRYPT_NEWKEYSET)) {
            if (keySet == CRYPT_MACHINE_KEYSET) qxxCAPISetContainerSecurity(context);
            return context;
        }
    }
    return 0;
}

int reportName(const Provider& provider, wchar_t** providerName) {
    return guarded(kLogSource, [&] {
        // Only a caller that passed a pointer to NULL gets a new copy of the name; a name that it
        // supplied stays untouched.
        if (providerName && !*providerName) *providerName = newWideText(provider.name);
        return kOk;
    });
}

}  // namespace

HCRYPTPROV qxxCAPIAcquireContext(const wchar_t* container, int create, wchar_t** providerName) {
    if (!container) {
        // A kept context is returned before the providers are looked at, so `create` and
        // `providerName` have no effect on it.
        if (const HCRYPTPROV kept = defaultContext) return kept;
        container = kDefaultContainer.data();
    }
    for (const Provider& provider : kProviders) {
        // A name supplied by the caller limits the search to the provider with exactly that name;
        // one that is not in the table ends in failure.
        if (providerName && *providerName && *providerName != provider.name) continue;
        const HCRYPTPROV context = openContainer(provider, container, create);
        if (!context) continue;
        // Without room for the name the call fails as a whole, so the context just opened must be
        // released here.
        if (reportName(provider, providerName) != kOk) {
            qxxCAPIReleaseContext(context);
            return 0;
        }
        // Handles may hold the kept context, so a later one never takes its place.
        HCRYPTPROV none = 0;
        // The exchange succeeds only while nothing is kept. If two threads both get here, one
        // context is kept; the other is still returned and, being different, is closed when its
        // holder releases it.
        if (container == kDefaultContainer) defaultContext.compare_exchange_strong(none, context);
        return context;
    }
    callFailed(kLogSource, "CryptAcquireContext");
    return 0;
}

HCRYPTPROV qxxCAPIGetDefaultContext() {
    return qxxCAPIAcquireContext(nullptr, 1, nullptr);
}

void qxxCAPIReleaseContext(HCRYPTPROV context) {
    // Records release the context that they were given without knowing whether it is the shared
    // one. This test keeps one handle's end from closing it under the others.
    if (context && context != defaultContext) CryptReleaseContext(context, 0);
}

}  // namespace vela
