// Writing the parts of a Signature. Nothing is rolled back: after a failure the document is to be dropped.
// A text that is not valid in its code page, or holds a character that XML forbids, is kXmlError.
#pragma once

#include "xmldsig/documents/site.h"
#include "xmldsig/model/identifiers.h"

namespace vela {

/// A new last child of `parent`, with the Signature's prefix and namespace.
xmlNode* appendPart(const DsigSite& site, xmlNode* parent, const char* name);

/// The same, with an attribute that names the code; `unknown`, and no element, when the table lacks that.
int appendMethod(const DsigSite& site, xmlNode* parent, const char* name, Identifiers table, int code,
                 int unknown);

/// The same, holding an ANSI text, if there is one.
int appendTextPart(const DsigSite& site, xmlNode* parent, const char* name, const OptionalText& text);

/// Gives a new element the namespace, and declares that unless it is in force already.
void bindNamespace(xmlNode* element, const xmlChar* prefix, const xmlChar* name);

/// Sets the attribute, if there is a value.
int setAttribute(xmlNode* element, const char* name, const OptionalText& value,
                 unsigned codePage = kCodePageUtf8);

/// Sets the attribute to the code's identifier; `unknown` when the table lacks that.
int setIdentifier(xmlNode* element, const char* name, Identifiers table, int code, int unknown);

void removeChildren(DsigDomDocument& document, xmlNode* element);

/// Makes an ANSI text the element's only content; kXmlError for a NULL element.
int setText(DsigDomDocument& document, xmlNode* element, std::string_view text);

/// Fills a new element from an ANSI text, if there is one: with its root when it is XML, else with the text.
int setContent(DsigDomDocument& document, xmlNode* element, const OptionalText& content);

}  // namespace vela
