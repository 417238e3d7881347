// Parsing untrusted XML.
#pragma once

#include "xmldsig/documents/libxml.h"

namespace vela {

struct ParsedXml {
    XmlDocPtr tree;
    /// Canonical XML is not defined for a document with a namespace name that is a relative URI.
    bool hasRelativeNamespace = false;
};

/// Parses UTF-8, whatever its declaration says. White space is kept; the entities and attribute defaults of
/// the internal subset apply; nothing is read from outside. kXmlError for a text that is not well-formed,
/// needs an external entity, nests more than 256 deep, or grows far beyond its own size.
int parseXml(std::string_view text, ParsedXml& out);

/// The same, for a text in the ANSI code page and for one in UTF-16.
int dsigLoadXmlA(std::string_view text, ParsedXml& out);
int dsigLoadXmlW(std::u16string_view text, ParsedXml& out);

}  // namespace vela
