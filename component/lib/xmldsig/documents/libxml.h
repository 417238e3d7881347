// The border with libxml2.
#pragma once

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <new>
#include <string>
#include <string_view>

#include "support/bytes.h"
#include "support/owned.h"

namespace vela {

using XmlDocPtr = Owned<xmlDoc, xmlFreeDoc>;
using XmlNodePtr = Owned<xmlNode, xmlFreeNode>;

inline std::string_view textOf(const xmlChar* text) {
    return textOf(reinterpret_cast<const char*>(text));
}

inline const xmlChar* asXml(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

/// What a function returned that fails only for want of memory. Throws std::bad_alloc for NULL.
template <class T>
T* allocated(T* object) {
    if (!object) throw std::bad_alloc{};
    return object;
}

/// While it lasts, this thread's libxml2 errors go nowhere: neither to the standard error nor to a handler of
/// the host, which can use the same copy of the library.
class QuietLibxml {
public:
    QuietLibxml() {
        xmlInitParser();
        structured_ = xmlStructuredError;
        structuredContext_ = xmlStructuredErrorContext;
        generic_ = xmlGenericError;
        genericContext_ = xmlGenericErrorContext;
        xmlSetStructuredErrorFunc(nullptr, [](void*, xmlError*) {});
        xmlSetGenericErrorFunc(nullptr, ignore);
    }

    ~QuietLibxml() {
        // The record of the last error holds a piece of the document.
        xmlResetLastError();
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
        xmlSetGenericErrorFunc(genericContext_, generic_);
    }

    QuietLibxml(const QuietLibxml&) = delete;
    QuietLibxml& operator=(const QuietLibxml&) = delete;

private:
    static void ignore(void*, const char*, ...) {}

    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
    xmlGenericErrorFunc generic_;
    void* genericContext_;
};

}  // namespace vela
