// Supplies the 21 that the plugin doubles to answer 42.
extern "C" __declspec(dllexport) int half() {
    return 21;
}
