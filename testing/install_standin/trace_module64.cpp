// Until the 64-bit trace module is built, a 64-bit DLL that capi-install takes for it: the
// three option records, exported so that the linker keeps them.
extern "C" {
__declspec(dllexport) extern const char TraceAllRecord[] = "[TraceAll=\x01]";
__declspec(dllexport) extern const char TraceDataRecord[] = "[TraceData=\x01]";
__declspec(dllexport) extern const char CloseProtRecord[] = "[CloseProt=\x01]";
}
