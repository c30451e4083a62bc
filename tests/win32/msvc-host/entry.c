/* Entry point of a test host linked without a C run-time library: msvcrt.dll initialises
 * itself when it loads, so main can use its functions at once. */
int main(void);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);

void HostStart(void) { ExitProcess((unsigned int)main()); }
