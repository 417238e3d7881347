// Signs an XML template: the control fills in the digests, the signature value and the certificate.
//
//     scripts/run-client examples/sign-xml.js examples/filing.xml taxpayer build/signed.xml 12345678
//     xmlsec1 --verify --trusted-pem build/demo-card/ca.pem build/signed.xml
//
// The arguments are the template, the Id of its Signature, the output file and the PIN. Without a PIN the
// control asks for it, where there is a desktop to show its dialog on.

var args = WScript.Arguments;
if (args.length < 3) {
    WScript.Echo("Usage: sign-xml.js TEMPLATE ID OUTPUT [PIN]");
    WScript.Quit(2);
}
var pin = args.length > 3 ? args(3) : "";

var control = new ActiveXObject("YQXQXVELACryptDRU.VELACryptDRU");
var code = control.VELA_XMLSignTemplateFile2File(pin, args(0), args(2), args(1), 0);

WScript.Echo(code == 0 ? "The signed document is in " + args(2) : "Failed with result code " + code + ".");
WScript.Quit(code == 0 ? 0 : 1);
