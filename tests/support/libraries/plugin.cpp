extern "C" __declspec(dllimport) int half();

extern "C" __declspec(dllexport) int answer() {
    return 2 * half();
}
