// Runs the VBScript file named by VELA_CLIENT_SCRIPT in a script control, with the host's WScript object and
// arguments, for run-client. Wine's cscript says nothing of an uncaught VBScript error, while the control tells
// its line: this writes it to the file named by VELA_CLIENT_ERROR and ends with 1.
//
// The script sees this file's name in WScript.ScriptName and WScript.ScriptFullName.

var FOR_READING = 1, ANSI = 0, NO_TIMEOUT = -1;

var shell = new ActiveXObject("WScript.Shell");
var files = new ActiveXObject("Scripting.FileSystemObject");

function variable(name) {
    return shell.ExpandEnvironmentStrings("%" + name + "%");
}

function hex(number) {
    return (number < 0 ? number + 0x100000000 : number).toString(16).toUpperCase();
}

var code = files.OpenTextFile(variable("VELA_CLIENT_SCRIPT"), FOR_READING, false, ANSI).ReadAll();
var control = new ActiveXObject("MSScriptControl.ScriptControl");
control.Language = "VBScript";
control.AllowUI = true;
control.Timeout = NO_TIMEOUT;
control.AddObject("WScript", WScript, false);
try {
    control.AddCode(code);
} catch (thrown) {
    var error = control.Error;
    var words = [error.Source, hex(error.Number), error.Description];
    var report = files.CreateTextFile(variable("VELA_CLIENT_ERROR"), true);
    report.Write(words.join(" ").replace(/^ +| +$/g, "") + " at line " + error.Line);
    report.Close();
    WScript.Quit(1);
}
