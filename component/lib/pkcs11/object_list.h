// Listing a token's objects.
#pragma once

#include <vector>

#include "pkcs11/object.h"

namespace vela {

using QXXP11_ObjectList = std::vector<QXXP11_Object>;

/// Replaces `list` by the objects of the filter's kind, private flag and, if it has one, label; with a NULL
/// filter, by all. Private keys are always private, and private objects need a logged-in read-write session.
/// An object that cannot be identified is left out, and one whose values cannot be read has no detail.
int QXXP11_GetObjectList(QXXP11_Session* session, QXXP11_Object* filter, QXXP11_ObjectList* list);

/// Empties the list. NULL does nothing. Always kOk.
int QXXP11_ReleaseObjectList(QXXP11_ObjectList* list);

}  // namespace vela
