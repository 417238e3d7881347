' Usage: session.vbs TEXT FILE
' Signs on a kept session, leaving the optional hash argument out, and ends with 3 to show that it got there.
Option Explicit
Dim control, certificates, file

Sub Require(condition, what)
    If Not condition Then
        WScript.Echo what & " failed; result code " & control.get_lastError()
        WScript.Quit 1
    End If
End Sub

Set control = CreateObject("YQXQXVELACryptDRU.VELACryptDRU")
certificates = control.VELA_EnumCerts(0)
WScript.Echo CStr(UBound(certificates) + 1) & " certificates"
Call Require(control.VELA_GetSlotCount() = 1, "Counting the slots")
Call Require(control.VELA_VerifyPIN("00000000", 0) = 9039, "Refusing a wrong PIN")
Call Require(control.VELA_SignInit("12345678", 0) = 0, "Logging in")

Set file = CreateObject("Scripting.FileSystemObject").CreateTextFile(WScript.Arguments(1), True)
file.Write control.VELA_SignDataUpdate(WScript.Arguments(0), "UTF8", 0)
Call Require(control.get_lastError() = 0, "Signing")
file.Close

Call Require(control.VELA_SignFinal(0) = 0, "Logging out")
WScript.Quit 3
