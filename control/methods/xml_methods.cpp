// The methods that sign XML templates. Each is one request: where the template is, and what to do with it.

#include "control/flows/xml_signing.h"
#include "control/methods/control.h"
#include "control/methods/data_forms.h"
#include "control/methods/output_file.h"
#include "support/wide.h"
#include "xmldsig/text/xml_text.h"

namespace vela {

/// Where the template is: its text, the path of its file, or its text in base64.
struct XmlSource {
    DataForm form;
    BSTR argument;
};

/// The Id of the Signature to fill in.
struct SignatureId {
    BSTR argument;
};

// Each public method below builds one and hands it down unchanged as far as runXmlFlow. It only
// borrows the caller's BSTRs, so it must not outlive the call that made it.
struct XmlRequest {
    // The two Kept steps sign through m_tokenContext and are given no PIN. The two Digested steps
    // take their template in base64 and are passed no reference folders.
    enum Step { kSign, kSignKept, kDigest, kSignDigested, kSignDigestedKept };

    Step step;
    XmlSource source;
    SignatureId id;
    // Left at 0 by the kDigest requests, whose flow takes no flags.
    int flags = 0;
    // Stays null for the Kept steps and for kDigest, whose flows are not given the PIN.
    BSTR pin = nullptr;
};

// The code page is the one that runWithoutDoctype finds in the template. xmlToText needs it to
// turn the bytes into a BSTR; xmlToFile writes the bytes as they are and ignores it.
struct XmlResult {
    RuntimeText text;
    int codePage = kNoCodePage;
};

namespace {

/// The template's bytes, in the encoding that it declares.
class XmlTemplate {
public:
    int read(BSTR source, DataForm form) {
        // A file or base64 already holds encoded bytes, so they are kept as read. Only wide text
        // has to be encoded here.
        if (form != DataForm::kText) return data_.read(kCodePageUtf8, source, form);
        const std::u16string_view text = wideOf(source);
        if (text.empty()) return kBadArgument;
        // A BSTR ends in a NUL, and so does what follows its declaration.
        const std::u16string_view xml = wideFromDeclaration(text);
        // The bytes must agree with the declaration, because runWithoutDoctype reads the code page
        // from them again.
        return encodeXmlTemplate(xml, getXMLCodePageW(xml.data()), encoded_);
    }

