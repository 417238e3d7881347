#include "pkcs11/function_table.h"

#include <utility>

namespace vela {
namespace {

std::recursive_mutex moduleMutex;

// Every table of the process is on this list.
QXXP11_FunctionTable* firstTable = nullptr;

}  // namespace

std::unique_lock<std::recursive_mutex> lockModules() {
    return std::unique_lock{moduleMutex};
}

QXXP11_FunctionTable::QXXP11_FunctionTable(Library library, const CK_FUNCTION_LIST& entries)
    : library_(std::move(library)), entries_(entries) {
    const auto lock = lockModules();
    next_ = std::exchange(firstTable, this);
}

QXXP11_FunctionTable::~QXXP11_FunctionTable() {
    const auto lock = lockModules();
    QXXP11_FunctionTable** link = &firstTable;
    while (*link != this) link = &(*link)->next_;
    *link = next_;
    library_.reset();
}

CK_RV QXXP11_FunctionTable::finalise() {
    const auto lock = lockModules();
    const CK_RV rv = call(&CK_FUNCTION_LIST::C_Finalize, nullptr);
    if (!finalised_) {
        for (QXXP11_FunctionTable* table = firstTable; table; table = table->next_) {
            if (table->library_ == library_) table->finalised_ = true;
        }
    }
    library_.reset();
    return rv;
}

}  // namespace vela
