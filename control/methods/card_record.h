// The card's data record, which only the card-reading library can read.
#pragma once

#include "control/dialogs/pin.h"
#include "support/library.h"

namespace vela {

/// The library, loaded for as long as this lives.
class CardRecordReader {
public:
    /// kCallFailed when the library or its function is missing.
    int load();

    /// Fails with the library's own code, or kCallFailed when it claims more bytes than it had room for.
    int read(const char* readerName, const Pin& pin, Bytes& record) const;

private:
    using ReadUserData = int (*)(const char* readerName, const char* pin, int pinLength, const char* recordId,
                                 std::uint8_t* record, int* length);

    Library library_;
    ReadUserData readUserData_ = nullptr;
};

}  // namespace vela
