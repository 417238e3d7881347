// Where the card's module is looked for, and which slot is used. All the controls of the process share these
// settings, and any thread may call these functions at any time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vela {

// Of each text, 259 bytes are kept. A change takes effect with buildPKCS11ModuleList.

/// With its closing backslash.
void setPKCS11ModuleDir(std::string_view directory);
/// The one file to try; with an empty name, the card middleware's files are.
void setPKCS11ModuleName(std::string_view name);

/// Lists each file twice: in the directory, then bare.
void buildPKCS11ModuleList();
std::vector<std::string> pkcs11ModuleList();

/// Counts among the slots that have a token, and is looked at only when there are several.
void setReaderSlotIndex(int index);
int readerSlotIndex();

}  // namespace vela
