// The bodies that the method tables share. Each type's own table lives beside the type.
#pragma once

#include "qxcapi/handle.h"
#include "qxcapi/memory.h"
#include "support/bytes.h"

namespace vela {

/// How one type of object is written.
struct ObjectForm {
    const char* label;   ///< Of the armour that is written; NULL for none.
    const char* labels;  ///< Of the armour that is read, separated by ';'.
    int malformed;       ///< The type's own code for data that is not of the type.
};

/// Makes a handle from DER; kMalformedData when it is not of the type.
using DerReader = int (*)(ByteView der, QXXCAPIHandle** out);
/// Gives the DER of a handle's object.
using DerWriter = int (*)(QXXCAPIHandle& handle, SecretBytes& der);

int decodeHandle(const ObjectForm& form, DerReader read, QXXCAPIHandle** out, const char* data, int length,
                 unsigned flags);

/// `shortfall` applies to DER; text follows the rule of QXXCAPI_Encode.
int encodeHandle(const ObjectForm& form, DerWriter write, Shortfall shortfall, QXXCAPIHandle* handle,
                 QXXCryptBlob* out, unsigned flags, int extra);

/// A decode operation.
template <const ObjectForm& Form, DerReader Read>
int decodeOperation(QXXCAPIHandle** out, const char* data, int length, unsigned flags, int /*extra*/) {
    return decodeHandle(Form, Read, out, data, length, flags);
}

/// An encode operation.
template <const ObjectForm& Form, DerWriter Write, Shortfall OnShortfall = Shortfall::kReportNeeded>
int encodeOperation(QXXCAPIHandle* handle, QXXCryptBlob* out, unsigned flags, int extra) {
    return encodeHandle(Form, Write, OnShortfall, handle, out, flags, extra);
}

/// A free operation: the object, then the handle.
template <class Owner>
int freeOperation(QXXCAPIHandle* handle) {
    Owner{static_cast<typename Owner::pointer>(handle->object)}.reset();
    qxxCAPI_free(handle);
    return kOk;
}

/// Fills the slot of an operation that a type does not support.
template <class... Arguments>
int unsupportedOperation(Arguments...) {
    return kCallFailed;
}

}  // namespace vela
