// A Cryptoki module: loading it, and its slots.
//
// Several records of one process may hold the same module. Cryptoki keeps one state for them all, so the
// first QXXP11_Final ends the others' sessions too, and these then answer CKR_CRYPTOKI_NOT_INITIALIZED.
#pragma once

#include <memory>
#include <vector>

#include "pkcs11/error_code.h"

namespace vela {

class LibrarySurvey;
class QXXP11_FunctionTable;

struct QXXP11_Module {
    /// The slots that had a token when the module was loaded.
    std::vector<CK_SLOT_ID> slots;
    /// The index of the slot on which sessions open.
    unsigned currentSlot = 0;
    /// NULL when no module is loaded, which gives kP11NoModule.
    std::shared_ptr<QXXP11_FunctionTable> functions;
};

/// Loads and initialises the module, which is looked for as by loadLibrary, with the survey if one is given.
/// kP11ModuleNotLoadable, kP11FunctionFailed when it gives no function list, kP11TokenNotPresent when no slot
/// has a token. A failure leaves the record empty.
int QXXP11_MTInit(QXXP11_Module* module, const char* path, LibrarySurvey* survey = nullptr);

/// Finalises and unloads the module, and empties the record whatever the result.
int QXXP11_Final(QXXP11_Module* module);

/// Whether the file is a module, without running any of it: kP11ModuleNotLoadable, or the code of
/// CKR_ARGUMENTS_BAD when an export is missing.
int QXXP11_CheckLibrary(const char* path);

/// kP11SlotOutOfRange leaves the current slot as it was.
int QXXP11_SetCurrentSlot(QXXP11_Module* module, unsigned index);

// In the next two, NULs replace the padding of the texts. A text that fills its field has no terminator.

/// One record for each slot, zero-filled where the module failed. The result is that of the last slot.
int QXXP11_GetSlotInfo(const QXXP11_Module* module, std::vector<CK_SLOT_INFO>* out);

/// The token in the current slot.
int QXXP11_GetTokenInfo(const QXXP11_Module* module, CK_TOKEN_INFO* out);

}  // namespace vela
