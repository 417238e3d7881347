// The engine's only use of COM.
#include "xmldsig/sign/http.h"

#include <windows.h>

#include <msxml2.h>
#include <wrl/client.h>

#include "support/bytes.h"
#include "support/code_page.h"
#include "support/wide.h"
#include "xmldsig/xmldsig.h"

namespace vela {
namespace {

constexpr CLSID kXmlHttpClass{0xF6D90F16, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
constexpr IID kXmlHttpRequest{0xED8C108D, 0x4349, 0x11D2, {0x91, 0xA4, 0x00, 0xC0, 0x4F, 0x79, 0x69, 0xE8}};

constexpr long kFirstSuccessStatus = 200;
constexpr long kLastSuccessStatus = 299;

using Bstr = Owned<OLECHAR, SysFreeString>;

/// The bytes as they came: the request's own document would have dropped their white space.
int readBody(IXMLHTTPRequest& request, std::string& body) {
    VARIANT answer{};
    if (FAILED(request.get_responseBody(&answer))) return kXmlError;
    // VariantClear frees the byte array at the end of the scope, on the early return too, so the
    // bytes have to be copied into `body` before that.
    const Owned<VARIANT, VariantClear> cleared{&answer};
    if (V_VT(&answer) != (VT_ARRAY | VT_UI1) || !V_ARRAY(&answer)) return kNotFound;
    const SAFEARRAY& bytes = *V_ARRAY(&answer);
    body = textOf(bytes.pvData, toInt(bytes.rgsabound[0].cElements));
    return kOk;
}

}  // namespace

int dsigHttpGet(std::string_view url, std::string& body) {
    const auto wideUrl = toWideExactly(kCodePageUtf8, url);
    if (!wideUrl || url.empty()) return kXmlError;
    const Bstr address{SysAllocString(asWide(wideUrl->c_str()))};
    const Bstr method{SysAllocString(L"GET")};
    if (!address || !method) return kOutOfMemory;
    // An empty VARIANT stands for the user name and password that are not given, and for the
    // missing request body.
    const VARIANT nothing{};
    VARIANT asynchronous{};
    V_VT(&asynchronous) = VT_BOOL;
    // A synchronous request makes send wait for the answer; otherwise get_status would be asked
    // before there was one.
    V_BOOL(&asynchronous) = VARIANT_FALSE;

    Microsoft::WRL::ComPtr<IXMLHTTPRequest> request;
    long status = 0;
    // The order matters: each call runs only if the one before it succeeded, so `request` is not
    // used when it could not be created.
    if (FAILED(CoCreateInstance(kXmlHttpClass, nullptr, CLSCTX_INPROC_SERVER, kXmlHttpRequest, &request)) ||
        FAILED(request->open(method.get(), address.get(), asynchronous, nothing, nothing)) ||
        FAILED(request->send(nothing)) || FAILED(request->get_status(&status))) {
        return kXmlError;
    }
    // Both bounds count as success: 200 and 299 pass, 300 and 404 do not.
    if (status < kFirstSuccessStatus || status > kLastSuccessStatus) return kNotFound;
    return readBody(*request.Get(), body);
}

int XmlDsig_Initialize() {
    // CoInitialize also succeeds, with S_FALSE, on a thread that has already entered COM. Each
    // success needs its own XmlDsig_Uninitialize on the same thread; a failure needs none.
    return SUCCEEDED(CoInitialize(nullptr)) ? kOk : kCallFailed;
}

void XmlDsig_Uninitialize() {
    CoUninitialize();
}

}  // namespace vela
