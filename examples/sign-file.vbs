' Signs a file into a detached signature, which names the file's digest but does not hold the file.
'
'     scripts/run-client examples/sign-file.vbs examples/filing.xml build/filing.p7s 12345678
'     openssl base64 -d -in build/filing.p7s | openssl cms -verify -binary -inform DER \
'         -content examples/filing.xml -CAfile build/demo-card/ca.pem
'
' The arguments are the file, the signature's file and the PIN. Without a PIN the control asks for it, where
' there is a desktop to show its dialog on.
Option Explicit

Const DIGITAL_SIGNATURE = &H80
Const FILE_PATH = &H20, SIGNED_ATTRIBUTES = &H400, DETACHED = &H4000
Const SHA256 = 4

Dim args, files, control, pin, signers, signature, output

Set args = WScript.Arguments
If args.Count < 2 Then
    WScript.Echo "Usage: sign-file.vbs FILE SIGNATURE [PIN]"
    WScript.Quit 2
End If
pin = ""
If args.Count > 2 Then pin = args(2)

Set files = CreateObject("Scripting.FileSystemObject")
Set control = CreateObject("YQXQXVELACryptDRU.VELACryptDRU")

' No method raises an error: each leaves a result code, which is 0 for success. The script host raises one
' before the method runs for an argument that does not fit, such as Null.
Function Checked(result)
    If control.get_lastError() <> 0 Then
        WScript.Echo "Failed with result code " & control.get_lastError() & "."
        WScript.Quit 1
    End If
    Checked = result
End Function

' The certificates come as an array of VBScript's own.
signers = Checked(control.VELA_EnumCerts(DIGITAL_SIGNATURE))
WScript.Echo "Signing " & args(0) & " with the certificate of serial number " & _
    Checked(control.CAPICertGetSerialNumber(signers(0), 0))

signature = Checked(control.VELA_SignData(pin, args(0), "UTF8", FILE_PATH Or DETACHED Or SIGNED_ATTRIBUTES, SHA256))

Set output = files.CreateTextFile(args(1), True)
output.Write signature
output.Close
WScript.Echo "The PKCS#7 signature is in " & args(1)
