// The XML signature engine's COM on Linux, where every request fails: a fuzzer must not reach a network.
#include "xmldsig/sign/http.h"

#include "xmldsig/xmldsig.h"

namespace vela {

int dsigHttpGet(std::string_view /*url*/, std::string& /*body*/) {
    return kXmlError;
}

int XmlDsig_Initialize() {
    return kOk;
}

void XmlDsig_Uninitialize() {}

}  // namespace vela
