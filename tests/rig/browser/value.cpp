#include "rig/browser/value.h"

#include <stdexcept>

#include "support/code_page.h"
#include "support/wide.h"

namespace vela::rig {
namespace {

void requireType(bool fits, const VARIANT& value) {
    if (!fits) throw std::runtime_error("the value is NULL, or of type " + std::to_string(value.vt));
}

std::string textIn(const VARIANT& value) {
    requireType(value.vt == VT_BSTR && value.bstrVal, value);
    return narrow({value.bstrVal, SysStringLen(value.bstrVal)});
}

}  // namespace

std::wstring widen(std::string_view text) {
    const std::u16string wide = toWideExactly(kCodePageUtf8, text).value();
    return {asWide(wide.data()), wide.size()};
}

std::string narrow(std::wstring_view text) {
    return fromWideExactly(kCodePageUtf8, {asUtf16(text.data()), text.size()}).value();
}

Value::Value(int number) : Value() {
    vt = VT_I4;
    lVal = number;
}

Value::Value(std::wstring_view text) : Value(nullptr) {
    bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

Value::Value(std::nullptr_t) : Value() {
    vt = VT_BSTR;
}

Value::Value(const Value& other) : Value() {
    // VariantCopy would make an empty text of a NULL one.
    if (other.isNothing())
        vt = other.vt;
    else
        VariantCopy(this, const_cast<Value*>(&other));
}

int Value::number() const {
    requireType(vt == VT_I4, *this);
    return lVal;
}

std::string Value::text() const {
    return textIn(*this);
}

std::vector<std::string> Value::texts() const {
    requireType(vt == (VT_ARRAY | VT_VARIANT) && parray->cDims == 1 && parray->rgsabound[0].lLbound == 0,
                *this);
    std::vector<std::string> result;
    for (ULONG i = 0; i < parray->rgsabound[0].cElements; ++i)
        result.push_back(textIn(static_cast<const VARIANT*>(parray->pvData)[i]));
    return result;
}

}  // namespace vela::rig
