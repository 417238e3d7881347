// Encrypts a text to the card's encryption certificate, which needs no PIN, and has the card decrypt it.
//
//     scripts/run-client examples/encrypt.js 12345678
//
// Without a PIN the control asks for it, where there is a desktop to show its dialog on.

var DATA_ENCIPHERMENT = 0x10;
var AES256 = 7;
var UTF8 = 65001;

var TEXT = "Amount due: NT$52,000 (\u4f0d\u842c\u8cb3\u4edf\u5143)";

var control = new ActiveXObject("YQXQXVELACryptDRU.VELACryptDRU");
var pin = WScript.Arguments.length > 0 ? WScript.Arguments(0) : "";

function require(condition, complaint) {
    if (condition) return;
    WScript.Echo(complaint + " (result code " + control.get_lastError() + ").");
    WScript.Quit(1);
}

// The text is encrypted as bytes of this code page, so both sides must choose the same. The default is Big5.
control.SetCodePage(UTF8);

var certificates = control.VELA_EnumCertsToString(DATA_ENCIPHERMENT);
require(certificates, "No encryption certificate was found");

var envelope = control.VELA_EncryptByCert(certificates, TEXT, AES256);
require(control.get_lastError() == 0, "Encrypting failed");
WScript.Echo("The CMS envelope:\n" + envelope);

var text = control.VELA_DecryptEx(pin, envelope, 0, 0);
require(text === TEXT, "Decrypting failed");
WScript.Echo("The card decrypted it to the same text.");
