#include "control/methods/control.h"

#include "control/flows/settings.h"
#include "control/flows/signing.h"
#include "control/methods/module_file.h"
#include "support/log.h"
#include "toolkit/core/setup.h"

namespace vela {

YQXQXVELACryptATL::YQXQXVELACryptATL() {
    qxlog_init("VELACryptATL", (platform::windowsDirectory() + "\\QXLog.ini").c_str());
    setPKCS11ModuleDir(downloadedProgramFiles());
    buildPKCS11ModuleList();
    setReaderSlotIndex(0);
}

YQXQXVELACryptATL::~YQXQXVELACryptATL() {
    QXVELA_SignFinal(m_tokenContext);
    QXXCrypt_Cleanup();
}

unsigned YQXQXVELACryptATL::namedCodePage(BSTR name) const {
    return codePageFromName(wideToMultiByte(m_codePage, name).value_or(""));
}

}  // namespace vela
