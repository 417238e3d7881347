extern "C" __declspec(dllimport) int half();

extern "C" __declspec(dllexport) int answer() {
    return 2 * half();
}

// Enough for a check of a Cryptoki module, which looks at the exports alone. The list is CKR_FUNCTION_FAILED.
extern "C" __declspec(dllexport) unsigned long C_GetFunctionList(void*) {
    return 6;
}
extern "C" __declspec(dllexport) void C_CreateObject() {}
extern "C" __declspec(dllexport) void C_SignUpdate() {}
