#include "control/methods/card_record.h"

#include "control/methods/module_file.h"
#include "support/result.h"

namespace vela {
namespace {

constexpr char kRecordId[] = "0001";
constexpr int kLongestRecord = 3000;

}  // namespace

int CardRecordReader::load() {
    library_ = loadLibrary((downloadedProgramFiles() + "MOLVAKDLL1002.dll").c_str());
    if (!library_) library_ = loadLibrary("MOLVAKDLL.dll");
    if (library_) readUserData_ = findExport<ReadUserData>(library_.get(), "readUserData");
    return readUserData_ ? kOk : kCallFailed;
}

int CardRecordReader::read(const char* readerName, const Pin& pin, Bytes& record) const {
    record.assign(kLongestRecord, 0);
    int length = kLongestRecord;
    QX_TRY(readUserData_(readerName, pin.c_str(), lengthOf(pin.text()), kRecordId, record.data(), &length));
    if (length < 0 || length > kLongestRecord) return kCallFailed;
    record.resize(length);
    return kOk;
}

}  // namespace vela
