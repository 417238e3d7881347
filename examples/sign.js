// Lists the card's certificates, shows the holder and signs a text.
//
//     scripts/run-client examples/sign.js 12345678 build/signature.txt
//
// Without a PIN the control asks for it, where there is a desktop to show its dialog on. Without a file the
// signature is printed.

var DIGITAL_SIGNATURE = 0x80;
var COMMON_NAME = 0x10000;
var SIGNED_ATTRIBUTES = 0x400;
var SHA256 = 4;

// "I declare that this return is true." In escapes, it is the same text in every code page.
var TEXT = "\u672c\u4eba\u8072\u660e\u7533\u5831\u5167\u5bb9\u5c6c\u5be6\u3002";

var control = new ActiveXObject("YQXQXVELACryptDRU.VELACryptDRU");

// A console may have no Chinese, so that is printed in escapes too.
function say(line) {
    WScript.Echo(line.replace(/[^\x00-\x7f]/g, function (character) {
        return "\\u" + (0x10000 + character.charCodeAt(0)).toString(16).slice(1);
    }));
}

// No method throws: each leaves a result code, which is 0 for success.
function checked(result) {
    var code = control.get_lastError();
    if (code != 0) {
        say("Failed with result code " + code + ".");
        WScript.Quit(1);
    }
    return result;
}

function certificates(keyUsage) {
    return new VBArray(checked(control.VELA_EnumCerts(keyUsage))).toArray();
}

function argument(index) {
    return index < WScript.Arguments.length ? WScript.Arguments(index) : "";
}

say("1. The certificates on the card");
var all = certificates(0);
for (var i = 0; i < all.length; i++) {
    say("   serial number " + checked(control.CAPICertGetSerialNumber(all[i], 0)) +
                 ", valid until " + checked(control.CAPICertGetNotAfter(all[i], 0)));
}

say("2. The holder");
var signer = certificates(DIGITAL_SIGNATURE)[0];
say("   " + checked(control.CAPICertGetSubject(signer, COMMON_NAME)) +
             ", whose citizen ID ends in " + checked(control.VELA_GetTailOfCitizenID(signer, 0)));

say("3. Signing: " + TEXT);
var signature = checked(control.VELA_SignData(argument(0), TEXT, "UTF8", SIGNED_ATTRIBUTES, SHA256));

if (argument(1)) {
    var file = new ActiveXObject("Scripting.FileSystemObject").CreateTextFile(argument(1), true);
    file.Write(signature);
    file.Close();
    say("4. The PKCS#7 signature is in " + argument(1));
} else {
    say("4. The PKCS#7 signature\n" + signature);
}