    // Only the text form fills encoded_; for the other forms it stays empty and data_ holds the
    // bytes. The view points into this object, which must live as long as the view is used.
    std::string_view text() const { return encoded_.empty() ? textOf(data_.bytes()) : encoded_; }

private:
    std::string encoded_;
    DataArgument data_;
};

/// Empty for a bare name.
std::u16string_view folderOf(std::u16string_view path) {
    // Either kind of slash counts, and the last one wins. In C:\in\a.xml it is at index 5, which
    // gives C:\in; a.xml has none and gives a length of 0.
    const auto separator = path.find_last_of(u"\\/");
    return path.substr(0, separator == path.npos ? 0 : separator);
}

}  // namespace

// Folders are kept as UTF-8 in a list that belongs to the control, so a folder added for one
// request is still there for the next. One with no exact UTF-8 form goes in as an empty string,
// and the caller is not told.
void YQXQXVELACryptATL::AddReferenceDir(std::u16string_view directory) {
    m_refDirs.add(fromWideExactly(kCodePageUtf8, directory).value_or(""));
}

// The one place where a step turns into a call of a signing flow. The text arrives without its
// doctype, and the PIN is converted before any flow starts, so a PIN that fails to convert ends
// the request here.
int YQXQXVELACryptATL::runXmlFlow(const XmlRequest& request, const char* id, const char* text,
                                  UtilBlock<char>& out) {
    Pin pin;
    QX_TRY(convertPin(m_codePage, request.pin, pin));
    // Taken after runWithoutDoctype has added the template's own folder, so that the flow can look
    // there too.
    const ReferenceDirs folders = m_refDirs.folders();
    const int flags = request.flags;
    switch (request.step) {
        case XmlRequest::kSign: return QXVELA_XMLSignTemplate(id, text, pin, flags, folders, out);
        case XmlRequest::kSignKept:
            return QXVELA_XMLSignTemplateUpdate(m_tokenContext, id, text, flags, folders, out);
        case XmlRequest::kDigest: return QXVELA_XMLCalcTemplateDigest(id, text, folders, out);
        case XmlRequest::kSignDigested: return QXVELA_XMLSignTemplateDigest(id, text, pin, flags, out);
        case XmlRequest::kSignDigestedKept:
            return QXVELA_XMLSignTemplateDigestUpdate(m_tokenContext, id, text, flags, out);
    }
    // Reached only by a value that is none of the five steps.
    return kBadArgument;
}

// Runs the flow on a copy of the template without its doctype. The caller keeps the full text,
// from which processXml puts the doctype back.
int YQXQXVELACryptATL::runWithoutDoctype(const XmlRequest& request, const char* id, std::string_view text,
                                         int& codePage, UtilBlock<char>& out) {
    RuntimeText stripped;
    QX_TRY(XmlText_StripDoctype(text.data(), lengthOf(text), outPtr(stripped)));
    const XmlSource& source = request.source;
    // Only a file has a folder of its own. It must be added before runXmlFlow, which takes its
    // list of folders at the start.
    if (source.form == DataForm::kFile) AddReferenceDir(folderOf(asUtf16(source.argument)));
    codePage = getXMLCodePage(stripped.get());
    return runXmlFlow(request, id, stripped.get(), out);
}

// The Id is checked first, so a request without a usable one fails before the template is read.
int YQXQXVELACryptATL::processXml(const XmlRequest& request, XmlResult& out) {
    std::string id;
    QX_TRY(requiredText(kCodePageUtf8, request.id.argument, id));
    XmlTemplate source;
    QX_TRY(source.read(request.source.argument, request.source.form));
    // A view into source, which therefore has to stay alive until the doctype is restored in the
    // last line.
    const std::string_view text = source.text();
    UtilBlock<char> processed;
    QX_TRY(runWithoutDoctype(request, id.c_str(), text, out.codePage, processed));
    return XmlText_RestoreDoctype(text.data(), lengthOf(text), processed.get(), outPtr(out.text));
}

// The token mutex is held from reading the template to delivering the result. The result is
// cleared first, so a request that fails on the way leaves null there.
HRESULT YQXQXVELACryptATL::xmlToText(const XmlRequest& request, BSTR* result) {
    return runInto(result, Mutex::kToken, [&] {
        *result = nullptr;
        XmlResult xml;
        QX_TRY(processXml(request, xml));
        const std::string_view text = xml.text.get();
        // A digest step gives back its bytes in base64; the signing steps give back XML, converted
        // from the template's code page to wide text.
        if (request.step == XmlRequest::kDigest) return deliverBase64(xml.codePage, bytesOf(text), result);
        return deliver(MakeBSTRCodePage(xml.codePage, text), result);
    });
}

HRESULT YQXQXVELACryptATL::xmlToFile(const XmlRequest& request, BSTR path, LONG* result) {
    return runForCode(result, Mutex::kToken, [&] {
        // Checked before processXml, so that a call with no output path does not sign anything.
        if (!path) return kBadArgument;
        XmlResult xml;
        QX_TRY(processXml(request, xml));
        // The bytes stay in the encoding they were processed in, so no conversion is made on the
        // way to the file.
        return writeOutputFile(path, bytesOf(xml.text.get()));
    });
}

HRESULT YQXQXVELACryptATL::VELA_XMLSignTemplate(BSTR bstrPIN, BSTR bstrXML, BSTR bstrSignId, int iFlags,
                                                BSTR* result) {
    return xmlToText(
        {XmlRequest::kSign, {DataForm::kText, bstrXML}, SignatureId{bstrSignId}, iFlags, bstrPIN}, result);
}

HRESULT YQXQXVELACryptATL::VELA_XMLSignTemplateFile(BSTR bstrPIN, BSTR bstrXMLFilePath, BSTR bstrSignId,
                                                    int iFlags, BSTR* result) {
    return xmlToText(
        {XmlRequest::kSign, {DataForm::kFile, bstrXMLFilePath}, SignatureId{bstrSignId}, iFlags, bstrPIN},
        result);
}

// Only the folder of the input file joins the reference folders; the output path is used for
// nothing but writing.
HRESULT YQXQXVELACryptATL::VELA_XMLSignTemplateFile2File(BSTR bstrPIN, BSTR bstrInXMLFilePath,
                                                         BSTR bstrOutXMLFilePath, BSTR bstrSignId, int iFlags,
                                                         LONG* result) {
    return xmlToFile(
        {XmlRequest::kSign, {DataForm::kFile, bstrInXMLFilePath}, SignatureId{bstrSignId}, iFlags, bstrPIN},
        bstrOutXMLFilePath, result);
}

// Takes no PIN: it signs with the token context that the control holds.
HRESULT YQXQXVELACryptATL::VELA_XMLSignTemplateUpdate(BSTR bstrXML, BSTR bstrSignId, int iFlags,
                                                      BSTR* result) {
    return xmlToText({XmlRequest::kSignKept, {DataForm::kText, bstrXML}, SignatureId{bstrSignId}, iFlags},
                     result);
}

HRESULT YQXQXVELACryptATL::VELA_XMLSignTemplateFileUpdate(BSTR bstrXMLFilePath, BSTR bstrSignId, int iFlags,
                                                          BSTR* result) {
    return xmlToText(
        {XmlRequest::kSignKept, {DataForm::kFile, bstrXMLFilePath}, SignatureId{bstrSignId}, iFlags}, result);
}

// Leaves flags and PIN at their defaults, as the digest flow takes neither.
HRESULT YQXQXVELACryptATL::VELA_XMLCalcTemplateDigest(BSTR bstrXML, BSTR bstrSignId, BSTR* result) {
    return xmlToText({XmlRequest::kDigest, {DataForm::kText, bstrXML}, SignatureId{bstrSignId}}, result);
}

HRESULT YQXQXVELACryptATL::VELA_XMLCalcTemplateFileDigest(BSTR bstrXMLFilePath, BSTR bstrSignId,
                                                          BSTR* result) {
    return xmlToText({XmlRequest::kDigest, {DataForm::kFile, bstrXMLFilePath}, SignatureId{bstrSignId}},
                     result);
}

// The template is expected in base64 here, not as plain text as in VELA_XMLSignTemplate. That is
// the form in which VELA_XMLCalcTemplateDigest returns its result.
HRESULT YQXQXVELACryptATL::VELA_XMLSignTemplateDigest(BSTR bstrPIN, BSTR bstrXML, BSTR bstrSignId, int iFlags,
                                                      BSTR* result) {
    return xmlToText(
        {XmlRequest::kSignDigested, {DataForm::kBase64, bstrXML}, SignatureId{bstrSignId}, iFlags, bstrPIN},
        result);
}

HRESULT YQXQXVELACryptATL::VELA_XMLSignTemplateDigest2File(BSTR bstrPIN, BSTR bstrXML,
                                                           BSTR bstrOutXMLFilePath, BSTR bstrSignId,
                                                           int iFlags, LONG* result) {
    return xmlToFile(
        {XmlRequest::kSignDigested, {DataForm::kBase64, bstrXML}, SignatureId{bstrSignId}, iFlags, bstrPIN},
        bstrOutXMLFilePath, result);
}

HRESULT YQXQXVELACryptATL::VELA_XMLSignTemplateDigestUpdate(BSTR bstrXML, BSTR bstrSignId, int iFlags,
                                                            BSTR* result) {
    return xmlToText(
        {XmlRequest::kSignDigestedKept, {DataForm::kBase64, bstrXML}, SignatureId{bstrSignId}, iFlags},
        result);
}

}  // namespace vela
